// The models from fixed angles, as image files and captioned contact sheets,
// with the checks that tie them to their contracts and the database; or one
// model after another turning in the game window.
//   model_viewer --sheet DIR --data DATA_DIR [--program PROGRAM_DIR] [--allow-placeholders]
//                [--allow-missing-pictures] [--allow-size-mismatch]
//   model_viewer --window --data DATA_DIR [--program PROGRAM_DIR] [--frames N]
//     (window keys: right and left arrows step through the models, Escape ends)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "models/figure_state.h"
#include "models/figure_unit.h"
#include "models/figures.h"
#include "models/model_state.h"
#include "models/stand_in_unit.h"
#include "models/weapon_drawing.h"
#include "models/vehicle_models.h"
#include "models/weapon_models.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/device3d.h"
#include "platform/sdl/create_sdl_backend.h"
#include "render/bitmap_file.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "render/renderer_trace.h"
#include "render/snapshot.h"
#include "sheet_font.h"

namespace {

namespace fs = std::filesystem;

// The size of one rendered view and of one sheet cell. RunSheets builds its Stage with these
// values and Sheet::Put copies exactly this many pixels, so the two must stay the same.
constexpr int kViewWidth = 240;
constexpr int kViewHeight = 180;
// Turns lengths in a model's own frame into metres and back. A model 0.1 units long is 2.89 m, and
// the 0.2 m of kRiderStep is about 0.007 units.
constexpr double kMetresPerModelUnit = 28.867;
// A rider figure's hips above its place: 70 figure units at the riders' scale.
constexpr float kFigureHipHeight = 70.0f * 0.00045f;
// How far a crew figure's hips may stand above what is under it (a standing
// man's hips over the floor), and how deep they may sink into a roof (a man
// in a hatch).
constexpr float kFigureFloats = 0.035f;
// Both limits are in model units: at 28.867 m to the unit, 0.035 is about 1.01 m and 0.02 about
// 0.58 m.
constexpr float kFigureSinks = 0.02f;
// How far a rider's soles may stand off the deck under them (0.2 m).
constexpr float kRiderStep = 0.007f;

// The command line as main parses it. An empty string means the argument was not given, and frames
// of 0 lets the window run until it is closed.
struct Options {
    std::string sheetDir, dataDir, programDir;
    bool window = false, allowPlaceholders = false, allowMissingPictures = false, allowSizeMismatch = false;
    int frames = 0;
};

// --- Tables read from the readable sources.

std::vector<std::vector<std::string>> ReadTsv(const fs::path& path)
{
    // Row 0 of the result is the table's header, since blank lines and lines starting with # are
    // dropped before it. A file that cannot be opened gives no rows. An empty cell in the middle
    // of a line is kept, but one at the very end is not: "a", tab, "b", tab yields two cells, so
    // callers must compare a row's size with the column they want.
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// Finds a column by its header text, so the tables may reorder their columns. The -1 for a missing
// name must be tested before the cast to size_t, which would turn it into a huge index.
int Column(const std::vector<std::string>& header, const std::string& name)
{
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Texture ids of each weapon model record, 17 each, 0 for none.
std::map<int, std::vector<int>> WeaponModelTextures(const fs::path& data)
{
    // Keyed by record id. A cell such as "12,-,7" becomes 12, 0, 7 and is then filled with zeros,
    // or cut, to kTextureSetEntries, so callers can index an entry without a size test. A missing
    // table or column gives an empty map, and the callers then use an all-zero record.
    std::map<int, std::vector<int>> out;
    const auto rows = ReadTsv(data / "db" / "weapon_models.tsv");
    if (rows.empty())
        return out;
    const int id = Column(rows[0], "id"), textures = Column(rows[0], "textures");
    for (size_t r = 1; r < rows.size(); ++r) {
        if (id < 0 || textures < 0 || rows[r].size() <= static_cast<size_t>(textures))
            continue;
        std::vector<int> ids;
        std::stringstream s(rows[r][static_cast<size_t>(textures)]);
        for (std::string cell; std::getline(s, cell, ',');)
            ids.push_back(cell == "-" ? 0 : std::atoi(cell.c_str()));
        ids.resize(kTextureSetEntries, 0);
        out[std::atoi(rows[r][static_cast<size_t>(id)].c_str())] = ids;
    }
    return out;
}

// Picture numbers of each vehicle model record's texture entries 1..16.
std::map<int, std::vector<int>> VehicleModelTextures(const fs::path& data)
{
    std::map<int, std::vector<int>> out;
    const auto rows = ReadTsv(data / "db" / "vehicle_models.tsv");
    if (rows.empty())
        return out;
    const int id = Column(rows[0], "id"), body = Column(rows[0], "body_textures"), extra = Column(rows[0], "extra_textures");
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& c = rows[r];
        if (id < 0 || body < 0 || extra < 0 || c.size() <= static_cast<size_t>(std::max(body, extra)))
            continue;
        // Entry 0 is not in the table; RunSheets puts the running gear picture there. The two
        // columns are joined end to end, so the number of body cells decides where the extra ones
        // start: body "10,11" and extra "20" give 0, 10, 11, 20 and then zeros.
        std::vector<int> ids{0};
        for (int column : {body, extra}) {
            std::stringstream s(c[static_cast<size_t>(column)]);
            for (std::string cell; std::getline(s, cell, ',');)
                ids.push_back(cell == "-" ? 0 : std::atoi(cell.c_str()));
        }
        ids.resize(kTextureSetEntries, 0);
        out[std::atoi(c[static_cast<size_t>(id)].c_str())] = ids;
    }
    return out;
}

// The type class of the first vehicle type drawn with each model id.
std::map<int, int> VehicleModelClasses(const fs::path& data)
{
    // Several vehicle types can share a model. emplace leaves an existing key alone, so the first
    // row wins; assigning through operator[] would keep the last one.
    std::map<int, int> out;
    const auto rows = ReadTsv(data / "db" / "vehicles.tsv");
    if (rows.empty())
        return out;
    const int model = Column(rows[0], "model"), type = Column(rows[0], "type_class");
    for (size_t r = 1; r < rows.size(); ++r)
        if (model >= 0 && type >= 0 && rows[r].size() > static_cast<size_t>(std::max(model, type)))
            out.emplace(std::atoi(rows[r][static_cast<size_t>(model)].c_str()),
                        std::atoi(rows[r][static_cast<size_t>(type)].c_str()));
    return out;
}

// A crew figure of a vehicle model's record: its pose code and its place
// (x, y, z in units of 0.04, heading, the y of the axis it turns about).
struct CrewPlace {
    // The zeros matter when a place cell lists fewer than five values: those left out keep them,
    // and a pivot of 0 means to DrawCrew that the figure has no turning axis of its own.
    int code = 0;
    float x = 0, y = 0, z = 0, heading = 0, pivot = 0;
};

// Reads at most two figures per model, from the column pairs pose0, place0 and pose1, place1. A
// row whose header lacks one of the columns, or which is too short to reach the last of them, is
// skipped whole.
std::map<int, std::vector<CrewPlace>> VehicleCrews(const fs::path& data)
{
    std::map<int, std::vector<CrewPlace>> out;
    const auto rows = ReadTsv(data / "db" / "vehicle_models.tsv");
    if (rows.empty())
        return out;
    const auto& h = rows[0];
    const int id = Column(h, "id"), count = Column(h, "crew_figures");
    const int pose[2] = {Column(h, "pose0"), Column(h, "pose1")}, place[2] = {Column(h, "place0"), Column(h, "place1")};
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& c = rows[r];
        if (std::min({id, count, pose[0], pose[1], place[0], place[1]}) < 0 ||
            c.size() <= static_cast<size_t>(std::max({id, count, pose[0], pose[1], place[0], place[1]})))
            continue;
        // Creates the model's entry even when its count is 0, so a later count(m) can be true for
        // an empty crew; the loops over it then do nothing.
        std::vector<CrewPlace>& crew = out[std::atoi(c[static_cast<size_t>(id)].c_str())];
        for (int i = 0; i < std::min(2, std::atoi(c[static_cast<size_t>(count)].c_str())); ++i) {
            CrewPlace p;
            p.code = std::atoi(c[static_cast<size_t>(pose[i])].c_str());
            // The pointers list the fields in the order of the cell's values. "1.5,-4,2" sets x to
            // 1.5, y to -4 and z to 2 and leaves heading and pivot at 0; a sixth value would be
            // ignored because k stops at 5.
            float* v[5] = {&p.x, &p.y, &p.z, &p.heading, &p.pivot};
            std::stringstream s(c[static_cast<size_t>(place[i])]);
            int k = 0;
            for (std::string cell; k < 5 && std::getline(s, cell, ',');)
                *v[k++] = static_cast<float>(std::atof(cell.c_str()));
            crew.push_back(p);
        }
    }
    return out;
}

// Where a model's record seats its riders: the rider_y and rider_z values.
std::map<int, std::pair<float, float>> VehicleRiders(const fs::path& data)
{
    std::map<int, std::pair<float, float>> out;
    const auto rows = ReadTsv(data / "db" / "vehicle_models.tsv");
    if (rows.empty())
        return out;
    const int id = Column(rows[0], "id"), y = Column(rows[0], "rider_y"), z = Column(rows[0], "rider_z");
    for (size_t r = 1; r < rows.size(); ++r)
        if (std::min({id, y, z}) >= 0 && rows[r].size() > static_cast<size_t>(std::max({id, y, z})))
            out[std::atoi(rows[r][static_cast<size_t>(id)].c_str())] = {
                static_cast<float>(std::atof(rows[r][static_cast<size_t>(y)].c_str())),
                static_cast<float>(std::atof(rows[r][static_cast<size_t>(z)].c_str()))};
    return out;
}

// A riding team's figure as the infantry drawing places it on its carrier:
// side slot s (-1, +1 for two teams), moved (0.48 s, -2.08 y, 1.76 z) metres
// in a frame 0.09 m below the vehicle's, at 0.9 of a figure's size.
struct RiderSpot {
    // In model units, with z at the rider's soles; the deck check in RunSheets compares it
    // directly with the model's surfaces.
    float x, y, z;
};
RiderSpot RiderPlace(float riderY, float riderZ, int slot)
{
    return {0.48f * static_cast<float>(slot) / static_cast<float>(kMetresPerModelUnit),
            -2.08f * riderY / static_cast<float>(kMetresPerModelUnit),
            (1.76f * riderZ - 0.09f) / static_cast<float>(kMetresPerModelUnit)};
}
// Model units per figure unit for a riding team: 0.0129901 x 0.9 / 28.867 is about 0.000405.
constexpr float kRiderScale = 0.0129901f * 0.9f / static_cast<float>(kMetresPerModelUnit);

// Draws both riding figures in the current frame, which must be the model's own. It goes through
// gRenderer, so a Stage has to be alive, and it sets the figure globals first because earlier
// drawing leaves its own values in them.
void DrawRiders(const std::pair<float, float>& place, int force)
{
    Renderer& r = *gRenderer;
    gFigureForce = force;
    gFigureTextureSet = 0;
    gFigureFaceIndex = 2;
    for (int slot : {-1, 1}) {
        const RiderSpot at = RiderPlace(place.first, place.second, slot);
        r.PushMatrix();
        r.Translate(at.x, at.y, at.z);
        // Rider figures come at 0.00045 model units to the figure unit, so only the ratio is
        // applied here: 0.000405 / 0.00045 is about 0.9. Scaling by kRiderScale itself would
        // shrink the figure twice.
        const float k = kRiderScale / 0.00045f;
        r.Scale(k, k, k);
        // Standing, legs straight: the riding team's own figure.
        DrawRiderFigure(1, force, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, 1.0f);
        r.PopMatrix();
    }
}

// The force whose uniform a model's crew wears: that of the first vehicle
// type drawn with it (rows 0-61 American, 62-131 British, 132-221 German).
std::map<int, int> VehicleCrewForces(const fs::path& data)
{
    std::map<int, int> out;
    const auto rows = ReadTsv(data / "db" / "vehicles.tsv");
    if (rows.empty())
        return out;
    const int id = Column(rows[0], "id"), model = Column(rows[0], "model");
    for (size_t r = 1; r < rows.size(); ++r)
        if (id >= 0 && model >= 0 && rows[r].size() > static_cast<size_t>(std::max(id, model))) {
            // The row's id picks the force: 61 gives 0, 62 gives 3, 132 gives 6, and from 222 on
            // it is 0 again. As with the type classes, emplace lets the first vehicle of a model
            // decide.
            const int type = std::atoi(rows[r][static_cast<size_t>(id)].c_str());
            out.emplace(std::atoi(rows[r][static_cast<size_t>(model)].c_str()), type < 62 ? 0 : type < 132 ? 3 : type < 222 ? 6 : 0);
        }
    return out;
}

// One weapon of the database with the model it is drawn by. The length and width are the real
// weapon's in metres, and scale multiplies the model before the size check compares the two.
struct WeaponRow {
    std::string name;
    int model = kWeaponModelNone;
    double scale = 1.0, length = 0.0, width = 0.0;
};

std::vector<WeaponRow> WeaponsWithModels(const fs::path& data)
{
    std::vector<WeaponRow> out;
    const auto rows = ReadTsv(data / "db" / "weapons.tsv");
    if (rows.empty())
        return out;
    const auto& h = rows[0];
    const int name = Column(h, "name"), model = Column(h, "model"), scale = Column(h, "model_scale"),
              length = Column(h, "real_length"), width = Column(h, "real_width");
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& c = rows[r];
        if (model < 0 || c.size() <= static_cast<size_t>(std::max({name, model, scale, length, width})))
            continue;
        WeaponRow w{c[static_cast<size_t>(name)], std::atoi(c[static_cast<size_t>(model)].c_str()),
                    std::atof(c[static_cast<size_t>(scale)].c_str()), std::atof(c[static_cast<size_t>(length)].c_str()),
                    std::atof(c[static_cast<size_t>(width)].c_str())};
        // Weapons without a model of their own have no extent to compare, so they are left out
        // here.
        if (w.model != kWeaponModelNone)
            out.push_back(w);
    }
    return out;
}

