#include "sky.h"

#include <cmath>
#include <map>

#include "catalogue.h"
#include "field.h"

namespace picgen {

namespace {

using namespace field;

struct SkyLook {
    Colour horizon, zenith;  // clear sky colours
    Colour cloudLit, cloudDark;
    double cover;            // 0 clear .. 1 overcast
    double haze;             // strength of the band along the horizon
    Colour hazeColour;
    bool stars;
};

// Time and weather: 0 clear day, 1 overcast, 2 dawn or dusk, 3 night, 4 overcast night.
SkyLook LookFor(const std::string& set, int kind) {
    SkyLook k{};
    switch (kind) {
        case 0: k = {{178, 198, 214}, {72, 118, 176}, {246, 246, 242}, {168, 174, 186}, 0.32, 0.5, {206, 212, 214}, false}; break;
        case 1: k = {{170, 172, 174}, {124, 130, 138}, {200, 200, 200}, {104, 108, 116}, 0.92, 0.4, {178, 178, 176}, false}; break;
        case 2: k = {{236, 168, 104}, {70, 82, 130}, {250, 190, 140}, {110, 86, 104}, 0.38, 0.7, {226, 150, 100}, false}; break;
        case 3: k = {{38, 46, 70}, {8, 12, 28}, {62, 68, 88}, {20, 24, 36}, 0.22, 0.3, {44, 50, 70}, true}; break;
        default: k = {{34, 36, 42}, {18, 20, 24}, {48, 50, 56}, {22, 24, 28}, 0.9, 0.3, {40, 42, 46}, false}; break;
    }
    if (set == "autumn") {
        // Lower, greyer and warmer: more cloud, a yellowish haze.
        k.cover = std::min(1.0, k.cover + 0.2);
        k.hazeColour = Lerp(k.hazeColour, Colour{200, 184, 150}, kind == 3 || kind == 4 ? 0.1 : 0.35);
        k.zenith = Lerp(k.zenith, Grey(130), 0.25);
    } else if (set == "snow") {
        // Cold and white: pale sky, bluish snow clouds.
        k.cover = std::min(1.0, k.cover + 0.15);
        k.horizon = Lerp(k.horizon, Colour{220, 226, 234}, kind == 3 || kind == 4 ? 0.15 : 0.55);
        k.hazeColour = Lerp(k.hazeColour, Colour{228, 232, 238}, kind == 3 || kind == 4 ? 0.15 : 0.6);
        k.cloudDark = Lerp(k.cloudDark, Colour{150, 160, 178}, kind == 3 || kind == 4 ? 0.1 : 0.4);
    }
    return k;
}

}  // namespace

bool DrawSky(const std::vector<std::string>& args, std::uint32_t, Image& img, std::string& error) {
    int kind = 0;
    if (args.size() < 2 || !ParseInt(args[1], kind) || kind < 0 || kind > 4) {
        error = "sky needs a set and a kind 0..4";
        return false;
    }
    SkyLook k = LookFor(args[0], kind);
    // The same clouds at every size: the smaller pictures are reductions.
    std::uint32_t ks = 0x5C1u + static_cast<std::uint32_t>(kind) * 131u + (args[0] == "autumn" ? 7u : args[0] == "snow" ? 13u : 0u);
    Fractal clouds(4, 6, ks), wisps(16, 3, ks + 1);
    Noise starField(256, ks + 2);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        // The bottom row, where the scene's v = 0 lies, meets the horizon; the
        // top row is the highest sky shown.
        double up = 1.0 - v;
        c = Lerp(k.horizon, k.zenith, std::pow(up, 0.7));
        // The cloud deck seen in perspective: far clouds crowd toward the horizon.
        double depth = 1.0 / (up * 2.5 + 0.35);
        double dens = clouds.At(u, depth * 0.35) + (wisps.At(u, depth * 0.7) - 0.5) * 0.3;
        double threshold = 0.6 - k.cover * 0.45;
        double cloud = SmoothStep(threshold, threshold + 0.2, dens);
        if (cloud > 0) {
            // Thin edges catch the light; thick middles and low clouds are grey.
            double thick = Clamp01((dens - threshold - 0.08) * 3.0);
            Colour cc = Lerp(k.cloudLit, k.cloudDark, Clamp01(thick * 0.8 + k.cover * 0.25 + (1 - up) * 0.15));
            c = Lerp(c, cc, cloud * (k.cover > 0.8 ? 1.0 : 0.92));
        }
        if (k.stars && cloud < 0.3 && up > 0.25 && starField.At(u * 1.0, up) > 0.93) c = Lerp(c, Colour{210, 214, 230}, 0.7);
        // Soft haze band where the sky meets the land.
        c = Lerp(c, k.hazeColour, k.haze * std::exp(-up * 7));
        return true;
    }, ks, 3.0);
    return true;
}

bool DrawHorizonMarker(std::uint32_t seed, Image& img) {
    // A surveyor's beacon: a banded pole with a diamond board, the same either
    // way up.
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double x = (u - 0.5) * 2, y = (v - 0.5) * 2;
        double board = std::fabs(x) * 1.1 + std::fabs(y) * 2.2;
        if (board < 0.95) {
            bool rim = board > 0.8;
            bool half = (x > 0) == (y > 0);
            c = rim ? Colour{30, 28, 24} : half ? Colour{230, 196, 40} : Colour{40, 38, 34};
            return true;
        }
        if (std::fabs(x) < 0.14) {
            bool band = static_cast<int>(std::floor(v * 12)) % 2 == 0;
            c = band ? Colour{214, 210, 200} : Colour{176, 40, 30};
            if (std::fabs(x) > 0.09) c = c * 0.7;
            return true;
        }
        return false;
    }, seed, 0.0);
    return true;
}

}  // namespace picgen
