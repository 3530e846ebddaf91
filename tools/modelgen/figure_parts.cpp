// Figure part tables: each line of the figure contract names a table, the
// face it feeds (strip, fan, array triangle or quad), its triangle count and
// the primitive that shapes it. Output: the tables, each UV table right after
// its positions, and a header declaring them.
#include "figure_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "emit.h"

namespace modelgen {

namespace {

constexpr double kDegree = M_PI / 180.0;

struct Part {
    std::string name, face, primitive;
    int n = 0;
    std::vector<double> p;
    int line = 0;
};

int VertexCount(const Part& part)
{
    if (part.face == "strip" || part.face == "fan")
        return part.n + 2;
    return part.face == "quad" ? 4 : 3;
}

// Angle 0 faces +y (the figure's front), 90 faces +x.
V3 OnEllipse(double cx, double cy, double rx, double ry, double z, double degrees)
{
    const double a = degrees * kDegree;
    return {cx + rx * std::sin(a), cy + ry * std::cos(a), z};
}

bool Shape(const Part& part, std::vector<V3>* pos, std::vector<V2>* uv, std::string* error)
{
    const int count = VertexCount(part);
    const std::vector<double>& p = part.p;
    auto need = [&](size_t k) {
        if (p.size() != k) {
            *error = part.primitive + " takes " + std::to_string(k) + " numbers";
            return false;
        }
        return true;
    };
    if (part.primitive == "band") {
        // cx cy rx0 ry0 rx1 ry1 z0 z1 a0 a1: pairs (bottom, top) from angle a0 to a1.
        if (!need(10))
            return false;
        const int pairs = (count + 1) / 2;
        for (int k = 0; k < count; ++k) {
            const int step = k / 2;
            const double t = pairs > 1 ? double(step) / (pairs - 1) : 0.0;
            const double a = p[8] + (p[9] - p[8]) * t;
            const bool top = k % 2 == 1;
            pos->push_back(OnEllipse(p[0], p[1], top ? p[4] : p[2], top ? p[5] : p[3], top ? p[7] : p[6], a));
            uv->push_back({t, top ? 0.02 : 0.98});
        }
        return true;
    }
    if (part.primitive == "cone") {
        // ax ay az cx cy rx ry z a0 a1: apex, then the rim from a0 to a1.
        if (!need(10))
            return false;
        pos->push_back({p[0], p[1], p[2]});
        uv->push_back({0.5, 0.5});
        for (int k = 1; k < count; ++k) {
            const double t = count > 2 ? double(k - 1) / (count - 2) : 0.0;
            const double a = p[8] + (p[9] - p[8]) * t;
            pos->push_back(OnEllipse(p[3], p[4], p[5], p[6], p[7], a));
            uv->push_back({0.5 + 0.48 * std::sin(a * kDegree), 0.5 + 0.48 * std::cos(a * kDegree)});
        }
        return true;
    }
    if (part.primitive == "disc") {
        // cx cy z rx ry dir: a horizontal polygon facing up (dir 1) or down (-1).
        if (!need(6))
            return false;
        for (int k = 0; k < count; ++k) {
            const double a = 360.0 * k / count * (p[5] > 0 ? -1.0 : 1.0);
            pos->push_back(OnEllipse(p[0], p[1], p[3], p[4], p[2], a));
            uv->push_back({0.5 + 0.48 * std::sin(a * kDegree), 0.5 + 0.48 * std::cos(a * kDegree)});
        }
        return true;
    }
    if (part.primitive == "side") {
        // x cy cz ry rz dir: a polygon in the plane x, facing +x (dir 1) or -x.
        if (!need(6))
            return false;
        for (int k = 0; k < count; ++k) {
            const double a = 360.0 * k / count * (p[5] > 0 ? 1.0 : -1.0) * kDegree;
            pos->push_back({p[0], p[1] + p[3] * std::sin(a), p[2] + p[4] * std::cos(a)});
            uv->push_back({0.5 + 0.48 * std::sin(a), 0.5 + 0.48 * std::cos(a)});
        }
        return true;
    }
    if (part.primitive == "profile") {
        // (y z halfwidth) per vertex pair: a strip across x along a side profile.
        const int pairs = (count + 1) / 2;
        if (!need(static_cast<size_t>(3 * pairs)))
            return false;
        for (int k = 0; k < count; ++k) {
            const size_t at = static_cast<size_t>(3 * (k / 2));
            const double side = k % 2 == 0 ? -1.0 : 1.0;
            pos->push_back({side * p[at + 2], p[at], p[at + 1]});
            uv->push_back({k % 2 == 0 ? 0.02 : 0.98, 0.02 + 0.96 * (k / 2) / std::max(1, pairs - 1)});
        }
        return true;
    }
    if (part.primitive == "points" || part.primitive == "limb") {
        // x y z for every vertex, in order; UVs by their x, z. A limb first
        // names the texture rows its top and bottom take, so that each piece
        // of a leg shows its own stretch of the leg picture.
        const bool limb = part.primitive == "limb";
        const size_t skip = limb ? 2 : 0;
        if (!need(skip + static_cast<size_t>(3 * count)))
            return false;
        const double v0 = limb ? p[0] : 0.02, v1 = limb ? p[1] : 0.98;
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        for (int k = 0; k < count; ++k) {
            const V3 q{p[skip + 3 * k], p[skip + 3 * k + 1], p[skip + 3 * k + 2]};
            pos->push_back(q);
            lo[0] = std::min(lo[0], q.x + q.y);
            hi[0] = std::max(hi[0], q.x + q.y);
            lo[1] = std::min(lo[1], q.z);
            hi[1] = std::max(hi[1], q.z);
        }
        for (const V3& q : *pos)
            uv->push_back({0.02 + 0.96 * (q.x + q.y - lo[0]) / std::max(1e-9, hi[0] - lo[0]),
                           v0 + (v1 - v0) * (hi[1] - q.z) / std::max(1e-9, hi[1] - lo[1])});
        return true;
    }
    *error = "unknown primitive \"" + part.primitive + "\"";
    return false;
}

// The part's triangles, each wound as the Renderer draws it.
std::vector<std::array<V3, 3>> Triangles(const Part& part, const std::vector<V3>& v)
{
    std::vector<std::array<V3, 3>> out;
    const size_t n = v.size();
    if (part.face == "strip") {
        for (size_t i = 0; i + 2 < n; ++i)
            out.push_back(i % 2 == 0 ? std::array<V3, 3>{v[i], v[i + 1], v[i + 2]}
                                     : std::array<V3, 3>{v[i + 1], v[i], v[i + 2]});
    } else if (part.face == "fan" || part.face == "quad") {
        for (size_t i = 1; i + 1 < n; ++i)
            out.push_back({v[0], v[i], v[i + 1]});
    } else {
        out.push_back({v[0], v[1], v[2]});
    }
    return out;
}

// How far the part's faces point outward, by its primitive's own sense of
// outside: away from a band's or profile's axis, toward a cone's apex, the
// way a disc or side says it faces, away from a limb's centre. Positive is
// outward; 0 for hand-placed points, whose author orders them.
double Outwardness(const Part& part, const std::vector<V3>& v)
{
    const std::vector<double>& p = part.p;
    V3 centre;
    for (const V3& q : v)
        centre = centre + q * (1.0 / static_cast<double>(v.size()));
    double sum = 0.0;
    for (const auto& t : Triangles(part, v)) {
        // Clockwise as seen from outside: the right-handed normal points in.
        const V3 inward = Cross(t[1] - t[0], t[2] - t[0]);
        const V3 mid = (t[0] + t[1] + t[2]) * (1.0 / 3.0);
        V3 out;
        if (part.primitive == "band")
            out = {mid.x - p[0], mid.y - p[1], 0.0};
        else if (part.primitive == "cone")
            out = V3{p[0], p[1], p[2]} - V3{p[3], p[4], p[7]};
        else if (part.primitive == "disc")
            out = {0.0, 0.0, p[5]};
        else if (part.primitive == "side")
            out = {p[5], 0.0, 0.0};
        else if (part.primitive == "profile")
            out = {0.0, mid.y - centre.y, mid.z - centre.z};
        else if (part.primitive == "limb")
            out = mid - centre;  // a limb is a convex solid round its centre
        sum -= Dot(inward, out);
    }
    return sum;
}

// Turns every face of the part over, its UVs with their vertices. A strip
// of an odd vertex count runs backward; an even one swaps each pair, which
// splits its quads along their other diagonals. A fan keeps its first corner.
void Reverse(const Part& part, std::vector<V3>* pos, std::vector<V2>* uv)
{
    if (part.face == "strip" && pos->size() % 2 == 0) {
        for (size_t i = 0; i + 1 < pos->size(); i += 2) {
            std::swap((*pos)[i], (*pos)[i + 1]);
            std::swap((*uv)[i], (*uv)[i + 1]);
        }
    } else {
        const size_t first = part.face == "strip" ? 0 : 1;
        std::reverse(pos->begin() + static_cast<std::ptrdiff_t>(first), pos->end());
        std::reverse(uv->begin() + static_cast<std::ptrdiff_t>(first), uv->end());
    }
}

}  // namespace

bool MakeFigureTables(const std::string& path, std::string* source, std::string* header, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream body, decl;
    body << "// Made by modelgen from data/models/figures.shape; do not edit.\n#include \"models/figure_tables.h\"\n\n";
    decl << "#pragma once\n// Made by modelgen from data/models/figures.shape; do not edit.\n\n";
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Part part;
        part.line = number;
        std::string key;
        words >> key >> part.name >> part.face >> part.n >> part.primitive;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (key != "part" || part.name.empty() ||
            (part.face != "strip" && part.face != "fan" && part.face != "triangle" && part.face != "quad") || part.n < 1) {
            *error = where + "expected: part NAME strip|fan|triangle|quad N PRIMITIVE numbers...";
            return false;
        }
        for (double v; words >> v;)
            part.p.push_back(v);
        if (!words.eof()) {
            *error = where + "a value that is not a number";
            return false;
        }
        std::vector<V3> pos;
        std::vector<V2> uv;
        std::string why;
        if (!Shape(part, &pos, &uv, &why)) {
            *error = where + why;
            return false;
        }
        // Every shaped part faces outward, whichever way its numbers run.
        if (Outwardness(part, pos) < 0.0)
            Reverse(part, &pos, &uv);
        body << "const float " << part.name << "[] = {";
        for (const V3& q : pos)
            body << "\n    " << FloatLiteral(q.x) << ", " << FloatLiteral(q.y) << ", " << FloatLiteral(q.z) << ",";
        body << "\n};\nconst float " << part.name << "Uv[] = {";
        for (const V2& t : uv)
            body << "\n    " << FloatLiteral(t.u) << ", " << FloatLiteral(t.v) << ",";
        body << "\n};\n";
        decl << "extern const float " << part.name << "[" << 3 * pos.size() << "];  // " << part.face << " of "
             << part.n << "\nextern const float " << part.name << "Uv[" << 2 * uv.size() << "];\n";
    }
    *source = body.str();
    *header = decl.str();
    return true;
}

}  // namespace modelgen