// The numbers in the first column of pictures.tsv. The whole table is scanned, and the digit test
// is what drops the header row. The cast to unsigned char is needed because isdigit is undefined
// for negative values.
std::set<int> ListedPictures(const fs::path& data)
{
    std::set<int> out;
    for (const auto& row : ReadTsv(data / "pictures.tsv"))
        if (!row.empty() && !row[0].empty() && std::isdigit(static_cast<unsigned char>(row[0][0])))
            out.insert(std::atoi(row[0].c_str()));
    return out;
}

// --- Pictures: the program folder's, or a plain pattern where one is missing.

platform::Texture TextureFromBitmap(const Bitmap& b)
{
    // Packs 24-bit colours into 16 bits, five to a channel, with the top bit set for a visible
    // texel. 0x804020 gives red 16, green 8 and blue 4, so 0xC104. Magenta, 0xFF00FF, becomes 0
    // and is the one colour without the top bit; black stays distinct from it as 0x8000.
    platform::Texture t;
    t.Resize(b.width, b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint32_t p = b.At(x, y);
            if (p == 0xFF00FF) {
                t.At(x, y) = 0;
                continue;
            }
            const uint32_t r = (p >> 19) & 31, g = (p >> 11) & 31, bl = (p >> 3) & 31;
            t.At(x, y) = static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | bl);
        }
    return t;
}

