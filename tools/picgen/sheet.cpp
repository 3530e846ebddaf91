/*
 * Writes overview sheets of finished pictures as PNG files, and optionally a mosaic of a small map
 * built from them. WriteSheets goes through the fixed list from Sheets, has Compose arrange
 * thumbnails with captions, and saves each result with WritePng. For the mosaic, a text fixture is
 * read into a MapPaint, loaded into a BattleMap and painted cell by cell from the same pictures.
 * Pictures are looked up by number throughout, and a missing one is left out instead of causing an
 * error.
 */
#include "sheet.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "cell_layout.h"

#include "map/battle_map.h"

namespace picgen {

namespace {

// PNG stores its numbers with the highest byte first, whatever the machine's own order. 300 is
// written as 00 00 01 2C.
void Put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data, hence the
// joined body. The type must be four characters long.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool WritePng(const std::string& path, const Image& img) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(img.Height()) * (img.Width() * 3 + 1));
    for (int y = 0; y < img.Height(); ++y) {
        // Each row starts with a filter byte, 0 for no filter, so a row of 3 pixels takes 10
        // bytes. The reserve above counts that byte as well.
        raw.push_back(0);
        for (int x = 0; x < img.Width(); ++x) {
            Rgb p = img.Get(x, y);
            raw.push_back(static_cast<char>(p.r));
            raw.push_back(static_cast<char>(p.g));
            raw.push_back(static_cast<char>(p.b));
        }
    }
    // The size begins as the largest the packed data can need. compress2 replaces it with the real
    // length, and the resize below cuts the unused tail off.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Put32(header, static_cast<std::uint32_t>(img.Width()));
    Put32(header, static_cast<std::uint32_t>(img.Height()));
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end. The values mean 8 bits per channel, RGB colour, and the standard compression, filter
    // and no interlacing.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    // Binary mode keeps the bytes as they are; text mode on Windows would alter each line feed.
    std::ofstream out(path, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

namespace {

constexpr Rgb kSheetGround{46, 48, 42};
// Shows through keyed texels when no ground picture applies or the wanted one is missing.
constexpr Rgb kBackdrop{150, 162, 174};

enum class Show {
    kPlain,     // as it is, keyed texels over the backdrop
    kTerrain,   // keyed texels over the base ground
    kSnow,      // keyed texels over the snowy base ground
    kRepeat,    // three by three, to see the seams
    kUpright,   // turned up the right way (trees, flames, walls)
};

// One entry on a sheet. The number list must not be empty, since Compose reads its first element
// without a check.
struct Item {
    std::vector<int> numbers;  // several: a strip of frames
    Show show;
};

// The name becomes the file name, to which WriteSheets adds .png, and the title is drawn at the
// head of the sheet. Items appear in list order.
struct Sheet {
    std::string name;
    std::string title;
    std::vector<Item> items;
};

// Both ends are included, one item per number: 600 to 652 gives 53 items. A first number above the
// last gives none.
std::vector<Item> Range(int first, int last, Show show) {
    std::vector<Item> items;
    for (int n = first; n <= last; ++n) items.push_back({{n}, show});
    return items;
}

void Append(std::vector<Item>& to, const std::vector<Item>& more) { to.insert(to.end(), more.begin(), more.end()); }

std::vector<Sheet> Sheets() {
    std::vector<Sheet> sheets;
    {
        Sheet s{"terrain_summer", "Terrain in spring and summer (over base ground band 3)", {}};
        Append(s.items, Range(600, 652, Show::kTerrain));
        Append(s.items, Range(659, 690, Show::kTerrain));
        Append(s.items, {{{1209}, Show::kTerrain}, {{1210}, Show::kTerrain}});
        // These tiles already appear singly above and are shown again three by three, so that
        // their seams can be checked.
        for (int n : {628, 634, 641, 647, 672, 673, 674, 676, 679, 685}) s.items.push_back({{n}, Show::kRepeat});
        sheets.push_back(s);
    }
    {
        Sheet s{"terrain_seasons", "Terrain in autumn and winter", {}};
        Append(s.items, Range(653, 658, Show::kTerrain));
        Append(s.items, Range(691, 702, Show::kTerrain));
        for (int n : {653, 691, 697}) s.items.push_back({{n}, Show::kRepeat});
        sheets.push_back(s);
    }
    {
        Sheet s{"terrain_snow", "Terrain in snow (over snowy base ground band 10)", {}};
        Append(s.items, Range(820, 825, Show::kSnow));
        for (int n : {830, 848, 836, 840, 835}) s.items.push_back({{n}, Show::kSnow});
        Append(s.items, Range(922, 931, Show::kSnow));
        s.items.push_back({{842}, Show::kSnow});
        s.items.push_back({{849}, Show::kSnow});
        Append(s.items, Range(850, 855, Show::kSnow));
        Append(s.items, Range(959, 971, Show::kSnow));
        Append(s.items, Range(979, 984, Show::kSnow));
        for (int n : {820, 850, 979}) s.items.push_back({{n}, Show::kRepeat});
        sheets.push_back(s);
    }
    {
        Sheet s{"ground", "Base ground by height band, three by three", {}};
        Append(s.items, Range(1500, 1519, Show::kRepeat));
        Append(s.items, Range(800, 819, Show::kRepeat));
        sheets.push_back(s);
    }
    {
        Sheet s{"sky", "Skies, horizon down, and the horizon marker", {}};
        Append(s.items, Range(1400, 1414, Show::kUpright));
        s.items.push_back({{10049}, Show::kPlain});
        sheets.push_back(s);
    }
    {
        Sheet s{"trees", "Trees standing, and crowns from above", {}};
        Append(s.items, Range(500, 544, Show::kUpright));
        sheets.push_back(s);
    }
    {
        Sheet s{"effects", "Effects, markers, walls and hedges", {}};
        std::vector<int> flames, clouds;
        for (int n = 1700; n <= 1717; ++n) flames.push_back(n);
        for (int n = 1720; n <= 1729; ++n) clouds.push_back(n);
        // All 18 flame numbers go into one item, which Compose draws as a single strip; Range
        // would have made 18 separate pictures. The ten clouds are treated the same way.
        s.items.push_back({flames, Show::kUpright});
        s.items.push_back({clouds, Show::kPlain});
        Append(s.items, Range(1204, 1206, Show::kPlain));
        Append(s.items, Range(1212, 1215, Show::kPlain));
        for (int n : {1800, 1801, 1222, 1223, 1300}) s.items.push_back({{n}, Show::kPlain});
        Append(s.items, Range(400, 405, Show::kPlain));
        for (int n : {1208, 1218, 1217, 1219}) s.items.push_back({{n}, Show::kUpright});
        sheets.push_back(s);
    }
    return sheets;
}

// The picture at half size, keyed texels filled from behind.
Image Thumbnail(const Image& src, Show show, const Image* ground, int scale) {
    // The division drops a remainder, so a width of 65 at scale 2 gives 32 and the last column is
    // not used.
    int w = std::max(1, src.Width() / scale), h = std::max(1, src.Height() / scale);
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each output pixel is the plain average of a square of scale by scale source texels.
            int r = 0, g = 0, b = 0, n = 0;
            for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i) {
                    int sx = x * scale + i, sy = y * scale + j;
                    // Reads the rows from the bottom up, which turns the picture over: in one 64
                    // high, row 0 comes from row 63.
                    if (show == Show::kUpright) sy = src.Height() - 1 - sy;
                    Rgb p = src.Get(sx, sy);
                    // Pure magenta counts as keyed as well. The replacement is made before
                    // averaging, so edges blend with the ground and not with the key colour. The
                    // remainders repeat a ground smaller than the picture.
                    if (src.IsKey(sx, sy) || (p.r == 255 && p.g == 0 && p.b == 255)) {
                        p = ground ? ground->Get(sx % ground->Width(), sy % ground->Height()) : kBackdrop;
                    }
                    r += p.r;
                    g += p.g;
                    b += p.b;
                    ++n;
                }
            out.Set(x, y, {static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n)});
        }
    return out;
}

Image Compose(const Sheet& sheet, const std::map<int, Image>& pictures, Text& text) {
    const int width = 1040, gap = 8, caption = 14, top = 30;
    auto find = [&](int n) -> const Image* {
        auto it = pictures.find(n);
        return it == pictures.end() ? nullptr : &it->second;
    };
    // Lay out first to know the height.
    struct Placed {
        Image image;
        std::string label;
        int x, y;
    };
    std::vector<Placed> placed;
    int x = gap, y = top, rowHeight = 0;
    for (const Item& item : sheet.items) {
        // The first number decides for the whole item: without its picture the item is skipped and
        // takes no room, even if later frames exist.
        const Image* first = find(item.numbers.front());
        if (!first) continue;
        const Image* ground = item.show == Show::kTerrain ? find(1503) : item.show == Show::kSnow ? find(810) : nullptr;
        // Pictures 128 or more wide are halved and smaller ones keep their size: 256 becomes 128,
        // 128 becomes 64, and 64 stays.
        int scale = first->Width() >= 256 ? 2 : first->Width() >= 128 ? 2 : 1;
        Image shown(1, 1);
        std::string label = std::to_string(item.numbers.front());
        if (item.numbers.size() > 1) {
            Image t = Thumbnail(*first, item.show, nullptr, scale);
            // The first frame sets the slot size for the strip, so frames are expected to be
            // equally large. A missing later frame leaves its slot empty and the others keep their
            // places.
            shown = Image(t.Width() * static_cast<int>(item.numbers.size()), t.Height());
            for (std::size_t k = 0; k < item.numbers.size(); ++k)
                if (const Image* p = find(item.numbers[k])) shown.Paste(Thumbnail(*p, item.show, nullptr, scale), t.Width() * static_cast<int>(k), 0);
            label += "-" + std::to_string(item.numbers.back());
        } else if (item.show == Show::kRepeat) {
            // Widths of 128 and 256 both shrink to 64, so the three by three block is 192 wide in
            // either case.
            Image t = Thumbnail(*first, Show::kTerrain, find(1503), first->Width() >= 256 ? 4 : 2);
            shown = Image(t.Width() * 3, t.Height() * 3);
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) shown.Paste(t, i * t.Width(), j * t.Height());
            label += " x9";
        } else {
            shown = Thumbnail(*first, item.show, ground, scale);
        }
        // Starts a new row when the picture would cross the right margin: at x 1000, a width of 64
        // plus the gap reaches 1072, past 1040. The second test stops an item wider than the sheet
        // from leaving an empty row above itself.
        if (x + shown.Width() + gap > width && x > gap) {
            x = gap;
            y += rowHeight + caption + gap;
            rowHeight = 0;
        }
        placed.push_back({shown, label, x, y});
        // A slot is at least 40 wide, which gives the caption room under a narrow picture.
        x += std::max(shown.Width(), 40) + gap;
        rowHeight = std::max(rowHeight, shown.Height());
    }
    Image out(width, y + rowHeight + caption + gap, kSheetGround);
    text.Draw(out, Face::kSansBold, 14, gap, 20, DecodeUtf8(sheet.title), {232, 228, 210});
    for (const Placed& p : placed) {
        out.Paste(p.image, p.x, p.y);
        text.Draw(out, Face::kSans, 10, p.x, p.y + p.image.Height() + 11, DecodeUtf8(p.label), {210, 206, 190});
    }
    return out;
}

