#include "emit.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace modelgen {

std::string FloatLiteral(double value)
{
    char buffer[64];
    const float f = static_cast<float>(value);
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
    std::string s(buffer, end);
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s + "f";
}

namespace {

// The gun's own push: the carriage guns leave it to their caller's.
bool PushesGun(const std::string& builder)
{
    for (const char* name : {"BuildWeaponModel2", "BuildWeaponModel3", "BuildWeaponModel5", "BuildWeaponModel6",
                             "BuildWeaponModel14", "BuildWeaponModel15"})
        if (builder == name)
            return false;
    return true;
}

void Table(std::ostringstream& out, const char* name, const std::vector<double>& values, int perRow)
{
    out << "constexpr float " << name << "[] = {\n";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % static_cast<size_t>(perRow) == 0)
            out << "   ";
        out << " " << FloatLiteral(values[i]) << ",";
        if (i % static_cast<size_t>(perRow) == static_cast<size_t>(perRow) - 1 || i + 1 == values.size())
            out << "\n";
    }
    out << "};\n";
}

// The builder's tables in drawing order: positions and UVs of the arrays,
// the 15 values of each inline triangle.
void GatherTables(const Model& m, std::vector<double>* positions, std::vector<double>* uvs, std::vector<double>* inlines)
{
    for (const ModelGroup& g : m.groups)
        for (const Face& f : g.faces)
            for (size_t i = 0; i < f.p.size(); ++i) {
                if (f.kind == ItemKind::kInline) {
                    inlines->insert(inlines->end(), {f.p[i].x, f.p[i].y, f.p[i].z, f.uv[i].u, f.uv[i].v});
                } else {
                    positions->insert(positions->end(), {f.p[i].x, f.p[i].y, f.p[i].z});
                    uvs->insert(uvs->end(), {f.uv[i].u, f.uv[i].v});
                }
            }
}

// One face's draw call, reading the tables from vertex p and inline
// triangle q on, which it advances. A vehicle's strips are its tracks and
// scroll with them.
void EmitFaceDraw(std::ostringstream& out, const Face& f, bool scrolledStrips, size_t& p, size_t& q)
{
    switch (f.kind) {
    case ItemKind::kStrips:
        if (scrolledStrips) {
            out << "    DrawScrolledStrip(clip, " << f.n << ", kPositions + " << 3 * p << ", kUvs + " << 2 * p << ", "
                << (f.side > 0 ? "gModelTrackScrollRight" : "gModelTrackScrollLeft") << ", "
                << (f.sign > 0 ? "kScrollAdd" : "kScrollSubtract") << ");\n";
            p += static_cast<size_t>(f.n) + 2;
            break;
        }
        [[fallthrough]];
    case ItemKind::kFans:
        out << "    r.DrawTriangle" << (f.kind == ItemKind::kStrips ? "Strip" : "Fan") << "(clip, " << f.n
            << ", kPositions + " << 3 * p << ", kUvs + " << 2 * p << ");\n";
        p += static_cast<size_t>(f.n) + 2;
        break;
    case ItemKind::kArrays:
        out << "    r.DrawTexturedTriangleFromArrays(kPositions + " << 3 * p << ", kUvs + " << 2 * p << ");\n";
        p += 3;
        break;
    case ItemKind::kInline:
        out << "    r.DrawTexturedTriangle(";
        for (int k = 0; k < 15; ++k)
            out << (k ? ", " : "") << "kInline[" << 15 * q + static_cast<size_t>(k) << "]";
        out << ");\n";
        ++q;
        break;
    }
}

}  // namespace

