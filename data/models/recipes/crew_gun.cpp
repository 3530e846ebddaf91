// The crew-gun archetype: a barrel tube from the pivot to the muzzle, a cradle
// under it, breech and recuperator blocks, wheels on their treads, split
// trails running back from the axle, a shield ahead of the axle, or a mount
// and an upper carriage; a tripod for the small mounts. Every part is sized
// from the contract's pivot, muzzle, wheels and extents, and the free parts
// are stretched last so that the model fills its extents exactly.
#include <algorithm>
#include <cmath>

#include "gun_kit.h"
#include "recipes.h"

namespace modelgen {

namespace {

struct Layout {
    const Contract& c;
    Model* model;
    double rb = 0.003;  // barrel radius
};

// Components of one group laid along the region's first axis: boxes of six
// quads, a band of the quads left over, discs for the larger fans, gussets
// for single triangles.
void FillBoxes(const Group& g, const Region& r, ModelGroup* out)
{
    // The work runs in two passes: this one turns the group's items into counts and lays out the
    // shapes, and the last loop walks the items again to emit the made faces in item order. Both
    // passes take their sizes from FanSizes, so the faces made here match the sizes asked for
    // there.
    std::vector<int> quadsAndDiscs;
    int triangles = 0;
    for (const Item& it : g.items) {
        if (it.kind == ItemKind::kFans) {
            std::vector<int> sizes;
            FanSizes(it, &sizes);
            quadsAndDiscs.insert(quadsAndDiscs.end(), sizes.begin(), sizes.end());
        } else if (it.kind == ItemKind::kArrays || it.kind == ItemKind::kInline) {
            triangles += it.count;
        }
    }
    int quads = 0;
    std::vector<int> discs;
    // A fan of two triangles is a quad and can become a box side. Larger fans keep their own size,
    // since each becomes one disc.
    for (int n : quadsAndDiscs) {
        if (n == 2)
            ++quads;
        else
            discs.push_back(n);
    }
    // With 14 quads, one larger fan and some triangles this gives two boxes, two quads left over,
    // and 2 + 1 + 1 + 1 = 5 components, so a slot is 0.2 of the region's length.
    const int boxes = quads / 6;
    const int left = quads % 6;
    const int components = boxes + (left > 0 ? 1 : 0) + static_cast<int>(discs.size()) + (triangles > 0 ? 1 : 0);
    // The floor of one keeps the division defined for a group that yields no components.
    const double slot = 1.0 / std::max(1, components);
    int at = 0;
    // Slot i with a margin at both ends, so that neighbouring components don't touch. With five
    // slots and a shrink of 0.04, slot 1 starts at 0.208 of the length and is 0.184 long.
    auto slotRegion = [&](int i, double shrink) {
        Region s = r;
        s.o = r.At(i * slot + shrink * slot, 0, 0);
        s.a = r.a * (slot * (1.0 - 2 * shrink));
        return s;
    };
    // Slots are used up in a fixed order: boxes, leftover quads, discs. The triangles don't
    // advance the counter but take the last slot, so a new kind of component must be added to the
    // count above as well.
    std::vector<Face> fans;
    for (int i = 0; i < boxes; ++i)
        BoxFaces(slotRegion(at++, 0.04), &fans);
    if (left > 0) {
        Region s = slotRegion(at++, 0.04);
        // A closed tube needs at least three sides. One or two leftover quads become slanted
        // strips side by side instead, the first over 0 to 0.4 of the width and the second over
        // 0.5 to 0.9.
        if (left >= 3) {
            TubeBand(s.At(0, 0.5, 0.5), s.At(1, 0.5, 0.5), 0.5 * std::min(Length(s.b), Length(s.c)), left, 0.3, &fans);
        } else {
            for (int k = 0; k < left; ++k)
                fans.push_back(Polygon({s.At(0, k * 0.5, 0), s.At(1, k * 0.5, 0), s.At(1, k * 0.5 + 0.4, 1),
                                        s.At(0, k * 0.5 + 0.4, 1)}));
        }
    }
    for (int n : discs) {
        Region s = slotRegion(at++, 0.1);
        const V3 centre = s.At(0.5, 0.5, 0.5);
        // Half the shorter of the two directions keeps the disc inside its slot. Both directions
        // are scaled to unit length below, so the region must not be flat along either of them.
        const double radius = 0.5 * std::min(Length(s.a), Length(s.c));
        const V3 u = s.a * (1.0 / Length(s.a));
        const V3 w = s.c * (1.0 / Length(s.c));
        // A fan of n triangles has n + 2 corners: a size of 6 asks for an eight-cornered disc.
        fans.push_back(Disc(centre, u, w, radius, n + 2));
    }
    // Fans first, then the single triangles, as the contract orders them.
    for (const Item& it : g.items) {
        if (it.kind == ItemKind::kFans) {
            std::vector<int> sizes;
            FanSizes(it, &sizes);
            // Hand out the made faces by size, in the order the sizes come.
            for (int n : sizes) {
                for (size_t k = 0; k < fans.size(); ++k) {
                    if (fans[k].n == n && fans[k].p.size() != 0) {
                        out->faces.push_back(fans[k]);
                        // Clearing the made face after it has been copied marks it as spent, so
                        // the next request for the same size finds a different one.
                        fans[k].p.clear();
                        break;
                    }
                }
            }
        } else {
            // Triangles share the last slot, which the count above set aside for them.
            Region s = slotRegion(components - 1, 0.1);
            for (int k = 0; k < it.count; ++k) {
                Region t = s;
                // The gussets stack along the third direction. Each takes 0.9 of its share, which
                // leaves a gap of a tenth before the next.
                t.o = s.At(0, 0, k / double(it.count));
                t.c = s.c * (0.9 / it.count);
                out->faces.push_back(Gusset(t, it.kind));
            }
        }
    }
}

// The barrel: hexagonal bands from breech to muzzle, the larger fans as
// muzzle-brake baffles just short of the muzzle.
void FillBarrel(const Group& g, V3 breech, V3 muzzle, double radius, ModelGroup* out)
{
    // The barrel is taken to run parallel to y: the length below is a difference in y alone, and
    // the baffles take their x and z from the breech.
    std::vector<int> sizes;
    for (const Item& it : g.items)
        if (it.kind == ItemKind::kFans) {
            std::vector<int> s;
            FanSizes(it, &s);
            sizes.insert(sizes.end(), s.begin(), s.end());
        }
    int quads = 0;
    std::vector<int> discs;
    for (int n : sizes) {
        if (n == 2)
            ++quads;
        else
            discs.push_back(n);
    }
    std::vector<Face> made;
    const double length = muzzle.y - breech.y;
    // Bands of six sides; the last band takes what is left (at least three).
    std::vector<int> bands;
    for (int q = quads; q > 0;) {
        // A remainder of 7 or 8 is split so that three sides stay for the last band; taking six
        // would leave one or two, too few for a tube. Fourteen quads become 6, 5 and 3, and seven
        // become 4 and 3. A band under three sides therefore arises only when the barrel has just
        // one or two quads in total.
        int take = q >= 9 || q == 6 ? 6 : q;
        if (q > 6 && q < 9)
            take = q - 3;
        bands.push_back(take);
        q -= take;
    }
    // The baffles are spread within the last 6% of the barrel. The tube still runs its full length
    // through them.
    const double brake = discs.empty() ? 0.0 : 0.06 * length;
    for (size_t i = 0; i < bands.size(); ++i) {
        const double t0 = double(i) / bands.size(), t1 = double(i + 1) / bands.size();
        // The radius is constant within a band and steps down from one to the next: with two bands
        // 1.25 and then 1.10 times the nominal radius. The cradle and breech parts are placed to
        // clear the widest band.
        const double r = radius * (1.25 - 0.3 * t0);
        V3 a = breech + V3{0, length * t0, 0}, b = breech + V3{0, length * t1, 0};
        if (bands[i] >= 3) {
            TubeBand(a, b, r, bands[i], 0.0, &made);
        } else {
            // One or two quads can't close a tube, so they lie flat above the axis, one radius
            // apart.
            for (int k = 0; k < bands[i]; ++k)
                made.push_back(Polygon({a + V3{-r, 0, r * (1 + k)}, b + V3{-r, 0, r * (1 + k)},
                                        b + V3{r, 0, r * (1 + k)}, a + V3{r, 0, r * (1 + k)}}));
        }
    }
    for (size_t i = 0; i < discs.size(); ++i) {
        // Two baffles sit at 0.2 and 0.6 of the brake length behind the muzzle, which is 1.2% and
        // 3.6% of the barrel. Their radius of 1.9 stands clear of the tube.
        const double y = muzzle.y - brake * (0.2 + 0.8 * double(i) / std::max<size_t>(1, discs.size()));
        made.push_back(Disc({breech.x, y, breech.z}, {0, 0, 1}, {1, 0, 0}, radius * 1.9, discs[i] + 2));
    }
    for (const Item& it : g.items) {
        if (it.kind == ItemKind::kFans) {
            std::vector<int> s;
            FanSizes(it, &s);
            for (int n : s)
                for (Face& f : made)
                    if (f.n == n && !f.p.empty()) {
                        // The face is copied out first and then emptied, so that it is not handed
                        // out twice.
                        out->faces.push_back(f);
                        f.p.clear();
                        break;
                    }
        } else {
            for (int k = 0; k < it.count; ++k) {
                // Gussets line the top of the barrel from the breech forward, one every 5% of its
                // length and 4% long.
                Region t{breech + V3{-radius, length * 0.05 * k, 0.9 * radius}, {2 * radius, 0, 0},
                         {0, length * 0.04, 0}, {0, 0, radius * 0.6}};
                out->faces.push_back(Gusset(t, it.kind));
            }
        }
    }
}

// The block kind and entry carry over from the contract's group; the faces are for the caller to
// fill.
ModelGroup Start(const Group& g, BlockKind block)
{
    ModelGroup m;
    m.block = block;
    m.entry = g.entry;
    return m;
}

}  // namespace

// Parts are first built at plausible sizes in contract order, and their indices are sorted into
// lists by how they may be moved. The fits at the end then run from the inside out: mount,
// carriage, whole model. Returns false with the error from the fit that failed, in which case the
// model is already partly filled.
bool CrewGunRecipe(const Contract& contract, Model* model, std::string* error)
{
    // A working copy, because the wheel bottoms are rewritten before the treads are made from
    // them.
    Contract c = contract;
    for (Wheel& w : c.wheels)
        w.bottom = std::max(w.top - (w.y1 - w.y0), c.extent.lo[2]);
    model->builder = c.builder;
    const V3 pivot{c.pivot[0], c.pivot[1], c.pivot[2]};
    const double gun0 = c.hasGunExtentY ? c.gunY[0] : pivot.y;
    const double gun1 = c.hasMuzzle ? c.muzzle : c.gunY[1];
    const double length = gun1 - gun0;
    // The radius follows the length between two limits: below a length of about 0.043 it stays at
    // 0.0012, above about 0.161 at 0.0045.
    const double rb = std::clamp(0.028 * length, 0.0012, 0.0045);
    // When the gun recoils, the barrel is in the recoiling block and the elevating block holds the
    // cradle. Otherwise the elevating block holds the barrel itself, and the cradle branch below
    // is not reached.
    const BlockKind gunBlock = c.Recoils() ? BlockKind::kRecoiling : BlockKind::kElevating;
    const Box& e = c.extent;
    const bool wheeled = !c.wheels.empty();
    const double axleY = wheeled ? (c.wheels[0].y0 + c.wheels[0].y1) / 2 : pivot.y;
    // The axle lies one wheel radius below the top of the first wheel. Without wheels the pivot
    // stands in for it.
    const double axleZ = wheeled ? c.wheels[0].top - (c.wheels[0].y1 - c.wheels[0].y0) / 2 : pivot.z * 0.5;

    // Indices rather than pointers, because the model's group list may reallocate while it grows.
    std::vector<size_t> wheelGroups, mountGroups, carriageGroups, gunGroups, freeGroups;
    for (const Block& b : c.blocks) {
        // Counts the groups in this block that need a role, leaving out treads and the barrel, so
        // the roles below start afresh with each block.
        int index = 0;
        // The barrel is entry 5 where the gun block has it, else its largest group.
        size_t barrel = 0;
        if (b.kind == gunBlock) {
            size_t best = 0;
            // Starting below zero lets even an empty group be chosen. On a tie the earlier group
            // stays.
            int most = -1;
            for (size_t i = 0; i < b.groups.size(); ++i) {
                int tris = 0;
                for (const Item& it : b.groups[i].items)
                    tris += it.kind == ItemKind::kFans ? it.total : it.count;
                if (b.groups[i].entry == 5) {
                    best = i;
                    // A count this large keeps later, ordinary groups from displacing entry 5.
                    most = 1 << 20;
                } else if (tris > most) {
                    best = i;
                    most = tris;
                }
            }
            barrel = best;
        }
        for (size_t gi = 0; gi < b.groups.size(); ++gi) {
            const Group& g = b.groups[gi];
            ModelGroup m = Start(g, b.kind);
            // The index this group will have once it is pushed at the end of the pass. Each pass
            // must push exactly one group, or the lists point at the wrong ones.
            const size_t at = model->groups.size();
            const bool treads = g.entry == 0 && !g.items.empty() && g.items[0].kind == ItemKind::kStrips;
            if (treads) {
                Treads(g, c.wheels, &m);
                (b.kind == BlockKind::kMount ? mountGroups : wheelGroups).push_back(at);
            } else if (b.kind == gunBlock && gi == barrel) {
                FillBarrel(g, {pivot.x, gun0, pivot.z}, {pivot.x, gun1, pivot.z}, rb, &m);
                gunGroups.push_back(at);
            } else if (b.kind == gunBlock) {
                // Breech ring and recuperator: above and below the rear of the barrel.
                const double side = (index++ % 2 == 0) ? 1.0 : -1.0;
                // Gun parts are not stretched later, so the block's height is held to 0.9 of the
                // space left between the barrel and the top or bottom of the extent.
                const double room = side > 0 ? e.hi[2] - (pivot.z + 1.1 * rb) : (pivot.z - 1.1 * rb) - e.lo[2];
                Region r{{pivot.x - 1.3 * rb, gun0, pivot.z + side * 1.1 * rb}, {0, 0.3 * length, 0},
                         {2.6 * rb, 0, 0}, {0, 0, side * std::min(1.3 * rb, 0.9 * room)}};
                FillBoxes(g, r, &m);
                gunGroups.push_back(at);
            } else if (b.kind == BlockKind::kElevating) {
                // Cradle and elevating arcs under and beside the barrel.
                const int k = index++;
                const double y0 = pivot.y - 0.12 * length, span = 0.45 * length;
                // The first part ends 1.3 radii below the axis, just under the widest barrel band
                // at 1.25. The side pieces start 1.8 radii out, to the left and then the right.
                Region r = k % 3 == 0   ? Region{{pivot.x - 1.8 * rb, y0, pivot.z - 3.2 * rb}, {0, span, 0},
                                                 {3.6 * rb, 0, 0}, {0, 0, 1.9 * rb}}
                           : k % 3 == 1 ? Region{{pivot.x - 2.6 * rb, y0, pivot.z - 2.0 * rb}, {0, span * 0.7, 0},
                                                 {0.8 * rb, 0, 0}, {0, 0, 3.0 * rb}}
                                        : Region{{pivot.x + 1.8 * rb, y0, pivot.z - 2.0 * rb}, {0, span * 0.7, 0},
                                                 {0.8 * rb, 0, 0}, {0, 0, 3.0 * rb}};
                FillBoxes(g, r, &m);
                freeGroups.push_back(at);
            } else if (b.kind == BlockKind::kMount) {
                // The cross: an arm across, an arm along, the centre pivot.
                const Box& mb = c.mountExtent;
                const int k = index++;
                const double h = mb.hi[2] - mb.lo[2];
                // The arms span the mount's full width and length. The centre pivot starts at 0.4
                // of the height and is 0.6 tall, so it reaches the mount's top.
                Region r = k % 3 == 0   ? Region{{mb.lo[0], -0.012, mb.lo[2]}, {mb.hi[0] - mb.lo[0], 0, 0},
                                                 {0, 0.024, 0}, {0, 0, 0.5 * h}}
                           : k % 3 == 1 ? Region{{-0.012, mb.lo[1], mb.lo[2]}, {0, mb.hi[1] - mb.lo[1], 0},
                                                 {0.024, 0, 0}, {0, 0, 0.6 * h}}
                                        : Region{{-0.02, -0.02, mb.lo[2] + 0.4 * h}, {0.04, 0, 0}, {0, 0.04, 0},
                                                 {0, 0, 0.6 * h}};
                FillBoxes(g, r, &m);
                mountGroups.push_back(at);
            } else {
                const int k = index++;
                Region r;
                if (c.Mount()) {
                    // Upper carriage: side frames and the pedestal under the trunnions.
                    const double w = 0.5 * (e.hi[0] - e.lo[0]) * 0.35;
                    r = k % 2 == 0 ? Region{{pivot.x - w, pivot.y - 0.03, pivot.z * 0.35}, {0, 0.05, 0},
                                            {2 * w, 0, 0}, {0, 0, pivot.z * 0.5}}
                                   : Region{{pivot.x - w, pivot.y - 0.02, pivot.z * 0.5}, {0, 0.03, 0},
                                            {0.3 * w, 0, 0}, {0, 0, pivot.z * 0.55}};
                    (c.hasCarriageExtent ? carriageGroups : freeGroups).push_back(at);
                } else if (!wheeled) {
                    // Tripod legs from the centre to the extent's corners.
                    const double ends[3][2] = {{e.lo[0], e.lo[1]}, {e.hi[0], e.lo[1]}, {0.0, e.hi[1]}};
                    const double* end = ends[k % 3];
                    r = Region{{0, 0, pivot.z * 0.6}, {end[0], end[1], -pivot.z * 0.6}, {0.002, 0, 0}, {0, 0, 0.002}};
                    freeGroups.push_back(at);
                } else {
                    const double side = (k % 2 == 0) ? -1.0 : 1.0;
                    // The inner face of the wheel on this side. The modulo falls back to the first
                    // wheel when there is only one.
                    const double wheelX = side < 0 ? c.wheels[0].x1 : c.wheels[1 % c.wheels.size()].x0;
                    switch (k % 4) {
                    case 0:  // trail legs, split to the rear
                    case 1:
                        // The leg falls from 0.8 to 0.05 of the axle height while running back to
                        // the rear edge of the extent and outward to its own side.
                        r = Region{{wheelX * 0.7, axleY, axleZ * 0.8}, {side * 0.5 * (e.hi[0] - e.lo[0]) * 0.6, e.lo[1] - axleY, -axleZ * 0.75},
                                   {0.004 * side, 0, 0}, {0, 0, 0.006}};
                        break;
                    case 2:  // shield ahead of the axle
                        r = Region{{e.lo[0] * 0.7, axleY + 0.006, axleZ * 0.6}, {(e.hi[0] - e.lo[0]) * 0.7, 0, 0},
                                   {0, 0.002, 0}, {0, 0, (e.hi[2] - axleZ * 0.6) * 0.95}};
                        break;
                    default:  // axle and saddle
                        // The axle runs from one wheel to the mirrored x, which takes the wheels
                        // to be symmetric about x = 0. Its height grows with 0.7 of the distance
                        // up to the pivot, so it also serves as the saddle.
                        r = Region{{wheelX, axleY - 0.003, axleZ - 0.003}, {-2 * wheelX, 0, 0}, {0, 0.006, 0},
                                   {0, 0, 0.006 + (pivot.z - axleZ) * 0.7}};
                        break;
                    }
                    freeGroups.push_back(at);
                }
                FillBoxes(g, r, &m);
            }
            model->groups.push_back(std::move(m));
        }
    }
    // Taking addresses is sound from here on, since no more groups are pushed.
    auto pick = [&](const std::vector<size_t>& which) {
        std::vector<ModelGroup*> out;
        for (size_t i : which)
            out.push_back(&model->groups[i]);
        return out;
    };
    if (c.hasMountExtent) {
        std::vector<ModelGroup*> treads, rest;
        // The treads are passed as the fixed parts, and the rest of the mount is fitted around
        // them.
        for (size_t i : mountGroups)
            (model->groups[i].wheels ? treads : rest).push_back(&model->groups[i]);
        if (!FitToBox(rest, treads, c.mountExtent, error))
            return false;
    }
    if (c.hasCarriageExtent && !FitToBox(pick(carriageGroups), {}, c.carriageExtent, error))
        return false;
    // Whatever has its place from the contract or from an earlier fit is held fixed here.
    // Stretching it again would move the barrel off its muzzle or the wheels off their axle, so
    // only the free groups make up the difference to the full extent.
    std::vector<size_t> fixedAll = wheelGroups;
    fixedAll.insert(fixedAll.end(), mountGroups.begin(), mountGroups.end());
    fixedAll.insert(fixedAll.end(), carriageGroups.begin(), carriageGroups.end());
    fixedAll.insert(fixedAll.end(), gunGroups.begin(), gunGroups.end());
    return FitToBox(pick(freeGroups), pick(fixedAll), e, error);
}

}  // namespace modelgen