// ---- the mosaic ----------------------------------------------------------------

bool ReadFixture(const std::string& path, MapPaint& paint, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = path + ": cannot open", false;
    std::string line, word;
    int w = 0, h = 0, grid = -1, row = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        s >> word;
        if (word == "size") {
            s >> w >> h;
            // The size is checked before MakeBlank, and a grid needs it first: until then h is 0,
            // so any row is refused as unexpected.
            if (w < 1 || h < 1 || w > 64 || h > 64) return error = path + ": bad size", false;
            paint.MakeBlank(w, h);
            continue;
        }
        if (word == "codes" || word == "overlays") {
            grid = word == "codes" ? 0 : 1;
            row = 0;
            continue;
        }
        if (grid < 0 || row >= h) return error = path + ": unexpected line '" + line + "'", false;
        std::istringstream values(line);
        for (int x = 0; x < w; ++x) {
            int code = 0;
            // Values must fit the byte they are stored in. Numbers beyond the width of the map are
            // not looked at.
            if (!(values >> code) || code < 0 || code > 255) return error = path + ": bad code row", false;
            // The first line of a grid is the northern edge, while y grows northwards. In a map 8
            // high, row 0 goes to y 7.
            int y = h - 1 - row;
            (grid == 0 ? paint.cellCodes : paint.overlayCodes)[paint.Index(x, y)] = static_cast<std::uint8_t>(code);
        }
        ++row;
    }
    if (w == 0) return error = path + ": no size", false;
    return true;
}

