#include "game/string_table.h"
#include "unit_test_ids.h"
#include "unit_test_support.h"
#include "units/infantry/infantry.h"

namespace dbi = dblayout::infantry;

namespace {

constexpr int32_t kGun57 = 18;
constexpr int32_t kGun76 = 19;           // 3 in
constexpr int32_t kFlamethrowerTeam = 175;

std::string Text(int32_t id)
{
    PString255 text;
    text.LoadResourceString(id);
    return std::string(text.View());
}

}  // namespace

class InfantryNamesTest : public UnitFixture {
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        InstallStringTable();
        services.localSide = 0;  // the German player looks at Allied units
    }

    Infantry* Make(int32_t type, int32_t force = kUsForce)
    {
        return Add(dynamic_cast<Infantry*>(CreateUnitOfKind(kUnitKindInfantry, type, force, 3)));
    }

    static std::string Name(Infantry& unit, bool longForm)
    {
        PString255 name;
        unit.GetDisplayName(name, longForm);
        return std::string(name.View());
    }
};

TEST_F(InfantryNamesTest, NamesByHowWellTheViewerKnowsTheUnit)
{
    // Names as string-table ids; 0 for the type's own name.
    const struct {
        int32_t type, spot;
        bool longForm;
        int32_t text;
    } cases[] = {
        {kRifleSquad, 4, true, 0},
        {kRifleSquad, 4, false, 0},
        {kRifleSquad, 3, true, 1115},           // "Groupe d'infanterie?"
        {kCompanyHeadquarters, 3, false, 1115},
        {kRifleSquad, 2, true, 1123},           // "Infanterie?"
        {kRifleSquad, 1, true, 1124},           // "Bruits d'infanterie?"
        {kRifleSquad, 0, false, 1124},
        {kObserver105, 4, true, 1110},          // an enemy observer is never named by type
        {kObserver105, 4, false, 1111},
        {kObserver105, 3, false, 1111},
        {kGun57, 3, true, 1121},                // "Canon léger?"
        {kGun76, 3, true, 1120},                // "Canon?"
        {kGun57, 2, true, 1120},
        {kMortarTeam, 3, true, 1122},
        {kMortarTeam, 2, true, 1123},
        {kBazookaTeam, 3, true, 1118},
        {kMachineGunTeam, 3, true, 1116},
        {kFlamethrowerTeam, 3, true, 1119},
    };
    EXPECT_EQ(Text(1120), "Canon?");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.spot << (c.longForm ? " long" : " short"));
        Infantry* unit = Make(c.type, c.type > 100 ? kGermanForce : kUsForce);
        unit->spotLevel = c.spot;
        if (unit->IsGerman())
            services.localSide = 1;
        std::string expected;
        if (c.text != 0)
            expected = Text(c.text);
        else if (c.longForm)
            expected = std::string(unit->Type()->longName.View());
        else
            expected = std::string(unit->Type()->shortName.View());
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Name(*unit, c.longForm), expected);
        services.localSide = 0;
    }
    // Its own side names an observer by its type.
    Infantry* observer = Make(kObserver105);
    services.localSide = 1;
    EXPECT_EQ(Name(*observer, true), std::string(observer->Type()->longName.View()));
}

