#include "effects.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue.h"
#include "field.h"

namespace picgen {

namespace {

using namespace field;

// Fire colour by heat 0..1: dark red to orange to yellow-white.
Colour Heat(double t) {
    t = Clamp01(t);
    if (t < 0.4) return Lerp(Colour{120, 26, 8}, Colour{220, 90, 18}, t / 0.4);
    if (t < 0.75) return Lerp(Colour{220, 90, 18}, Colour{250, 180, 50}, (t - 0.4) / 0.35);
    return Lerp(Colour{250, 180, 50}, Colour{255, 244, 190}, (t - 0.75) / 0.25);
}

// One frame of the flame loop. The flames' foot is the bottom row (the
// scene's v = 0) and u = 0 is the middle of a tongue (the scene mirrors the
// picture there).
bool Flame(int frame, std::uint32_t seed, Image& img) {
    const double phase = frame / 18.0;
    Fractal turb(4, 4, 0xF1A3u);
    Paint(img, [&](double u, double down, int, int, Colour& c) {
        const double v = 1.0 - down;
        double rise = turb.At(u, Fract(v * 0.75 - phase)) - 0.5;  // scrolls up one period per loop
        double sway = std::sin((phase + v * 0.8) * 2 * kPi) * 0.05 * v;
        // Tongues at u = 0 (mirrored) and u = 0.6, a small one at 0.3.
        auto tongue = [&](double centre, double width, double height) {
            double du = std::fabs(u - centre + sway);
            du = std::min(du, 1 - du);
            double w = width * (1 - std::pow(v / height, 1.4));
            return w > 0 ? 1 - du / w : -1.0;
        };
        double shape = std::max({tongue(0.0, 0.32, 0.98), tongue(0.6, 0.26, 0.8), tongue(0.32, 0.14, 0.55)});
        double heat = shape + rise * 0.9 - v * 0.25;
        if (heat < 0.12) return false;
        c = Heat(heat * 1.1 + (0.25 - v) * 0.4);
        return true;
    }, seed, 1.0);
    return true;
}

// The flame jet's stream: u along the jet, v round it.
bool Jet(int variant, std::uint32_t seed, Image& img) {
    Fractal streak(4, 4, 0x1E7u + static_cast<std::uint32_t>(variant) * 17u);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double s = streak.At(u, v * 4);
        double core = 1 - std::fabs(v - 0.5) * 1.4;
        c = Heat(core * 0.8 + (s - 0.5) * 1.2 + 0.15);
        return true;
    }, seed, 1.0);
    return true;
}

// Debris: 0 earth clod, 1 stone, 2 splinter (drawn as a triangle), 3 brick or tile.
bool Particle(int kind, std::uint32_t seed, Image& img) {
    Fractal n(4, 3, 0x9A7u + static_cast<std::uint32_t>(kind));
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double dx = u - 0.5, dy = v - 0.5;
        double lit = Clamp01(0.5 - (dx + dy) * 1.4);
        double edge = (n.At(u, v) - 0.5) * 0.2;
        switch (kind) {
            case 0:
                if (std::hypot(dx, dy) > 0.4 + edge) return false;
                c = Colour{104, 82, 58} * (0.6 + 0.6 * lit) + Grey((n.At(u * 4, v * 4) - 0.5) * 40);
                return true;
            case 1:
                if (std::fabs(dx) + std::fabs(dy) * 1.3 > 0.44 + edge) return false;
                c = Colour{142, 138, 128} * (0.6 + 0.6 * lit) + Grey((n.At(u * 4, v * 4) - 0.5) * 30);
                return true;
            case 2: {
                // Inside the triangle the scene draws: apex at the top middle.
                if (v < 0.06 || std::fabs(dx) > (v - 0.06) * 0.55 + edge * 0.1) return false;
                double grain = std::sin((u * 3 + v) * 40) * 0.5 + 0.5;
                c = Colour{150, 118, 76} * (0.75 + 0.3 * grain) * (0.7 + 0.4 * lit);
                return true;
            }
            default:
                if (std::fabs(dx) > 0.38 + edge || std::fabs(dy) > 0.26 + edge) return false;
                c = Colour{152, 70, 48} * (0.6 + 0.6 * lit) + Grey((n.At(u * 4, v * 4) - 0.5) * 30);
                return true;
        }
    }, seed, 1.0);
    return true;
}

// A billowing ball of smoke or dust; density 1 is the thickest.
bool Puff(double density, Colour light, Colour dark, std::uint32_t noiseSeed, std::uint32_t seed, Image& img) {
    Fractal n(3, 5, noiseSeed);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double dx = u - 0.5, dy = v - 0.5, r = std::hypot(dx, dy) / 0.48;
        double billow = n.At(u, v);
        double body = (1 - r * r) * (0.55 + 0.6 * density) + (billow - 0.5) * (0.9 - 0.4 * density);
        if (body < 0.28 || r > 1) return false;
        double lit = Clamp01(0.5 - (dx + dy) * 1.2 + (billow - 0.5) * 0.8);
        c = Lerp(dark, light, lit);
        return true;
    }, seed, 2.0);
    return true;
}

