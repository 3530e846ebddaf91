/*
 * Paints a palette picture of small terrain tiles seen from above, one for each used entry of the
 * terrain tile table. DrawTilePalette checks the picture size, draws each entry on an image of its
 * own and pastes it into its slot. DrawTileEntry picks one ground painter by cell code, then lays
 * the road and the fire over it; later layers cover earlier ones, so that order matters. Shapes
 * from the map tables are in cell units with y growing north and are converted to pixels with y
 * growing down. Variation comes from hashes of a seed, with no generator state kept between calls.
 */
#include "tiles.h"

#include "game/terrain_tiles.h"
#include "map/fine_grid.h"
#include "map/terrain_tables.h"

#include <cmath>
#include <vector>

namespace picgen {

namespace {

// The pitch is a tile plus one pixel of gap. The row count rounds down, so the tile count has to
// be a multiple of the column count for the last tiles to have slots.
constexpr int kTile = 16, kPitch = 17, kColumns = kTerrainTileColumns, kRows = kTerrainTileCount / kTerrainTileColumns;

struct TileEntry {
    // The slot number in the palette, the ground code, the road code and the fire level, where a
    // level of 0 or less draws no fire.
    int index, cell, overlay, fire;
};

// ---- map geometry (world units in a 20-unit cell, y growing north) --------

// Whether the fine square (dx, dy) of a cell lies in a pattern, y growing north.
bool RoadSet(int shape, int rotation, int mirror, int dx, int dy) {
    int32_t row = 0, column = 0;
    TransformPatternIndex(rotation, mirror, dx, dy, row, column);
    return RoadPatternSet(shape, row, column);
}

// Area patterns have no mirrored form, so the mirror argument is fixed at 0.
bool AreaSet(int shape, int rotation, int dx, int dy) {
    int32_t row = 0, column = 0;
    TransformPatternIndex(rotation, 0, dx, dy, row, column);
    return AreaPatternSet(shape, row, column);
}

Point ToPoint(MapPoint p) { return {p.x, p.y}; }

// Quarter turns clockwise about the origin while y grows north: one turn takes north (0, 1) to
// east (1, 0). The mask wraps the count, so 4 turns equal none. Points must be relative to the
// centre of the turn.
Point Rotate(Point p, int r) {
    switch (r & 3) {
        case 1: return {p.y, -p.x};
        case 2: return {-p.x, -p.y};
        case 3: return {-p.y, p.x};
        default: return p;
    }
}

// ---- drawing --------------------------------------------------------------

// Tile pixel of a point in cell units (x east, y north, 0..20).
Point ToTile(Point p) { return {p.x * kTile / 20.0, kTile - p.y * kTile / 20.0}; }

// Shifts a colour by a whole step from -amount to +amount. With amount 8 a hash of 0.5 gives 8.5,
// cut to 8, less 8, so no change. The same x, y and seed give the same shift.
Rgb Speckle(Rgb c, int amount, int x, int y, std::uint32_t seed) {
    int d = static_cast<int>(HashUnit(x, y, seed) * (2 * amount + 1)) - amount;
    return Lift(c, d);
}

// Overwrites the whole tile, so it has to run before any detail is drawn.
void Ground(Image& t, Rgb c, int amount, std::uint32_t seed) {
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) t.Set(x, y, Speckle(c, amount, x, y, seed));
}

// Scattered crowns seen from above: more and darker for denser woods.
void Trees(Image& t, int count, Rgb crown, std::uint32_t seed) {
    for (int i = 0; i < count; ++i) {
        double x = 1.5 + HashUnit(i, 1, seed) * 13, y = 1.5 + HashUnit(i, 2, seed) * 13;
        double r = 1.6 + HashUnit(i, 3, seed) * 1.4;
        // The shadow goes down and to the right before the crown covers most of it; the highlight
        // then sits up and to the left, so the light comes from the top left.
        t.FillCircle(x + 0.6, y + 0.8, r, {24, 36, 16}, 0.7);
        t.FillCircle(x, y, r, Speckle(crown, 10, i, 0, seed));
        t.Blend(static_cast<int>(x - r / 3), static_cast<int>(y - r / 3), Lift(crown, 40), 0.7);
    }
}

// Also the base layer for the other ground painters: they pass 0, which falls to the default
// grass, or 25 for water, and then draw on top.
void Area(Image& t, int code, std::uint32_t seed) {
    const Rgb grass{94, 126, 58};
    switch (code) {
        case 12:  // marsh
            Ground(t, {86, 104, 66}, 8, seed);
            for (int i = 0; i < 5; ++i)
                t.FillEllipse(2 + HashUnit(i, 1, seed) * 12, 2 + HashUnit(i, 2, seed) * 12, 2.2, 1.2, {66, 98, 112});
            break;
        case 13: Ground(t, grass, 8, seed); Trees(t, 4, {52, 92, 38}, seed); break;
        case 14: Ground(t, {76, 108, 48}, 8, seed); Trees(t, 8, {46, 82, 34}, seed); break;
        case 15: Ground(t, {50, 72, 34}, 6, seed); Trees(t, 14, {38, 68, 28}, seed); break;
        case 16:  // ploughed field
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x) t.Set(x, y, Speckle(y % 3 == 0 ? Rgb{128, 104, 58} : Rgb{164, 140, 76}, 6, x, y, seed));
            break;
        case 17:  // brush
            Ground(t, {104, 124, 64}, 8, seed);
            for (int i = 0; i < 7; ++i)
                t.FillCircle(1.5 + HashUnit(i, 1, seed) * 13, 1.5 + HashUnit(i, 2, seed) * 13, 1.3, {66, 90, 42});
            break;
        case 18:  // rough ground
            Ground(t, {124, 116, 92}, 10, seed);
            for (int i = 0; i < 6; ++i)
                t.FillCircle(1.5 + HashUnit(i, 1, seed) * 13, 1.5 + HashUnit(i, 2, seed) * 13, 1.0, {150, 148, 140});
            break;
        case 19:  // rubble
            Ground(t, {122, 112, 98}, 14, seed);
            for (int i = 0; i < 10; ++i)
                t.Set(static_cast<int>(HashUnit(i, 1, seed) * 16), static_cast<int>(HashUnit(i, 2, seed) * 16), {150, 70, 50});
            break;
        case 25: case 27:  // water, ice
            Ground(t, {52, 86, 130}, 5, seed);
            for (int i = 0; i < 4; ++i) {
                // The start is at most 10, so the ripple's end at x + 4 stays within the 16
                // pixels.
                int y = static_cast<int>(2 + HashUnit(i, 1, seed) * 12), x = static_cast<int>(HashUnit(i, 2, seed) * 11);
                t.HLine(x, x + 4, y, {96, 130, 170});
            }
            break;
        default: Ground(t, grass, 8, seed); break;
    }
}

