/*
 * Renders the catalogue's figure and gun pictures again and lays them out on labelled BMP sheets
 * for viewing by eye. WriteFigureSheets first has WriteForceSheet dress a flat doll for each
 * uniform code, then builds one grid per Group from the entries its predicate accepts. Pictures
 * are drawn afresh through DrawPicture, not read from disk. The first failure ends the run with
 * false, and sheets already written stay on disk.
 */
#include "figures_sheet.h"

#include <algorithm>
#include <functional>

#include "bmp.h"
#include "figures_uniforms.h"
#include "recipes.h"

namespace picgen {

namespace {

// file is the bare name, without folder or extension; scale is a whole-number enlargement, and
// columns fixes the grid's width while the rows follow from the member count.
struct Group {
    const char* file;
    std::function<bool(const Entry&)> holds;
    int scale;
    int columns;
    bool upright;  // side views are stored upside down: show them the right way up
};

// rfind with position 0 can match only at the start, so the rest of the string is not searched.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Copies the part (u0..u1, v0..v1) of a picture onto a rectangle, nearest texel.
void Blit(const Image& src, double u0, double u1, double v0, double v1, Image& dst, int x0, int y0, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The 0.5 samples at the middle of each target pixel: for u 0.3 to 0.7 of a 64-pixel
            // picture onto 10 pixels, x = 0 reads column 20 (0.32 * 64 = 20.48).
            int sx = static_cast<int>((u0 + (u1 - u0) * (x + 0.5) / w) * src.Width());
            int sy = static_cast<int>((v0 + (v1 - v0) * (y + 0.5) / h) * src.Height());
            // Key pixels are skipped, so whatever was painted on the target before shows through.
            if (src.Inside(sx, sy) && !src.IsKey(sx, sy)) dst.Set(x0 + x, y0 + y, src.Get(sx, sy));
        }
}

// Each uniform code dressed on a flat figure seen from the front, in summer
// and in snow: whether a force's pictures belong together shows at a glance.
bool WriteForceSheet(const std::vector<Entry>& entries, Text& text, const std::string& path, std::string& error) {
    // Replaces out with a fresh image of the entry's size. A number absent from the entries
    // returns false and leaves error alone, so callers can skip that part; a failed drawing also
    // sets error.
    auto draw = [&](int number, Image& out) {
        for (const Entry& e : entries)
            if (e.number == number) {
                out = Image(e.width, e.height);
                std::string why;
                if (!DrawPicture(e, text, out, why)) error = why;
                return error.empty();
            }
        return false;
    };
    const int dollW = 48, dollH = 128, scale = 2, cellW = dollW * scale + 10, cellH = dollH * scale + 18;
    Image sheet(kUniformCodes * cellW + 10, 2 * cellH + 10, {88, 96, 70});
    Image face(1, 1);
    // One face serves all the dolls, and unlike the clothing it is required.
    if (!draw(5102, face)) return false;
    for (int snow = 0; snow < 2; ++snow)
        for (int code = 0; code < kUniformCodes; ++code) {
            Image doll(dollW, dollH, {88, 96, 70});
            Image pic(1, 1);
            const int* row = kUniformRows[code];
            // In the snow row a code without a winter picture falls back to its summer one.
            auto body = [&](int k, Image& out) { return (snow && draw(15000 + row[k], out)) || draw(5000 + row[k], out); };
            // Parts are painted from the bottom layer up: the torso ends at row 66 and so covers
            // the top of the legs, which start at row 62.
            if (body(3, pic)) {
                Blit(pic, 0.3, 0.7, 0, 1, doll, 13, 62, 10, 62);
                Blit(pic, 0.3, 0.7, 0, 1, doll, 25, 62, 10, 62);
            }
            if (body(1, pic)) Blit(pic, 0, 0.5, 0, 1, doll, 12, 24, 24, 42);
            if (body(2, pic)) Blit(pic, 0.3, 0.7, 0, 1, doll, 36, 25, 8, 50);
            if (body(5, pic)) Blit(pic, 0.3, 0.7, 0, 1, doll, 4, 25, 8, 50);
            Blit(face, 0.3, 0.7, 0.0, 0.8, doll, 18, 9, 12, 16);
            if (row[0] >= 0 && draw(5000 + row[0], pic)) {
                // The head-gear goes to a scratch image first so that it can be trimmed to a dome:
                // the bottom row keeps all 16 pixels, row 1 only the middle 8.
                Image cap(16, 9);
                Blit(pic, 0.25, 0.75, 0, 1, cap, 0, 0, 16, 9);
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 16; ++x)
                        if ((x - 7.5) * (x - 7.5) / 64.0 + (y - 9.0) * (y - 9.0) / 81.0 <= 1.0) doll.Set(16 + x, 4 + y, cap.Get(x, y));
            } else {
                // Used when the row has a negative head-gear number, and also when its picture
                // could not be drawn.
                doll.FillEllipse(24, 9, 8, 3.5, code == 4 ? Rgb{84, 0, 26} : Rgb{26, 13, 26});
            }
            // A failed drawing only made its part disappear above, so the error is caught here,
            // before the doll reaches the sheet.
            if (!error.empty()) return false;
            int x0 = 10 + code * cellW, y0 = 10 + snow * cellH;
            for (int y = 0; y < dollH * scale; ++y)
                for (int x = 0; x < dollW * scale; ++x) sheet.Set(x0 + x, y0 + y, doll.Get(x / scale, y / scale));
            text.Draw(sheet, Face::kSans, 10, x0, y0 + dollH * scale + 12, DecodeUtf8(std::to_string(code)), {240, 236, 210});
        }
    if (!WriteBmp(path, sheet)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool WriteFigureSheets(const std::vector<Entry>& entries, Text& text, const std::string& dir, std::string& error) {
    const Group groups[] = {
        {"figures-uniforms", [](const Entry& e) { return StartsWith(e.recipe, "figure:uniform") && e.number < 15000; }, 2, 11, false},
        {"figures-snow", [](const Entry& e) { return StartsWith(e.recipe, "figure:uniform") && e.number >= 15000; }, 2, 11, false},
        {"figures-faces", [](const Entry& e) { return StartsWith(e.recipe, "figure:face"); }, 3, 6, false},
        {"figures-carried", [](const Entry& e) { return StartsWith(e.recipe, "figure:weapon"); }, 3, 3, true},
        // Seventeen pictures per gun: one gun to a row.
        {"guns", [](const Entry& e) { return StartsWith(e.recipe, "gun:"); }, 1, 17, false},
    };
    if (!WriteForceSheet(entries, text, dir + "/figures-forces.bmp", error)) return false;
    for (const Group& g : groups) {
        std::vector<const Entry*> members;
        // Cells take the size of the largest member, plus 6 pixels of gap across and 16 down to
        // make room for the number.
        int cellW = 0, cellH = 0;
        for (const Entry& e : entries)
            if (g.holds(e)) {
                members.push_back(&e);
                cellW = std::max(cellW, e.width * g.scale + 6);
                cellH = std::max(cellH, e.height * g.scale + 16);
            }
        if (members.empty()) continue;
        // Orders the grid by picture number whatever the order of the entries. The pointers refer
        // into the caller's vector, which does not change here.
        std::sort(members.begin(), members.end(), [](const Entry* a, const Entry* b) { return a->number < b->number; });
        // Rounds up so that a part-filled last row gets its space: 23 pictures in 11 columns give
        // 33 / 11 = 3 rows.
        int rows = (static_cast<int>(members.size()) + g.columns - 1) / g.columns;
        Image sheet(g.columns * cellW + 6, rows * cellH + 6, {58, 60, 52});
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Entry& e = *members[i];
            Image img(e.width, e.height);
            std::string why;
            if (!DrawPicture(e, text, img, why)) {
                error = "picture " + std::to_string(e.number) + ": " + why;
                return false;
            }
            int x0 = 6 + static_cast<int>(i % g.columns) * cellW, y0 = 6 + static_cast<int>(i / g.columns) * cellH;
            for (int y = 0; y < e.height * g.scale; ++y)
                for (int x = 0; x < e.width * g.scale; ++x) {
                    // Dividing by the scale repeats each source pixel as a block. For upright
                    // groups the rows are mirrored, so the top of the cell shows row height - 1.
                    int sx = x / g.scale, sy = g.upright ? e.height - 1 - y / g.scale : y / g.scale;
                    // Transparent pixels as a checkerboard.
                    Rgb c = img.IsKey(sx, sy) ? (((x / 4 + y / 4) % 2) ? Rgb{150, 150, 150} : Rgb{200, 200, 200}) : img.Get(sx, sy);
                    sheet.Set(x0 + x, y0 + y, c);
                }
            text.Draw(sheet, Face::kSans, 10, x0, y0 + e.height * g.scale + 11, DecodeUtf8(std::to_string(e.number)), {230, 226, 200});
        }
        if (!WriteBmp(dir + "/" + g.file + ".bmp", sheet)) {
            error = std::string("cannot write ") + dir + "/" + g.file + ".bmp";
            return false;
        }
    }
    return true;
}

}  // namespace picgen
