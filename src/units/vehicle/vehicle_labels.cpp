// What the view lays on and over a vehicle after its model: the ground
// shadow of the model's rectangle, the status label and the hit report.
#include <algorithm>
#include <cmath>

#include "foundation/pstring.h"
#include "map/battle_map.h"
#include "map/terrain_type.h"
#include "models/model_state.h"
#include "render/renderer.h"
#include "units/database_records.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr int32_t kNightLight = 2;
constexpr float kShadowAlpha = 0.18f;
// Corner heights may differ from the first corner's by this much and the shadow is still drawn as
// one quad.
constexpr float kFlatTolerance = 0.01f;
constexpr float kEdgeMargin = 0.01f;
constexpr int32_t kHitReportTicks = 160;
constexpr int32_t kFirstOverheadStep = 4;
constexpr int32_t kFullFog = 2;

// Resource string numbers handed to AppendResourceString. They select the text, so they must stay
// in step with the string resources.
enum LabelText : int32_t {
    kTextLoss = 420,
    kTextLosses = 430,
    kTextComma = 1080,
    kTextNoAmmunition = 1141,
    kTextLowAmmunition = 1142,
    kTextEliminated = 1130,
    kTextAbandoned = 1131,
    kTextTurret = 1392,
    kTextImmobilised = 1450,
    kTextBogged = 1451,
    kTextGunDestroyed = 1452,
    kTextGun = 1453,
    kTextMg = 1454,
    kTextWheel = 1455,
    kTextTracks = 1456,
    kTextHit = 1457,
    kTextOutOfAction = 1458,
    kTextNoSeriousDamage = 1459,
    kTextFront = 1460,
    kTextSide = 1461,
    kTextRear = 1462,
    kTextSuperstructure = 1463,
    kTextUpperHull = 1464,
    kTextLowerHull = 1465,
    kTextRoof = 1466,
    kTextPenetrated = 1467,
    kTextWeakPoint = 1468,
    kTextKnockedOut = 1469,
    kTextImmobilisedGunDamaged = 1470,
    kTextImmobilisedMgDamaged = 1471,
    kTextGunDamaged = 1472,
    kTextMgDamaged = 1473,
    kTextShattered = 1474,
    kTextRicochet = 1475,
    kTextSpalling = 1476,
    kTextCrewHit = 1477,
    kTextRearHatch = 1478,
    kTextLoophole = 1479,
};

// Two lines over a point; an empty first line gives its place and colour
// to the second.
void DrawTwoLines(const PString& line1, int32_t code1, const PString& line2, int32_t code2, float x, float y,
                  float z)
{
    UnitViewHooks& view = GetUnitViewHooks();
    if (line1.Length() == 0) {
        if (line2.Length() != 0)
            view.DrawAnchoredLabel(x, y, z, &line2, code1, nullptr, 0);
        return;
    }
    view.DrawAnchoredLabel(x, y, z, &line1, code1, line2.Length() != 0 ? &line2 : nullptr, code2);
}

void AppendSeparated(PString& line, int32_t text)
{
    if (line.Length() != 0)
        line.AppendResourceString(kTextComma);
    line.AppendResourceString(text);
}

}  // namespace

