// Corner heights from the cell elevations, the low-detail surface of the
// distant blocks and the pyramid of flat heights the view culls with.
#include <algorithm>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/battle_map.h"

namespace {

// A height as a whole number: away from zero by 0.01, then toward zero.
int16_t WholeHeight(float h)
{
    // The nudge keeps a height that rounding left just short of a whole number from losing a unit:
    // 2.995 becomes 3.005 and gives 3, while 2.5 becomes 2.51 and still gives 2. Negative heights
    // mirror this, so -2.995 gives -3.
    const double v = h >= 0.0f ? static_cast<double>(h) + 0.01 : static_cast<double>(h) - 0.01;
    return static_cast<int16_t>(TruncateToInt32(v));
}

}  // namespace

// Writes the corner and low-detail grids without allocating them, so they must already have their
// sizes; corners run to w and h inclusive, one more than the cells each way.
void BattleMap::BuildCornerHeights()
{
    const int32_t w = width_;
    const int32_t h = height_;
    MapGrid<float>& e = elevation_;
    MapGrid<float>& c = corners_;

    // A corner on the map's edge touches two cells and takes their mean. The loops leave out the
    // map's four outermost corners, which touch a single cell and copy it below.
    for (int32_t x = w - 1; x >= 1; --x) {
        c.At(x, 0) = (e.At(x - 1, 0) + e.At(x, 0)) * 0.5f;
        c.At(x, h) = (e.At(x - 1, h - 1) + e.At(x, h - 1)) * 0.5f;
    }
    for (int32_t y = h - 1; y >= 1; --y) {
        c.At(0, y) = (e.At(0, y - 1) + e.At(0, y)) * 0.5f;
        c.At(w, y) = (e.At(w - 1, y - 1) + e.At(w - 1, y)) * 0.5f;
    }
    c.At(0, 0) = e.At(0, 0);
    c.At(0, h) = e.At(0, h - 1);
    c.At(w, 0) = e.At(w - 1, 0);
    c.At(w, h) = e.At(w - 1, h - 1);

    // Hollows (negative: how many higher neighbours) and tops (positive: how
    // many lower ones).
    MapGrid<int8_t> classes;
    classes.Allocate(w, h);
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            const float u = e.At(x, y);
            int hi = 0, lo = 0;
            const int32_t nx[4] = {x - 1, x, x + 1, x};
            const int32_t ny[4] = {y, y - 1, y, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (!e.Contains(nx[k], ny[k]))
                    continue;
                const float v = e.At(nx[k], ny[k]);
                if (v > u)
                    ++hi;
                else if (v < u)
                    ++lo;
            }
            // Equal neighbours count for neither side: three higher and one equal give -3. A cell
            // with both higher and lower neighbours is a slope and gets 0, as does one level with
            // its surroundings.
            classes.At(x, y) = static_cast<int8_t>(hi > 0 && lo > 0 ? 0 : (hi > 0 ? -hi : lo));
        }
    }

    for (int32_t y = 1; y <= h - 1; ++y) {
        for (int32_t x = 1; x <= w - 1; ++x) {
            const int32_t cx[4] = {x - 1, x - 1, x, x};
            const int32_t cy[4] = {y - 1, y, y - 1, y};
            int pit = 0, top = 0;
            float v[4];
            for (int k = 0; k < 4; ++k) {
                pit = std::min<int>(pit, classes.At(cx[k], cy[k]));
                top = std::max<int>(top, classes.At(cx[k], cy[k]));
                v[k] = e.At(cx[k], cy[k]);
            }
            // The stronger class among the four cells wins. With a top of 4 beside a pit of -4
            // neither flag is set, and the corner falls back to the plain mean.
            const bool peak = top > 0 && top > -pit;
            const bool hollow = !peak && pit < 0 && top < -pit;
            std::sort(v, v + 4);
            // Needs the ascending sort above. Two equal highest cells at a peak keep their height,
            // so a level top is not worn down: 2, 3, 5, 5 gives 5, not 3.75. A hollow does the
            // same with its two lowest: 1, 1, 4, 6 gives 1, not 3.
            if (v[2] == v[3] && peak)
                c.At(x, y) = v[3];
            else if (v[0] == v[1] && hollow)
                c.At(x, y) = v[0];
            else
                c.At(x, y) = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
        }
    }

    // The low-detail surface: each 4 x 4 block becomes eight flat triangles
    // fanning from its centre corner. A map whose size is not a multiple of
    // 4 has partial blocks at its far edges; they read the nearest corners
    // on the map and write only inside it.
    MapGrid<float>& low = lowCorners_;
    // The blocks below write only offsets 0 to 3 and stop short of w and h, so the far column and
    // row are filled here, at full detail.
    for (int32_t y = 0; y <= h; ++y)
        low.At(w, y) = c.At(w, y);
    for (int32_t x = 0; x <= w - 1; ++x)
        low.At(x, h) = c.At(x, h);
    auto corner = [&](int32_t x, int32_t y) { return c.At(std::min(x, w), std::min(y, h)); };
    for (int32_t bx = 0; bx < w; bx += 4) {
        for (int32_t by = 0; by < h; by += 4) {
            const float a = corner(bx, by);
            const float b = corner(bx + 4, by);
            const float cc = corner(bx, by + 4);
            const float d = corner(bx + 4, by + 4);
            const float m = corner(bx + 2, by + 2);
            auto put = [&](int32_t dx, int32_t dy, float value) {
                if (bx + dx < w && by + dy < h)
                    low.At(bx + dx, by + dy) = value;
            };
            put(0, 0, a);
            put(2, 2, m);
            // Points on a block's side depend on that side's two end corners alone, so
            // neighbouring blocks meet without a gap. With a = 0 and cc = 4 the three points get
            // 1, 2 and 3.
            put(0, 1, (3.0f * a + cc) * 0.25f);
            put(0, 2, (a + cc) * 0.5f);
            put(0, 3, (a + 3.0f * cc) * 0.25f);
            put(1, 0, (3.0f * a + b) * 0.25f);
            put(2, 0, (a + b) * 0.5f);
            put(3, 0, (a + 3.0f * b) * 0.25f);
            put(1, 1, (m + a) * 0.5f);
            put(1, 3, (m + cc) * 0.5f);
            put(3, 1, (m + b) * 0.5f);
            put(3, 3, (m + d) * 0.5f);
            // Halfway between the centre and the middle of a side, whose height is itself the mean
            // of two corners; hence the weights of a half and two quarters.
            put(2, 3, 0.5f * m + 0.25f * cc + 0.25f * d);
            put(1, 2, 0.5f * m + 0.25f * cc + 0.25f * a);
            put(2, 1, 0.5f * m + 0.25f * b + 0.25f * a);
            put(3, 2, 0.5f * m + 0.25f * d + 0.25f * b);
        }
    }
    // The parity picks the diagonal each cell's centre lies on. Blocks start at multiples of 4, so
    // in each one the cells crossed by a spoke from centre to corner use that spoke: (0, 0) has an
    // even sum, (3, 0) an odd one.
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            lowCentres_.At(x, y) = ((x + y) & 1) == 0 ? (low.At(x, y) + low.At(x + 1, y + 1)) * 0.5f
                                                       : (low.At(x + 1, y) + low.At(x, y + 1)) * 0.5f;
}