// A 16 x 16 checkerboard of 4-texel squares whose tint follows from the number, so different
// missing pictures mostly look different on the sheets. Red and green reach at most 26 and blue 20
// with the lighter squares' 3 added, which stays within five bits and cannot spill into the next
// channel.
platform::Texture Pattern(int seed)
{
    platform::Texture t;
    t.Resize(16, 16);
    const int r = 8 + (seed * 7) % 16, g = 10 + (seed * 5) % 14, b = 6 + (seed * 3) % 12;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int d = ((x / 4 + y / 4) % 2) * 3;
            t.At(x, y) = static_cast<uint16_t>(0x8000 | (r + d) << 10 | (g + d) << 5 | (b + d));
        }
    return t;
}

// Loads pictures on first use and keeps them. The pointers it hands out belong to the cache and
// stay good while this object lives, as adding to the map moves no picture; texture sets and the
// scene hold them bare. Asking twice for a number gives the same pointer, which Counter relies on
// to recognise entries.
class Pictures {
public:
    explicit Pictures(std::string programDir) : dir_(std::move(programDir)) {}
    // The picture of a number; a pattern stands in for a missing file.
    const Picture* Get(int number)
    {
        // 0 marks an empty entry in the records, so it yields no picture instead of a pattern.
        if (number <= 0)
            return nullptr;
        auto it = pictures_.find(number);
        if (it != pictures_.end())
            return it->second.get();
        Bitmap b;
        const bool found = !dir_.empty() && ReadBitmapFile(dir_ + "/BMP/" + std::to_string(number) + ".bmp", b);
        // The pattern is cached like a real picture, so a missing file is tried once and missing_
        // is the only record that it was not found. Without a program folder each number asked for
        // ends up here.
        if (!found)
            missing_.insert(number);
        auto picture = std::make_unique<MemoryPicture>(found ? TextureFromBitmap(b) : Pattern(number));
        const Picture* p = picture.get();
        pictures_[number] = std::move(picture);
        return p;
    }
    bool Loads(int number)
    {
        // Forces the load first; missing_ knows nothing of a number that Get has not yet tried.
        Get(number);
        return missing_.count(number) == 0;
    }

private:
    std::string dir_;
    std::map<int, std::unique_ptr<MemoryPicture>> pictures_;
    std::set<int> missing_;
};

// --- The scene the figures are shown in.

// A figure in the uniform pictures of a force.
void Dress(StandInUnit& unit, Pictures& pictures, int force)
{
    // Fills entries 1 to 6 of the unit's first set from uniform parts 0 to 5 and leaves entry 0
    // alone. A negative index means the force has no such part, and its entry is cleared to null.
    for (int k = 1; k <= 6; ++k) {
        const int t = UniformIndex(force, 4406, k - 1);
        unit.sets[0].entries[k] = t >= 0 ? pictures.Get(5000 + t) : nullptr;
    }
}

// Answers the figure code's requests for pictures and template units. The pictures pointer must be
// set before anything is drawn. The number bases 1900 and 5100 used here, and the 5000 of Dress,
// are repeated where RunSheets collects the named pictures, so a change must be made in both
// places.
struct ShowScene : FigureScene {
    Pictures* pictures = nullptr;
    const Picture* WeaponPicture(int32_t n) const override { return pictures->Get(1900 + n); }
    const Picture* FacePicture(int32_t k) const override { return pictures->Get(5100 + k); }
    void BindFigureSpriteTexture() override {}
    FigureUnit* TemplateInfantry(int32_t force) override
    {
        // Built on first request and kept per force. The map holds unique_ptrs, so the pointer
        // returned stays good when other forces are added later.
        auto& t = riders[force];
        if (!t) {
            t = std::make_unique<RiderTemplate>();
            t->riderTemplate = true;
            // Forces 6 to 11 are nationality 0, forces 0 and 1 are nationality 1 and the rest 2;
            // the side is 1 for nationality 0 alone. The figure sheet in RunSheets uses the same
            // nationality rule.
            t->nationality = force >= 6 && force <= 11 ? 0 : force == 0 || force == 1 ? 1 : 2;
            t->side = t->nationality == 0 ? 1 : 0;
            Dress(*t, *pictures, force);
        }
        return t.get();
    }

    // A rider template draws itself as a level-0 figure and, as a squad's
    // drawing does, clears the rider pose's flags after it: left set, every
    // figure drawn later would lose its limbs.
    struct RiderTemplate : StandInUnit {
        void Draw(bool clip, float) override
        {
            DrawFigure(0, *this, 0, clip);
            gFigureNoLegs = 0;
            gFigureNoArms = 0;
            gFigureRiderItem = 0;
        }
    };
    std::map<int32_t, std::unique_ptr<RiderTemplate>> riders;
};