// Chevrons pointing out of the map: v = 0 on the map's edge (the bottom
// row, as the scene lays it), 1 outside.
bool ExitZone(bool own, std::uint32_t seed, Image& img) {
    Colour ink = own ? Colour{70, 176, 64} : Colour{196, 60, 44};
    Paint(img, [&](double u, double down, int, int, Colour& c) {
        const double v = 1.0 - down;
        double x = std::fabs(u - 0.5);
        double chevron = Fract(v * 2 - x * 1.2);
        if (chevron > 0.34 || x > 0.42) return false;
        c = ink * (0.8 + 0.4 * (1 - chevron / 0.34));
        return true;
    }, seed, 1.0);
    return true;
}

// A spoked wheel disc: the generic gun draws its wheels with it.
bool Wheel(std::uint32_t seed, Image& img) {
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double dx = u - 0.5, dy = v - 0.5, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
        double lit = Clamp01(0.5 - (dx + dy) * 1.5);
        if (r > 0.43) c = Colour{34, 34, 32} * (0.8 + 0.4 * lit);               // tyre
        else if (r > 0.36) c = Colour{70, 78, 58} * (0.7 + 0.5 * lit);           // rim
        else if (r < 0.1) c = Colour{84, 92, 68} * (0.7 + 0.5 * (1 - r * 8));      // hub
        else {
            bool spoke = std::fabs(std::sin(a * 4)) < 0.18;
            c = spoke ? Colour{76, 84, 62} : Colour{46, 50, 40};
        }
        return true;
    }, seed, 1.0);
    return true;
}

// An unidentified contact in its nation's colours: a roundel with a query mark.
bool Contact(const std::string& nation, std::uint32_t seed, Image& img) {
    static const std::map<std::string, std::pair<Colour, Colour>> kColours = {
        {"german", {{92, 98, 96}, {20, 20, 20}}},      {"us", {{78, 90, 48}, {236, 232, 214}}},
        {"british", {{150, 128, 80}, {60, 40, 24}}},   {"canadian", {{146, 44, 32}, {236, 226, 200}}},
        {"polish", {{220, 220, 214}, {190, 30, 40}}},  {"french", {{38, 58, 130}, {190, 40, 36}}},
    };
    auto it = kColours.find(nation);
    if (it == kColours.end()) return false;
    Colour field = it->second.first, ring = it->second.second;
    Fractal n(4, 3, 0x400u);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double dx = u - 0.5, dy = v - 0.5, r = std::hypot(dx, dy);
        c = Lerp(Colour{40, 44, 30}, Colour{58, 62, 42}, n.At(u, v));
        if (r < 0.46) c = ring;
        if (r < 0.38) c = field * (0.9 + 0.2 * n.At(u * 2, v * 2));
        // The query mark: a hook and a dot.
        double hook = std::fabs(std::hypot(dx, dy + 0.08) - 0.13);
        bool upper = dy + 0.08 < 0.02 || dx > 0;
        bool mark = (hook < 0.045 && upper && dy < 0.06) || (std::fabs(dx) < 0.04 && dy > 0.04 && dy < 0.16) ||
                    std::hypot(dx, dy - 0.25) < 0.05;
        // A light field takes a dark mark, a dark field a light one.
        bool light = field.r + field.g + field.b > 500;
        if (mark && r < 0.38) c = light ? Colour{34, 32, 30} : Colour{246, 244, 236};
        return true;
    }, seed, 1.0);
    return true;
}

}  // namespace

bool DrawEffect(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    int n = 0;
    const std::string& what = arg(0);
    if (what == "flame" && ParseInt(arg(1), n) && n >= 0 && n < 18) return Flame(n, seed, img);
    if (what == "jet" && ParseInt(arg(1), n)) return Jet(n, seed, img);
    if (what == "particle" && ParseInt(arg(1), n) && n >= 0 && n < 4) return Particle(n, seed, img);
    if (what == "cloud" && ParseInt(arg(1), n) && n >= 0 && n < 10) {
        double t = n / 9.0;  // dense and dark to thin and pale
        return Puff(1 - t, Lerp(Colour{176, 164, 146}, Colour{214, 210, 204}, t), Lerp(Colour{70, 62, 54}, Colour{150, 146, 140}, t),
                    0xC10u + static_cast<std::uint32_t>(n), seed, img);
    }
    if (what == "smoke") return Puff(0.7, {236, 236, 232}, {150, 152, 156}, 0x5A0u, seed, img);
    if (what == "firesmoke") return Puff(0.8, {96, 92, 88}, {26, 24, 24}, 0x5A1u, seed, img);
    if (what == "exit") return ExitZone(arg(1) == "own", seed, img);
    if (what == "wheel") return Wheel(seed, img);
    if (what == "contact" && Contact(arg(1), seed, img)) return true;
    error = "unknown effect '" + what + "'";
    return false;
}

}  // namespace picgen
