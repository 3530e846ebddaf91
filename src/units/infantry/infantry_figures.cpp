// How an infantry unit is drawn: its figures at their level of detail in
// their uniforms, its crewed weapon, its place on a carrier, and the pictures
// it loads for them.
#include <algorithm>
#include <cmath>

#include "game/game_options.h"
#include "map/battle_map.h"
#include "map/map_graphics.h"
#include "models/figure_state.h"
#include "models/figures.h"
#include "models/weapon_drawing.h"
#include "render/renderer.h"
#include "units/database_records.h"
#include "units/force_codes.h"
#include "units/infantry/infantry.h"
#include "units/infantry/infantry_figure_unit.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kLateUniformDate = 4412;
constexpr int32_t kFirstUniformPicture = 5000;
// A uniform's snow picture lies kSnowPictureOffset above its plain one.
constexpr int32_t kFirstSnowUniformPicture = 15000;
constexpr int32_t kFirstFacePicture = 5100;
constexpr int32_t kSnowPictureOffset = 10000;
constexpr int32_t kUniformHandles = 6;
constexpr int32_t kFigureSpriteSingle = 2;  // after the rubble and the roadblock
constexpr int32_t kServedGunKind = 7;
constexpr int32_t kIdentifiedGunKind = 8;
constexpr float kFigureUnitScale = 0.0129901f;
constexpr int32_t kVolkssturm = 10;

bool SnowyGround(int32_t ground) { return ground >= 6 && ground <= 8; }

const WeaponType* MainWeaponOf(const Infantry& unit)
{
    const InfantryType* type = unit.Type();
    return type != nullptr ? FindWeaponType(type->weapon) : nullptr;
}

// The carried-weapon pictures (1900 + n) a figure of that weapon kind shows.
int32_t CarriedWeaponPictures(int32_t kind, int32_t nationality, SideByte side, int32_t firstSmallArms, bool uses95,
                              int32_t out[3])
{
    const bool german = nationality == 0;
    const bool american = nationality == 1 || nationality == 5;
    // Counts the entries written, three at most, which is kind 0 with uses95. For nationality 1
    // that gives 5, 6 and 10. Entries past the count stay unset, so callers must go by the return
    // value.
    int32_t n = 0;
    switch (kind) {
    case 0:
        out[n++] = german ? 8 : american ? 5 : 7;
        out[n++] = 6;
        if (uses95)
            out[n++] = 10;
        break;
    case 1:
        out[n++] = 3;
        out[n++] = 1;
        break;
    case 2:
        out[n++] = german ? 4 : american ? 9 : 11;
        out[n++] = german ? 1 : 6;
        break;
    case 3:
        // Kinds 3 and 4 choose by side, where kinds 0 and 2 choose by nationality.
        if (side == SideByte::kGerman) {
            out[n++] = 1;
            out[n++] = 0;
        } else {
            out[n++] = 14;
            out[n++] = firstSmallArms == 25 ? 13 : 12;
        }
        break;
    case 4:
        out[n++] = side == SideByte::kGerman ? 1 : 14;
        out[n++] = 2;
        break;
    default:
        break;
    }
    return n;
}

}  // namespace

// --- The figures' view of the unit