void Fords(Image& t, int code, std::uint32_t seed) {
    Area(t, 25, seed);
    int rotation = code == 45 ? 1 : 0;
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // Takes the pixel's centre into cell units and flips y. Pixel (0, 0) becomes (0.625,
            // 19.375), and halving gives fine square (0, 9), the north-west corner. Centres never
            // reach 20, so the indices stay within 0 to 9.
            double lx = (x + 0.5) * 20.0 / kTile, ly = 20 - (y + 0.5) * 20.0 / kTile;
            if (RoadSet(0, rotation, 0, static_cast<int>(lx / 2), static_cast<int>(ly / 2)))
                t.Set(x, y, Speckle({150, 136, 100}, 8, x, y, seed));
        }
}

void PavedArea(Image& t, int code, std::uint32_t seed) {
    // There is no range check here; the caller's range of codes has to match the pattern table.
    const AreaPattern& pattern = kPavedAreaPatterns[code - kFirstPavedCode];
    Area(t, 0, seed);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double lx = (x + 0.5) * 20.0 / kTile, ly = 20 - (y + 0.5) * 20.0 / kTile;
            if (AreaSet(pattern.shape, pattern.rotation, static_cast<int>(lx / 2), static_cast<int>(ly / 2)))
                t.Set(x, y, Speckle((x + y) % 4 == 0 ? Rgb{112, 110, 104} : Rgb{142, 140, 132}, 6, x, y, seed));
        }
}