// A model's crew figures as the vehicle's drawing places them, the hatches open.
void DrawCrew(const std::vector<CrewPlace>& crew, int force, bool turret, float bearing)
{
    // Expects the model's own frame to be current, so it runs straight after the model is built
    // and inside the same Shoot. The figure globals are set here because other drawing changes
    // them.
    Renderer& r = *gRenderer;
    gFigureForce = force;
    gFigureTextureSet = 0;
    gFigureFaceIndex = 4;
    for (const CrewPlace& p : crew) {
        // A figure follows the bearing when the model has a turret or its record gives a pivot,
        // and then only with pose codes 0, 1, 4, 5 and 8. A figure with code 2 stays with the hull
        // in either case.
        const bool turns = (turret || p.pivot != 0.0f) && (p.code == 0 || p.code == 1 || p.code == 4 || p.code == 5 || p.code == 8);
        if (turns) {
            r.PushMatrix();
            // The three calls together turn the figure about the upright line y = pivot. Leaving
            // out either shift would swing it round the model's origin instead. With a pivot of 0
            // the shifts do nothing.
            r.TranslateY(p.pivot);
            r.RotateZ(bearing);
            r.TranslateY(-p.pivot);
        }
        DrawRiderFigure(p.code, force, p.x, p.y, p.z, p.heading, 0.0f, false, 1.0f);
        if (turns)
            r.PopMatrix();
    }
}

// Counts the triangles and notes which set entries are bound.
struct Counter : RendererTrace {
    // The trace notes which entries of this set were bound; with null only triangles and turns are
    // recorded.
    const TextureSet* set = nullptr;
    int triangles = 0;
    bool turns = false;  // a turret turned about Z
    std::set<int> entries;
    void Record(const TraceCall& c) override
    {
        turns = turns || c.op == TraceOp::kRotateZ;
        // Relies on the order of TraceOp: the drawing calls start at kStrip, and c.n is their
        // number of triangles.
        if (c.op >= TraceOp::kStrip)
            triangles += c.n;
        // Entries are told apart by picture pointer, so two entries holding the same picture are
        // both noted when either is bound. That is why the callers fill empty entries with numbers
        // of their own instead of leaving them null.
        if (c.op == TraceOp::kTexture && set)
            for (int k = 0; k < kTextureSetEntries; ++k)
                if (c.picture && c.picture == set->entries[k])
                    entries.insert(k);
    }
};

// Every triangle a model draws, in the frame current when the trace was
// installed (the model's own when that was the identity).
struct Surfaces : RendererTrace {
    struct Tri {
        float p[3][3];
    };
    std::vector<Tri> tris;
    void Record(const TraceCall& c) override
    {
        // The matrix is read at each call, because a model moves and turns its parts between calls
        // and one matrix taken at the start would misplace them.
        const Matrix4& m = gRenderer->CurrentMatrix();
        auto put = [&](const float* a, const float* b, const float* d) {
            Tri t;
            const float* in[3] = {a, b, d};
            // Multiplies the point by the matrix with the translation in m.m[3], so m.m[0] to
            // m.m[2] hold the images of the x, y and z axes.
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    t.p[v][k] = in[v][0] * m.m[0][k] + in[v][1] * m.m[1][k] + in[v][2] * m.m[2][k] + m.m[3][k];
            tris.push_back(t);
        };
        // For strips and fans c.n counts triangles, not points: a strip with n = 2 uses points 0
        // to 3. The swapped winding of every second strip triangle is ignored, since TopBelow
        // gives the same answer either way round.
        switch (c.op) {
        case TraceOp::kStrip:
        case TraceOp::kFlatStrip:
            for (int i = 0; i < c.n; ++i)
                put(c.positions + 3 * i, c.positions + 3 * (i + 1), c.positions + 3 * (i + 2));
            break;
        case TraceOp::kFan:
        case TraceOp::kFlatFan:
            for (int i = 0; i < c.n; ++i)
                put(c.positions, c.positions + 3 * (i + 1), c.positions + 3 * (i + 2));
            break;
        case TraceOp::kArrayTriangle:
            put(c.positions, c.positions + 3, c.positions + 6);
            break;
        case TraceOp::kArrayQuad:
            put(c.positions, c.positions + 3, c.positions + 6);
            put(c.positions, c.positions + 6, c.positions + 9);
            break;
        // Here a point takes five floats with the position first, so the step is 5 and the last
        // two are passed over. The flat calls below carry positions alone and step by 3. Quads are
        // split along the diagonal from point 0 to point 2.
        case TraceOp::kTriangle:
            put(c.values, c.values + 5, c.values + 10);
            break;
        case TraceOp::kQuad:
            put(c.values, c.values + 5, c.values + 10);
            put(c.values, c.values + 10, c.values + 15);
            break;
        case TraceOp::kFlatTriangle:
            put(c.values, c.values + 3, c.values + 6);
            break;
        case TraceOp::kFlatQuad:
            put(c.values, c.values + 3, c.values + 6);
            put(c.values, c.values + 6, c.values + 9);
            break;
        default:
            break;
        }
    }
    // The highest surface over (x, y) no higher than zMax; -1 where none is.
    float TopBelow(float x, float y, float zMax) const
    {
        // The value for no surface lies well below the heights the callers test, so a figure over
        // nothing fails the same comparison as one floating too high.
        float best = -1.0f;
        for (const Tri& t : tris) {
            const float* a = t.p[0];
            const float* b = t.p[1];
            const float* d = t.p[2];
            // Twice the signed area of the triangle seen from above. Upright faces have next to
            // none; they cover no ground and would make the divisions below blow up.
            const float det = (b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1]);
            if (std::fabs(det) < 1e-12f)
                continue;
            // u and v weigh corners b and d for the point (x, y), which is inside when both are at
            // least 0 and their sum is at most 1. For corners (0,0,1), (2,0,3) and (0,2,1) at (1,
            // 0.5), det is 4, u is 0.5, v is 0.25 and the height is 1 + 0.5 x 2 = 2. The sign of
            // det cancels, so winding does not matter.
            const float u = ((x - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (y - a[1])) / det;
            const float v = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
            if (u < 0 || v < 0 || u + v > 1)
                continue;
            const float z = a[2] + u * (b[2] - a[2]) + v * (d[2] - a[2]);
            if (z <= zMax && z > best)
                best = z;
        }
        return best;
    }
};

// --- Drawing one view.

struct View {
    // Angles in degrees; Shoot converts them to radians.
    float azimuth, elevation;
    const char* name;
};
// The order has meaning in RunSheets: view 0 carries the triangle and entry checks, view 2 shows
// the carried weapons, and view 3, the high one, has the turret turned and the riders aboard.
constexpr View kViews[4] = {
    {35.0f, 22.0f, "front"}, {215.0f, 22.0f, "rear"}, {90.0f, 4.0f, "side"}, {50.0f, 58.0f, "high"}};

// Owns the surface, device and renderer for drawing without a window, and lends its renderer to
// the drawing code through gRenderer for as long as it lives. There can be only one at a time. The
// device points at target_ and the renderer at device_, so a Stage must stay where it was made,
// and the members' order lets the renderer go first.
class Stage {
public:
    Stage(int width, int height)
    {
        target_.Resize(width, height);
        device_.SetTarget(&target_);
        device_.State().magFilter = platform::TextureFilter::kBilinear;
        renderer_.Initialise(&device_);
        gRenderer = &renderer_;
    }
    ~Stage() { gRenderer = nullptr; }
    Renderer& R() { return renderer_; }
    platform::Surface16& Target() { return target_; }
    platform::Device3D& Device() { return device_; }

