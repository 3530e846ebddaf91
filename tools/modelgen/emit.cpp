#include "emit.h"

#include <charconv>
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

}  // namespace

std::string EmitBuilder(const Contract& c, const Model& m, const std::string& contractName)
{
    std::vector<double> positions, uvs, inlines;
    for (const ModelGroup& g : m.groups)
        for (const Face& f : g.faces)
            for (size_t i = 0; i < f.p.size(); ++i) {
                if (f.kind == ItemKind::kInline) {
                    inlines.insert(inlines.end(), {f.p[i].x, f.p[i].y, f.p[i].z, f.uv[i].u, f.uv[i].v});
                } else {
                    positions.insert(positions.end(), {f.p[i].x, f.p[i].y, f.p[i].z});
                    uvs.insert(uvs.end(), {f.uv[i].u, f.uv[i].v});
                }
            }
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
        for (const Face& f : g.faces) {
            switch (f.kind) {
            case ItemKind::kStrips:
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
    }
    if (inMount)
        out << "    r.PopMatrix();\n";
    if (push)
        out << "    r.PopMatrix();\n";
    out << "    r.SetBackFaceCulling(true);\n}\n";
    return out.str();
}

}  // namespace modelgen