void Polygon(Image& t, const std::vector<Point>& cellPoints, Rgb fill, Rgb edge) {
    std::vector<Point> pts;
    for (const Point& p : cellPoints) pts.push_back(ToTile(p));
    t.FillPolygon(pts, edge);
    // A second, slightly shrunk fill leaves an outline.
    Point centre{0, 0};
    // The mean of the corners, used as the point to shrink towards.
    for (const Point& p : pts) centre = {centre.x + p.x / pts.size(), centre.y + p.y / pts.size()};
    std::vector<Point> inner;
    for (const Point& p : pts) {
        double dx = p.x - centre.x, dy = p.y - centre.y, d = std::hypot(dx, dy);
        // Pulls each corner one pixel towards the centre: at distance 6 the factor is 5/6, leaving
        // 5. A corner within one pixel lands on the centre, which avoids dividing by zero and
        // turning the shape inside out.
        double k = d > 1.0 ? (d - 1.0) / d : 0.0;
        inner.push_back({centre.x + dx * k, centre.y + dy * k});
    }
    t.FillPolygon(inner, fill);
}

void Building(Image& t, int code, std::uint32_t seed) {
    Rgb roof{168, 78, 52};
    if (code >= 75 && code <= 82) roof = {112, 114, 122};
    else if (code >= 83 && code <= 86) roof = {104, 106, 114};
    else if (code >= 87) roof = {84, 90, 108};  // the church
    int rotation = 0;
    // The call also fills in the rotation. Footprint corners are centred on the origin, so they
    // are turned first and only then moved by 10 to the middle of the cell.
    const Footprint* footprint = FeatureFootprint(code, rotation);
    Area(t, 0, seed);
    std::vector<Point> pts;
    for (const MapPoint& p : footprint->corners) {
        Point r = Rotate(ToPoint(p), rotation);
        pts.push_back({r.x + 10, r.y + 10});
    }
    Polygon(t, pts, roof, {30, 24, 20});
    // The ridge, along the footprint's long side. On a square one the sides
    // differ only by rounding, so it keeps the first pair and turns with the rotation.
    Point a = ToTile({(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2});
    // These two midpoints give a ridge parallel to the side from corner 1 to corner 2. The code
    // relies on four corners listed in order round the outline.
    Point b = ToTile({(pts[2].x + pts[3].x) / 2, (pts[2].y + pts[3].y) / 2});
    double side01 = std::hypot(pts[1].x - pts[0].x, pts[1].y - pts[0].y);
    double side12 = std::hypot(pts[2].x - pts[1].x, pts[2].y - pts[1].y);
    // If side 0-1 measures 12 and side 1-2 measures 8, the ridge moves to the midpoints of the two
    // short sides and runs the full 12. The 0.01 margin keeps rounding from deciding for a square.
    if (side01 > side12 + 0.01) {
        a = ToTile({(pts[1].x + pts[2].x) / 2, (pts[1].y + pts[2].y) / 2});
        b = ToTile({(pts[3].x + pts[0].x) / 2, (pts[3].y + pts[0].y) / 2});
    }
    t.Line(a.x, a.y, b.x, b.y, Shade(roof, 0.6), 0.8);
    if (code >= 87) {
        // The cross is set in tile pixels, so it stays upright whatever the rotation of the
        // building.
        t.FillRect(7, 4, 2, 8, {236, 236, 230});
        t.FillRect(5, 6, 6, 2, {236, 236, 230});
    }
}

void Bridge(Image& t, int code, std::uint32_t seed) {
    // Codes 91 to 96 lie over water, 97 and 98 over grass.
    Area(t, code >= 97 ? 0 : 25, seed);
    bool alongX = code % 2 == 1;
    Rgb deck = code <= 92 ? Rgb{134, 98, 62} : code <= 96 ? Rgb{156, 150, 138} : Rgb{132, 112, 80};
    std::vector<Point> pts;
    int rotation = 0;
    for (const MapPoint& p : FeatureFootprint(code, rotation)->corners) pts.push_back({p.x + 10.0, p.y + 10.0});
    Polygon(t, pts, deck, {34, 30, 24});
    if (code <= 92)  // planks across the deck
        for (int i = 1; i < kTile; i += 2) {
            if (alongX) t.VLine(i, 6, 9, Shade(deck, 0.8));
            else t.HLine(6, 9, i, Shade(deck, 0.8));
        }
}

void Barrier(Image& t, int code, std::uint32_t seed) {
    Area(t, 0, seed);
    int type = code <= 129 ? 0 : code <= 160 ? 1 : 2;
    // Each type has 30 pieces, starting at 100, 131 and 162. Codes 130 and 161 fall between the
    // runs and give -1, so they return with plain grass.
    int k = code - (type == 0 ? 100 : type == 1 ? 131 : 162);
    if (k < 0 || k >= 30) return;
    const BarrierLayout& piece = kBarrierPieces[k];
    Rgb fill = type == 0 ? Rgb{156, 154, 148} : type == 1 ? Rgb{52, 104, 40} : Rgb{40, 78, 30};
    Rgb edge = type == 0 ? Rgb{70, 68, 64} : Rgb{22, 44, 16};
    for (const BarrierQuad* q : kBarrierShapes[piece.shape].quads) {
        // A null entry ends a shape's list of quads.
        if (q == nullptr) break;
        std::vector<Point> quad;
        for (const MapPoint& p : q->corners) {
            // These corners are measured from the cell's corner, so 10 is taken off to turn them
            // about the middle and added back afterwards.
            Point r = Rotate({p.x - 10.0, p.y - 10.0}, piece.rotation);
            quad.push_back({r.x + 10, r.y + 10});
        }
        std::vector<Point> tile;
        for (const Point& p : quad) tile.push_back(ToTile(p));
        // Wider on the tile than on the map, or a wall would vanish at 16 pixels.
        auto shifted = [&](double ox, double oy) {
            std::vector<Point> out;
            for (const Point& p : tile) out.push_back({p.x + ox, p.y + oy});
            return out;
        };
        // Four copies moved 0.8 pixels make the dark rim; the fill copies, moved only 0.3, go on
        // afterwards so the rim still shows.
        for (Point o : {Point{-0.8, 0}, Point{0.8, 0}, Point{0, -0.8}, Point{0, 0.8}}) t.FillPolygon(shifted(o.x, o.y), edge);
        for (Point o : {Point{-0.3, -0.3}, Point{0.3, 0.3}}) t.FillPolygon(shifted(o.x, o.y), fill);
        t.FillPolygon(tile, fill);
    }
}

void Road(Image& t, int overlay, std::uint32_t seed) {
    // The three road types have separate code ranges but share one piece table: overlay 100 is
    // type 9, piece 4. Codes outside the ranges leave the piece at -1 and the ground untouched.
    int type = 0, piece = -1;
    if (overlay >= 45 && overlay < 95) type = 8, piece = overlay - 45;
    else if (overlay >= 96 && overlay < 152) type = 9, piece = overlay - 96;
    else if (overlay >= 153 && overlay < 203) type = 10, piece = overlay - 153;
    if (piece < 0) return;
    const RoadPiece& p = kRoadPieces[piece];
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            double lx = (x + 0.5) * 20.0 / kTile, ly = 20 - (y + 0.5) * 20.0 / kTile;
            if (!RoadSet(p.shape, p.rotation, p.mirror, static_cast<int>(lx / 2), static_cast<int>(ly / 2)))
                continue;
            Rgb c;
            if (type == 8) c = Speckle({154, 124, 82}, 8, x, y, seed);
            else if (type == 9) c = Speckle({108, 108, 106}, 5, x, y, seed);
            else c = (x + y) % 3 == 0 ? Rgb{58, 48, 40} : Speckle({110, 102, 92}, 6, x, y, seed);
            t.Set(x, y, c);
        }
}