    // radius: how far the camera stands, in the frame the drawing uses.
    void Shoot(const View& v, float radius, float centreZ, const std::function<void()>& draw)
    {
        // One complete frame: clear, camera, draw, finish. It leaves the picture in the target
        // until the next Shoot clears it, so callers must save or copy the view before shooting
        // again.
        device_.ClearColour(0xFFB4BEC8);
        device_.ClearDepth();
        renderer_.BeginRenderFrame();
        renderer_.SetPerspective(0, 0, target_.width, target_.height, 40.0f, radius * 0.05f, radius * 20.0f);
        const float a = v.azimuth * 0.0174532925f, e = v.elevation * 0.0174532925f;
        // The camera stands three radii from the centre and the clip planes scale along with it.
        // For a radius of 0.1 it is 0.3 away, seeing from 0.005 to 2.0, so the same code serves
        // models of a fraction of a unit and figures of over a hundred.
        const float d = radius * 3.0f;
        // Azimuth 0 looks at the model's front, from +y.
        renderer_.LookAt(d * std::cos(e) * std::sin(a), d * std::cos(e) * std::cos(a), centreZ + d * std::sin(e), 0.0f,
                         0.0f, centreZ, 0.0f, 0.0f, 1.0f);
        draw();
        renderer_.EndRenderFrame();
    }

private:
    platform::Surface16 target_;
    platform::Device3D device_;
    Renderer renderer_;
};

// A contact sheet: cells in rows, a caption over each row.
class Sheet {
public:
    // Each row is a cell's height plus 12 pixels for its caption, so a sheet of 4 columns and 5
    // rows is 960 x 960. The size is fixed here, and callers must give as many rows as they will
    // fill.
    Sheet(int columns, int rows) : columns_(columns)
    {
        surface_.Resize(columns * kViewWidth, rows * (kViewHeight + 12));
        std::fill(surface_.pixels.begin(), surface_.pixels.end(), uint16_t{0x2104});
    }
    void Put(int column, int row, const platform::Surface16& view, const std::string& caption)
    {
        // Copies without clipping: the view must be at least one cell in size, and column and row
        // must lie within the sheet.
        const int x0 = column * kViewWidth, y0 = row * (kViewHeight + 12);
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x)
                surface_.Row(y0 + 12 + y)[x0 + x] = view.Row(y)[x];
        DrawCaption(surface_, x0 + 3, y0 + 3, caption, 0xFFFF);
    }
    bool Write(const std::string& path) const { return WriteSnapshot(path, surface_); }

private:
    int columns_;
    platform::Surface16 surface_;
};

// Returns 1 so that a caller can report and leave in a single return statement.
int Fail(const std::string& what)
{
    std::fprintf(stderr, "model_viewer: %s\n", what.c_str());
    return 1;
}

// --- The sheets and their checks.