std::string EmitBuilder(const Contract& c, const Model& m, const std::string& contractName)
{
    std::vector<double> positions, uvs, inlines;
    GatherTables(m, &positions, &uvs, &inlines);
    std::ostringstream out;
    out << "// Made by modelgen from data/models/" << contractName << (m.placeholder ? " (placeholder recipe)" : "")
        << "; do not edit.\n";
    out << "#include \"models/weapon_models.h\"\n#include \"models/model_state.h\"\n#include \"render/renderer.h\"\n\n";
    out << "namespace {\n\n";
    Table(out, "kPositions", positions, 3);
    Table(out, "kUvs", uvs, 2);
    if (!inlines.empty())
        Table(out, "kInline", inlines, 5);
    out << "constexpr float kPivot[3] = {" << FloatLiteral(c.pivot[0]) << ", " << FloatLiteral(c.pivot[1]) << ", "
        << FloatLiteral(c.pivot[2]) << "};\n";
    out << "constexpr float kPivotNegated[3] = {-kPivot[0], -kPivot[1], -kPivot[2]};\n";
    if (c.hasMuzzle)
        out << "constexpr float kMuzzleY = " << FloatLiteral(c.muzzle) << ";\n";
    out << "\n}  // namespace\n\n";
    out << "void " << c.builder << "(bool clip)\n{\n";
    out << "    Renderer& r = *gRenderer;\n    const TextureSet& set = *gModelTextureSet;\n";
    if (c.builder != "BuildWeaponModel12")
        out << "    r.SetBackFaceCulling(false);\n";
    size_t p = 0, q = 0;  // vertex of the arrays, inline triangle
    const bool push = PushesGun(c.builder);
    BlockKind previous = BlockKind::kFixed;
    bool inMount = false;
    for (const ModelGroup& g : m.groups) {
        if (g.block == BlockKind::kMount && !inMount) {
            out << "    r.PushMatrix();\n    r.RotateZ(-gModelTurretBearing);\n";
            inMount = true;
        }
        if (g.block != BlockKind::kMount && inMount) {
            out << "    r.PopMatrix();\n";
            inMount = false;
        }
        if (g.block == BlockKind::kElevating && previous != BlockKind::kElevating) {
            if (push)
                out << "    r.PushMatrix();\n";
            out << "    r.Translate(kPivot[0], kPivot[1], kPivot[2]);\n    r.RotateX(gModelGunElevation);\n"
                   "    r.Translate(kPivotNegated[0], kPivotNegated[1], kPivotNegated[2]);\n";
        }
        if (g.block == BlockKind::kRecoiling && previous != BlockKind::kRecoiling)
            out << "    gModelUnit->DrawMuzzleBlast(kWeaponBlastSize, kPivot[0], kMuzzleY, kPivot[2]);\n"
                   "    gModelUnit->ApplyGunRecoil(kWeaponRecoilLength);\n";
        previous = g.block;
        out << "    r.SetTexture(set.entries[" << g.entry << "]);\n";
        for (const Face& f : g.faces)
            EmitFaceDraw(out, f, false, p, q);
    }
    if (inMount)
        out << "    r.PopMatrix();\n";
    if (push)
        out << "    r.PopMatrix();\n";
    out << "    r.SetBackFaceCulling(true);\n}\n";
    return out.str();
}

}  // namespace modelgen