void Fire(Image& t, int level, std::uint32_t seed) {
    // Level 1 draws 6 flames and level 2 draws 9. Level 0 would still draw 3, so the caller has to
    // skip it.
    for (int i = 0; i < 3 + level * 3; ++i) {
        double x = 2 + HashUnit(i, 1, seed) * 12, y = 2 + HashUnit(i, 2, seed) * 12;
        t.FillCircle(x, y, 1.6, {236, 96, 24}, 0.9);
        t.FillCircle(x, y - 0.4, 0.8, {255, 216, 72});
    }
    // One dark blob for each level, at x 4, 8, 12 and so on, laid over the flames near the top
    // edge.
    for (int i = 0; i < level; ++i) t.SoftBlob(4 + i * 4, 3, 4, 2.5, {40, 36, 34}, 0.5);
}

void DrawTileEntry(Image& t, const TileEntry& e) {
    // Seeded by the cell code alone, so tiles that differ only in road or fire have the same
    // ground beneath. The road adds its overlay code and the fire its slot number to vary their
    // own patterns.
    std::uint32_t seed = static_cast<std::uint32_t>(e.cell) * 977u + 13u;
    int c = e.cell;
    if (c == 45 || c == 46) Fords(t, c, seed);
    else if (c >= 47 && c <= 58) PavedArea(t, c, seed);
    else if (c >= 59 && c <= 90) Building(t, c, seed);
    else if (c >= 91 && c <= 98) Bridge(t, c, seed);
    else if (c >= 100 && c <= 191) Barrier(t, c, seed);
    else Area(t, c, seed);
    Road(t, e.overlay, seed + static_cast<std::uint32_t>(e.overlay));
    if (e.fire > 0) Fire(t, e.fire, seed + static_cast<std::uint32_t>(e.index));
}

}  // namespace

