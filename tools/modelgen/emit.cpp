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
void EmitFaceDraw(std::ostringstream& out, const Face& f, size_t& p, size_t& q)
{
    switch (f.kind) {
    case ItemKind::kQuads:
    case ItemKind::kTracks:
        break;  // vehicles only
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

}  // namespace

std::string EmitBuilder(const Contract& c, const Model& m, const std::string& contractName)
{
    std::vector<double> positions, uvs, inlines;
    GatherTables(m, &positions, &uvs, &inlines);
    std::ostringstream out;
    out << "// Made by modelgen from data/models/" << contractName << (m.placeholder ? " (placeholder recipe)" : "")
        << "; do not edit.\n";
    out << "#include \"models/weapon_models.h\"\n#include \"models/model_state.h\"\n#include \"render/renderer.h\"\n\n";
    // Each builder's tables keep a namespace of their own, so that builders
    // can be compiled together in one translation unit.
    const std::string tablesName = c.builder + "Tables";
    out << "namespace {\nnamespace " << tablesName << " {\n\n";
    Table(out, "kPositions", positions, 3);
    Table(out, "kUvs", uvs, 2);
    if (!inlines.empty())
        Table(out, "kInline", inlines, 5);
    out << "constexpr float kPivot[3] = {" << FloatLiteral(c.pivot[0]) << ", " << FloatLiteral(c.pivot[1]) << ", "
        << FloatLiteral(c.pivot[2]) << "};\n";
    out << "constexpr float kPivotNegated[3] = {-kPivot[0], -kPivot[1], -kPivot[2]};\n";
    if (c.hasMuzzle)
        out << "constexpr float kMuzzleY = " << FloatLiteral(c.muzzle) << ";\n";
    out << "\n}  // namespace " << tablesName << "\n}  // namespace\n\n";
    out << "void " << c.builder << "(bool clip)\n{\n";
    out << "    using namespace " << tablesName << ";\n";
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
            EmitFaceDraw(out, f, p, q);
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

namespace {

// The renderer call that moves to a point of the table, by the components
// its move reaches.
void EmitMove(std::ostringstream& out, Move move, const char* table)
{
    switch (move) {
    case Move::kXyz:
        out << "    r.Translate(" << table << "[0], " << table << "[1], " << table << "[2]);\n";
        break;
    case Move::kXy:
        out << "    r.TranslateXY(" << table << "[0], " << table << "[1]);\n";
        break;
    case Move::kY:
        out << "    r.TranslateY(" << table << "[1]);\n";
        break;
    case Move::kYz:
        out << "    r.TranslateYZ(" << table << "[1], " << table << "[2]);\n";
        break;
    }
}

void EmitPoint(std::ostringstream& out, const char* name, const double* p)
{
    out << "constexpr float " << name << "[3] = {" << FloatLiteral(p[0]) << ", " << FloatLiteral(p[1]) << ", "
        << FloatLiteral(p[2]) << "};\n";
    out << "constexpr float " << name << "Negated[3] = {-" << name << "[0], -" << name << "[1], -" << name << "[2]};\n";
}

const char* kTilt = "    if (gModelTurretTilt != 0.0f)\n        r.RotateY(gModelTurretTilt);\n";

// The start of the turret block, up to its first faces.
void EmitBlockStart(std::ostringstream& out, const Contract& c)
{
    out << "    r.PushMatrix();\n";
    switch (c.turret) {
    case TurretKind::kPivotMount:
        EmitMove(out, c.pivotMove, "kPivot");
        out << "    r.RotateZ(gModelTurretBearing);\n    r.RotateX(gModelGunElevation);\n";
        EmitMove(out, c.pivotMove, "kPivotNegated");
        return;
    case TurretKind::kBearingOnly:
    case TurretKind::kTurret:
        out << "    r.RotateZ(gModelTurretBearing);\n";
        break;
    case TurretKind::kNoGun:
    case TurretKind::kOffset: {
        // An offset turret tilts before the move back from its point, unless
        // the contract says after; a turret without a gun always after.
        const bool tiltFirst = c.turret == TurretKind::kOffset && !c.tiltAfterShift;
        if (c.hasTurretPoint)
            EmitMove(out, c.turnMove, "kTurn");
        out << "    r.RotateZ(gModelTurretBearing);\n";
        if (c.Tilts() && tiltFirst)
            out << kTilt;
        if (c.hasTurretPoint)
            EmitMove(out, c.turnMove, "kTurnNegated");
        if (c.Tilts() && !tiltFirst)
            out << kTilt;
        return;
    }
    case TurretKind::kNone:
        return;
    }
    if (c.Tilts())
        out << kTilt;
}

void EmitBlast(std::ostringstream& out, const Contract& c)
{
    if (c.blasts)
        out << "    gModelVehicle->DrawMuzzleBlast(kVehicleBlastSize, kMuzzle[0], kMuzzle[1], kMuzzle[2]);\n";
}

}  // namespace

namespace {

// A vehicle builder's tables, filled in drawing order while its calls are
// written: positions and UVs as two tables, or (interleaved) one table with
// each face's positions followed by its UVs; then the values of the single
// triangles, the quads and the track triangles.
struct VehicleTables {
    bool interleaved = false;
    std::vector<double> positions, uvs, faces, inlines, quads, tracks;

    std::string Append(std::vector<double>& table, const char* name, const Face& f, bool uv)
    {
        const std::string at = std::string(name) + " + " + std::to_string(table.size());
        for (size_t i = 0; i < f.p.size(); ++i) {
            if (uv)
                table.insert(table.end(), {f.uv[i].u, f.uv[i].v});
            else
                table.insert(table.end(), {f.p[i].x, f.p[i].y, f.p[i].z});
        }
        return at;
    }
    std::string Positions(const Face& f) { return interleaved ? Append(faces, "kFaces", f, false) : Append(positions, "kPositions", f, false); }
    std::string Uvs(const Face& f) { return interleaved ? Append(faces, "kFaces", f, true) : Append(uvs, "kUvs", f, true); }
    // The 15 or 20 values of a single face, as arguments from `name`.
    std::string Values(std::vector<double>& table, const char* name, const Face& f, const char* travel = nullptr)
    {
        std::string args;
        for (size_t i = 0; i < f.p.size(); ++i)
            for (int k = 0; k < 5; ++k) {
                const size_t at = table.size();
                table.push_back(k == 0 ? f.p[i].x : k == 1 ? f.p[i].y : k == 2 ? f.p[i].z : k == 3 ? f.uv[i].u : f.uv[i].v);
                args += args.empty() ? "" : ", ";
                // A track's v is the side's travel plus the vertex's constant, nothing stored back.
                if (travel && k == 4)
                    args += std::string(travel) + " + ";
                args += std::string(name) + "[" + std::to_string(at) + "]";
            }
        return args;
    }
};

const char* Travel(int side) { return side > 0 ? "gModelTrackScrollRight" : "gModelTrackScrollLeft"; }

void EmitVehicleFace(std::ostringstream& out, const Face& f, bool flat, VehicleTables& t)
{
    switch (f.kind) {
    case ItemKind::kStrips: {
        const std::string pos = t.Positions(f), uv = t.Uvs(f);
        out << "    DrawScrolledStrip(clip, " << f.n << ", " << pos << ", " << uv << ", " << Travel(f.side) << ", "
            << (f.sign > 0 ? "kScrollAdd" : "kScrollSubtract") << ");\n";
        break;
    }
    case ItemKind::kFans: {
        const std::string pos = t.Positions(f);
        if (flat) {
            out << "    r.DrawFlatTriangleFan(clip, " << f.n << ", " << pos << ");\n";
            break;
        }
        const std::string uv = t.Uvs(f);
        out << "    r.DrawTriangleFan(clip, " << f.n << ", " << pos << ", " << uv << ");\n";
        break;
    }
    case ItemKind::kArrays: {
        const std::string pos = t.Positions(f), uv = t.Uvs(f);
        out << "    r.DrawTexturedTriangleFromArrays(" << pos << ", " << uv << ");\n";
        break;
    }
    case ItemKind::kInline:
        out << "    r.DrawTexturedTriangle(" << t.Values(t.inlines, "kInline", f) << ");\n";
        break;
    case ItemKind::kQuads:
        out << "    r.DrawTexturedQuad(" << t.Values(t.quads, "kQuads", f) << ");\n";
        break;
    case ItemKind::kTracks:
        out << "    r.DrawTexturedTriangle(" << t.Values(t.tracks, "kTracks", f, Travel(f.side)) << ");\n";
        break;
    }
}

}  // namespace

std::string EmitVehicleBuilder(const Contract& c, const Model& m, const std::string& contractName)
{
    const bool gun = c.HasGun();
    VehicleTables tables;
    tables.interleaved = c.interleaved;
    std::ostringstream body;
    bool readsClip = false;
    if (!c.keepsBackFace)
        body << "    r.SetBackFaceCulling(false);\n";
    if (c.hasShadow)
        for (int i = 0; i < 4; ++i)
            body << "    gModelShadowRect[" << i << "] = " << FloatLiteral(c.shadow[i]) << ";\n";
    bool pushed = false, elevated = c.turret == TurretKind::kPivotMount, blasted = false;
    // The contract's groups, matched one to one with the model's by the validator.
    std::vector<const Group*> listed;
    for (const Block& b : c.blocks)
        for (const Group& g : b.groups)
            listed.push_back(&g);
    size_t gi = 0;
    for (const ModelGroup& g : m.groups) {
        const Group* from = gi < listed.size() ? listed[gi++] : nullptr;
        const bool continued = from && from->continued, flat = from && from->flat;
        if (g.block != BlockKind::kFixed && !pushed) {
            EmitBlockStart(body, c);
            pushed = true;
        }
        const bool gunFrame = g.block == BlockKind::kElevating || g.block == BlockKind::kRecoiling;
        if (gun && gunFrame && !elevated) {
            if (c.gunPushed)
                body << "    r.PushMatrix();\n";
            EmitMove(body, c.pivotMove, "kPivot");
            body << "    r.RotateX(gModelGunElevation);\n";
            EmitMove(body, c.pivotMove, "kPivotNegated");
            elevated = true;
        }
        if (gun && g.block == BlockKind::kRecoiling && !blasted) {
            EmitBlast(body, c);
            body << "    gModelVehicle->ApplyGunRecoil(kRecoil);\n";
            blasted = true;
        }
        std::ostringstream faces;
        if (flat)
            faces << "    r.SetColour(" << FloatLiteral(from->colour[0]) << ", " << FloatLiteral(from->colour[1]) << ", "
                  << FloatLiteral(from->colour[2]) << ");\n";
        else if (!continued)
            faces << "    r.SetTexture(set.entries[" << g.entry << "]);\n";
        for (const Face& f : g.faces) {
            EmitVehicleFace(faces, f, flat, tables);
            readsClip = readsClip || f.kind == ItemKind::kStrips || f.kind == ItemKind::kFans;
        }
        if (!g.variant) {
            body << faces.str();
            continue;
        }
        // Neither the bind nor the faces without the flag.
        body << "    if (variant) {\n";
        std::istringstream lines(faces.str());
        for (std::string line; std::getline(lines, line);)
            body << "    " << line << "\n";
        body << "    }\n";
    }
    if (c.turret == TurretKind::kBearingOnly) {
        EmitBlockStart(body, c);
        EmitBlast(body, c);
        pushed = true;
    }
    if (c.gunPushed && elevated)
        body << "    r.PopMatrix();\n";
    if (pushed)
        body << "    r.PopMatrix();\n";
    if (!c.keepsBackFace)
        body << "    r.SetBackFaceCulling(true);\n";

    std::ostringstream out;
    out << "// Made by modelgen from data/models/" << contractName << (m.placeholder ? " (placeholder recipe)" : "")
        << "; do not edit.\n";
    out << "#include \"models/vehicle_models.h\"\n#include \"models/model_state.h\"\n#include \"render/renderer.h\"\n\n";
    const std::string tablesName = c.builder + "Tables";
    out << "namespace {\nnamespace " << tablesName << " {\n\n";
    if (!tables.positions.empty())
        Table(out, "kPositions", tables.positions, 3);
    if (!tables.uvs.empty())
        Table(out, "kUvs", tables.uvs, 2);
    if (!tables.faces.empty())
        Table(out, "kFaces", tables.faces, 3);
    if (!tables.inlines.empty())
        Table(out, "kInline", tables.inlines, 5);
    if (!tables.quads.empty())
        Table(out, "kQuads", tables.quads, 5);
    if (!tables.tracks.empty())
        Table(out, "kTracks", tables.tracks, 5);
    if (gun) {
        EmitPoint(out, "kPivot", c.pivot);
        out << "constexpr float kRecoil = " << FloatLiteral(std::strtod(c.recoilText.c_str(), nullptr)) << ";\n";
    }
    // Only the blast reads it; a model without one would carry an unused table.
    if ((gun || c.turret == TurretKind::kBearingOnly) && c.blasts) {
        const double muzzle[3] = {c.MuzzleAxis(0), c.MuzzleAxis(1), c.MuzzleAxis(2)};
        out << "constexpr float kMuzzle[3] = {" << FloatLiteral(muzzle[0]) << ", " << FloatLiteral(muzzle[1]) << ", "
            << FloatLiteral(muzzle[2]) << "};\n";
    }
    if (c.hasTurretPoint)
        EmitPoint(out, "kTurn", c.turretPoint);
    out << "\n}  // namespace " << tablesName << "\n}  // namespace\n\n";
    out << "void " << c.builder << "(bool" << (readsClip ? " clip" : "") << (c.HasVariant() ? ", bool variant)" : ")")
        << "\n{\n";
    out << "    using namespace " << tablesName << ";\n";
    out << "    Renderer& r = *gRenderer;\n";
    bool binds = false;
    for (const Group* g : listed)
        binds = binds || (!g->flat && !g->continued);
    if (binds)
        out << "    const TextureSet& set = *gModelTextureSet;\n";
    out << body.str() << "}\n";
    return out.str();
}

}  // namespace modelgen