void InfantryFigureUnit::ApplyGunRecoil(float length) { unit_.ApplyGunRecoil(length); }
void InfantryFigureUnit::DrawMuzzleBlast(float size, float x, float y, float z)
{
    unit_.DrawMuzzleBlast(size, x, y, z);
}
// Hands out the unit's own pose array as one flat run, row after row, so whatever a caller writes
// there changes the unit.
float* InfantryFigureUnit::PoseValues() { return &unit_.manPoses[0][0]; }
// Copies the unit's pictures into sets_ on each call, so later loads show up, and falls back to
// set 0 for a number out of range. The next call for the same set overwrites what the returned
// reference shows. sets_ holds three, so kTextureSets must not grow past that.
const TextureSet& InfantryFigureUnit::TextureSetOf(int32_t set) const
{
    const int32_t s = set >= 0 && set < kTextureSets ? set : 0;
    for (int32_t k = 0; k < kTextureSetEntries; ++k)
        sets_[s].entries[k] = unit_.textures[s][k];
    return sets_[s];
}
bool InfantryFigureUnit::InPlay() const { return unit_.inPlay; }
uint8_t InfantryFigureUnit::SideByte() const { return static_cast<uint8_t>(unit_.side); }
int32_t InfantryFigureUnit::Nationality() const { return unit_.Nationality(); }
bool InfantryFigureUnit::HasSurrendered() const { return unit_.surrendered; }
bool InfantryFigureUnit::IsCaptured() const { return unit_.released; }
int32_t InfantryFigureUnit::FigureWeaponKind(int32_t man) const { return unit_.FigureWeaponKind(man); }
bool InfantryFigureUnit::IsRiderTemplate() const { return unit_.typeIndex == kRiderTemplateType; }
int32_t InfantryFigureUnit::FirstSmallArmsId() const
{
    const InfantryType* type = unit_.Type();
    return type != nullptr ? type->smallArms[0] : 0;
}
bool InfantryFigureUnit::UsesWeapon95() const { return unit_.UsesWeapon95(); }
bool InfantryFigureUnit::HasMainWeapon() const { return MainWeaponOf(unit_) != nullptr; }
int32_t InfantryFigureUnit::MainWeaponClass() const
{
    const WeaponType* weapon = MainWeaponOf(unit_);
    return weapon != nullptr ? weapon->weaponClass : kWeaponClassNone;
}
float InfantryFigureUnit::FirstShellWeight() const
{
    const WeaponType* weapon = MainWeaponOf(unit_);
    return weapon != nullptr ? weapon->shellWeight[0] : 0.0f;
}
// Writes scale, if given, even when there is no main weapon; it is then 0 and the index is
// kWeaponModelNone.
int32_t InfantryFigureUnit::WeaponModelIndex(float* scale) const
{
    const WeaponType* weapon = MainWeaponOf(unit_);
    if (scale != nullptr)
        *scale = weapon != nullptr ? weapon->modelScale : 0.0f;
    return weapon != nullptr ? weapon->weaponModel : kWeaponModelNone;
}
int32_t InfantryFigureUnit::SpotLevelForViewer() const { return unit_.SpotLevelForViewer(false); }
int32_t InfantryFigureUnit::VisibleFigureCount() const { return unit_.VisibleFigureCount(); }
bool InfantryFigureUnit::RidesVehicle() const { return unit_.carrier != nullptr; }
float InfantryFigureUnit::Heading() const { return unit_.heading; }
float InfantryFigureUnit::GunElevation() const { return unit_.gunElevation; }
bool InfantryFigureUnit::ThreeMenOption() const { return unit_.Context().Option(kOptionThirdMan) != 0; }
void InfantryFigureUnit::Draw(bool clip, float size) { unit_.Draw(clip, size); }

// --- The map's pictures for the figures

MapFigureScene::~MapFigureScene()
{
    for (Picture*& face : faces_)
        if (face != nullptr)
            GetUnitViewHooks().ReleaseTexture(face);
}

const Picture* MapFigureScene::WeaponPicture(int32_t n) const
{
    return map_ != nullptr ? map_->Textures().Get(MapTextureGroup::kFigures, n) : nullptr;
}

// Loads a face the first time it is wanted and keeps it: k = 3 is picture 5103. A load that
// returns null is tried again on the next call. kFigureFaces must not exceed the 12 places in
// faces_.
const Picture* MapFigureScene::FacePicture(int32_t k) const
{
    if (k < 0 || k >= kFigureFaces)
        return nullptr;
    if (faces_[k] == nullptr)
        faces_[k] = GetUnitViewHooks().LoadTexture(kFirstFacePicture + k);
    return faces_[k];
}

// Leaves the renderer's current texture as it is when the map, the renderer or the picture is
// missing.
void MapFigureScene::BindFigureSpriteTexture()
{
    if (map_ != nullptr && gRenderer != nullptr)
        if (const Picture* sprite = map_->Textures().Get(MapTextureGroup::kSingles, kFigureSpriteSingle))
            gRenderer->SetTexture(sprite);
}

FigureUnit* MapFigureScene::TemplateInfantry(int32_t force)
{
    Unit* unit = map_ != nullptr ? map_->TemplateInfantry(force) : nullptr;
    Infantry* infantry = unit != nullptr ? unit->AsInfantry() : nullptr;
    return infantry != nullptr ? &infantry->Figures() : nullptr;
}

// --- Drawing