// Shrinks the model's rectangle by tilt, turns it by the heading and lays its corners on the
// ground. It reads the shared gModelShadowRect, so the model state must already be this vehicle's;
// kNoShadowRect in its first element means there is nothing to draw.
void Vehicle::DrawGroundShadow(float a, bool clip)
{
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    Renderer* r = gRenderer;
    if (r == nullptr || map == nullptr || gModelShadowRect[0] == kNoShadowRect ||
        services.LightCondition() == kNightLight || heightAboveGround < 0.0f || dugIn)
        return;
    UnitViewHooks& view = GetUnitViewHooks();
    constexpr float kDegrees = 3.14159265f / 180.0f;
    // Tilt shortens the rectangle as seen from above: a roll of 60 degrees halves its width, and
    // pitch does the same to its length.
    const float across = std::fabs(std::cos(drawnRoll * kDegrees));
    const float along = std::fabs(std::cos(drawnPitch * kDegrees));
    const float x0 = gModelShadowRect[0] * a * across, y0 = gModelShadowRect[1] * a * along;
    const float x1 = gModelShadowRect[2] * a * across, y1 = gModelShadowRect[3] * a * along;
    const float lift = 0.25f * view.DetailFactorAt(x, y);
    // The rectangle's second axis runs along the vehicle. Heading 90 leaves it unturned, and
    // heading 0 swings that axis onto +x.
    const float theta = (heading - 90.0f) * kDegrees;
    const float c = std::cos(theta), s = std::sin(theta);
    // Corners are clamped just inside the map, so the height and terrain lookups stay within its
    // bounds even for a vehicle at the edge.
    const float maxX = map->SizeX() - kEdgeMargin;
    const float maxY = map->SizeY() - kEdgeMargin;
    const float rect[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    float corner[4][3];
    for (int32_t i = 0; i < 4; ++i) {
        const float px = std::clamp(x + rect[i][0] * c - rect[i][1] * s, 0.0f, maxX);
        const float py = std::clamp(y + rect[i][0] * s + rect[i][1] * c, 0.0f, maxY);
        corner[i][0] = px, corner[i][1] = py;
        corner[i][2] = map->GroundHeightAt(px, py) + (map->TerrainTypeAt(px, py) != kTerrainOpen ? lift : 0.0f);
    }
    bool flat = true;
    for (int32_t i = 1; i < 4; ++i)
        flat = flat && std::fabs(corner[i][2] - corner[0][2]) <= kFlatTolerance;
    // Lifts the shadow off the ground, more so for a higher camera step and uneven ground: step 2
    // gives 0.08 when flat and 0.18 otherwise.
    const float raise = static_cast<float>(view.CameraHeightStep() + 2) * (flat ? 0.02f : 0.045f);
    for (auto& k : corner)
        k[2] += raise;
    r->SetColour(0.0f, 0.0f, 0.0f);
    r->SetAlpha(kShadowAlpha);
    if (flat) {
        r->DrawFlatQuad(corner[0][0], corner[0][1], corner[0][2], corner[1][0], corner[1][1], corner[1][2],
                        corner[2][0], corner[2][1], corner[2][2], corner[3][0], corner[3][1], corner[3][2]);
    } else {
        // Ten points: the centre, four corners each followed by the midpoint of its edge, and the
        // first corner again to close the ring. That makes eight triangles, and the midpoints take
        // their own ground height so the shadow follows a fold between corners.
        float fan[10 * 3];
        fan[0] = x, fan[1] = y, fan[2] = Elevation() + 3.5f * raise;
        for (int32_t i = 0; i < 4; ++i) {
            const float* p = corner[i];
            const float* q = corner[(i + 1) % 4];
            float* v = fan + 3 * (1 + 2 * i);
            v[0] = p[0], v[1] = p[1], v[2] = p[2];
            const float mx = 0.5f * (p[0] + q[0]), my = 0.5f * (p[1] + q[1]);
            v[3] = mx, v[4] = my, v[5] = map->GroundHeightAt(mx, my) + raise;
        }
        fan[27] = corner[0][0], fan[28] = corner[0][1], fan[29] = corner[0][2];
        r->DrawFlatTriangleFan(clip, 8, fan);
    }
    // Alpha is renderer state and would otherwise carry over into whatever is drawn next.
    r->SetAlpha(1.0f);
}

// A vehicle out of play is labelled for either side, while running damage and ammunition are shown
// to its owner only. The first line holds mobility, the second the gun or ammunition.
void Vehicle::DrawStatusLabels()
{
    PString63 line1, line2;
    int32_t code1 = 0, code2 = 0;
    if (!inPlay) {
        line1.AppendResourceString(knockedOut ? kTextEliminated : kTextAbandoned);
    } else {
        // Strictly the viewing side's own: a local side of 2 labels nothing.
        const int32_t local = Context().LocalSide();
        const bool own = (side == SideByte::kAllied && local == 1) || (side == SideByte::kGerman && local == 0);
        if (!own)
            return;
        if (immobilised && !IsCasemate()) {
            line1.AppendResourceString(kTextImmobilised);
            code1 = 1;
        } else if (bogged) {
            line1.AppendResourceString(kTextBogged);
            code1 = 1;
        }
        if (gunDestroyed) {
            line2.AppendResourceString(kTextGunDestroyed);
        } else if (HasWeapon(0)) {
            // Each count is read as unsigned, so none can lower the sum.
            int32_t total = 0;
            for (int32_t k = 0; k < 4; ++k)
                total += static_cast<uint16_t>(ammunition[k]);
            // The quarter is an integer division: with a load of 50 the limit is 12, so 12 rounds
            // left are reported as low and 13 are not. A vehicle without its main weapon gets no
            // ammunition label.
            if (total == 0) {
                line2.AppendResourceString(kTextNoAmmunition);
            } else if (total <= Type().ammunitionLoad / 4) {
                line2.AppendResourceString(kTextLowAmmunition);
                code2 = 2;
            }
        }
    }
    DrawTwoLines(line1, code1, line2, code2, x, y, Elevation());
}

// Turns the stored hit report into two lines: what was struck, and what came of it. A negative
// tick means no report, and the vehicle must be spotted above level 1.
void Vehicle::DrawHitReport()
{
    HitReport& h = hitReport;
    if (h.tick < 0 || SpotLevelForViewer(false) <= 1)
        return;
    UnitServices& services = Context();
    // Details go to the owner, or to everybody when the fog setting is below full. Others get the
    // struck part and the openly visible results.
    const bool showDetails =
        IsOwnUnitOf(SideIndexFromLocal(services.LocalSide())) || services.FogOfWar() < kFullFog;
    const int32_t now = services.ReplayClock();
    // The report shows from its tick through 160 ticks later, both ends included. The lower test
    // matters when the clock stands before the hit.
    if (now < h.tick || now > h.tick + kHitReportTicks)
        return;
    const bool mainGun = HasWeapon(0);
    // Points into the vehicle's own report, so a write through it outlasts this call.
    uint8_t* outcome = h.outcome;
    PString127 line1, line2;
    if (h.location == kHitRunningGear || h.location == kHitGun) {
        if (h.location == kHitGun)
            line1.AppendResourceString(mainGun ? kTextGun : kTextMg);
        else
            line1.AppendResourceString(Type().typeClass <= 2 ? kTextWheel : kTextTracks);
        line1.AppendResourceString(kTextHit);
        if (outcome[kOutcomeImmobilised])
            line2.AppendResourceString(kTextImmobilised);
        else if (showDetails)
            line2.AppendResourceString(outcome[kOutcomeGunDisabled] ? kTextOutOfAction : kTextNoSeriousDamage);
    } else {
        if (IsCasemate()) {
            if (h.location == kHitUpperHull)
                line1.AppendResourceString(h.facing == kFacingRear ? kTextRearHatch : kTextLoophole);
            // Clears the flag in the stored report, which keeps the texts below from calling a
            // casemate immobilised.
            outcome[kOutcomeImmobilised] = 0;
        } else {
            // Roof hits carry no facing; other parts are prefixed with front, side or rear.
            if (h.location != kHitRoofFirst && h.location != kHitRoofSecond) {
                line1.AppendResourceString(h.facing == kFacingFront  ? kTextFront
                                           : h.facing == kFacingSide ? kTextSide
                                                                     : kTextRear);
                line1.AppendChar(' ');
            }
            switch (h.location) {
            case kHitUpperHull:
                line1.AppendResourceString(kTextUpperHull);
                break;
            case kHitLowerHull:
                line1.AppendResourceString(kTextLowerHull);
                break;
            case kHitRoofFirst:
            case kHitRoofSecond:
                line1.AppendResourceString(kTextRoof);
                break;
            default:
                line1.AppendResourceString(HasTurret() ? kTextTurret : kTextSuperstructure);
                break;
            }
        }
        // A weak point can be recorded even when the shell failed to penetrate, and is mentioned
        // only after a penetration.
        if (outcome[kOutcomePenetrated]) {
            line1.AppendResourceString(kTextPenetrated);
            if (outcome[kOutcomeWeakPoint])
                line1.AppendResourceString(kTextWeakPoint);
        } else {
            line1.AppendResourceString(kTextHit);
        }
        // Spalling is masked for viewers without details, and the branch below depends on the
        // masked value.
        const bool spall = showDetails && outcome[kOutcomeSpalling];
        const bool immobile = outcome[kOutcomeImmobilised], gunHit = outcome[kOutcomeGunDisabled];
        // Crew losses alone lead here only when no spalling is shown, since the other branch
        // reports those itself. In play and without details, the second line then stays empty.
        if (outcome[kOutcomePenetrated] || immobile || gunHit || (h.crewLost != 0 && !spall)) {
            if (!inPlay) {
                line2.AppendResourceString(kTextKnockedOut);
            } else if (showDetails) {
                if (immobile && gunHit)
                    line2.AppendResourceString(mainGun ? kTextImmobilisedGunDamaged : kTextImmobilisedMgDamaged);
                else if (immobile)
                    line2.AppendResourceString(kTextImmobilised);
                else if (gunHit)
                    line2.AppendResourceString(mainGun ? kTextGunDamaged : kTextMgDamaged);
                // A vehicle immobilised with its gun damaged and two crew lost reads as the
                // combined damage text, a comma, then 2 and the plural for losses.
                if (h.crewLost != 0) {
                    if (line2.Length() != 0)
                        line2.AppendResourceString(kTextComma);
                    line2.AppendNumber(h.crewLost);
                    line2.AppendChar(' ');
                    line2.AppendResourceString(h.crewLost > 1 ? kTextLosses : kTextLoss);
                }
                if (line2.Length() == 0)
                    line2.AppendResourceString(kTextNoSeriousDamage);
            }
        } else {
            // Shattering takes precedence over a ricochet. The no-damage text is left out when
            // spalling follows, because the line would contradict itself.
            if (outcome[kOutcomeShattered])
                line2.AppendResourceString(kTextShattered);
            else if (outcome[kOutcomeRicochet])
                line2.AppendResourceString(kTextRicochet);
            else if (!spall)
                line2.AppendResourceString(kTextNoSeriousDamage);
            // Spalling can follow a shatter or ricochet text, which is why it goes through the
            // comma helper.
            if (spall) {
                AppendSeparated(line2, kTextSpalling);
                if (h.crewLost > 0 || !inPlay)
                    line2.AppendResourceString(kTextCrewHit);
            }
        }
    }
    // From overhead step 4 on, the report is shifted by 5 on both map axes. Together with the
    // extra height of 2, this sets it apart from the status label, which is anchored at the
    // vehicle's own position.
    const float d = GetUnitViewHooks().CameraHeightStep() >= kFirstOverheadStep ? 5.0f : 0.0f;
    DrawTwoLines(line1, 3, line2, 3, x + d, y + d, Elevation() + 2.0f);
}
