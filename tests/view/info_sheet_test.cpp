/*
 * Checks the unit information sheet in two ways: as texts and pictures recorded by a canvas, and
 * as a pane on a headless screen. The first fixture builds a battle with its controller; its tests
 * make a unit, change its fields or its type's record, draw the sheet and compare strings,
 * positions and fonts. The second adds a screen, the application and a map view, and opens,
 * refreshes and closes the sheet through that view. A changed record must be reloaded before the
 * unit is created, and the view must go before the application and the battle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_test_support.h"
#include "controller/game_controller.h"
#include "game/game_options.h"
#include "game/string_table.h"
#include "platform/headless_backend.h"
#include "render/golden.h"
#include "render/picture_files.h"
#include "shell/application.h"
#include "units/aircraft.h"
#include "units/fortification.h"
#include "units/unit_test_ids.h"
#include "units/vehicle/vehicle_armour.h"
#include "view/battle_map_view.h"
#include "view/game_battle_view.h"
#include "view/info_sheet.h"
#include "object_serial.h"

namespace sheettest {
namespace {

struct TextCall {
    std::string text;
    int32_t x;
    int32_t y;
    int32_t alignment;
    int32_t font;
    std::array<int32_t, 3> colour;
};

// Keeps what is drawn instead of painting it. The calls stay in drawing order, so the title is
// texts.front() and the distance between two texts counts the lines between them.
class SheetRecordingCanvas : public SheetCanvas {
public:
    void Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
              uint8_t blue) override
    {
        texts.push_back({std::string(text.View()), x, y, alignment, font, {red, green, blue}});
    }
    void Picture(int32_t number, int32_t x, int32_t y) override { pictures.push_back({number, x, y}); }

    // The text drawn at the position; empty when none.
    std::string At(int32_t y, int32_t x = 3) const
    {
        // Both coordinates must match exactly, and of two texts at one place the first drawn is
        // returned. An empty text drawn there can't be told from no text at all.
        for (const TextCall& call : texts)
            if (call.x == x && call.y == y)
                return call.text;
        return {};
    }
    // Matches the start of the text, as rfind from position 0 can succeed at 0 alone. The pointer
    // leads into texts, so it lasts no longer than the canvas; tests keep the canvas in a named
    // variable while they use it.
    const TextCall* Find(const std::string& start) const
    {
        for (const TextCall& call : texts)
            if (call.text.rfind(start, 0) == 0)
                return &call;
        return nullptr;
    }
    std::string Dump() const
    {
        std::string out;
        for (const TextCall& c : texts)
            out += std::to_string(c.x) + "," + std::to_string(c.y) + " f" + std::to_string(c.font) + " [" + c.text +
                   "]\n";
        return out;
    }

    std::vector<TextCall> texts;
    std::vector<std::array<int32_t, 3>> pictures;
};

constexpr int32_t kNoticeYForTest = 44;

class InfoSheetTest : public battletest::BattleFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. The string table goes in before a
        // sheet is drawn, because the tests compare the words literally.
        BattleFixture::SetUp();
        InstallStringTable();
        InstallReferenceArmourRule();
        controller = std::make_unique<GameController>(nullptr, nullptr);
        controller->localSide = 0;  // the German side views
        controller->options[kOptionUncertainty] = 2;
        battle = &NewBattle(16, 16, controller.get());
    }
    void TearDown() override
    {
        // The controller must let go of the battle first: it is destroyed next, and the base
        // fixture's teardown runs last.
        controller->SetBattle(nullptr);
        controller.reset();
        BattleFixture::TearDown();
    }

    // A tank at (50, 50), in play and with the designation that opens an own unit's title, such as
    // "V-1". Type and force are independent, which lets a test give a Sherman to the German army.
    Vehicle* NewTank(int32_t type, int32_t force)
    {
        Vehicle* tank = Tank(battle->Units(), type, force, 50.0f, 50.0f);
        tank->inPlay = true;
        tank->AssignDesignation();
        return tank;
    }
    Infantry* NewSquad(int32_t type, int32_t force)
    {
        Infantry* squad = Squad(battle->Units(), type, force, 60.0f, 60.0f);
        squad->inPlay = true;
        squad->AssignDesignation();
        return squad;
    }
    // Draws into a new canvas on each call, so the result is a snapshot: after changing the unit a
    // test has to call this again.
    SheetRecordingCanvas Sheet(Unit& unit, int32_t page = kSheetPageDetails)
    {
        SheetRecordingCanvas canvas;
        DrawUnitInfoSheet(canvas, battle, unit, page);
        return canvas;
    }

    std::unique_ptr<GameController> controller;
    Battle* battle = nullptr;
};

// Every line of an own tank's details, as its record gives them.
TEST_F(InfoSheetTest, OwnTankShowsDataArmourGunsAndPenetration)
{
    // A Sherman in the German army is an own unit here, since side 0 is viewing, and so its full
    // details appear.
    const SheetRecordingCanvas sheet = Sheet(*NewTank(kShermanM4, kForceGermanArmy));
    ASSERT_EQ(sheet.pictures.size(), 1u);
    EXPECT_EQ(sheet.pictures[0], (std::array<int32_t, 3>{10037, 348, 16}));
    // The expected texts by position. Data rows are 12 apart, from 24 to 120, and armour rows 14
    // apart, from 139 to 195. A literal is broken after a hex escape when the next letter is
    // itself a hex digit, as in "Port\xE9" "e", because the escape would otherwise take that
    // letter in.
    struct Line {
        int32_t x;
        int32_t y;
        int32_t font;
        const char* text;
    } const lines[] = {
        {3, 8, 0, "V-1 Allemands M4(75) Sherman"},
        {3, 24, 1, "Type:"},
        {125, 24, 1, "Char moyen"},
        {125, 36, 1, "24 mph  (10.7 m/s)"},
        {125, 48, 1, "33 tonnes US  (30 m\xE9triques)"},
        {125, 60, 1, "400 chevaux  (12.1 ch/ton)"},
        {125, 72, 1, "13.6 psi  (0.96 kg/cm2)"},
        {3, 84, 1, "Silhouette:"},
        {125, 84, 1, "88"},
        {125, 96, 1, "2"},
        {125, 108, 1, "\xE9quipe"},
        {235, 120, 1, "(mm/inclinaison)"},
        {3, 139, 2, "Blindage                  Front    Flanc    Arri\xE8re"},
        // Add-on plates and the cast front on the turret row only.
        {3, 153, 2, "  Tourelle                76+/30\xB0" "c 51/5\xB0    51/0\xB0"},
        {3, 167, 2, "  Caisse sup.             51/56\xB0   38/0\xB0    38/20\xB0"},
        {3, 181, 2, "  Caisse inf.             56/40\xB0   38/0\xB0    38/10\xB0"},
        {3, 195, 2, "  Toit                    19 caisse 25 tourelle"},
        {3, 212, 1, "Gyrostabilisateur, Prend feu facilement"},
        // The rifle-calibre count follows the coaxial gun, the last of its class.
        {3, 226, 1, "Mitrailleuse(s): caisse, coaxiale (150), .50cal sur tourelleau (40)"},
        {3, 240, 1, "Arme principale:  75mm   619 m/sec   rayon EXP = 39   tourelle rapide"},
        {3, 257, 1, "Port\xE9" "e maximale:  3000m"},
        {3, 281, 2, "P\xE9n\xE9tration de blindage (peut varier)"},
        {3, 295, 2, "   Angle     Port\xE9" "e: 100m   500m   1000m  2000m"},
    };
    for (const Line& line : lines) {
        // Looked up by position rather than by index, so texts not listed here neither fail the
        // test nor shift the rest.
        const auto it = std::find_if(sheet.texts.begin(), sheet.texts.end(),
                                     [&](const TextCall& c) { return c.x == line.x && c.y == line.y; });
        ASSERT_NE(it, sheet.texts.end()) << line.y << "\n" << sheet.Dump();
        EXPECT_EQ(it->text, line.text);
        EXPECT_EQ(it->font, line.font) << line.text;
    }
    // Armour-piercing rounds, then high explosive: three slopes each, the
    // label on the first.
    const std::vector<std::pair<int32_t, std::string>> rows = {{309, "AC (p)"}, {323, ""}, {337, ""},
                                                               {351, "EXP (e)"}, {365, ""}, {379, ""}};
    // Six rows 14 apart, in two groups of three. A row without a label is still padded to 48
    // characters, and substr(48) on a string of exactly that length gives "".
    for (const auto& [y, label] : rows) {
        const std::string row = sheet.At(y);
        ASSERT_GE(row.size(), 48u) << y;
        EXPECT_EQ(row.substr(48), label);
        EXPECT_EQ(row.substr(0, 9), y == 309 || y == 351 ? "    0 deg" : (y == 323 || y == 365 ? "   30 deg" : "   60 deg"));
    }
    // The nine characters of the angle and twelve blanks put the first value at column 21, right
    // under "100m" in the heading.
    EXPECT_EQ(sheet.At(309).substr(0, 21), "    0 deg            ");
    // Values stand flush left in their column, so a penetration of zero would read "0  " here.
    EXPECT_NE(sheet.At(309).substr(21, 3), "0  ") << "a 75 mm round goes through something";
}

// Own infantry: speed, transport, equipment, small arms with totals, and a
// weapon team's main weapon below a single row.
TEST_F(InfoSheetTest, SquadsShowSmallArmsAndTheirWeapon)
{
    controller->localSide = 1;
    Infantry* squad = NewSquad(kRifleSquad, kForceUsArmy);
    // These fields make up the line at y 59: the kind picks the name, the counts go in front, and
    // a comma joins the two parts.
    squad->antiTankItems = 2;
    squad->antiTankItemKind = 52;
    squad->charges = 1;
    SheetRecordingCanvas sheet = Sheet(*squad);
    EXPECT_EQ(sheet.At(29), "Classe de vitesse:  Rapide");
    EXPECT_EQ(sheet.At(44), "Cap. de trans.:  2");
    EXPECT_EQ(sheet.At(59), "2 Grenade(s) \xE0 fusil, 1 Charge(s) explo.");
    EXPECT_EQ(sheet.At(90), "Arme         Port\xE9" "e: 40m  100m  250m  500m 1000m");
    // Men, weapon, then a value for each range. A weapon's row leaves a range blank where the
    // totals print 0, as under 1000m.
    EXPECT_EQ(sheet.At(110), "10 M1 Garand         240   170    80    30      ");
    EXPECT_EQ(sheet.At(125), " 1 BAR                65    52    28    11      ");
    EXPECT_EQ(sheet.At(140), " 1 Thompson           46    22                  ");
    const TextCall* totals = sheet.Find("PUISSANCE TOTALE");
    ASSERT_NE(totals, nullptr);
    // The sums of the three rows above: 240 + 65 + 46 = 351 at 40m, 170 + 52 + 22 = 244 at 100m,
    // 80 + 28 = 108 at 250m and 30 + 11 = 41 at 500m.
    EXPECT_EQ(totals->text, "PUISSANCE TOTALE     351   244   108    41     0");
    EXPECT_EQ(totals->y, 158);
    EXPECT_EQ(totals->colour, (std::array<int32_t, 3>{180, 230, 255}));
    // Copied out, because assigning a new canvas to sheet below leaves the totals pointer
    // dangling.
    const std::string fullTotals = totals->text;

    // Men lost from the first weapon shrink its row and the totals.
    squad->menByWeapon[0] = 5;
    sheet = Sheet(*squad);
    EXPECT_EQ(sheet.At(110).substr(0, 14), " 5 M1 Garand  ");
    EXPECT_NE(sheet.Find("PUISSANCE TOTALE")->text, fullTotals);

    // One small arm: no totals, the weapon line 14 below 128.
    const SheetRecordingCanvas team = Sheet(*NewSquad(kBazookaTeam, kForceUsArmy));
    EXPECT_EQ(team.Find("PUISSANCE TOTALE"), nullptr);
    EXPECT_EQ(team.At(142), "Arme principale:  60mm   82 m/sec   rayon EXP = 6");
    EXPECT_EQ(team.At(159), "Port\xE9" "e maximale:  150m");
    // A 150 m weapon has its 100 m column only; a hollow charge is "CC".
    const std::string row = team.At(211);
    EXPECT_EQ(row.substr(0, 21), "    0 deg            ");
    EXPECT_EQ(row.substr(48), "CC (c)");
    // From column 21 the first blank ends the 100 m value, and the next character after the blanks
    // must be the label at 48. A value under 500m, 1000m or 2000m would be found earlier.
    EXPECT_EQ(row.find_first_not_of(' ', row.find(' ', 21)), 48u) << row;

    // A headquarters shows its command bonuses instead, in font 1.
    Infantry* leader = NewSquad(kCompanyHeadquarters, kForceUsArmy);
    // Morale is left at 0 to show that a bonus of nothing drops out of the line while the others
    // close up.
    const int32_t values[4] = {2, 1, 0, 3};  // control, combat, morale, stealth
    for (int32_t field = 0; field < 4; ++field)
        leader->SetLeaderBonus(field, values[field]);
    const SheetRecordingCanvas headquarters = Sheet(*leader);
    const TextCall* bonuses = headquarters.Find("Contr\xF4le");
    ASSERT_NE(bonuses, nullptr) << headquarters.Dump();
    EXPECT_EQ(bonuses->text, "Contr\xF4le +2  Combat +1  Discr\xE9tion +3");
    EXPECT_EQ(bonuses->y, 59);
    EXPECT_EQ(bonuses->font, 1);
    EXPECT_EQ(bonuses->colour, (std::array<int32_t, 3>{255, 100, 100}));
}

// The rows of the armour table change with the type's record.
TEST_F(InfoSheetTest, ArmourTableShowsQualityRoofsAndSkirts)
{
    using namespace dblayout::vehicle;
    constexpr char kHeadingEnd[] = "Front    Flanc    Arri\xE8re";
    // Record values with the heading and roof line they give. Quality 0 prints no percentage; 1, 2
    // and 3 print 95, 90 and 85. Equal roofs give one number. With two different ones the tank
    // names hull and turret, while the half-track prints "10 & 8". A turret roof of 0 over an
    // armoured hull adds a note in brackets.
    struct Case {
        int32_t type;
        int32_t quality;
        int32_t turretRoof;
        int32_t hullRoof;
        int32_t skirts;
        const char* heading;  // before the column names
        // Normally 26. The roof text with the skirts has 34 characters, ten past 24, so it starts
        // at 26 - 10 = 16; "10 (partiellement ouvert)" has 25 and starts at 25.
        int32_t roofColumn;   // where the roof's values start
        const char* roof;
    } const cases[] = {
        {kPanzerIvH, 0, 0, 0, 0, "Blindage ", 26, ""},
        {kPanzerIvH, 2, 10, 10, 0, "Blindage (90% d'eff.)", 26, "10"},
        {kPanzerIvH, 1, 25, 10, 0, "Blindage (95% d'eff.)", 26, "10 caisse 25 tourelle"},
        {kPanzerIvH, 3, 0, 10, 0, "Blindage (85% d'eff.)", 26, "10 (toit ouvert)"},
        // Past 24 characters the label gives up a column for each.
        {kPanzerIvH, 0, 25, 10, 1, "Blindage ", 16, "10 caisse 25 tourelle   (Sch\xFCrzen)"},
        {kSdKfz251, 0, 8, 10, 0, "Blindage ", 26, "10 & 8"},
        {kSdKfz251, 0, 0, 10, 0, "Blindage ", 25, "10 (partiellement ouvert)"},
    };
    auto padded = [](std::string text, int32_t column) {
        text.resize(std::max<size_t>(text.size(), static_cast<size_t>(column)), ' ');
        return text;
    };
    for (const Case& c : cases) {
        // Each case writes these four values, so nothing is carried over from the case before. The
        // roof record holds two 2-byte numbers, the turret's first and the hull's 2 bytes on.
        SetInt(dblayout::kTableVehicles, c.type, kArmourQuality, 4, c.quality);
        SetInt(dblayout::kTableVehicles, c.type, kRoofArmour, 2, c.turretRoof);
        SetInt(dblayout::kTableVehicles, c.type, kRoofArmour + 2, 2, c.hullRoof);
        SetInt(dblayout::kTableVehicles, c.type, kSpacedArmourKind, 4, c.skirts);
        // The changed records count from here on, so the tank is created after the reload.
        ASSERT_TRUE(Reload());
        const SheetRecordingCanvas sheet = Sheet(*NewTank(c.type, kForceGermanArmy));
        const TextCall* heading = sheet.Find("Blindage ");
        ASSERT_NE(heading, nullptr) << c.type << "\n" << sheet.Dump();
        EXPECT_EQ(heading->text, padded(c.heading, 26) + kHeadingEnd);
        EXPECT_EQ(heading->font, 2);
        const TextCall* roof = sheet.Find("  Toit");
        ASSERT_NE(roof, nullptr);
        EXPECT_EQ(roof->text, padded(c.turretRoof == 0 && c.hullRoof == 0 ? "  Toit ouvert" : "  Toit  ", c.roofColumn) + c.roof) << c.type << " " << c.turretRoof << " " << c.hullRoof;
        // Both pointers lead into the same texts, so their difference counts the lines between
        // them: on the first test's sheet, four lines of 14 lead from 139 to 195.
        EXPECT_EQ(roof->y, heading->y + 14 * (roof - heading));
    }
}

// A distance gets its column when the gun reaches it, the limit included: 1999 m still lacks the
// 2000m column, 2000 m has it.
TEST_F(InfoSheetTest, PenetrationColumnsFollowTheGunsRange)
{
    const int32_t gun = FindVehicleType(kPanzerIvH)->mainWeapon;
    struct Case {
        float range;
        // Four of the fields are fixed, so 5 means one value, under 100m, and 8 means four.
        size_t fields;  // "0", "deg", the values, "AC", "(p)"
    } const cases[] = {{400.0f, 5}, {500.0f, 6}, {1999.0f, 7}, {2000.0f, 8}};
    for (const Case& c : cases) {
        SetFloat(dblayout::kTableWeapons, gun, dblayout::weapon::kMaxRange, c.range);
        ASSERT_TRUE(Reload());
        const SheetRecordingCanvas sheet = Sheet(*NewTank(kPanzerIvH, kForceGermanArmy));
        const TextCall* row = sheet.Find("    0 deg");
        ASSERT_NE(row, nullptr) << sheet.Dump();
        EXPECT_EQ(row->text.substr(48), "AC (p)") << row->text;
        size_t fields = 0;
        // Counts the starts of words: a character that isn't blank, with a blank or nothing before
        // it. i == 0 is tested first so that i - 1 can't wrap.
        for (size_t i = 0; i < row->text.size(); ++i)
            fields += row->text[i] != ' ' && (i == 0 || row->text[i - 1] == ' ');
        EXPECT_EQ(fields, c.fields) << c.range << ": " << row->text;
    }
}

TEST_F(InfoSheetTest, AWeightOfZeroGivesNoPowerPerTon)
{
    SetInt(dblayout::kTableVehicles, kPanzerIvH, dblayout::vehicle::kWeight, 2, 0);
    ASSERT_TRUE(Reload());
    const SheetRecordingCanvas sheet = Sheet(*NewTank(kPanzerIvH, kForceGermanArmy));
    const TextCall* label = sheet.Find("Puissance moteur:");
    ASSERT_NE(label, nullptr);
    // The label and its value are two texts on one row, so the label's y finds the value at x 125.
    const std::string value = sheet.At(label->y, 125);
    EXPECT_EQ(value.substr(value.size() - 14), "  (0.0 ch/ton)") << value;
}

// What an enemy shows depends on how well the viewing side has made it out;
// with less than total tactical uncertainty everything shows.
TEST_F(InfoSheetTest, NoticesFollowTheSpotLevel)
{
    const std::string notice = "Aucune information suppl\xE9mentaire...";
    // Vehicles show details at spot level 3, infantry not before 4. The designation hangs on the
    // uncertainty option instead: hidden at 2, shown at 1 and 0 even where the details are not.
    struct Case {
        bool vehicle;
        int32_t spotLevel;
        int32_t uncertainty;
        bool details;
        bool designation;
    } const cases[] = {
        {true, 2, 2, false, false}, {true, 3, 2, true, false},  {false, 3, 2, false, false},
        {false, 4, 2, true, false}, {true, 2, 1, false, true},  {false, 4, 0, true, true},
    };
    for (const Case& c : cases) {
        controller->options[kOptionUncertainty] = c.uncertainty;
        Unit* unit = c.vehicle ? static_cast<Unit*>(NewTank(kShermanM4, kForceUsArmy))
                               : static_cast<Unit*>(NewSquad(kRifleSquad, kForceUsArmy));
        unit->spotLevel = c.spotLevel;
        const SheetRecordingCanvas sheet = Sheet(*unit);
        const std::string title = sheet.At(8);
        SCOPED_TRACE(title + "\n" + sheet.Dump());
        // Without a designation the title begins with the side; with one, the side comes later in
        // the text.
        EXPECT_EQ(title.rfind("Alli\xE9s ", 0) != 0, c.designation);
        EXPECT_NE(title.find("Alli\xE9s "), std::string::npos);
        // The notice and the details exclude each other, and beside the notice only the title is
        // left.
        EXPECT_EQ(sheet.At(kNoticeYForTest) == notice, !c.details);
        if (!c.details) {
            EXPECT_EQ(sheet.texts.size(), 2u);
        }
        if (!c.designation) {
            EXPECT_TRUE(sheet.At(59).empty()) << "the enemy's equipment needs full information";
        }
    }
}

TEST_F(InfoSheetTest, FortificationsAndAircraftShowTheirTitle)
{
    auto* wire = new Fortification;
    wire->InitFromType(kFortWire, 1, 30.0f, 30.0f, 0.0f);
    battle->Units().Append(wire);
    auto* flag = new Fortification;
    flag->InitFromType(kFortFlagA, 0, 40.0f, 40.0f, 0.0f);
    battle->Units().Append(flag);
    auto* aircraft = new Aircraft;
    aircraft->Init(1, 2);
    battle->Units().Append(aircraft);

    for (Unit* unit : {static_cast<Unit*>(wire), static_cast<Unit*>(flag), static_cast<Unit*>(aircraft)}) {
        for (int32_t page : {kSheetPageDetails, kSheetPageCasualties}) {
            const SheetRecordingCanvas sheet = Sheet(*unit, page);
            SCOPED_TRACE(sheet.Dump());
            ASSERT_EQ(sheet.pictures.size(), 1u);
            EXPECT_EQ(sheet.pictures[0], (std::array<int32_t, 3>{10037, 348, 16}));
            const bool fortification = unit != aircraft;
            if (fortification) {
                ASSERT_EQ(sheet.texts.size(), 1u);
            }
            const TextCall& title = sheet.texts.front();
            EXPECT_EQ(title.y, 8);
            EXPECT_EQ(title.colour, (std::array<int32_t, 3>{100, 100, 255}));
            // Wire and aircraft are Allied, so their titles must start with the side's name, at 0;
            // the German flag's must not contain it.
            EXPECT_EQ(title.text.find("Alli\xE9s "), unit == flag ? std::string::npos : size_t{0});
        }
    }
    // An aircraft of a side that may leave the map for points says so.
    aircraft->inPlay = true;
    aircraft->countsForScore = true;
    battle->exitAllowed[static_cast<int32_t>(SideIndexOf(aircraft->side))] = true;
    const SheetRecordingCanvas sheet = Sheet(*aircraft);
    ASSERT_EQ(sheet.texts.size(), 3u) << sheet.Dump();
    EXPECT_EQ(sheet.At(66, 399), "Peut sortir de la carte");
    EXPECT_EQ(sheet.At(78, 399), "pour donner des points");
    EXPECT_EQ(sheet.texts[1].alignment, 1);
}

TEST_F(InfoSheetTest, CasualtiesPageListsTheTally)
{
    Vehicle* tank = NewTank(kPanzerIvH, kForceGermanArmy);
    EXPECT_EQ(Sheet(*tank, kSheetPageCasualties).At(29), "Aucune perte occasionn\xE9" "e...");
    tank->tally.menOutOfAction = 1;
    tank->tally.guns = 2;
    tank->tally.aircraft = 1;
    // Two of one type are merged into a single line with a count, while -1 stands for a vehicle
    // that was not identified.
    tank->tally.AddItem(kShermanM4);
    tank->tally.AddItem(kShermanM4);
    tank->tally.AddItem(-1);
    const SheetRecordingCanvas sheet = Sheet(*tank, kSheetPageCasualties);
    const std::string sherman(FindVehicleType(kShermanM4)->shortName.View());
    const std::vector<std::string> lines = {
        "1 fantassin mis hors de combat", "2 canons d\xE9truits", "1 avion abattu",
        "2 " + sherman + "s d\xE9truit", "1 v\xE9hicule non-identifi\xE9 d\xE9truit"};
    // The title comes first, so line i of the list is text i + 1; no further line may follow the
    // five.
    ASSERT_EQ(sheet.texts.size(), lines.size() + 1) << sheet.Dump();
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(sheet.texts[i + 1].text, lines[i]);
        EXPECT_EQ(sheet.texts[i + 1].y, 29 + 15 * static_cast<int32_t>(i));
        EXPECT_EQ(sheet.texts[i + 1].font, 0);
    }

    // The enemy's losses are its own business.
    Vehicle* enemy = NewTank(kShermanM4, kForceUsArmy);
    // Even level 4, at which an enemy squad shows its details, doesn't reveal what the unit has
    // destroyed.
    enemy->spotLevel = 4;
    enemy->tally.guns = 1;
    EXPECT_EQ(Sheet(*enemy, kSheetPageCasualties).At(29), "Pas d'information sur les pertes caus\xE9" "es");
}

// A pane whose timer runs what the test gives it.
class TickPane : public Pane {
public:
    void TimerTick() override
    {
        if (onTick)
            onTick();
    }
    std::function<void()> onTick;
};

// The sheet as a pane on a 640 by 480 screen with the game's pictures.
class SheetScreenTest : public InfoSheetTest {
protected:
    // The backend and the picture folder are in place before the application starts, and the view
    // is made last, on the finished battle.
    void SetUp() override
    {
        InfoSheetTest::SetUp();
        backend = &platform::InstallHeadlessBackend({640, 480});
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        app = picturetest::StartApplication(subsystems);
        view = std::make_unique<BattleMapView>(*battle, *battle->map);
    }
    // Undone in reverse: the view closes its sheet while the application's panes still exist, and
    // the battle goes last with the base.
    void TearDown() override
    {
        view.reset();
        app.reset();
        SetPictureFolder("");
        platform::InstallBackend(nullptr);
        InfoSheetTest::TearDown();
    }

    platform::Surface16 Shown(const Rect& area) const { return ScreenArea(*backend, area); }
    // One turn of the main loop. Timers run in it and the screen is drawn, so a test calls it
    // before it looks at pixels.
    void Pass() { app->MainLoopStep(); }

    platform::HeadlessBackend* backend = nullptr;
    picturetest::PictureSubsystems subsystems;
    std::unique_ptr<Application> app;
    std::unique_ptr<BattleMapView> view;
};

TEST_F(SheetScreenTest, OpensOnTheSelectionKeepsItsPageAndClosesWithoutOne)
{
    Vehicle* tank = NewTank(kPanzerIvH, kForceGermanArmy);
    Infantry* squad = NewSquad(kRifleSquad, kForceGermanArmy);
    view->ToggleInfoSheet();
    EXPECT_EQ(view->InfoSheet(), nullptr) << "nothing selected, nothing opens";

    battle->selectedUnit = tank;
    view->ToggleInfoSheet();
    UnitInfoSheet* sheet = view->InfoSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->ShownUnit(), tank);
    EXPECT_EQ(sheet->Page(), kSheetPageDetails);
    EXPECT_EQ(sheet->GetScreenBounds(), (Rect{0, 0, UnitInfoSheet::kWidth, UnitInfoSheet::kHeight}));
    ASSERT_EQ(sheet->ChildCount(), 1);
    EXPECT_EQ(sheet->ChildAtIndex(0)->GetScreenBounds(), (Rect{348, 16, 400, 52}));

    // The casualties page stays for the next unit selected.
    view->ToggleInfoSheetPage();
    battle->selectedUnit = squad;
    // Kept before the refresh: comparing serials proves it is the same sheet, where a deleted one
    // and its successor could share an address.
    const uint64_t sheetSerial = sheet->Serial();
    view->RefreshInfoSheet();
    ASSERT_EQ(SerialOf(view->InfoSheet()), sheetSerial);
    EXPECT_EQ(sheet->ShownUnit(), squad);
    EXPECT_EQ(sheet->Page(), kSheetPageCasualties);

    battle->selectedUnit = nullptr;
    view->RefreshInfoSheet();
    EXPECT_EQ(view->InfoSheet(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);

    // Open again: the details page first; Enter again closes it.
    battle->selectedUnit = squad;
    view->ToggleInfoSheet();
    ASSERT_NE(view->InfoSheet(), nullptr);
    EXPECT_EQ(view->InfoSheet()->Page(), kSheetPageDetails);
    view->ToggleInfoSheet();
    EXPECT_EQ(view->InfoSheet(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
}

TEST_F(SheetScreenTest, ClosingDuringATimerPassDeletesTheSheetAfterIt)
{
    battle->selectedUnit = NewTank(kPanzerIvH, kForceGermanArmy);
    view->ToggleInfoSheet();
    ASSERT_NE(view->InfoSheet(), nullptr);
    auto* ticker = new TickPane;
    // Without a parent it comes under the root pane, which explains the counts below: ticker and
    // sheet make 2, the ticker alone 1.
    ticker->Init(nullptr, 600, 0, 10, 10);
    // An interval of 0 lets it tick in the single pass that follows.
    ticker->SetTimerInterval(0);
    int32_t childrenDuringTick = -1;
    bool hiddenDuringTick = false;
    ticker->onTick = [&] {
        // A second tick in the pass would otherwise open the sheet again, since the call is a
        // toggle.
        if (view->InfoSheet() == nullptr)
            return;
        // Fetched first, because after the toggle InfoSheet() is null while the pane itself still
        // exists until the pass ends.
        UnitInfoSheet* sheet = view->InfoSheet();
        view->ToggleInfoSheet();
        EXPECT_EQ(view->InfoSheet(), nullptr);
        childrenDuringTick = app->RootPane()->ChildCount();
        hiddenDuringTick = !sheet->IsVisible();
    };
    Pass();
    EXPECT_EQ(childrenDuringTick, 2) << "the sheet stays while the pass runs";
    EXPECT_TRUE(hiddenDuringTick);
    EXPECT_EQ(app->RootPane()->ChildCount(), 1) << "and goes at its end";
}

TEST_F(SheetScreenTest, ForgettingTheUnitClosesItsSheetOnly)
{
    Vehicle* tank = NewTank(kPanzerIvH, kForceGermanArmy);
    Infantry* squad = NewSquad(kRifleSquad, kForceGermanArmy);
    battle->selectedUnit = tank;
    view->ToggleInfoSheet();
    view->ForgetUnit(*squad);
    ASSERT_NE(view->InfoSheet(), nullptr);
    view->ForgetUnit(*tank);
    EXPECT_EQ(view->InfoSheet(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);

    // A sheet still open goes with the map's view.
    view->ToggleInfoSheet();
    ASSERT_NE(view->InfoSheet(), nullptr);
    view.reset();
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
}

// The battle reaches the sheet through the installed view, for its own map.
TEST_F(SheetScreenTest, TheBattleReachesTheSheetThroughTheView)
{
    GameBattleView gameView;
    // The installed view is a pointer to a local object, so it is taken out again at the end,
    // before gameView is destroyed.
    SetBattleView(&gameView);
    Vehicle* tank = NewTank(kPanzerIvH, kForceGermanArmy);
    battle->selectedUnit = tank;
    GetBattleView().ToggleInfoSheet();
    BattleMapView* mapView = gameView.For(*battle);
    ASSERT_NE(mapView, nullptr);
    ASSERT_NE(mapView->InfoSheet(), nullptr);
    GetBattleView().ToggleInfoSheetPage();
    EXPECT_EQ(mapView->InfoSheet()->Page(), kSheetPageCasualties);
    GetBattleView().CloseInfoSheet(*battle);
    EXPECT_EQ(mapView->InfoSheet(), nullptr);

    GetBattleView().ToggleInfoSheet();
    GetBattleView().ForgetUnit(*battle, *tank);
    EXPECT_EQ(mapView->InfoSheet(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 0);
    SetBattleView(nullptr);
}

TEST_F(SheetScreenTest, GoldenSheetsOfATankAndASquad)
{
    struct Case {
        Unit* unit;
        const char* image;
    } const cases[] = {
        {NewTank(kPanzerIvH, kForceGermanArmy), "info_sheet_tank"},
        {NewSquad(kGermanSquad, kForceGermanArmy), "info_sheet_squad"},
    };
    for (const Case& c : cases) {
        battle->selectedUnit = c.unit;
        view->ToggleInfoSheet();
        ASSERT_NE(view->InfoSheet(), nullptr);
        // This pass draws the opened sheet for the comparison; the one after closing clears it
        // away before the next unit's turn.
        Pass();
        CompareWithGolden(Shown({0, 0, UnitInfoSheet::kWidth, UnitInfoSheet::kHeight}), c.image, "view");
        view->ToggleInfoSheet();
        Pass();
    }
}

}  // namespace
}  // namespace sheettest
