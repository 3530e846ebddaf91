#include "figures_sheet.h"

#include <algorithm>
#include <functional>

#include "bmp.h"
#include "recipes.h"

namespace picgen {

namespace {

struct Group {
    const char* file;
    std::function<bool(const Entry&)> holds;
    int scale;
    int columns;
    bool upright;  // side views are stored upside down: show them the right way up
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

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
    for (const Group& g : groups) {
        std::vector<const Entry*> members;
        int cellW = 0, cellH = 0;
        for (const Entry& e : entries)
            if (g.holds(e)) {
                members.push_back(&e);
                cellW = std::max(cellW, e.width * g.scale + 6);
                cellH = std::max(cellH, e.height * g.scale + 16);
            }
        if (members.empty()) continue;
        std::sort(members.begin(), members.end(), [](const Entry* a, const Entry* b) { return a->number < b->number; });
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