// The spring and summer picture of a cell layer, as the scene chooses it.
int SummerPicture(int type, int piece) {
    switch (type) {
        case 8: return 600 + piece;
        case 9: return 613 + piece;
        case 10: return 659 + piece;
        case 11: return 674 + piece;
        case 12: return 628 + piece;
        case 13: return 685 + piece;
        case 14:
        case 15: return 647 + piece;
        case 16: return 634 + piece;
        case 17: return 679 + piece;
        case 18: return 640 + piece;
        case 19: return 672;
        case 25: return 641 + piece;
        case 26: return 673;
        default: return -1;
    }
}

bool Mosaic(const std::string& fixture, const std::map<int, Image>& pictures, Text& text, Image& out, std::string& error) {
    MapPaint paint;
    if (!ReadFixture(fixture, paint, error)) return false;
    BattleMap map;
    if (!map.LoadPaint(std::move(paint))) return error = fixture + ": the map does not load", false;
    const int cell = 64, margin = 24;
    const int w = map.Width(), h = map.Height();
    out = Image(w * cell + 2 * margin, h * cell + 2 * margin + 16, kSheetGround);
    // Returns false and leaves the colour untouched when the picture is missing or the texel is
    // keyed, so the layer beneath shows through.
    auto sample = [&](int number, int orientation, double fx, double fy, Rgb& c) {
        auto it = pictures.find(number);
        if (it == pictures.end()) return false;
        double u = 0, v = 0;
        CellUv(orientation, fx, fy, u, v);
        const Image& p = it->second;
        // A coordinate of exactly 1 would land one texel past the edge; the clamp brings it back
        // to the last one.
        int tx = std::clamp(static_cast<int>(u * p.Width()), 0, p.Width() - 1);
        int ty = std::clamp(static_cast<int>(v * p.Height()), 0, p.Height() - 1);
        if (p.IsKey(tx, ty)) return false;
        c = p.Get(tx, ty);
        return true;
    };
    static const int kCornerPictures[3] = {625, 612, 671};  // by road kind: paved, dirt, rails
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx) {
            const MapCell& mc = map.Cell(cx, cy);
            for (int py = 0; py < cell; ++py)
                for (int px = 0; px < cell; ++px) {
                    // Adding half a pixel samples at pixel centres, so the coordinates stay
                    // strictly between 0 and 1.
                    double fx = (px + 0.5) / cell, fy = (py + 0.5) / cell;
                    Rgb c;
                    // Base ground repeats every four cells.
                    sample(1503, 0, ((cx % 4) + fx) / 4, ((cy % 4) + fy) / 4, c);
                    // Layers go on from the bottom up: base ground, area, road corners, road. Each
                    // one that has a visible texel replaces the colour so far. Orientation joins
                    // turn and mirror in one number, so turn 2 mirrored is 6.
                    Rgb layer;
                    if (mc.areaType != 0 &&
                        sample(SummerPicture(mc.areaType, mc.areaShape), mc.areaRotation + 4 * mc.areaMirror, fx, fy, layer))
                        c = layer;
                    // The corner number doubles as the orientation, so one picture per road kind
                    // serves all four corners. Where kinds overlap, the later one wins, which puts
                    // rails on top.
                    for (int corner = 0; corner < 4; ++corner)
                        for (int kind = 0; kind < 3; ++kind)
                            if (mc.roadCorners[corner][kind] && sample(kCornerPictures[kind], corner, fx, fy, layer)) c = layer;
                    if (mc.roadType != 0 &&
                        sample(SummerPicture(mc.roadType, mc.roadShape), mc.roadRotation + 4 * mc.roadMirror, fx, fy, layer))
                        c = layer;
                    // North up: world y grows toward the top of the mosaic.
                    out.Set(margin + cx * cell + px, margin + (h - 1 - cy) * cell + (cell - 1 - py), c);
                }
        }
    // A path without a slash gives npos, and adding 1 wraps to 0, so the whole name is used.
    text.Draw(out, Face::kSans, 11, margin, out.Height() - 10, DecodeUtf8("Mosaic of " + fixture.substr(fixture.find_last_of('/') + 1) + ", north up"),
              {210, 206, 190});
    return true;
}

}  // namespace

// Stops at the first failure, and sheets written before it stay on disk. The folder must exist
// already, as opening a file does not create it. An empty fixture path leaves the mosaic out.
bool WriteSheets(const std::string& dir, const std::map<int, Image>& pictures, Text& text,
                 const std::string& mosaicFixture, std::string& error) {
    for (const Sheet& s : Sheets()) {
        Image img = Compose(s, pictures, text);
        if (!WritePng(dir + "/" + s.name + ".png", img)) return error = "cannot write " + dir + "/" + s.name + ".png", false;
    }
    if (!mosaicFixture.empty()) {
        // A placeholder; Mosaic replaces it with an image of the proper size once the map is
        // loaded.
        Image img(1, 1);
        if (!Mosaic(mosaicFixture, pictures, text, img, error)) return false;
        if (!WritePng(dir + "/mosaic.png", img)) return error = "cannot write the mosaic", false;
    }
    return true;
}

}  // namespace picgen