void Infantry::Draw(bool clip, float size)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    UnitServices& services = Context();
    const bool riding = carrier != nullptr;
    // In screen mode 3 a rider is left out of the picking pass, so it adds nothing there for a
    // pick to find.
    if (riding && services.ScreenMode() == 3 && r->PickMode() != 0)
        return;
    const int32_t k0 = FigureWeaponKind(0);
    const bool servesGun = k0 == kServedGunKind || k0 == kIdentifiedGunKind;
    // A unit that faces the rear when carried shows no figures while riding; its weapon is still
    // drawn below if the first man's kind is 7 or 8.
    if (!(riding && FacesRearWhenCarried())) {
        const bool full = SpotLevelForViewer(false) == kSpotIdentified;
        bool pushed = false;
        const WeaponType* weapon = MainWeaponOf(*this);
        if (full && weapon != nullptr && weapon->weaponModel != kWeaponModelNone) {
            if (const WeaponModelInfo* model = FindWeaponModelInfo(weapon->weaponModel)) {
                const float s = weapon->modelScale;
                const bool raised = k0 == kIdentifiedGunKind && (weaponStates[0] == 2 || weaponStates[0] == 3);
                r->PushMatrix();
                pushed = true;
                // Moves the crew to its place at the weapon. In the raised pose the height is
                // scaled about a level 72 below: an offset of 10 at scale 0.9 gives 82 * 0.9 - 72
                // = 1.8.
                r->Translate(model->crewOffset[0] * s, model->crewOffset[1] * s,
                             raised ? (model->crewOffset[2] + 72.0f) * s - 72.0f : 0.0f);
            }
        }
        // Until the unit is identified, its figures wear set 1, the uniforms of its nationality's
        // first force, so the drawing does not give away the real force. With
        // gFigureUnitAppearance off, set 0 is used regardless.
        if (full || !gFigureUnitAppearance) {
            gFigureTextureSet = 0;
            gFigureForce = forceCode;
        } else {
            gFigureTextureSet = 1;
            gFigureForce = FirstForceOfNationality(Nationality());
        }
        int32_t n = VisibleFigureCount();
        if (n == 3 && services.Option(kOptionThirdMan) == 0)
            n = 2;
        const int32_t level = FigureLevelForSize(size);
        for (int32_t i = n - 1; i >= 0; --i) {
            if (gFigureUnitAppearance) {
                int32_t face = appearance[i];
                // Faces 0 and 1 of this force appear as 2 and 3 until the unit is identified.
                if (forceCode == kVolkssturm && face <= 1 && !full)
                    face += 2;
                gFigureFaceIndex = face;
            }
            DrawFigure(level, figures_, i, clip);
        }
        if (pushed)
            r->PopMatrix();
    }
    // Drawn after PopMatrix, so the crew's offset does not move the weapon as well.
    if (servesGun)
        DrawWeaponModel(figures_);
    // These are globals, so they are cleared here to keep them from carrying over to the next unit
    // drawn.
    gFigureNoLegs = 0;
    gFigureNoArms = 0;
    gFigureRiderItem = 0;
}

// Places a rider on its carrier, then applies the drawing scale. The translations must come before
// Scale, or they would be shrunk by it too. size is changed in place for the caller.
void Infantry::ScaleForDrawing(float& size, float distance, float exponent, float base)
{
    Renderer* r = gRenderer;
    Vehicle* vehicle = carrier != nullptr ? carrier->AsVehicle() : nullptr;
    if (vehicle != nullptr) {
        // The slot is the side to sit on: with only one of passenger and towed unit present it is
        // 0, the middle. With both, the passenger gets -1 and the other 1, which is 0.48 * rider
        // to either side.
        int32_t slot = 1;
        if (vehicle->passenger == this)
            slot = vehicle->towedUnit != nullptr ? -1 : 0;
        else if (vehicle->passenger == nullptr)
            slot = 0;
        // Beyond 50 the offsets follow a power of the distance; the two cases meet there because
        // 0.02 * 50 is 1. At 100 with an exponent of 1 they double.
        const float rider = distance > 50.0f ? base * std::pow(0.02f * distance, exponent) : base;
        const VehicleModelInfo* model = FindVehicleModelInfo(vehicle->EffectiveVehicleType(2).modelId);
        if (model != nullptr && r != nullptr) {
            const float side = static_cast<float>(slot);
            if (FacesRearWhenCarried())
                r->TranslateY(5.0f * rider * model->rearGunPlaceY);
            else if (HasGun(false))
                r->Translate(0.48f * rider * side, -1.1f * rider * model->riderPlaceY,
                             2.0f * rider * model->riderPlaceZ);
            else
                r->Translate(0.48f * rider * side, -2.08f * rider * model->riderPlaceY,
                             1.76f * rider * model->riderPlaceZ);
        }
        size *= 0.9f;
    }
    size *= kFigureUnitScale;
    if (r != nullptr)
        r->Scale(size, size, size);
}