// Reads the corner heights, so BuildCornerHeights must have run on the current elevations. It also
// takes 64 draws from the random generator, which moves on the sequence for whatever draws next.
void BattleMap::BuildHeightPyramid()
{
    for (int row = 7; row >= 0; --row)
        for (int column = 7; column >= 0; --column)
            randomTable_[row][column] = static_cast<uint8_t>(RandomInt(5) + 3);

    const int32_t w = width_;
    const int32_t h = height_;
    blockView_.Allocate(w / 4, h / 4);
    MapGrid<int16_t> minimum, maximum;
    minimum.Allocate(w, h);
    maximum.Allocate(w, h);
    pyramid_[0].Allocate(w, h);
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 0; y < h; ++y) {
            const float c = elevation_.At(x, y);
            const float k[4] = {corners_.At(x, y), corners_.At(x + 1, y), corners_.At(x, y + 1), corners_.At(x + 1, y + 1)};
            // Exact comparison on purpose: a cell counts as flat only when its centre and all four
            // corners agree before rounding.
            if (k[0] == c && k[1] == c && k[2] == c && k[3] == c) {
                const int16_t whole = WholeHeight(c);
                minimum.At(x, y) = maximum.At(x, y) = pyramid_[0].At(x, y) = whole;
            } else {
                // The centre starts the range because it can lie outside that of its corners, as
                // on a lone summit whose corners are averages.
                float lo = c, hi = c;
                for (float v : k) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                minimum.At(x, y) = WholeHeight(lo);
                maximum.At(x, y) = WholeHeight(hi);
                pyramid_[0].At(x, y) = kNoFlatHeight;
            }
        }
    }

    for (int level = 1; level <= 2; ++level) {
        const MapGrid<int16_t>& below = pyramid_[level - 1];
        // Rounded up so that an odd last row or column still has a parent: 5 cells give 3, then 2.
        const int32_t n = std::max(1, (below.SizeX() + 1) / 2);
        const int32_t m = std::max(1, (below.SizeY() + 1) / 2);
        MapGrid<int16_t>& here = pyramid_[level];
        here.Allocate(n, m);
        if (level == 2) {
            blockMin_.Allocate(n, m);
            blockMax_.Allocate(n, m);
            blockVisible_.Allocate(n, m);
        }
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t j = 0; j < m; ++j) {
                const int32_t cx[4] = {2 * i, 2 * i, 2 * i + 1, 2 * i + 1};
                const int32_t cy[4] = {2 * j, 2 * j + 1, 2 * j, 2 * j + 1};
                // If the far child is on the grid, so are the other three. A parent with a child
                // missing is never flat; four unflat children hand their marker up as an equal
                // value.
                if (below.Contains(2 * i + 1, 2 * j + 1)) {
                    const int16_t v = below.At(cx[0], cy[0]);
                    const bool equal = below.At(cx[1], cy[1]) == v && below.At(cx[2], cy[2]) == v && below.At(cx[3], cy[3]) == v;
                    here.At(i, j) = equal ? v : kNoFlatHeight;
                } else {
                    here.At(i, j) = kNoFlatHeight;
                }
                int16_t lo = minimum.At(cx[0], cy[0]);
                int16_t hi = maximum.At(cx[0], cy[0]);
                for (int k = 1; k < 4; ++k) {
                    // The bounds come from the level below, not from the minimum grid, which keeps
                    // its full size and holds stale values past that level. A child off the level
                    // is replaced by the first one, which changes neither extreme.
                    const bool inside = below.Contains(cx[k], cy[k]);
                    lo = std::min(lo, minimum.At(inside ? cx[k] : cx[0], inside ? cy[k] : cy[0]));
                    hi = std::max(hi, maximum.At(inside ? cx[k] : cx[0], inside ? cy[k] : cy[0]));
                }
                if (level == 1) {
                    // Overwriting in place works because i and j ascend: cell (i, j) is read by
                    // parent (i / 2, j / 2), which is handled earlier or, for (0, 0), has just
                    // read it. Running the loops downward would destroy values still needed.
                    minimum.At(i, j) = lo;
                    maximum.At(i, j) = hi;
                } else {
                    blockMin_.At(i, j) = static_cast<float>(lo);
                    blockMax_.At(i, j) = static_cast<float>(hi) + 18.0f;
                }
            }
        }
    }
}
