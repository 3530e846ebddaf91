/*
 * Reads a line-based text contract for a generated model into a Contract and accepts it only when
 * its parts agree with each other. ReadContract splits each line into words, picks a branch by the
 * first word and hands the longer forms to small readers that check the word count before they
 * index. Checks that need several lines wait until the whole file is read, so most lines may come
 * in any order, but a group belongs to the last block line above it. Failure is a false return
 * with one message in error; reading stops there and leaves the Contract partly filled.
 */
#include "contract.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace modelgen {

namespace {

// Accepts a word only if strtod uses up all of it, so "1.5x" fails. The out value is written even
// when the result is false.
bool Number(const std::string& word, double* out)
{
    // Without this test an empty word would pass as 0, since strtod stops at the start, which is
    // also the end.
    if (word.empty())
        return false;
    char* end = nullptr;
    *out = std::strtod(word.c_str(), &end);
    // The isfinite test turns away "inf", "nan" and values too large for a double, all of which
    // strtod parses in full.
    return end == word.c_str() + word.size() && std::isfinite(*out);
}

// Takes whole numbers from 0 to 100000, judged by value and not by spelling: "12.0" and "1e3"
// pass, "2.5" and "-1" do not. The range test comes before the cast, so the cast to int is exact.
bool Integer(const std::string& word, int* out)
{
    double v = 0;
    if (!Number(word, &v) || v != std::floor(v) || v < 0 || v > 100000)
        return false;
    *out = static_cast<int>(v);
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    // Stream extraction splits on any whitespace, so a carriage return at the end of a line never
    // becomes part of a word.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Reads exactly six words from index first on, as low and high for x, then y, then z. With first =
// 1, the y pair is w[3] and w[4]. A box may be flat on an axis (low equal to high) but not inside
// out.
bool ReadBox(const std::vector<std::string>& w, size_t first, Box* box)
{
    if (w.size() != first + 6)
        return false;
    for (int axis = 0; axis < 3; ++axis) {
        // The text is kept beside the value because the number of printed decimals, which
        // PrintedTolerance measures, is lost in a double.
        box->loText[axis] = w[first + 2 * axis];
        box->hiText[axis] = w[first + 2 * axis + 1];
        if (!Number(box->loText[axis], &box->lo[axis]) || !Number(box->hiText[axis], &box->hi[axis]) ||
            box->lo[axis] > box->hi[axis])
            return false;
    }
    return true;
}

// Parses one item, the words between two ";" of a group line. Expects a fresh Item, since strip
// sizes are appended to it. An empty word list is refused, which is how a doubled or trailing ";"
// becomes an error.
bool ReadItem(const std::vector<std::string>& w, Item* item)
{
    if (w.empty())
        return false;
    if (w[0] == "strips") {
        item->kind = ItemKind::kStrips;
        // Each word is the triangle count of one strip, so "strips 12 8" stands for two strips.
        // This form sets no gear or side.
        for (size_t i = 1; i < w.size(); ++i) {
            int n = 0;
            if (!Integer(w[i], &n) || n < 1)
                return false;
            item->strips.push_back(n);
        }
        return !item->strips.empty();
    }
    if (w[0] == "strip") {
        // strip SIDE GEAR RUN TRIANGLES SIGN [reversed], e.g. "strip +x track low 12 +".
        item->kind = ItemKind::kStrips;
        int n = 0;
        // The seventh word counts only if it is exactly "reversed"; any other seventh word leaves
        // reversed false and the size test below rejects the item.
        item->reversed = w.size() == 7 && w[6] == "reversed";
        // The size test stands first so that the words up to w[5] exist before they are compared.
        if ((w.size() != 6 && !item->reversed) || (w[1] != "+x" && w[1] != "-x") || (w[3] != "low" && w[3] != "top") ||
            !Integer(w[4], &n) || n < 1 || n > 16 || (w[5] != "+" && w[5] != "-"))
            return false;
        item->strips.push_back(n);
        item->side = w[1] == "+x" ? 1 : -1;
        item->gear = w[2];
        item->run = w[3];
        item->sign = w[5] == "+" ? 1 : -1;
        return true;
    }
    if (w[0] == "fans") {
        item->kind = ItemKind::kFans;
        // The order is COUNT SMALLEST LARGEST TOTAL, sizes in triangles per fan. Whether fans of
        // such sizes can exist is tested later by FanSizes.
        return w.size() == 5 && Integer(w[1], &item->count) && Integer(w[2], &item->smallest) &&
               Integer(w[3], &item->largest) && Integer(w[4], &item->total) && item->count > 0 && item->smallest >= 1 &&
               item->smallest <= item->largest;
    }
    if (w[0] == "tracks") {
        // tracks SIDE TRIANGLES, e.g. "tracks -x 16".
        item->kind = ItemKind::kTracks;
        // Side 0 means a wrong word count or an unknown side. The next line tests it first, which
        // also guarantees that w[2] exists.
        item->side = w.size() == 3 && w[1] == "+x" ? 1 : w.size() == 3 && w[1] == "-x" ? -1 : 0;
        return item->side != 0 && Integer(w[2], &item->count) && item->count > 0;
    }
    if (w[0] == "arrays" || w[0] == "inline" || w[0] == "quads") {
        item->kind = w[0] == "arrays" ? ItemKind::kArrays : w[0] == "inline" ? ItemKind::kInline : ItemKind::kQuads;
        // For quads the count is of quads, not triangles; the totals in ReadContract double it.
        return w.size() == 2 && Integer(w[1], &item->count) && item->count > 0;
    }
    return false;
}

// Needs exactly count words from index first to the end of the line, so extra words fail as well
// as missing ones.
bool ReadPoint(const std::vector<std::string>& w, size_t first, int count, double* out)
{
    if (w.size() != first + static_cast<size_t>(count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!Number(w[first + static_cast<size_t>(i)], &out[i]))
            return false;
    return true;
}

// turret none | turret | pivot_mount [yz] | offset [yz] | offset y Y |
//        no_gun roll|no_roll [at X Y Z | xy X Y] | bearing_only
bool ReadTurret(const std::vector<std::string>& w, Contract* c)
{
    // Relies on the caller having checked that there are at least two words.
    const std::string& kind = w[1];
    // True only when "yz" is the third and last word, so the tests "size is 2, or yz" below also
    // reject any other trailing word.
    const bool yz = w.size() == 3 && w[2] == "yz";
    if (kind == "none" || kind == "turret" || kind == "bearing_only") {
        c->turret = kind == "none" ? TurretKind::kNone : kind == "turret" ? TurretKind::kTurret : TurretKind::kBearingOnly;
        return w.size() == 2;
    }
    if (kind == "pivot_mount") {
        c->turret = TurretKind::kPivotMount;
        c->pivotMove = yz ? Move::kYz : Move::kXyz;
        return w.size() == 2 || yz;
    }
    if (kind == "offset") {
        // About the gun's pivot, or about (0, Y, 0) reached by a move along y
        // with the tilt after the move back.
        c->turret = TurretKind::kOffset;
        c->hasTurretPoint = true;
        if (w.size() == 4 && w[2] == "y") {
            c->turnMove = Move::kY;
            c->tiltAfterShift = true;
            // Only y is given here; CheckTurret later requires x and z of the point to be zero for
            // this move.
            return Number(w[3], &c->turretPoint[1]);
        }
        // The turn and the gun share one point and hence one move. The point itself is copied from
        // the pivot in CheckTurret, because the pivot line may come after this one.
        c->turnMove = c->pivotMove = yz ? Move::kYz : Move::kXyz;
        return w.size() == 2 || yz;
    }
    if (kind == "no_gun" && w.size() >= 3 && (w[2] == "roll" || w[2] == "no_roll")) {
        c->turret = TurretKind::kNoGun;
        c->turretRolls = w[2] == "roll";
        // Without a point, hasTurretPoint is not set here.
        if (w.size() == 3)
            return true;
        c->hasTurretPoint = true;
        if (w[3] == "xy") {
            c->turnMove = Move::kXy;
            // Only x and y are read; FitsMove requires z to be zero for this move.
            return ReadPoint(w, 4, 2, c->turretPoint);
        }
        return w[3] == "at" && ReadPoint(w, 4, 3, c->turretPoint);
    }
    return false;
}

// Returns false in every case, so a check can set its message and leave in one statement. The
// message names the file but no line, as these faults lie between lines.
bool Fails(const Contract& c, const std::string& why, std::string* error)
{
    *error = c.file + ": " + why;
    return false;
}

// A point reached by a partial move has zero where the move has no argument.
bool FitsMove(Move move, const double* p)
{
    switch (move) {
    case Move::kXyz:
        return true;
    case Move::kXy:
        return p[2] == 0;
    case Move::kY:
        return p[0] == 0 && p[2] == 0;
    case Move::kYz:
        return p[0] == 0;
    }
    return false;
}

// The blocks each turret kind draws, its points and moves.
bool CheckTurret(Contract* c, std::string* error)
{
    if (!c->vehicle)
        return true;
    // The move along y is left out because that form of the turret line gives its own point.
    if (c->turret == TurretKind::kOffset && c->turnMove != Move::kY)
        for (int i = 0; i < 3; ++i)
            c->turretPoint[i] = c->pivot[i];  // one point for the turn and the gun
    if (!FitsMove(c->turnMove, c->turretPoint) || !FitsMove(c->pivotMove, c->pivot))
        return Fails(*c, "a point off the axes its move reaches", error);
    // Only blocks that hold groups count, so an empty mount or gun block is allowed with every
    // turret kind.
    bool turretFaces = false, gunFaces = false;
    for (const Block& b : c->blocks) {
        turretFaces = turretFaces || (b.kind == BlockKind::kMount && !b.groups.empty());
        gunFaces = gunFaces || ((b.kind == BlockKind::kElevating || b.kind == BlockKind::kRecoiling) && !b.groups.empty());
    }
    switch (c->turret) {
    case TurretKind::kNone:
    case TurretKind::kBearingOnly:
        if (turretFaces || gunFaces)
            return Fails(*c, "faces in a turret block the kind does not draw", error);
        // The muzzle point exists only if the muzzle line gave X Y Z; the short form with Y alone
        // is not enough here.
        if (c->turret == TurretKind::kBearingOnly && !c->hasMuzzlePoint)
            return Fails(*c, "a bearing-only block without its muzzle point", error);
        return true;
    case TurretKind::kNoGun:
        if (gunFaces)
            return Fails(*c, "gun faces on a turret without a gun", error);
        return true;
    case TurretKind::kPivotMount:
        if (turretFaces)
            return Fails(*c, "turret faces on a pivot mount", error);
        // A pivot mount carries a gun as well, so it must also pass the muzzle and recoil test
        // below.
        [[fallthrough]];
    case TurretKind::kTurret:
    case TurretKind::kOffset:
        if (!c->hasMuzzle || c->recoilText.empty())
            return Fails(*c, "a gun without its muzzle or recoil", error);
        return true;
    }
    return true;
}

// A group without a bind follows a drawn group of its entry, and never the
// muzzle blast, which binds pictures of its own.
bool CheckContinued(const Contract& c, std::string* error)
{
    const Group* previous = nullptr;
    BlockKind previousBlock = BlockKind::kFixed;
    for (const Block& b : c.blocks)
        for (const Group& g : b.groups) {
            // True for the first group of a recoiling block reached from another kind of block,
            // when the contract has a gun and a blast. The texture bound last is then not the one
            // of the previous group.
            const bool afterBlast =
                c.HasGun() && c.blasts && b.kind == BlockKind::kRecoiling && previousBlock != BlockKind::kRecoiling;
            // Variant groups are not drawn each time and flat groups bind nothing, so neither can
            // be relied on to leave the entry bound.
            if (g.continued && (!previous || previous->variant || previous->flat || previous->entry != g.entry || afterBlast)) {
                *error = c.file + ":" + std::to_string(g.line) + ": a continued group does not follow a bound group of its entry";
                return false;
            }
            previous = &g;
            previousBlock = b.kind;
        }
    return true;
}

}  // namespace

// Half a unit in the last printed decimal, the most that rounding can move a value. "12.50" has
// two decimals and gives 0.005; "12" has none and gives 0.5.
double PrintedTolerance(const std::string& text)
{
    const size_t dot = text.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    return 0.5 * std::pow(10.0, -decimals);
}

// Builds one list of fan sizes from count, smallest, largest and total, or returns false if the
// total cannot be reached. Needs a count of at least 1, which ReadItem ensures. For count 4,
// smallest 2, largest 6 and total 15, the start is 6 2 2 2, which leaves 3 to hand out, and the
// result is 6 5 2 2.
bool FanSizes(const Item& fans, std::vector<int>* sizes)
{
    const int c = fans.count, a = fans.smallest, b = fans.largest;
    sizes->assign(static_cast<size_t>(c), a);
    // A single fan is smallest, largest and total at once, so all three must be equal.
    if (c == 1)
        return a == b && fans.total == a;
    (*sizes)[0] = b;
    // What is left after one largest fan and the others at the smallest size; below zero, even
    // that minimum exceeds the total.
    int rest = fans.total - b - (c - 1) * a;
    if (rest < 0)
        return false;
    for (int i = 1; i < c && rest > 0; ++i) {
        // Each fan is filled up to the largest size before the next one gets any.
        const int add = std::min(rest, b - a);
        (*sizes)[static_cast<size_t>(i)] += add;
        rest -= add;
    }
    // A remainder means the total is more than all fans at the largest size can hold.
    return rest == 0;
}

// Expects a fresh Contract: gear, wheels and blocks are appended, while a repeated single-value
// line such as recoil replaces the earlier one.
bool ReadContract(const std::string& path, Contract* c, std::string* error)
{
    std::ifstream in(path);
    c->file = path;
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    int number = 0;
    Block* block = nullptr;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so messages give the true line in
        // the file.
        ++number;
        auto fail = [&](const std::string& why) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        // A comment needs its "#" in the first column; a "#" further along is read as a word.
        if (line.empty() || line[0] == '#')
            continue;
        // Most branches below test the word count together with the key, so a known key with the
        // wrong number of words ends in the "cannot read" message.
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        const std::string& key = w[0];
        if (key == "builder" && w.size() == 2) {
            c->builder = w[1];
        } else if (key == "features" && w.size() == 2 && (w[1].size() == 4 || w[1].size() == 7)) {
            c->features = w[1];
            // Seven characters mark a vehicle. The turret, strip and shadow checks apply only
            // then, and the read of features[6] further down depends on this length.
            c->vehicle = w[1].size() == 7;
        } else if (key == "shadow" && w.size() == 5) {
            c->hasShadow = true;
            for (int i = 0; i < 4; ++i)
                if (!Number(w[static_cast<size_t>(i) + 1], &c->shadow[i]))
                    return fail("bad shadow rectangle");
            // The four values are a low corner followed by a high corner: 0 pairs with 2 and 1
            // with 3.
            if (c->shadow[0] > c->shadow[2] || c->shadow[1] > c->shadow[3])
                return fail("shadow rectangle inside out");
        } else if (key == "turret" && w.size() >= 2) {
            if (!ReadTurret(w, c))
                return fail("unknown turret \"" + line + "\"");
        } else if (key == "gear" && w.size() == 10) {
            // gear NAME SIDE track|wheel X0 X1 Y0 Y1 Z0 Z1
            Gear g;
            g.name = w[1];
            g.side = w[2] == "+x" ? 1 : w[2] == "-x" ? -1 : 0;
            g.wheel = w[3] == "wheel";
            double v[6];
            for (size_t i = 0; i < 6; ++i)
                if (!Number(w[i + 4], &v[i]))
                    return fail("bad gear");
            g.x0 = v[0], g.x1 = v[1], g.y0 = v[2], g.y1 = v[3], g.z0 = v[4], g.z1 = v[5];
            // The gear must have size on all three axes and lie wholly on its own side of x = 0.
            // For side -x, x0 = -1.4 and x1 = -0.9 pass, while x1 = 0 fails.
            if (g.side == 0 || (w[3] != "wheel" && w[3] != "track") || g.x0 >= g.x1 || g.y0 >= g.y1 || g.z0 >= g.z1 ||
                (g.side > 0 ? g.x0 <= 0 : g.x1 >= 0))
                return fail("bad gear");
            c->gear.push_back(g);
        } else if (key == "pivot" && w.size() == 4) {
            for (int i = 0; i < 3; ++i) {
                c->pivotText[i] = w[static_cast<size_t>(i) + 1];
                if (!Number(c->pivotText[i], &c->pivot[i]))
                    return fail("bad pivot");
            }
        } else if (key == "muzzle" && (w.size() == 2 || w.size() == 4)) {
            // muzzle Y, at the pivot's x and z; or muzzle X Y Z.
            c->hasMuzzle = true;
            c->hasMuzzlePoint = w.size() == 4;
            // Y is the second of three values in the long form and the only one in the short form.
            c->muzzleText = w[c->hasMuzzlePoint ? 2 : 1];
            if (!Number(c->muzzleText, &c->muzzle))
                return fail("bad muzzle");
            for (int i = 0; c->hasMuzzlePoint && i < 3; ++i)
                if (!Number(w[static_cast<size_t>(i) + 1], &c->muzzlePoint[i]))
                    return fail("bad muzzle");
        } else if (key == "blast" && w.size() == 2) {
            c->blastText = w[1];
            c->blasts = w[1] != "none";
        } else if (key == "backface" && w.size() == 2 && w[1] == "untouched") {
            c->keepsBackFace = true;
        } else if (key == "gun_push" && w.size() == 1) {
            c->gunPushed = true;
        } else if (key == "interleaved" && w.size() == 1) {
            c->interleaved = true;
        } else if (key == "recoil" && w.size() == 2) {
            c->recoilText = w[1];
        } else if (key == "total" && w.size() == 7 && w[1] == "vertices" && w[3] == "triangles" && w[5] == "inline") {
            if (!Integer(w[2], &c->vertices) || !Integer(w[4], &c->triangles) || !Integer(w[6], &c->inlineTriangles))
                return fail("bad totals");
        } else if (key == "extent") {
            if (!ReadBox(w, 1, &c->extent))
                return fail("bad extent");
        } else if (key == "mount_extent") {
            c->hasMountExtent = ReadBox(w, 1, &c->mountExtent);
            if (!c->hasMountExtent)
                return fail("bad mount extent");
        } else if (key == "carriage_extent") {
            c->hasCarriageExtent = ReadBox(w, 1, &c->carriageExtent);
            if (!c->hasCarriageExtent)
                return fail("bad carriage extent");
        } else if ((key == "recoiling_extent_y" || key == "elevating_extent_y") && w.size() == 3) {
            // Both keys fill the same fields, so a contract with both keeps the later one.
            c->hasGunExtentY = true;
            c->gunYText[0] = w[1];
            c->gunYText[1] = w[2];
            if (!Number(w[1], &c->gunY[0]) || !Number(w[2], &c->gunY[1]))
                return fail("bad gun extent");
        } else if (key == "wheels" && (w.size() == 8 || w.size() == 10)) {
            double v[9] = {};
            for (size_t i = 1; i < w.size(); ++i)
                if (!Number(w[i], &v[i - 1]))
                    return fail("bad wheels");
            // Seven values give one pair of wheels, nine give two. The first four are shared x
            // values, then comes a y pair for each pair of wheels, and top is last. Nine values
            // thus add four entries, two for each y pair.
            const bool four = w.size() == 10;
            const double top = four ? v[8] : v[6];
            const int pairs = four ? 2 : 1;
            for (int p = 0; p < pairs; ++p) {
                const double y0 = v[4 + 2 * p], y1 = v[5 + 2 * p];
                c->wheels.push_back({v[0], v[1], y0, y1, top});
                c->wheels.push_back({v[2], v[3], y0, y1, top});
            }
        } else if (key == "block" && w.size() == 2) {
            BlockKind kind;
            if (w[1] == "mount" || w[1] == "turret")
                kind = BlockKind::kMount;
            else if (w[1] == "fixed" || w[1] == "hull")
                kind = BlockKind::kFixed;
            else if (w[1] == "elevating" || w[1] == "gun")
                kind = BlockKind::kElevating;
            else if (w[1] == "recoiling" || w[1] == "barrel")
                kind = BlockKind::kRecoiling;
            else
                return fail("unknown block \"" + w[1] + "\"");
            c->blocks.push_back({kind, {}});
            // Taken again after every push_back, because the vector may move its blocks when it
            // grows and leave the old pointer dangling.
            block = &c->blocks.back();
        } else if (key == "group" && w.size() >= 3) {
            if (!block)
                return fail("group outside a block");
            Group g;
            // The line number is kept for the checks that run after reading, when the current line
            // is gone.
            g.line = number;
            // group flat R G B ITEMS: flat fans in one colour, no bind.
            g.flat = w[1] == "flat";
            size_t first = 2;
            if (g.flat) {
                g.entry = -1;
                first = 5;
                // Seven words are "group flat R G B" and at least two words of items.
                if (w.size() < 7)
                    return fail("a flat group gives its colour and faces");
                for (size_t i = 0; i < 3; ++i)
                    if (!Number(w[2 + i], &g.colour[i]) || g.colour[i] < 0 || g.colour[i] > 1)
                        return fail("a flat group's colour is three values 0..1");
            } else if (!Integer(w[1], &g.entry) || g.entry > 16) {
                return fail("texture entry outside 0..16");
            }
            // group ENTRY variant ITEMS: faces drawn only with the variant flag set;
            // group ENTRY continued ITEMS: faces drawn with the entry bound last, without a bind.
            g.variant = !g.flat && w[2] == "variant";
            g.continued = !g.flat && w[2] == "continued";
            // The size test is needed because the branch lets three words through, which would
            // leave no items after "variant".
            if (g.variant && (w.size() < 4 || block->kind != BlockKind::kFixed))
                return fail("a variant group lists its faces and lies in the hull");
            if (g.continued && w.size() < 4)
                return fail("a continued group lists its faces");
            std::vector<std::string> itemWords;
            // Runs one step past the last word so that the end of the line closes the last item
            // just as ";" does. In "group 2 strips 12 8 ; fans 4 2 6 15" the ";" closes the strips
            // and the end closes the fans.
            for (size_t i = g.variant || g.continued ? 3 : first; i <= w.size(); ++i) {
                if (i == w.size() || w[i] == ";") {
                    Item item;
                    if (!ReadItem(itemWords, &item))
                        return fail("bad item in group");
                    if (item.kind == ItemKind::kFans) {
                        std::vector<int> sizes;
                        // The sizes are thrown away; only whether a solution exists matters here.
                        if (!FanSizes(item, &sizes))
                            return fail("no fan sizes meet count, smallest, largest and total");
                    }
                    g.items.push_back(item);
                    itemWords.clear();
                } else {
                    itemWords.push_back(w[i]);
                }
            }
            block->groups.push_back(g);
        } else {
            return fail("cannot read \"" + line + "\"");
        }
    }
    if (c->builder.empty() || c->features.empty() || c->blocks.empty()) {
        *error = path + ": builder, features or blocks missing";
        return false;
    }
    // Done after reading so that gear lines may stand below the groups that use them.
    if (c->vehicle) {
        // Every strip goes round gear the contract places, on its own side.
        for (const Block& b : c->blocks)
            for (const Group& g : b.groups)
                for (const Item& it : g.items)
                    if (it.kind == ItemKind::kStrips && !c->FindGear(it.gear, it.side)) {
                        *error = path + ":" + std::to_string(g.line) + ": a strip on gear \"" + it.gear +
                                 "\" the contract does not place on that side";
                        return false;
                    }
        if (c->features[6] == 'S' && !c->hasShadow) {
            *error = path + ": feature S without a shadow rectangle";
            return false;
        }
    }
    // CheckTurret goes first, and the second check is skipped if it fails, so error keeps the
    // first message.
    if (!CheckTurret(c, error) || !CheckContinued(*c, error))
        return false;
    // The groups must add up to the stated totals.
    int vertices = 0, triangles = 0, inlines = 0;
    for (const Block& b : c->blocks)
        for (const Group& g : b.groups)
            for (const Item& it : g.items) {
                if (it.kind == ItemKind::kStrips) {
                    for (int n : it.strips) {
                        // A strip of n triangles uses n + 2 vertices, so strips of 12 and 8 give
                        // 14 + 10 = 24 vertices and 20 triangles.
                        vertices += n + 2;
                        triangles += n;
                    }
                } else if (it.kind == ItemKind::kFans) {
                    // Each fan also needs two vertices more than it has triangles: 4 fans with 15
                    // triangles in total use 15 + 8 = 23 vertices.
                    vertices += it.total + 2 * it.count;
                    triangles += it.total;
                } else if (it.kind == ItemKind::kArrays) {
                    vertices += 3 * it.count;
                    triangles += it.count;
                } else if (it.kind == ItemKind::kTracks) {
                    // Inline faces count as triangles and as inline but add no vertices; the
                    // stated triangle total therefore includes them.
                    inlines += it.count;
                    triangles += it.count;
                } else if (it.kind == ItemKind::kQuads) {
                    // Two triangles each, from values passed as arguments.
                    inlines += 2 * it.count;
                    triangles += 2 * it.count;
                } else {
                    inlines += it.count;
                    triangles += it.count;
                }
            }
    if (vertices != c->vertices || triangles != c->triangles || inlines != c->inlineTriangles) {
        *error = path + ": groups give " + std::to_string(vertices) + " vertices, " + std::to_string(triangles) +
                 " triangles, " + std::to_string(inlines) + " inline; the totals say " + std::to_string(c->vertices) +
                 ", " + std::to_string(c->triangles) + ", " + std::to_string(c->inlineTriangles);
        return false;
    }
    return true;
}

}  // namespace modelgen
