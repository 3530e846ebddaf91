#include "fonts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "font_tables.h"

namespace picgen {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

struct FontStyle {
    Face face;
    int capHeight;  // capitals this tall above the baseline
};

constexpr FontStyle kStyles[3] = {
    {Face::kSansBold, 8},
    {Face::kSans, 7},
    {Face::kMono, 8},
};

bool Ink(const MonoGlyph& g, int x, int y) { return g.ink[static_cast<std::size_t>(y) * g.width + x] != 0; }

// How many pixels of column a differ from column b.
int ColumnDifference(const MonoGlyph& g, int a, int b) {
    int d = 0;
    for (int y = 0; y < g.rows; ++y) d += Ink(g, a, y) != Ink(g, b, y);
    return d;
}

int RowDifference(const MonoGlyph& g, int a, int b) {
    int d = 0;
    for (int x = 0; x < g.width; ++x) d += Ink(g, x, a) != Ink(g, x, b);
    return d;
}

// Narrows a glyph by one column, dropping the column most like its neighbour,
// so stems and bowls keep their shape.
void DropColumn(MonoGlyph& g) {
    int best = 0, bestScore = 1 << 30;
    for (int x = 0; x < g.width; ++x) {
        int score = 1 << 20;
        if (x > 0) score = std::min(score, ColumnDifference(g, x, x - 1));
        if (x + 1 < g.width) score = std::min(score, ColumnDifference(g, x, x + 1));
        if (score < bestScore) best = x, bestScore = score;
    }
    MonoGlyph out = g;
    out.width = g.width - 1;
    out.ink.clear();
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (x != best) out.ink.push_back(g.ink[static_cast<std::size_t>(y) * g.width + x]);
    g = out;
}

// Drops one row among rows [from, to), the one most like a neighbour.
void DropRow(MonoGlyph& g, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, g.rows);
    if (to - from < 1) return;
    int best = from, bestScore = 1 << 30;
    for (int y = from; y < to; ++y) {
        int score = 1 << 20;
        if (y > 0) score = std::min(score, RowDifference(g, y, y - 1));
        if (y + 1 < g.rows) score = std::min(score, RowDifference(g, y, y + 1));
        if (score < bestScore) best = y, bestScore = score;
    }
    g.ink.erase(g.ink.begin() + static_cast<long>(best) * g.width, g.ink.begin() + static_cast<long>(best + 1) * g.width);
    --g.rows;
}

struct Overflow {
    int wide, above, below;
};

Overflow Measure(const MonoGlyph& g, int room, int baseline, int rowHeight) {
    return {std::max(0, g.width - room), std::max(0, g.top - baseline),
            std::max(0, g.rows - g.top - (rowHeight - baseline))};
}

// Accented letters are built from the plain letter and a small hand-drawn
// mark: at these sizes the outline font's own accents do not fit the rows.
enum class Accent { kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla };

struct Composition {
    char32_t base;
    Accent accent;
};

bool Decompose(int code, Composition& out) {
    static constexpr Accent kSix[] = {Accent::kGrave, Accent::kAcute, Accent::kCircumflex,
                                      Accent::kTilde, Accent::kDiaeresis, Accent::kRing};
    static constexpr Accent kFour[] = {Accent::kGrave, Accent::kAcute, Accent::kCircumflex, Accent::kDiaeresis};
    static constexpr Accent kFive[] = {Accent::kGrave, Accent::kAcute, Accent::kCircumflex, Accent::kTilde,
                                       Accent::kDiaeresis};
    struct Range {
        int first, last;
        char32_t base;
        const Accent* accents;
    };
    static constexpr Accent kTildeOnly[] = {Accent::kTilde};
    static constexpr Accent kCedillaOnly[] = {Accent::kCedilla};
    static constexpr Accent kDiaeresisOnly[] = {Accent::kDiaeresis};
    static constexpr Range kRanges[] = {
        {159, 159, U'Y', kDiaeresisOnly}, {192, 197, U'A', kSix},        {199, 199, U'C', kCedillaOnly},
        {200, 203, U'E', kFour},          {204, 207, U'I', kFour},       {209, 209, U'N', kTildeOnly},
        {210, 214, U'O', kFive},          {217, 220, U'U', kFour},       {224, 229, U'a', kSix},
        {231, 231, U'c', kCedillaOnly},   {232, 235, U'e', kFour},       {236, 239, U'\u0131', kFour},
        {241, 241, U'n', kTildeOnly},     {242, 246, U'o', kFive},       {249, 252, U'u', kFour},
        {255, 255, U'y', kDiaeresisOnly},
    };
    for (const Range& r : kRanges)
        if (code >= r.first && code <= r.last) {
            out = {r.base, r.accents[code - r.first]};
            return true;
        }
    return false;
}

std::vector<const char*> AccentRows(Accent a, int baseWidth) {
    switch (a) {
        case Accent::kGrave: return {"X.", ".X"};
        case Accent::kAcute: return {".X", "X."};
        case Accent::kCircumflex: return {".X.", "X.X"};
        case Accent::kTilde: return {".X.X", "X.X."};
        case Accent::kDiaeresis: return {baseWidth >= 6 ? "X..X" : "X.X"};
        case Accent::kRing: return {".X.", "X.X", ".X."};
        case Accent::kCedilla: return {".X", "X."};
    }
    return {};
}