namespace modelgen {

std::string EmitVehicleBuilder(const Contract& c, const Model& m, const std::string& contractName)
{
    std::vector<double> positions, uvs, inlines;
    GatherTables(m, &positions, &uvs, &inlines);
    const bool gun = c.turret == TurretKind::kTurret;
    std::ostringstream out;
    out << "// Made by modelgen from data/models/" << contractName << (m.placeholder ? " (placeholder recipe)" : "")
        << "; do not edit.\n";
    out << "#include \"models/vehicle_models.h\"\n#include \"models/model_state.h\"\n#include \"render/renderer.h\"\n\n";
    out << "namespace {\n\n";
    Table(out, "kPositions", positions, 3);
    Table(out, "kUvs", uvs, 2);
    if (!inlines.empty())
        Table(out, "kInline", inlines, 5);
    if (gun) {
        out << "constexpr float kPivot[3] = {" << FloatLiteral(c.pivot[0]) << ", " << FloatLiteral(c.pivot[1]) << ", "
            << FloatLiteral(c.pivot[2]) << "};\n";
        out << "constexpr float kPivotNegated[3] = {-kPivot[0], -kPivot[1], -kPivot[2]};\n";
        out << "constexpr float kMuzzleY = " << FloatLiteral(c.muzzle) << ";\n";
        out << "constexpr float kRecoil = " << FloatLiteral(std::strtod(c.recoilText.c_str(), nullptr)) << ";\n";
    }
    if (c.turret == TurretKind::kNoGun && c.hasTurretPoint) {
        out << "constexpr float kTurn[3] = {" << FloatLiteral(c.turretPoint[0]) << ", " << FloatLiteral(c.turretPoint[1])
            << ", " << FloatLiteral(c.turretPoint[2]) << "};\n";
        out << "constexpr float kTurnNegated[3] = {-kTurn[0], -kTurn[1], -kTurn[2]};\n";
    }
    out << "\n}  // namespace\n\n";
    out << "void " << c.builder << (c.HasVariant() ? "(bool clip, bool variant)" : "(bool clip)") << "\n{\n";
    out << "    Renderer& r = *gRenderer;\n    const TextureSet& set = *gModelTextureSet;\n";
    out << "    r.SetBackFaceCulling(false);\n";
    if (c.hasShadow)
        for (int i = 0; i < 4; ++i)
            out << "    gModelShadowRect[" << i << "] = " << FloatLiteral(c.shadow[i]) << ";\n";
    size_t p = 0, q = 0;  // vertex of the arrays, inline triangle
    BlockKind previous = BlockKind::kFixed;
    bool pushed = false;
    for (const ModelGroup& g : m.groups) {
        if (g.block != BlockKind::kFixed && !pushed) {
            out << "    r.PushMatrix();\n";
            pushed = true;
            if (c.hasTurretPoint)
                out << "    r.Translate(kTurn[0], kTurn[1], kTurn[2]);\n";
            out << "    r.RotateZ(gModelTurretBearing);\n";
            if (c.hasTurretPoint)
                out << "    r.Translate(kTurnNegated[0], kTurnNegated[1], kTurnNegated[2]);\n";
            if (c.turret == TurretKind::kTurret || c.turretRolls)
                out << "    if (gModelTurretTilt != 0.0f)\n        r.RotateY(gModelTurretTilt);\n";
        }
        if (g.block == BlockKind::kElevating && previous != BlockKind::kElevating)
            out << "    r.Translate(kPivot[0], kPivot[1], kPivot[2]);\n    r.RotateX(gModelGunElevation);\n"
                   "    r.Translate(kPivotNegated[0], kPivotNegated[1], kPivotNegated[2]);\n";
        if (g.block == BlockKind::kRecoiling && previous != BlockKind::kRecoiling)
            out << "    gModelVehicle->DrawMuzzleBlast(kVehicleBlastSize, kPivot[0], kMuzzleY, kPivot[2]);\n"
                   "    gModelVehicle->ApplyGunRecoil(kRecoil);\n";
        previous = g.block;
        if (!g.variant) {
            out << "    r.SetTexture(set.entries[" << g.entry << "]);\n";
            for (const Face& f : g.faces)
                EmitFaceDraw(out, f, true, p, q);
            continue;
        }
        // Neither the bind nor the faces without the flag.
        std::ostringstream inner;
        inner << "    r.SetTexture(set.entries[" << g.entry << "]);\n";
        for (const Face& f : g.faces)
            EmitFaceDraw(inner, f, true, p, q);
        out << "    if (variant) {\n";
        std::istringstream lines(inner.str());
        for (std::string line; std::getline(lines, line);)
            out << "    " << line << "\n";
        out << "    }\n";
    }
    if (pushed)
        out << "    r.PopMatrix();\n";
    out << "    r.SetBackFaceCulling(true);\n}\n";
    return out.str();
}

}  // namespace modelgen
