#pragma once
// The crew-gun kit: parts that spend a contract group's budget (its fans by
// size and its single triangles) on real pieces of a gun, and the frame every
// crew-gun recipe shares (pivot, muzzle, wheels, extents).
#include <functional>
#include <string>
#include <vector>

#include "contract.h"
#include "geometry.h"

namespace modelgen {

// What a group still has to spend.
struct Budget {
    std::vector<int> large;  // fans above two triangles, largest first
    int quads = 0;
    int singles = 0;
};

class GunShop {
public:
    GunShop(const Contract& c, Model* m);

    // Starts the next group of the contract; its entry must be `entry`.
    bool Next(int entry, std::string* error);
    // Everything built since the last Next goes into that group.
    Budget& Left() { return left_; }
    bool Done() const { return left_.large.empty() && left_.quads == 0 && left_.singles == 0; }

    // A box of up to six quads, dropping first the faces listed last in
    // `order` (0 -c, 1 +c, 2 -b, 3 +b, 4 -a, 5 +a); closed when all six are made.
    int Box(const Region& r, int most = 6, const std::vector<int>& order = {1, 3, 5, 4, 2, 0});
    // A band of up to `most` quads around the axis (at least three), the
    // radius going from r0 to r1: a whole ring of `most` sides, or its upper
    // part when fewer quads are left.
    int Band(V3 from, V3 to, double r0, double r1, int most, double phase = 0.0);
    // One quad, counter-clockwise about its outward side.
    bool Quad(V3 a, V3 b, V3 c, V3 d);
    // The next large fan as a convex plate: `outline(corners)` gives its
    // corners counter-clockwise about the outward side.
    bool Plate(const std::function<std::vector<V3>(int)>& outline);
    // The same with a fan of exactly `triangles`, when one is left.
    bool PlateOf(int triangles, const std::function<std::vector<V3>(int)>& outline);
    bool HasLarge(int triangles) const;
    // The next single triangle, counter-clockwise about its outward side; from
    // 15 constants where the group draws its singles so.
    bool Tri(V3 a, V3 b, V3 c);
    // A face of a part made elsewhere; part 0 for none.
    void Put(Face f, int part = 0) { Add(std::move(f), part); }
    // Declares a closed part and returns its id.
    int NewPart(const std::string& name)
    {
        model->closed.push_back({static_cast<int>(model->closed.size()) + 1, name, {}});
        return model->closed.back().id;
    }

    const Contract& contract;
    Model* model;
    const Group* current = nullptr;
    ModelGroup* Faces() { return group_; }
    // The tread group is made to measure: nothing is left to spend.
    void Spent() { left_ = {}; }

private:
    ModelGroup* group_ = nullptr;
    Budget left_;
    size_t block_ = 0, next_ = 0;
    void Add(Face f, int part = 0);
};

// Tread strips round the wheels in the order the group lists them, with the
// hub triangles between them.
void Treads(const Group& g, const std::vector<Wheel>& wheels, ModelGroup* out);

// A superellipse of `corners` points about centre in the plane (u, v): radii
// a, b, squareness p (2 an ellipse, larger toward a rectangle). Counter-
// clockwise about u x v.
std::vector<V3> Rounded(V3 centre, V3 u, V3 v, double a, double b, int corners, double p = 2.0, double phase = 0.0);
// A convex outline through the given corners, with points added on the
// longest edges (pushed out by `bulge` of the edge length so that they stay
// true corners) until it has `corners` points.
std::vector<V3> Outline(const std::vector<V3>& ccw, int corners, double bulge = 0.04);

// The stretch that makes the free groups meet a box given the fixed ones.
bool FitToBox(std::vector<ModelGroup*> adjustable, const std::vector<ModelGroup*>& fixed, const Box& target,
              std::string* error);

}  // namespace modelgen