// The base letter with its mark; gap blank rows between mark and letter.
MonoGlyph Compose(const MonoGlyph& base, Accent accent, int gap) {
    std::vector<const char*> mark = AccentRows(accent, base.width);
    int mw = static_cast<int>(std::string(mark[0]).size()), mh = static_cast<int>(mark.size());
    bool below = accent == Accent::kCedilla;
    int width = std::max(base.width, mw);
    int bx = (width - base.width) / 2, mx = (width - mw + 1) / 2;
    MonoGlyph g;
    g.width = width;
    g.left = base.left - bx;
    int baseRow = below ? 0 : mh + gap;
    int markRow = below ? std::max(base.rows, base.top) : 0;
    g.rows = below ? markRow + mh : base.rows + mh + gap;
    g.top = below ? base.top : base.top + mh + gap;
    g.ink.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
    for (int y = 0; y < base.rows; ++y)
        for (int x = 0; x < base.width; ++x)
            g.ink[static_cast<std::size_t>(baseRow + y) * g.width + bx + x] = Ink(base, x, y);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x)
            if (mark[y][x] == 'X') g.ink[static_cast<std::size_t>(markRow + y) * g.width + mx + x] = 1;
    return g;
}

// Renders a code, composed when it is an accented letter. Sizes from size
// down are tried until the letter and its mark fit above the baseline, a
// touching mark being preferred to a smaller letter.
bool RenderGlyph(Text& text, Face face, int size, int code, int room, int ascent, int rowHeight, MonoGlyph& out) {
    Composition comp{};
    if (!Decompose(code, comp)) {
        for (int s = size; s >= size - 4 && s >= 5; --s) {
            if (!text.RenderMono(face, s, UnicodeOf(code), out)) return false;
            Overflow o = Measure(out, room, ascent, rowHeight);
            if (o.wide <= 2 && o.above <= 0 && o.below <= 0) break;
        }
        return true;
    }
    int markRows = static_cast<int>(AccentRows(comp.accent, 8).size());
    // A mark touching a capital or a dotless i makes another letter of it
    // sooner than a smaller letter would, so those keep their gap first.
    bool gapFirst = comp.base == U'\u0131' || (comp.base >= U'A' && comp.base <= U'Z');
    for (int pass = 0; pass < (gapFirst ? 2 : 1); ++pass)
        for (int s = size; s >= size - 4 && s >= 5; --s) {
            MonoGlyph base;
            if (!text.RenderMono(face, s, comp.base, base)) return false;
            for (int gap = 1; gap >= 0; --gap) {
                if (gapFirst && gap != 1 - pass) continue;
                out = Compose(base, comp.accent, gap);
                bool fits = comp.accent == Accent::kCedilla ? base.rows - base.top + markRows <= rowHeight - ascent
                                                             : base.top + gap + markRows <= ascent;
                if (fits) return true;
            }
        }
    return true;  // the smallest try; the caller trims what still sticks out
}

}  // namespace

bool DrawFont(int font, Text& text, Image& img, std::string& error) {
    if (font < 0 || font > 2) {
        error = "no font " + std::to_string(font);
        return false;
    }
    const FontLayout& layout = kFonts[font];
    if (img.Width() != FontPictureWidth(font) || img.Height() != FontPictureHeight(font)) {
        error = "font " + std::to_string(font) + " must be " + std::to_string(FontPictureWidth(font)) + " x " +
                std::to_string(FontPictureHeight(font));
        return false;
    }
    const FontStyle& style = kStyles[font];
    int size = 6;
    while (size < 30 && text.CapHeight(style.face, size + 1) <= style.capHeight) ++size;

    img.FillRect(0, 0, img.Width(), img.Height(), kWhite);
    for (int code = 32; code <= 255; ++code) {
        GlyphCell cell = CellOf(font, code);
        if (cell.width == 0) continue;
        // Keep a blank column between neighbours, except in the fixed-pitch font
        // whose cells are already as narrow as its letters.
        int room = layout.fixedWidth ? cell.width : std::max(1, cell.width - 1);
        MonoGlyph g;
        if (!RenderGlyph(text, style.face, size, code, room, layout.ascent, layout.rowHeight, g)) {
            error = "no glyph for code " + std::to_string(code);
            return false;
        }
        if (g.width == 0 || g.rows == 0) continue;  // the blank
        for (Overflow o = Measure(g, room, layout.ascent, layout.rowHeight); o.wide > 0; --o.wide) DropColumn(g);
        for (Overflow o = Measure(g, room, layout.ascent, layout.rowHeight); o.above > 0; --o.above) {
            DropRow(g, 0, g.top);
            --g.top;
        }
        for (Overflow o = Measure(g, room, layout.ascent, layout.rowHeight); o.below > 0; --o.below)
            DropRow(g, g.top, g.rows);

        int x0 = cell.x + std::max(0, (room - g.width + 1) / 2);
        int y0 = cell.y + layout.ascent - g.top;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                int px = x0 + x, py = y0 + y;
                // Never spill into a neighbour's cell or row.
                if (px < cell.x || px >= cell.x + cell.width || py < cell.y || py >= cell.y + cell.height) continue;
                if (Ink(g, x, y)) img.Set(px, py, kBlack);
            }
    }
    return true;
}

}  // namespace picgen
