#pragma once
// The vehicle model builders, made at build time from data/models, and the
// dispatch by model id.
#include <cstdint>

constexpr int32_t kVehicleModelIds = 99;  // 0..98
constexpr float kVehicleBlastSize = 1.0f;

// Whether a strip adds its side's travel to its V values or takes it off.
enum ScrollSign : bool { kScrollSubtract = false, kScrollAdd = true };

// One track or tread strip of n triangles (n <= 16) drawn with every V moved
// by the travel. The table is read only: the moved values go to the renderer
// from a copy, so the stored ones never drift.
void DrawScrolledStrip(bool clip, int n, const float* positions, const float* uvs, float travel, ScrollSign sign);

using VehicleModelBuilder = void (*)(bool clip);
// A builder with variant faces, drawn only while the variant flag is set.
using VehicleVariantModelBuilder = void (*)(bool clip, bool variant);

// What each present builder draws, as its contract states it, and the extent
// of its hull (every face outside the turret block) at rest.
struct VehicleModelFacts {
    int32_t id;  // the first model id it serves
    VehicleModelBuilder builder;  // null where the builder takes the variant flag
    int32_t triangles;
    int32_t vertices;  // of its arrays
    int32_t inlineTriangles;
    float minX, maxX, minY, maxY, minZ, maxZ;
    float hullMinX, hullMaxX, hullMinY, hullMaxY;
    bool placeholder;  // still drawn by the generic recipe
    VehicleVariantModelBuilder variantBuilder;  // null where the builder has no variant faces
    int32_t variantTriangles;                   // of the triangles, those drawn only with the flag set
};
extern const VehicleModelFacts kVehicleModelFacts[];
extern const int32_t kVehicleModelFactCount;

// The id whose builder draws a model id: 5 -> 4, 32 and 33 -> 31, 97 -> 96,
// 69 -> 68, 95 -> 94; -1 outside 0..98.
int32_t VehicleBuilderId(int32_t modelId);
// Facts of the builder that draws a model id; null when none is present.
const VehicleModelFacts* FindVehicleModelFacts(int32_t modelId);

// The variant flag a type's spaced-armour kind gives the builder of a model
// id: for 63 when the kind is 1, for 66, 68, 69 and 70 when it is not 0.
bool VehicleVariantFlag(int32_t modelId, int32_t variantValue);

// Draws model id with the model drawing state as it stands. variantValue is
// the type's spaced-armour kind, read only by the builders with variant faces.
// False, drawing nothing, when no builder serves the id.
bool BuildVehicleModelById(int32_t modelId, bool clip, int32_t variantValue);

// The running-gear picture (texture entry 0) of a vehicle type: rubber-tyred
// for type classes 0..2, else German links where the flag bit 0x1000 is set,
// else Allied rubber-block links; muddy in weather 3..5, snowy in 6..8.
int32_t RunningGearPicture(int32_t typeClass, uint32_t flags, int32_t weather);

void BuildVehicleModel0(bool clip);
void BuildVehicleModel1(bool clip);
void BuildVehicleModel2(bool clip);
void BuildVehicleModel3(bool clip);
void BuildVehicleModel4(bool clip);
void BuildVehicleModel6(bool clip);
void BuildVehicleModel7(bool clip);
void BuildVehicleModel8(bool clip);
void BuildVehicleModel9(bool clip);
void BuildVehicleModel10(bool clip);
void BuildVehicleModel11(bool clip);
void BuildVehicleModel12(bool clip);
void BuildVehicleModel13(bool clip);
void BuildVehicleModel14(bool clip);
void BuildVehicleModel15(bool clip);
void BuildVehicleModel17(bool clip);
void BuildVehicleModel18(bool clip);
void BuildVehicleModel19(bool clip);
void BuildVehicleModel20(bool clip);
void BuildVehicleModel21(bool clip);
void BuildVehicleModel22(bool clip);
void BuildVehicleModel23(bool clip);
void BuildVehicleModel24(bool clip);
void BuildVehicleModel25(bool clip);
void BuildVehicleModel26(bool clip);
void BuildVehicleModel27(bool clip);
void BuildVehicleModel28(bool clip);
void BuildVehicleModel29(bool clip);
void BuildVehicleModel30(bool clip);
void BuildVehicleModel31(bool clip);
void BuildVehicleModel34(bool clip);
void BuildVehicleModel35(bool clip);
void BuildVehicleModel36(bool clip);
void BuildVehicleModel37(bool clip);
void BuildVehicleModel38(bool clip);
void BuildVehicleModel39(bool clip);
void BuildVehicleModel40(bool clip);
void BuildVehicleModel41(bool clip);
void BuildVehicleModel43(bool clip);
void BuildVehicleModel44(bool clip);
void BuildVehicleModel46(bool clip);
void BuildVehicleModel47(bool clip);
void BuildVehicleModel49(bool clip);
void BuildVehicleModel51(bool clip);
void BuildVehicleModel52(bool clip);
void BuildVehicleModel53(bool clip);
void BuildVehicleModel54(bool clip);
void BuildVehicleModel56(bool clip);
void BuildVehicleModel60(bool clip);
void BuildVehicleModel61(bool clip);
void BuildVehicleModel62(bool clip);
void BuildVehicleModel63(bool clip, bool variant);
void BuildVehicleModel64(bool clip);
void BuildVehicleModel65(bool clip);
void BuildVehicleModel71(bool clip);
void BuildVehicleModel72(bool clip);
void BuildVehicleModel74(bool clip);
void BuildVehicleModel75(bool clip);
void BuildVehicleModel76(bool clip);
void BuildVehicleModel79(bool clip);
void BuildVehicleModel80(bool clip);
void BuildVehicleModel81(bool clip);
void BuildVehicleModel82(bool clip);
void BuildVehicleModel83(bool clip);
void BuildVehicleModel84(bool clip);
void BuildVehicleModel86(bool clip);
void BuildVehicleModel87(bool clip);
void BuildVehicleModel88(bool clip);
void BuildVehicleModel89(bool clip);
void BuildVehicleModel90(bool clip);
void BuildVehicleModel91(bool clip);
void BuildVehicleModel92(bool clip);
void BuildVehicleModel93(bool clip);
void BuildVehicleModel94(bool clip);  // reads no clip flag: it draws only quads
void BuildVehicleModel96(bool clip);
void BuildVehicleModel98(bool clip);