int RunSheets(const Options& o)
{
    // Draws the sheets and checks the models in the same pass. Faults are counted rather than
    // ending the run, so one run shows them together; only a main sheet that cannot be written
    // stops it early. The scene and pictures are locals that the figure code reaches through
    // gFigureScene.
    fs::create_directories(o.sheetDir);
    const fs::path data = o.dataDir;
    Pictures pictures(o.programDir);
    ShowScene scene;
    scene.pictures = &pictures;
    gFigureScene = &scene;
    const auto records = WeaponModelTextures(data);
    const std::set<int> listed = ListedPictures(data);
    int faults = 0, warnings = 0;
    // A fault that an --allow option covers is still printed, but it counts as a warning and does
    // not change the exit status.
    auto fault = [&](bool allowed, const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", allowed ? "allowed" : "FAULT", what.c_str());
        (allowed ? warnings : faults)++;
    };
    Stage stage(kViewWidth, kViewHeight);

    // Crew weapons: four views each, their triangles, bound entries and names.
    Sheet guns(4, kWeaponBuilderCount);
    for (int m = 0; m < kWeaponBuilderCount; ++m) {
        StandInUnit unit;
        unit.modelIndex = m;
        const auto rec = records.count(m) ? records.at(m) : std::vector<int>(kTextureSetEntries, 0);
        // An entry the record leaves empty gets a number of its own, 8065 for model 3 and entry 5.
        // Its pointer then differs from those of the other entries, so Counter can show that the
        // builder bound an entry it should not have. The step of 20 keeps the 17 entries of
        // neighbouring models apart.
        for (int k = 0; k < kTextureSetEntries; ++k)
            unit.sets[2].entries[k] = pictures.Get(rec[static_cast<size_t>(k)] > 0 ? rec[static_cast<size_t>(k)] : 8000 + 20 * m + k);
        const WeaponModelFacts& facts = kWeaponModelFacts[m];
        if (facts.placeholder)
            fault(o.allowPlaceholders, "model " + std::to_string(m) + " is still drawn by the generic recipe");
        // The larger of length and width sets the camera distance, so small and large weapons fill
        // their cells about equally.
        const float size = std::max(facts.maxY - facts.minY, facts.maxX - facts.minX);
        for (int v = 0; v < 4; ++v) {
            Counter counter;
            counter.set = &unit.sets[2];
            // The trace runs in the first view only, as one pass is enough to count. It is removed
            // after Shoot because counter lives for just one turn of the loop.
            stage.R().SetTrace(v == 0 ? &counter : nullptr);
            stage.Shoot(kViews[v], size * 0.8f, 0.02f, [&] {
                gModelTextureSet = &unit.sets[2];
                gModelGunElevation = 5.0f;
                gModelTurretBearing = 0.0f;
                gModelUnit = &unit;
                stage.R().SetBackFaceCulling(false);
                WeaponBuilder(m)(false);
            });
            stage.R().SetTrace(nullptr);
            if (v == 0) {
                // The count must match the model's stated facts exactly, so a change to a
                // builder's faces needs a change to its facts too.
                if (counter.triangles != facts.triangles)
                    fault(false, "model " + std::to_string(m) + " draws " + std::to_string(counter.triangles) +
                                     " triangles, its contract " + std::to_string(facts.triangles));
                for (int entry : counter.entries)
                    if (rec[static_cast<size_t>(entry)] <= 0)
                        fault(false, "model " + std::to_string(m) + " binds entry " + std::to_string(entry) +
                                         " that its record leaves empty");
            }
            WriteSnapshot(o.sheetDir + "/weapon" + std::to_string(m) + "_" + kViews[v].name + ".ppm", stage.Target());
            guns.Put(v, m, stage.Target(), v == 0 ? "MODEL " + std::to_string(m) : kViews[v].name);
        }
    }
    if (!guns.Write(o.sheetDir + "/crew_weapons.ppm"))
        return Fail("cannot write the sheets into " + o.sheetDir);
    // Compares which entries are filled, not which pictures they name: record 23 may have its own
    // paint, but a gap where record 2 has a picture, or the reverse, is a fault.
    if (records.count(23) && records.count(2) && records.at(23) != records.at(2)) {
        for (int k = 0; k < kTextureSetEntries; ++k)
            if ((records.at(2)[static_cast<size_t>(k)] > 0) != (records.at(23)[static_cast<size_t>(k)] > 0))
                fault(false, "record 23 names other entries than builder 2 binds");
    }

    // Vehicles: four views each, their triangles and bound entries.
    const auto vehicleRecords = VehicleModelTextures(data);
    const auto vehicleClasses = VehicleModelClasses(data);
    const auto crews = VehicleCrews(data);
    const auto crewForces = VehicleCrewForces(data);
    const auto riders = VehicleRiders(data);
    // Keeps one row even without vehicle models, so the surface is never empty; such a sheet is
    // not written below.
    Sheet vehicles(4, std::max(1, static_cast<int>(kVehicleModelFactCount)));
    std::set<int> vehiclePictures;
    for (int i = 0; i < kVehicleModelFactCount; ++i) {
        const VehicleModelFacts& facts = kVehicleModelFacts[i];
        const int m = facts.id;
        StandInUnit unit;
        const auto rec = vehicleRecords.count(m) ? vehicleRecords.at(m) : std::vector<int>(kTextureSetEntries, 0);
        // A model that no vehicle row uses falls back to type class 3, so it still gets a running
        // gear picture in entry 0.
        const int typeClass = vehicleClasses.count(m) ? vehicleClasses.at(m) : 3;
        unit.sets[2].entries[0] = pictures.Get(RunningGearPicture(typeClass, 0, 0));
        vehiclePictures.insert(RunningGearPicture(typeClass, 0, 0));
        for (int k = 1; k < kTextureSetEntries; ++k) {
            unit.sets[2].entries[k] = pictures.Get(rec[static_cast<size_t>(k)] > 0 ? rec[static_cast<size_t>(k)] : 8500 + 20 * m + k);
            if (rec[static_cast<size_t>(k)] > 0)
                vehiclePictures.insert(rec[static_cast<size_t>(k)]);
        }
        if (facts.placeholder)
            fault(o.allowPlaceholders, "vehicle model " + std::to_string(m) + " is still drawn by the generic recipe");
        const float size = std::max(facts.maxY - facts.minY, facts.maxX - facts.minX);
        // The model's faces at rest in its own frame, to find what each figure stands on.
        Surfaces surfaces;
        // This shot is for the trace, not for its image, which the next Shoot clears.
        stage.Shoot(kViews[0], size, 0.03f, [&] {
            // Throws away the camera so that the recorded triangles are in the model's own frame,
            // the one the crew and rider places use. It has to come before the trace is installed
            // and the model built.
            stage.R().LoadIdentity();
            gModelTextureSet = &unit.sets[2];
            gModelGunElevation = 0.0f;
            gModelTurretBearing = gModelTurretTilt = 0.0f;
            gModelTrackScrollRight = gModelTrackScrollLeft = 0.0f;
            gModelVehicle = &unit;
            stage.R().SetTrace(&surfaces);
            BuildVehicleModelById(m, true, 1);
            stage.R().SetTrace(nullptr);
        });
        // Each crew figure stands or sits over the hull, its hips between the
        // ground and the model's top, and in the model: no more than a metre
        // above the seat, floor or roof under it.
        if (crews.count(m))
            for (const CrewPlace& p : crews.at(m)) {
                // Crew places are in steps of 0.04 model units, and the hips add 0.0315: a z of 1
                // puts them at 0.0715.
                const float x = 0.04f * p.x, y = 0.04f * p.y, hips = 0.04f * p.z + kFigureHipHeight;
                const std::string where = "vehicle model " + std::to_string(m) + " has a crew figure at " +
                                          std::to_string(x) + ", " + std::to_string(y) + " with its hips at " +
                                          std::to_string(hips);
                // Position first, support second. The search for a surface reaches 0.02 above the
                // hips, so the roof round a man in a hatch counts, and the highest one found may
                // lie at most 0.035 below them. With hips at 0.10, a floor at 0.07 passes, one at
                // 0.06 is a fault, and a roof at 0.13 is not considered at all.
                if (x < facts.hullMinX || x > facts.hullMaxX || y < facts.hullMinY || y > facts.hullMaxY || hips < facts.minZ ||
                    hips > facts.maxZ)
                    fault(false, where + ", off its hull");
                else if (surfaces.TopBelow(x, y, hips + kFigureSinks) < hips - kFigureFloats)
                    fault(false, where + ", floating over the model");
            }
        // Two riding teams stand on the deck or the floor of an open body,
        // over the hull: their soles on what is under them.
        if (riders.count(m) && m != 94)
            for (int slot : {-1, 1}) {
                const RiderSpot at = RiderPlace(riders.at(m).first, riders.at(m).second, slot);
                // A deck up to 0.007 above the soles still counts, and the check fails when the
                // highest one found is more than 0.007 below them. Where there is no surface, the
                // -1 fails it too.
                const float under = surfaces.TopBelow(at.x, at.y, at.z + kRiderStep);
                if (at.x < facts.hullMinX || at.x > facts.hullMaxX || at.y < facts.hullMinY || at.y > facts.hullMaxY ||
                    under < at.z - kRiderStep)
                    fault(false, "vehicle model " + std::to_string(m) + " has a rider at " + std::to_string(at.x) + ", " +
                                     std::to_string(at.y) + ", " + std::to_string(at.z) + ", not on its deck");
            }
        // Learnt from the trace of view 0, after that view's crew has already been drawn with
        // false. This does no harm, because the bearing is 0 there and a turn by 0 moves nobody;
        // view 3, the only one with a bearing, comes later.
        bool turret = false;
        for (int v = 0; v < 4; ++v) {
            Counter counter;
            counter.set = &unit.sets[2];
            stage.R().SetTrace(v == 0 ? &counter : nullptr);
            stage.Shoot(kViews[v], size * 0.75f, 0.03f, [&] {
                gModelTextureSet = &unit.sets[2];
                gModelGunElevation = 4.0f;
                gModelTurretBearing = v == 3 ? 30.0f : 0.0f;
                gModelTurretTilt = 0.0f;
                gModelTrackScrollRight = gModelTrackScrollLeft = 0.0f;
                gModelVehicle = &unit;
                // With the variant faces, so that the sheet shows the skirts.
                BuildVehicleModelById(m, false, 1);
                // Removed before the crew and riders are drawn: their triangles and turns would
                // otherwise be counted as the model's own and upset both the contract check and
                // the turret test.
                stage.R().SetTrace(nullptr);
                if (crews.count(m))
                    DrawCrew(crews.at(m), crewForces.count(m) ? crewForces.at(m) : 0, turret, gModelTurretBearing);
                if (v == 3 && riders.count(m) && m != 94)
                    DrawRiders(riders.at(m), crewForces.count(m) ? crewForces.at(m) : 0);
            });
            stage.R().SetTrace(nullptr);
            if (v == 0) {
                turret = counter.turns;
                if (counter.triangles != facts.triangles)
                    fault(false, "vehicle model " + std::to_string(m) + " draws " + std::to_string(counter.triangles) +
                                     " triangles, its contract " + std::to_string(facts.triangles));
                // Entry 0 is exempt because the running gear picture comes from the type class and
                // the record always holds 0 there.
                for (int entry : counter.entries)
                    if (entry > 0 && rec[static_cast<size_t>(entry)] <= 0)
                        fault(false, "vehicle model " + std::to_string(m) + " binds entry " + std::to_string(entry) +
                                         " that its record leaves empty");
            }
            WriteSnapshot(o.sheetDir + "/vehicle" + std::to_string(m) + "_" + kViews[v].name + ".ppm", stage.Target());
            vehicles.Put(v, i, stage.Target(), v == 0 ? "VEHICLE " + std::to_string(m) : kViews[v].name);
        }
    }
    if (kVehicleModelFactCount > 0 && !vehicles.Write(o.sheetDir + "/vehicles.ppm"))
        return Fail("cannot write the sheets into " + o.sheetDir);
    // Every picture a vehicle record names, and all the running gear, is listed and painted.
    for (int n = 4020; n <= 4028; ++n)
        vehiclePictures.insert(n);
    // Listed and loadable are separate conditions, and the message names the one that failed, the
    // list first. Without --program no picture loads, so such a run needs --allow-missing-pictures
    // to pass.
    for (int n : vehiclePictures)
        if (!listed.count(n) || !pictures.Loads(n))
            fault(o.allowMissingPictures, "vehicle picture " + std::to_string(n) + " is not " +
                                              (listed.count(n) ? "drawn" : "in the picture list"));

    // Real sizes: extent x scale x 28.867 m against the weapon's own.
    for (const WeaponRow& w : WeaponsWithModels(data)) {
        // The facts are indexed by builder, not by the model number in the weapon's row, hence the
        // translation.
        const int m = WeaponBuilderIndex(w.model);
        const WeaponModelFacts& f = kWeaponModelFacts[m];
        // An extent of 0.1 at scale 1 is 2.89 m. Against a real 2.5 m the ratio is 1.15 and
        // passes; against 2.3 m it is 1.26 and is reported.
        const double length = (f.maxY - f.minY) * w.scale * kMetresPerModelUnit;
        const double width = (f.maxX - f.minX) * w.scale * kMetresPerModelUnit;
        char line[200];
        std::snprintf(line, sizeof line, "%s (model %d): %.2f x %.2f m, real %.2f x %.2f m", w.name.c_str(), w.model,
                      length, width, w.length, w.width);
        // A weapon without a real length is reported as well, and testing that first keeps the
        // division from running on 0.
        if (w.length <= 0 || std::fabs(length / w.length - 1) > 0.2 || std::fabs(width / w.width - 1) > 0.2)
            fault(o.allowSizeMismatch, std::string(line) + " - more than 20% off");
    }

    // Every named picture is listed and loads.
    std::set<int> named;
    for (const auto& [id, ids] : records)
        for (int n : ids)
            if (n > 0)
                named.insert(n);
    // Collects the uniform pictures by the same 5000 + index rule as Dress. Forces 19 and 20 are
    // looked up with 4501 in place of 4406, and parts a force lacks give a negative index and are
    // skipped.
    for (int force = 0; force <= 20; ++force)
        for (int k = 0; k < 6; ++k)
            if (UniformIndex(force, force >= 19 ? 4501 : 4406, k) >= 0)
                named.insert(5000 + UniformIndex(force, force >= 19 ? 4501 : 4406, k));
    for (int k = 0; k < kFigureFaces; ++k)
        named.insert(5100 + k);
    for (int n = 0; n <= 14; ++n)
        named.insert(1900 + n);
    int unlisted = 0, unloaded = 0;
    for (int n : named) {
        // A picture can count in both sums. They go into a single fault, so many missing pictures
        // do not flood the output.
        unlisted += listed.count(n) == 0;
        unloaded += !pictures.Loads(n);
    }
    if (unlisted || unloaded)
        fault(o.allowMissingPictures, std::to_string(unlisted) + " of " + std::to_string(named.size()) +
                                          " named pictures are not in pictures.tsv, " + std::to_string(unloaded) +
                                          " do not load from the program folder");

    // Flat models: the mortar at its three sizes, the generic gun in and out of play.
    Sheet flat(4, 5);
    // Each line fills one row of the sheet, so the five entries, the loop bound and the sheet's
    // row count must change together.
    const struct {
        const char* caption;
        int weaponClass, model;
        float weight;
        bool inPlay;
    } flats[] = {{"MORTAR SMALL", 4, 0, 2.0f, true},
                 {"MORTAR MEDIUM", 4, 0, 10.0f, true},
                 {"MORTAR HEAVY", 4, 0, 30.0f, true},
                 {"GENERIC GUN", 2, kWeaponModelNone, 0, true},
                 {"GENERIC GUN OUT OF PLAY", 2, kWeaponModelNone, 0, false}};
    for (int i = 0; i < 5; ++i) {
        StandInUnit unit;
        unit.weaponClass = flats[i].weaponClass;
        unit.modelIndex = flats[i].model;
        unit.shellWeight = flats[i].weight;
        unit.inPlay = flats[i].inPlay;
        for (int v = 0; v < 4; ++v) {
            // These models are drawn in much larger units than the builders' models, so the camera
            // radius is 110 or 450 rather than a fraction of one. Weapon class 4, the mortars, is
            // the smaller of the two.
            stage.Shoot(kViews[v], flats[i].weaponClass == 4 ? 110.0f : 450.0f, 40.0f, [&] { DrawWeaponModel(unit); });
            flat.Put(v, i, stage.Target(), v == 0 ? flats[i].caption : kViews[v].name);
        }
    }
    flat.Write(o.sheetDir + "/flat_models.ppm");

    // Figures: every level for a line of forces, their own uniforms.
    const int forceRows[] = {0, 3, 4, 6, 7, 9, 10, 12, 15};
    // The 9 here and in the loop is the length of forceRows. A longer list with the old sheet size
    // would write outside the surface.
    Sheet figures(kFigureLevels, 9);
    for (int row = 0; row < 9; ++row) {
        const int force = forceRows[row];
        StandInUnit unit;
        unit.SetKind(force >= 6 && force <= 11 ? 0 : 1);
        unit.nationality = force >= 6 && force <= 11 ? 0 : force == 0 || force == 1 ? 1 : 2;
        Dress(unit, pictures, force);
        unit.pose[PoseIndex(7, 0)] = 20.0f;
        unit.pose[PoseIndex(11, 0)] = 40.0f;
        unit.pose[PoseIndex(13, 0)] = 60.0f;
        unit.pose[PoseIndex(15, 0)] = 80.0f;
        for (int level = 0; level < kFigureLevels; ++level) {
            // Set again for each level rather than once per force, so nothing a previous figure
            // left in these globals carries over.
            gFigureForce = force;
            gFigureTextureSet = 0;
            gFigureFaceIndex = 4;
            // Distances are in figure units, where the hips are at 70, so a centre height of 72
            // keeps the whole figure in view.
            stage.Shoot(kViews[0], 105.0f, 72.0f, [&] { DrawFigure(level, unit, 0, false); });
            figures.Put(level, row, stage.Target(), "FORCE " + std::to_string(force) + " LEVEL " + std::to_string(level));
        }
    }
    figures.Write(o.sheetDir + "/figures.ppm");

    // Carried weapons by kind and nationality, on a level-0 figure.
    Sheet carried(6, 7);
    // Rows are the kinds 0 to 6 and columns the nationalities 0 to 5, matching the sheet's 6 by 7
    // cells.
    for (int kind = 0; kind <= 6; ++kind)
        for (int n = 0; n < 6; ++n) {
            StandInUnit unit;
            unit.SetKind(kind);
            unit.nationality = n;
            unit.side = n == 0 ? 1 : 0;
            unit.pose[PoseIndex(13, 0)] = 70.0f;
            unit.pose[PoseIndex(15, 0)] = 80.0f;
            // Picks one force to stand for the nationality: 6 for 0, 0 for 1 and 3 for the others.
            // Dress reads it just below, so it must be set first.
            gFigureForce = n == 0 ? 6 : n == 1 ? 0 : 3;
            gFigureTextureSet = 0;
            Dress(unit, pictures, gFigureForce);
            stage.Shoot(kViews[2], 105.0f, 72.0f, [&] { DrawFigure(0, unit, 0, false); });
            carried.Put(n, kind, stage.Target(), "KIND " + std::to_string(kind) + " NATION " + std::to_string(n));
        }
    carried.Write(o.sheetDir + "/carried_weapons.ppm");

    // The scene is a local of this function, so the global must let go of it before it is
    // destroyed.
    gFigureScene = nullptr;
    std::fprintf(stderr, "model_viewer: sheets in %s, %d faults, %d allowed\n", o.sheetDir.c_str(), faults, warnings);
    // Allowed findings do not fail the run; a single real fault does.
    return faults == 0 ? 0 : 1;
}