bool DrawTilePalette(Image& img, std::string& error) {
    // The size must match exactly; otherwise the error is set and the picture is left untouched.
    if (img.Width() != kColumns * kPitch || img.Height() != kRows * kPitch) {
        error = "the tile palette must be " + std::to_string(kColumns * kPitch) + " x " + std::to_string(kRows * kPitch);
        return false;
    }
    img.FillRect(0, 0, img.Width(), img.Height(), {20, 22, 14});
    for (int i = 0; i < kColumns * kRows; ++i)  // empty slots stay a plain dark square
        img.FillRect(i % kColumns * kPitch + 1, i / kColumns * kPitch + 1, kTile, kTile, {40, 42, 30});
    for (int i = 0; i < kTerrainTileCount; ++i) {
        const TerrainTile& entry = kTerrainTiles[static_cast<std::size_t>(i)];
        // A negative cell code marks an unused entry, whose slot keeps the dark square.
        if (entry.cellCode < 0) continue;
        TileEntry e{i, entry.cellCode, entry.overlayCode, entry.fireLevel};
        // Painters work in coordinates from 0 to 15 on a fresh image, so crowns or flames that
        // reach past the edge do not spill into the next slot.
        Image tile(kTile, kTile);
        DrawTileEntry(tile, e);
        // The extra 1 leaves the gap on the left and top of each slot: the first tile of the
        // second row goes to (1, 18).
        img.Paste(tile, e.index % kColumns * kPitch + 1, e.index / kColumns * kPitch + 1);
    }
    return true;
}

}  // namespace picgen