TEST_F(InfantryNamesTest, StatusLabelsThroughTheView)
{
    RecordingViewHooks view;
    services.localSide = 1;  // the Allied player sees its own units
    auto labels = [&](Infantry& unit) {
        view.labels.clear();
        unit.DrawStatusLabels();
        std::string all;
        for (const std::string& label : view.labels)
            all += (all.empty() ? "" : " + ") + label;
        return all;
    };
    auto with = [](int32_t id, int32_t style) { return Text(id) + " [" + std::to_string(style) + "]"; };

    Infantry* squad = Make(kRifleSquad);
    EXPECT_EQ(labels(*squad), "");
    squad->stress = 150.0f;  // pinned
    for (int16_t& count : squad->ammunition)
        count = 0;
    // A rifle squad has no weapon: out of ammunition it is only short of it.
    EXPECT_EQ(labels(*squad), with(1135, 1) + " + " + with(1142, 1));
    const struct {
        float stress;
        int32_t text, style;
    } morale[] = {{500.0f, 1132, 0}, {330.0f, 1133, 0}, {200.0f, 1134, 0}, {60.0f, 1136, 2}};
    squad->ammunition[kAmmoHe] = 30;
    for (const auto& m : morale) {
        squad->stress = m.stress;
        EXPECT_EQ(labels(*squad), with(m.text, m.style)) << m.stress;
    }
    squad->stress = 0.0f;

    Infantry* mortar = Make(kMortarTeam);
    for (int16_t& count : mortar->ammunition)
        count = 0;
    EXPECT_EQ(labels(*mortar), with(1141, 0));
    mortar->ammunition[kAmmoHe] = 1;
    EXPECT_EQ(labels(*mortar), with(1142, 2));
    mortar->aimTime = 99.0f;
    EXPECT_EQ(labels(*mortar), with(1140, 1));

    // Enemy units in play carry no labels.
    services.localSide = 0;
    mortar->stress = 600.0f;
    EXPECT_EQ(labels(*mortar), "");

    // A gun out of play: abandoned, or eliminated when knocked out; only
    // when the viewer knows it well.
    Infantry* gun = Make(kGun57);
    gun->inPlay = false;
    gun->spotLevel = kSpotClassKnown;
    EXPECT_EQ(labels(*gun), with(1130, 0));  // its crew still shows
    Infantry* crew = Make(kGun57);
    crew->housing = gun;
    EXPECT_EQ(labels(*gun), with(1131, 0));
    gun->knockedOut = true;
    EXPECT_EQ(labels(*gun), with(1130, 0));
    gun->spotLevel = kSpotSeen;
    EXPECT_EQ(labels(*gun), "");
}

TEST_F(InfantryNamesTest, PointValues)
{
    Infantry* squad = Make(kRifleSquad);
    const float whole = squad->EstimateValue(false, nullptr);
    EXPECT_GT(whole, 0.0f);
    EXPECT_FLOAT_EQ(squad->EstimateValue(true, nullptr), whole);
    // Each half of a split squad counts its men half; its firepower is that
    // of the men it holds.
    Infantry* half = Make(kRifleSquad);
    squad->splitPartner = half;
    half->splitPartner = squad;
    const float men = squad->ScaleValueByQuality(2.0f * static_cast<float>(squad->FullStrength()));
    EXPECT_NEAR(squad->EstimateValue(false, nullptr), whole - men * 0.5f, 1e-4f);
    EXPECT_NEAR(half->EstimateValue(false, nullptr), whole - men * 0.5f, 1e-4f);

    // A headquarters of level n adds n + 7 before the quality factor.
    Infantry* hq = Make(kCompanyHeadquarters);
    const float withLevel = hq->EstimateValue(false, nullptr);
    const float quality = hq->ScaleValueByQuality(1.0f);
    SetInt(dblayout::kTableInfantry, kCompanyHeadquarters, dbi::kHeadquartersLevel, 1, 0);
    ASSERT_TRUE(Reload());
    EXPECT_FLOAT_EQ(withLevel - hq->EstimateValue(false, nullptr), 9.0f * quality);

    // Charges raise the value by 15 %.
    Infantry* engineers = Make(kEngineerSquad);
    const float charged = engineers->EstimateValue(false, nullptr);
    SetInt(dblayout::kTableInfantry, kEngineerSquad, dbi::kChargesFlag, 1, 0);
    ASSERT_TRUE(Reload());
    EXPECT_FLOAT_EQ(charged, engineers->EstimateValue(false, nullptr) * 1.15f);
}