void Infantry::ApplyGroundTilt(bool flag)
{
    Renderer* r = gRenderer;
    // Only riders are handled, and IsRiding has to imply a carrier, which is used below without a
    // test.
    if (!flag || !IsRiding(false) || r == nullptr)
        return;
    // A gun riding backwards turns to the carrier's frame for the tilt and
    // back again.
    const bool rear = FacesRearWhenCarried();
    if (rear)
        r->RotateZ(180.0f);
    carrier->ApplyGroundTilt(true);
    if (rear)
        r->RotateZ(180.0f);
}

void Infantry::DrawBaseMarker(float spotLevel, float clip, float px, float py)
{
    // Riders sit on their carrier's base; the template team stands for riders.
    if (IsRiding(false) || typeIndex == kRiderTemplateType)
        return;
    Unit::DrawBaseMarker(spotLevel, clip, px, py);
}

void Infantry::LoadTextures()
{
    Unit::LoadTextures();
    UnitServices& services = Context();
    const bool snow = SnowyGround(services.GroundCondition());
    const int32_t date = services.Date();
    UnitViewHooks& view = GetUnitViewHooks();
    // The order matches the set numbers Draw puts in gFigureTextureSet: 0 for the real force, 1
    // for the first force of its nationality.
    const int32_t forces[2] = {forceCode, FirstForceOfNationality(Nationality())};
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t handle = 1; handle <= kUniformHandles; ++handle) {
            MapTexture& slot = textures[s][handle];
            // A filled slot is kept, so a repeated call loads only what is missing, and a plain
            // picture already there is not replaced when the ground turns snowy.
            if (slot != nullptr)
                continue;
            const int32_t offset = UniformIndex(forces[s], date, handle - 1);
            if (offset < 0)
                continue;
            // The snow picture is tried first and the plain one fills in when it does not load:
            // offset 12 asks for 15012, then 5012.
            if (snow)
                slot = view.LoadTexture(kFirstSnowUniformPicture + offset);
            if (slot == nullptr)
                slot = view.LoadTexture(kFirstUniformPicture + offset);
        }
    if (BattleMap* map = services.CurrentMap()) {
        const InfantryType* type = Type();
        const int32_t firstSmallArms = type != nullptr ? type->smallArms[0] : 0;
        // The figures and their weapon kinds depend on the spot level, so the pictures for the
        // levels from 2 up are requested ahead of drawing.
        for (int32_t level = 2; level <= kSpotIdentified; ++level)
            for (int32_t i = 0; i < FigureCountAtLevel(level); ++i) {
                int32_t pictures[3];
                const int32_t count = CarriedWeaponPictures(FigureWeaponKindAtLevel(i, level), Nationality(), side,
                                                            firstSmallArms, UsesWeapon95(), pictures);
                for (int32_t k = 0; k < count; ++k)
                    map->LoadFigureTexture(pictures[k]);
            }
    }
    const WeaponType* weapon = MainWeaponOf(*this);
    if (weapon == nullptr || weapon->weaponModel == kWeaponModelNone)
        return;
    const WeaponModelInfo* model = FindWeaponModelInfo(weapon->weaponModel);
    if (model == nullptr)
        return;
    // The cap keeps a model with a longer picture list from writing past the end of textures[2],
    // the set used for the weapon model.
    const int32_t count = std::min<int32_t>(model->textureCount, kTexturesPerSet);
    for (int32_t i = 0; i < count; ++i) {
        MapTexture& slot = textures[2][i];
        const int32_t id = model->textureIds[i];
        if (slot != nullptr || id <= 0)
            continue;
        // Snow first here too, by offset: id 230 asks for 10230, then 230.
        if (snow)
            slot = view.LoadTexture(kSnowPictureOffset + id);
        if (slot == nullptr)
            slot = view.LoadTexture(id);
    }
}