// --- The window: one crew weapon after another, turning.

int RunWindow(const Options& o)
{
    // The backend has to be installed before the reference to it is taken, and the paths out of
    // this function install null in its place again.
    platform::InstallBackend(platform::CreateSdlBackend());
    platform::Backend& backend = *platform::gBackend;
    if (!backend.OpenWindow("model_viewer") || !backend.SetDisplayMode({640, 480})) {
        platform::InstallBackend(nullptr);
        return Fail("no display");
    }
    Pictures pictures(o.programDir);
    const auto records = WeaponModelTextures(o.dataDir);
    platform::Device3D device;
    // The device draws straight into the window's back surface. The function given to Initialise
    // below is what shows it; the loop itself never flips.
    device.SetTarget(&backend.BackSurface());
    device.State().magFilter = platform::TextureFilter::kBilinear;
    Renderer renderer;
    renderer.Initialise(&device, [&backend] {
        backend.Flip();
        return 0;
    });
    gRenderer = &renderer;
    int model = 0;
    bool quit = false;
    const uint32_t start = platform::TickCount();
    // A frames value of 0 or less sets no limit, so the loop ends on Escape or a close request; a
    // positive one allows an unattended run of fixed length.
    for (int frame = 0; !quit && (o.frames <= 0 || frame < o.frames); ++frame) {
        // Empties the message queue before each frame, so several key presses between two frames
        // all take effect. The first input that is not a message ends it.
        for (;;) {
            const platform::Input in = backend.TakeInput(true);
            if (in.kind != platform::InputKind::kMessage)
                break;
            const platform::Message& m = in.message;
            if (m.kind == platform::MessageKind::kCloseRequest || (m.kind == platform::MessageKind::kCharacter && m.code == 27))
                quit = true;
            // Stepping left adds the count less one instead of subtracting, because % of a
            // negative number is negative in C++. With 10 models, left from 0 gives 9 and right
            // from 9 gives 0.
            if (m.kind == platform::MessageKind::kArrowKeyDown && (m.code == platform::kArrowLeft || m.code == platform::kArrowRight))
                model = (model + (m.code == platform::kArrowRight ? 1 : kWeaponBuilderCount - 1)) % kWeaponBuilderCount;
        }
        // Made anew for each frame, so a change of model needs no clean-up. The model globals
        // point into it and are set again before each build; the pictures come from the cache.
        StandInUnit unit;
        const auto rec = records.count(model) ? records.at(model) : std::vector<int>(kTextureSetEntries, 0);
        for (int k = 0; k < kTextureSetEntries; ++k)
            unit.sets[2].entries[k] = pictures.Get(rec[static_cast<size_t>(k)] > 0 ? rec[static_cast<size_t>(k)] : 8000 + 20 * model + k);
        // Follows the clock rather than the frame count, so the speed does not depend on drawing
        // time. At 0.02 degrees a tick, a full turn takes 18000 ticks.
        const float turn = static_cast<float>(platform::TickCount() - start) * 0.02f;
        const WeaponModelFacts& f = kWeaponModelFacts[model];
        device.ClearColour(0xFFB4BEC8);
        renderer.BeginRenderFrame();
        renderer.SetPerspective(0, 0, 640, 480, 40.0f, 0.005f, 10.0f);
        // The distance grows with the larger extent of the model, so stepping from a small weapon
        // to a large one keeps it at about the same size in the window.
        const float d = std::max(f.maxY - f.minY, f.maxX - f.minX) * 2.4f;
        renderer.LookAt(0.0f, d, d * 0.4f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f, 1.0f);
        renderer.RotateZ(turn);
        gModelTextureSet = &unit.sets[2];
        gModelGunElevation = 5.0f;
        gModelTurretBearing = turn;
        gModelUnit = &unit;
        renderer.SetBackFaceCulling(false);
        WeaponBuilder(model)(true);
        renderer.EndRenderFrame();
        platform::Delay(15);
    }
    // The renderer goes first, as it draws into a surface that belongs to the backend.
    gRenderer = nullptr;
    platform::InstallBackend(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next word and moves i past it, so the loop does not read it as an option. At
        // the end of the line it gives an empty string: --data is then refused as not given, and
        // --frames becomes 0, no limit.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--sheet")
            o.sheetDir = value();
        else if (a == "--data")
            o.dataDir = value();
        else if (a == "--program")
            o.programDir = value();
        else if (a == "--window")
            o.window = true;
        else if (a == "--frames")
            o.frames = std::atoi(value().c_str());
        else if (a == "--allow-placeholders")
            o.allowPlaceholders = true;
        else if (a == "--allow-missing-pictures")
            o.allowMissingPictures = true;
        else if (a == "--allow-size-mismatch")
            o.allowSizeMismatch = true;
        else
            return Fail("unknown argument " + a);
    }
    if (o.dataDir.empty())
        return Fail("--data DATA_DIR is needed");
    // The window wins when both modes are asked for, and needs no sheet directory; that is why
    // --sheet is tested only afterwards.
    if (o.window)
        return RunWindow(o);
    if (o.sheetDir.empty())
        return Fail("--sheet DIR or --window");
    return RunSheets(o);
}
