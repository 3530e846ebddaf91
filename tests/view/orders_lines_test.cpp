/*
 * Checks the lines and labels the map view draws while an order is aimed, moved or set up, by
 * recording the drawing on a canvas and reading it back. A test places units on a small painted
 * map, selects one through battle->selectedUnit, then calls Begin for the order, At for the cursor
 * and one of the view's Draw functions. The recording is cleared by Begin, so a further draw under
 * the same order needs its own Clear first. Expected names, ground texts and ratings are asked of
 * the units themselves, which leaves the tests to fix which text appears, on which row and in
 * which colour.
 */
#include "view/orders_test_support.h"
#include "view/recording_canvas.h"

#include <map>
#include <string>
#include <utility>

#include "foundation/random.h"
#include "map/ground_object.h"

namespace viewtest {
namespace {

constexpr int32_t kWoodsCode = 14;
// The shooter stands on this y, so for a cursor on the same row the distance is simply the
// difference in x.
constexpr float kRow = 100.0f;

// The shooter at x 100 is selected when a test body starts. A test that aims with another unit has
// to select that one itself, except through AddTankDuel, which selects its tank.
class OrdersLinesTest : public OrdersTest {
protected:
    void PrepareMap() override
    {
        // 800 x 200 units of open ground, a belt of woods from x 300 to 400.
        PaintBuilder paint(40, 10);
        // The 40 columns span 800 units, so a column is 20 wide: columns 15 to 19 cover x 300 to
        // 400. The belt fills all 10 rows, so no line along the map can pass around it.
        for (int32_t x = 15; x < 20; ++x) {
            for (int32_t y = 0; y < 10; ++y)
                paint.Code(x, y, kWoodsCode);
        }
        // The pointer is overwritten on the next line, so the old map has to be freed first or it
        // would leak.
        delete battle->map;
        battle->map = new BattleMap;
        ASSERT_TRUE(battle->map->LoadPaint(paint.Take()));
    }
    void SetUp() override
    {
        // The base SetUp has to run first, because the lines below already use mapView and battle.
        OrdersTest::SetUp();
        mapView->SetLineCanvas(&canvas);
        shooter = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
        shooter->x = 100.0f;
        shooter->y = kRow;
        battle->selectedUnit = shooter;
    }
    void TearDown() override
    {
        // The canvas is a member of this fixture, so the view is detached from it before the base
        // class takes its own things down and before the canvas is destroyed.
        mapView->SetLineCanvas(nullptr);
        OrdersTest::TearDown();
    }
    // Puts the view into the given order and then empties the canvas, so that whatever the change
    // of order may have drawn is not counted. With dragX at 0 the labels go to the right of the
    // cursor.
    void Begin(int32_t order)
    {
        controller->SetScreenMode(kScreenModeOrders);
        mapView->ExecuteUnitOrder(order, false);
        mapView->Cursor().dragX = 0;
        canvas.Clear();
    }
    // Moves the cursor without drawing. The height is read from the ground under the point, so z
    // always fits x and y; leaving out the last argument clears the hovered unit of an earlier
    // call.
    void At(float x, float y, Unit* hovered = nullptr)
    {
        mapView->Cursor().x = x;
        mapView->Cursor().y = y;
        mapView->Cursor().z = battle->map->GroundHeightAt(x, y);
        mapView->SetHoveredUnit(hovered);
    }
    std::string Name(Unit& unit)
    {
        PString255 name;
        unit.GetDisplayName(name, false);
        return std::string(name.View());
    }
    // A Sherman on the row at x 100, selected, and an identified German one.
    std::pair<Vehicle*, Vehicle*> AddTankDuel(float enemyX, float enemyY)
    {
        Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
        tank->x = 100.0f;
        tank->y = kRow;
        battle->selectedUnit = tank;
        Vehicle* enemy = AddVehicle(kShermanType, kViewGermanForce);
        // The side is set by hand in addition to the force passed to AddVehicle, and the spot
        // level makes the tank an identified target rather than a mere contact.
        enemy->side = SideByte::kGerman;
        enemy->x = enemyX;
        enemy->y = enemyY;
        enemy->spotLevel = kSpotIdentified;
        return {tank, enemy};
    }
    // Asks the shooter for the ground text, whichever unit is selected at the time.
    std::string Terrain(float x, float y)
    {
        PString255 text;
        shooter->DescribeTerrainAt(text, x, y, false);
        return std::string(text.View());
    }

    RecordingCanvas canvas;
    Infantry* shooter = nullptr;
};

TEST_F(OrdersLinesTest, AimingOverOpenGroundReadsTheDistanceTheGroundAndTheFire)
{
    // The second entry of lines is only a placeholder, since the ground text is compared with
    // Terrain instead. A third entry means that a text is expected on row 2; without one, row 2
    // must be absent.
    struct Case {
        int32_t order;       // 0: the line-of-sight tool
        float x;
        std::vector<std::string> lines;
        int32_t red, green, blue;
    } const cases[] = {
        {kOrderTarget, 250.0f, {"150m", "", "Tir de zone"}, 220, 255, 255},
        {kOrderSmoke, 250.0f, {"150m", "", StringOf(9505)}, 220, 255, 255},
        {kOrderLineOfSight, 250.0f, {"150m", ""}, 220, 255, 220},
        // The distance is rounded to the nearest metre, not cut.
        {kOrderLineOfSight, 249.7f, {"150m", ""}, 220, 255, 220},
        {kOrderLineOfSight, 249.4f, {"149m", ""}, 220, 255, 220},
        // Into the woods: the line ends at their edge.
        {kOrderLineOfSight, 450.0f, {"350m", "", StringOf(9504)}, 220, 255, 220},
    };
    for (const Case& c : cases) {
        Begin(c.order);
        At(c.x, kRow);
        mapView->DrawAimingLine(c.order != kOrderLineOfSight);
        std::map<int32_t, std::string> lines = canvas.LinesBelow(static_cast<int32_t>(kRow));
        // Checked before the rows are read, because operator[] on a map adds an empty entry for a
        // missing key and would hide the gap from a later size check.
        ASSERT_GE(lines.size(), 2u) << c.x;
        EXPECT_EQ(lines[0], c.lines[0]) << c.order << " " << c.x;
        EXPECT_EQ(lines[1], Terrain(c.x, kRow)) << c.x;
        if (c.lines.size() > 2) {
            EXPECT_EQ(lines[2], c.lines[2]) << c.order << " " << c.x;
        } else {
            EXPECT_EQ(lines.size(), 2u) << c.order;
        }
        // All the texts of one drawing share a colour, so each is checked and not just the first.
        for (const auto& text : canvas.texts) {
            EXPECT_EQ((std::vector<int32_t>{text.red, text.green, text.blue}),
                      (std::vector<int32_t>{c.red, c.green, c.blue}))
                << text.text;
            // The position is cut to a whole number while the distance is rounded: for x 249.7 the
            // text stands at 249 + 40 = 289, yet reads 150m.
            EXPECT_EQ(text.x, static_cast<int32_t>(c.x) + 40);  // right of the end: the drag point is left
        }
        ASSERT_FALSE(canvas.lines.empty());
        EXPECT_TRUE(canvas.lines[0].wide);
        EXPECT_EQ(canvas.lines[0].from.x, shooter->x);
    }
}

TEST_F(OrdersLinesTest, ATargetOutOfRangeIsSaidSoInYellow)
{
    Infantry* bazooka = AddSquad(*battle, 13, kViewUsForce);
    bazooka->x = 100.0f;
    bazooka->y = kRow;
    battle->selectedUnit = bazooka;
    // The cursor will be 290 - 100 = 190 away. If the weapon reached that far, the checks below
    // would say nothing about the range text.
    ASSERT_FALSE(bazooka->IsInWeaponRange(190.0f, false, 1.0f));
    Begin(kOrderTarget);
    At(290.0f, kRow);
    mapView->DrawAimingLine(true);
    std::map<int32_t, std::string> lines = canvas.LinesBelow(static_cast<int32_t>(kRow));
    EXPECT_EQ(lines[0], "HORS DE PORTEE");
    // The range text replaces only the distance on row 0; the kind of fire keeps its place on row
    // 2.
    EXPECT_EQ(lines[2], "Tir de zone");
    for (const auto& text : canvas.texts)
        EXPECT_EQ((std::vector<int32_t>{text.red, text.green, text.blue}), (std::vector<int32_t>{220, 255, 0}));
}

TEST_F(OrdersLinesTest, ABlockedLineIsDrawnInTwoPartsAtTheBlock)
{
    Begin(kOrderLineOfSight);
    At(600.0f, kRow);
    mapView->DrawAimingLine(false);
    // Two strokes are required before either is indexed: style 22 from the shooter up to the
    // block, then 14 from there to the cursor.
    ASSERT_EQ(canvas.Styles(), (std::vector<int32_t>{22, 14}));
    const float block = canvas.lines[0].to.x;
    // The woods begin at x 300, so the block has to lie beyond that and short of the cursor. Its
    // exact place is left open.
    EXPECT_GT(block, 300.0f);
    EXPECT_LT(block, 600.0f);
    // Compared exactly, since the second stroke must start where the first ends, with no gap or
    // overlap.
    EXPECT_EQ(canvas.lines[1].from.x, block);
    EXPECT_EQ(canvas.lines[1].to.x, 600.0f);
    EXPECT_EQ(canvas.LinesBelow(static_cast<int32_t>(kRow))[2], StringOf(9504));

    // A clear line over open ground in the unit's colour, as bright as the
    // view is clear.
    Begin(kOrderTarget);
    At(250.0f, kRow);
    mapView->DrawAimingLine(true);
    // A style of -1 is recorded for a line that carries its own colour instead of a numbered
    // style.
    ASSERT_EQ(canvas.Styles(), (std::vector<int32_t>{-1}));
    EXPECT_EQ(canvas.lines[0].red, 0.0f);
    // Only the hue is fixed here, equal green and blue without red; the brightness depends on the
    // view and merely has to be above zero.
    EXPECT_GT(canvas.lines[0].green, 0.0f);
    EXPECT_EQ(canvas.lines[0].green, canvas.lines[0].blue);
}

TEST_F(OrdersLinesTest, AHoveredUnitIsNamedAndReadAsATarget)
{
    Infantry* friendSquad = AddSquad(*battle, kViewRifleSquad, kViewUsForce);
    friendSquad->x = 200.0f;
    friendSquad->y = kRow;
    Infantry* enemy = AddSquad(*battle, kViewGermanSquad, kViewGermanForce);
    enemy->x = 250.0f;
    enemy->y = kRow;

    Begin(kOrderTarget);
    At(200.0f, kRow, friendSquad);
    mapView->DrawAimingLine(true);
    std::map<int32_t, std::string> lines = canvas.LinesBelow(static_cast<int32_t>(kRow));
    // The whole map is compared, so an extra row, such as a hit chance against a friend, would
    // fail as well.
    EXPECT_EQ(lines, (std::map<int32_t, std::string>{{0, "100m"}, {1, "Ami - " + Name(*friendSquad)}}));

    // A contact: its name, nothing of a hit.
    enemy->spotLevel = kSpotContact;
    Begin(kOrderTarget);
    At(250.0f, kRow, enemy);
    mapView->DrawAimingLine(true);
    lines = canvas.LinesBelow(static_cast<int32_t>(kRow));
    EXPECT_EQ(lines, (std::map<int32_t, std::string>{{0, "150m"}, {1, "Ennemi - " + Name(*enemy)}}));

    // A seen squad: where it stands, the squad's firepower and its exposure.
    enemy->spotLevel = kSpotIdentified;
    // Order, cursor and hovered unit still stand from the contact case; only the spot level has
    // changed, so clearing the canvas is enough.
    canvas.Clear();
    mapView->DrawAimingLine(true);
    lines = canvas.LinesBelow(static_cast<int32_t>(kRow));
    ASSERT_EQ(lines.size(), 5u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the number open.
    EXPECT_EQ(lines[2].rfind("Exposition: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[2].back(), '%');
    PString255 terrain;
    // The expected ground is the one the enemy reports for its own place, not the one under the
    // cursor as in aiming at open ground.
    enemy->DescribeTerrainHere(terrain);
    EXPECT_EQ(lines[3], "dans " + std::string(terrain.View()));
    // The range is 250 - 100 = 150, and the cast cuts the fraction, so the label has to show a cut
    // number and not a rounded one.
    const int32_t firepower = static_cast<int32_t>(shooter->FirepowerAtRange(150.0f, nullptr, 1, true));
    EXPECT_EQ(lines[4], "Puissance de feu: " + std::to_string(firepower));

    // Out of play: how it went.
    enemy->inPlay = false;
    canvas.Clear();
    mapView->DrawAimingLine(true);
    EXPECT_EQ(canvas.LinesBelow(static_cast<int32_t>(kRow))[1], StringOf(1130) + " " + Name(*enemy));
}

TEST_F(OrdersLinesTest, AnImmobilisedTankShowsItAboveItsRating)
{
    auto [tank, enemy] = AddTankDuel(300.0f, 60.0f);
    enemy->immobilised = true;

    Begin(kOrderTarget);
    At(enemy->x, enemy->y, enemy);
    mapView->DrawAimingLine(true);
    // The labels hang below the cursor, which is at the enemy's y of 60 here and not on the
    // shooter's row.
    std::map<int32_t, std::string> lines = canvas.LinesBelow(60);
    EXPECT_EQ(lines[1], "Ennemi - " + Name(*enemy));
    EXPECT_EQ(lines[2].rfind("Coup au but: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "IMMOBILISE");
    // The rating is worked out from the tank's own choice of ammunition, so the test fixes the row
    // it stands on and not its wording.
    const int32_t ammo = tank->ChooseAmmunition(enemy, false);
    PString255 rating;
    tank->FormatDestructionRating(&rating, ammo, enemy);
    EXPECT_EQ(lines[4], std::string(rating.View()));

    // Mobile again, the rating takes line 3.
    enemy->immobilised = false;
    canvas.Clear();
    mapView->DrawAimingLine(true);
    lines = canvas.LinesBelow(60);
    EXPECT_EQ(lines[3], std::string(rating.View()));
    // Uses count, because reading lines[4] would create the very entry that must not exist.
    EXPECT_EQ(lines.count(4), 0u);
}

TEST_F(OrdersLinesTest, DrawingTheLinesTakesNoDrawAndChangesNoUnit)
{
    Infantry* observer = AddSquad(*battle, kViewObserver, kViewUsForce);
    observer->x = 120.0f;
    observer->y = kRow;
    Infantry* gun = AddSquad(*battle, kViewAntiTankGun, kViewUsForce);
    gun->x = 140.0f;
    gun->y = kRow;
    Vehicle* enemy = AddVehicle(kShermanType, kViewGermanForce);
    enemy->side = SideByte::kGerman;
    enemy->x = 250.0f;
    enemy->y = kRow;
    enemy->spotLevel = kSpotIdentified;
    SetRandomSeed(7);
    // Taken after seeding and compared once at the end, so the 3 units x 2 orders x 2 hover
    // states, 12 drawings in all, and the Begin calls between them must use no random step.
    const uint64_t steps = RandomStepCount();
    for (Unit* unit : {static_cast<Unit*>(shooter), static_cast<Unit*>(observer), static_cast<Unit*>(gun)}) {
        battle->selectedUnit = unit;
        for (int32_t order : {kOrderTarget, kOrderLineOfSight}) {
            Begin(order);
            for (Unit* hovered : {static_cast<Unit*>(nullptr), static_cast<Unit*>(enemy)}) {
                At(250.0f, kRow, hovered);
                // Read after Begin, so the comparison covers what the drawing alone does to the
                // unit.
                const float x = unit->x, heading = unit->heading;
                mapView->DrawAimingLine(order == kOrderTarget);
                EXPECT_EQ(unit->x, x);
                EXPECT_EQ(unit->heading, heading);
                // Holds even with the enemy hovered under a target order: drawing shows a possible
                // target but must not assign it.
                EXPECT_EQ(unit->target, nullptr);
            }
        }
    }
    EXPECT_EQ(RandomStepCount(), steps);
    // The flag is global, so a drawing that left it on would affect whatever runs afterwards.
    EXPECT_FALSE(gHideUnrevealedGroundObjects);
}

TEST_F(OrdersLinesTest, AmbushPlacementShowsWhereAMarkerMayGo)
{
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    tank->x = 100.0f;
    tank->y = kRow;
    battle->selectedUnit = tank;
    Begin(kOrderAmbush);
    ASSERT_TRUE(tank->ambushMarker);
    At(200.0f, kRow);
    mapView->DrawAimingLine(true);
    // The expected style follows the tank's own answer for this point: 18 where a marker may go,
    // 19 where it may not.
    const bool valid = tank->CanPlaceAmbushAt(200.0f, kRow);
    EXPECT_EQ(canvas.Styles(), (std::vector<int32_t>{valid ? 18 : 19}));
    At(700.0f, kRow);
    canvas.Clear();
    mapView->DrawAimingLine(true);
    // Far past the woods: nowhere for a marker.
    EXPECT_EQ(canvas.Styles().back(), 14);
}

TEST_F(OrdersLinesTest, HullDownIsReadAtTheShooterAndAtTheTarget)
{
    // A dug-in tank is hull-down to every point it can see; its hull gun is
    // then out of action, so the shooter's text has no remark about it.
    struct Case {
        bool shooterDugIn, targetDugIn;
    } const cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        // Fresh units, so that no sight entry of an earlier case answers.
        auto [tank, enemy] = AddTankDuel(250.0f, 60.0f);
        tank->dugIn = c.shooterDugIn;
        enemy->dugIn = c.targetDugIn;

        Begin(kOrderTarget);
        At(enemy->x, enemy->y, enemy);
        mapView->DrawAimingLine(true);
        std::map<int32_t, std::string> lines = canvas.LinesBelow(60);
        EXPECT_EQ(lines[2].rfind("Coup au but: ", 0), 0u) << lines[2];
        // The count is tested first so that an absent row reads as empty. The literal is split
        // after \xE9 because a hex escape takes in every hex digit that follows, and the f of
        // "filement" is one.
        EXPECT_EQ(lines.count(4) != 0 ? lines[4] : "", c.targetDugIn ? "En d\xE9" "filement de tir" : "")
            << c.shooterDugIn << c.targetDugIn;
        std::vector<std::string> atShooter;
        for (const auto& text : canvas.texts) {
            // The shooter's remark is found by its exact place, x 100 on the row, which keeps it
            // apart from the target's texts at the cursor. Comparing the whole list also catches a
            // remark drawn twice.
            if (text.x == 100 && text.y == static_cast<int32_t>(kRow))
                atShooter.push_back(text.text);
        }
        EXPECT_EQ(atShooter, c.shooterDugIn ? std::vector<std::string>{"En d\xE9" "filement de tir"}
                                            : std::vector<std::string>{})
            << c.shooterDugIn << c.targetDugIn;
    }
}

TEST_F(OrdersLinesTest, AnObserverAdjustsNearItsFirePointAndAimsAtReferencePoints)
{
    Infantry* observer = AddSquad(*battle, kViewObserver, kViewUsForce);
    observer->x = 100.0f;
    observer->y = kRow;
    ASSERT_TRUE(observer->IsArtilleryObserver());
    battle->selectedUnit = observer;
    auto* reference = dynamic_cast<Fortification*>(
        CreateUnitOfKind(kUnitKindFortification, kFortTargetReference, kViewUsForce, 2));
    ASSERT_NE(reference, nullptr);
    reference->x = 200.0f;
    reference->y = 40.0f;
    // The reference point is put on the map by hand: position, in-play flag and entry in the
    // battle's unit list.
    reference->inPlay = true;
    battle->units.Append(reference);

    // The distance from cursor to fire point decides first: 250 - 160 = 90 adjusts, 250 - 140 =
    // 110 does not. Next comes the reference point at (200, 40): the cursor at (210, 50) is about
    // 14 away and gets the cyan line.
    struct Case {
        float x, y;              // the cursor
        float fireX;             // the observer's fire point, on the row
        int32_t style;           // -1: the cyan line of a reference point
        const char* fireText;
    } const cases[] = {
        {250.0f, kRow, 230.0f, 20, "Ajuster le tir"},
        {250.0f, kRow, 160.0f, 20, "Ajuster le tir"},   // 90 away: still near
        {250.0f, kRow, 140.0f, 21, "Tir de zone"},      // 110 away
        {210.0f, 50.0f, 500.0f, -1, "Tir de zone"},     // within 20 of the reference point
        {230.0f, 40.0f, 500.0f, 21, "Tir de zone"},     // 30 from it
        {210.0f, 50.0f, 230.0f, 20, "Ajuster le tir"},  // the fire point wins
    };
    for (const Case& c : cases) {
        observer->firePointX = c.fireX;
        observer->firePointY = kRow;
        Begin(kOrderObserverTarget);
        At(c.x, c.y);
        mapView->DrawAimingLine(true);
        // Requires exactly one stroke, which also makes the index into canvas.lines below valid.
        ASSERT_EQ(canvas.Styles(), (std::vector<int32_t>{c.style})) << c.x << " " << c.fireX;
        if (c.style < 0) {
            EXPECT_EQ((std::vector<float>{canvas.lines[0].red, canvas.lines[0].green, canvas.lines[0].blue}),
                      (std::vector<float>{0.0f, 1.0f, 1.0f}));
        }
        EXPECT_EQ(canvas.LinesBelow(static_cast<int32_t>(c.y))[2], c.fireText) << c.x << " " << c.fireX;
    }
}

TEST_F(OrdersLinesTest, AnAmbushTheUnitCannotSetOrCoverIsRefused)
{
    Vehicle* tank = AddVehicle(kShermanType, kViewUsForce);
    tank->x = 100.0f;
    tank->y = kRow;
    battle->selectedUnit = tank;
    auto addMarker = [&](float x) {
        auto* marker = dynamic_cast<Fortification*>(
            CreateUnitOfKind(kUnitKindFortification, kFortAmbushMarker, kViewUsForce, 2));
        marker->x = x;
        marker->y = kRow;
        marker->inPlay = true;
        battle->units.Append(marker);
        return marker;
    };
    // Runs one complete aim at a point on the row and returns the styles drawn. Begin clears the
    // canvas, so the calls do not mix.
    auto styleAt = [&](float x, Unit* hovered, int32_t order) {
        Begin(order);
        At(x, kRow, hovered);
        mapView->DrawAimingLine(true);
        return canvas.Styles();
    };
    // A marker in sight and in reach is set; a tank's own marker in the
    // same sight is covered and read as any point.
    ASSERT_TRUE(tank->CanPlaceAmbushAt(200.0f, kRow));
    EXPECT_EQ(styleAt(200.0f, nullptr, kOrderAmbush), (std::vector<int32_t>{18}));
    Fortification* near = addMarker(200.0f);
    ASSERT_TRUE(tank->CoversAmbushMarker(near));
    // Only the refusal is ruled out; which other style the line gets is left open.
    EXPECT_NE(styleAt(200.0f, near, kOrderTarget), (std::vector<int32_t>{19}));

    // An observer covers no marker.
    Infantry* observer = AddSquad(*battle, kViewObserver, kViewUsForce);
    observer->x = 100.0f;
    observer->y = kRow;
    battle->selectedUnit = observer;
    // Marker, point and order are the same as above and only the selected unit differs, so the
    // refusal comes from the observer.
    EXPECT_EQ(styleAt(200.0f, near, kOrderTarget), (std::vector<int32_t>{19}));

    // The side's markers all placed: no further one anywhere.
    battle->selectedUnit = tank;
    // Adds markers until the tank itself reports that no more may be placed, so the limit is not
    // written down here. The bound of 40 ends the loop if that never happens, and the assertion
    // after it then fails.
    for (int32_t i = 0; i < 40 && tank->CanPlaceAmbushAt(250.0f, kRow); ++i)
        addMarker(250.0f);
    ASSERT_FALSE(tank->CanPlaceAmbushAt(250.0f, kRow));
    EXPECT_EQ(styleAt(250.0f, nullptr, kOrderAmbush), (std::vector<int32_t>{19}));
}

TEST_F(OrdersLinesTest, MoveAndSetUpLinesShowTheirStylesAndLabels)
{
    Vehicle* halftrack = AddVehicle(0, kViewUsForce);
    halftrack->x = 160.0f;
    halftrack->y = kRow;
    Begin(kOrderMove);
    At(250.0f, kRow);
    mapView->DrawMoveLine(true);
    ASSERT_EQ(canvas.lines.size(), 1u);
    // The expected style comes from OrderLineStyle, so the test follows that function and not a
    // fixed number.
    EXPECT_EQ(canvas.lines[0].style, OrderLineStyle(kMoveMove, true, false));
    EXPECT_FALSE(canvas.lines[0].wide);
    EXPECT_EQ(canvas.lines[0].from.x, shooter->x);
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, Terrain(250.0f, kRow));
    // The move label sits 8 above the cursor's row, unlike the aiming texts, which are read below
    // it.
    EXPECT_EQ(canvas.texts[0].y, static_cast<int32_t>(kRow) - 8);
    EXPECT_EQ((std::vector<int32_t>{canvas.texts[0].red, canvas.texts[0].green, canvas.texts[0].blue}),
              (std::vector<int32_t>{130, 255, 255}));

    // From the end of the path; over a carrier, boarding.
    shooter->GiveOrder(200.0f, kRow, kOrderMove, nullptr, true, false, false, true);
    canvas.Clear();
    At(160.0f, kRow, halftrack);
    mapView->DrawMoveLine(true);
    // The order just given ends at x 200, so the new line starts there and no longer at the
    // shooter's own x of 100.
    EXPECT_EQ(canvas.lines[0].from.x, 200.0f);
    EXPECT_EQ(canvas.texts[0].text, "Embarquer");

    // Dragging a waypoint: only the label.
    canvas.Clear();
    At(250.0f, kRow);
    mapView->DrawMoveLine(false);
    EXPECT_TRUE(canvas.lines.empty());
    EXPECT_EQ(canvas.texts.size(), 1u);

    // Withdrawing toward the enemy's edge is refused.
    shooter->withdrawing = true;
    // Which edge belongs to the shooter is not assumed. Both ends of the map are tried, and
    // exactly one of them has to be refused with style 16.
    int32_t refused = 0;
    for (float x : {5.0f, 795.0f}) {
        canvas.Clear();
        At(x, kRow);
        mapView->DrawMoveLine(true);
        ASSERT_EQ(canvas.lines.size(), 1u);
        if (!shooter->IsTowardOwnEdge(x, kRow)) {
            EXPECT_EQ(canvas.Styles(), (std::vector<int32_t>{16})) << x;
            ++refused;
        }
    }
    EXPECT_EQ(refused, 1);
    // Switched off again so that the deployment cases below are not judged as a withdrawal.
    shooter->withdrawing = false;

    battle->setupPhase = true;
    // With 20 units to a cell, the first 10 columns put x below 200 in zone 1 and the rest in zone
    // 4. So x 150 is column 7 in zone 1, and x 250 is column 12 in zone 4.
    for (int32_t i = 0; i < battle->map->Width(); ++i) {
        for (int32_t j = 0; j < battle->map->Height(); ++j)
            battle->map->Cell(i, j).setupZone = i < 10 ? 1 : 4;
    }
    struct Case {
        int32_t order;
        bool placement;
        float x;
        int32_t style;
        const char* text;  // null: the ground's name
    } const cases[] = {
        {kOrderSetupMove, true, 150.0f, 15, nullptr},
        {kOrderSetupMove, true, 250.0f, 16, nullptr},  // the other side's zone
        {kOrderSetupFace, false, 250.0f, 17, "Rotation"},
        {kOrderSetupObjective, false, 250.0f, 6, "Cliquez pr\xE8s de la base du drapeau"},
    };
    for (const Case& c : cases) {
        Begin(c.order);
        At(c.x, kRow);
        mapView->DrawSetupLine(c.placement);
        EXPECT_EQ(canvas.Styles(), (std::vector<int32_t>{c.style})) << c.order << " " << c.x;
        ASSERT_EQ(canvas.texts.size(), 1u);
        // A null text in the table stands for the ground's name, which is asked for at the cursor
        // because it depends on the place.
        EXPECT_EQ(canvas.texts[0].text, c.text != nullptr ? std::string(c.text) : Terrain(c.x, kRow));
        EXPECT_EQ(canvas.texts[0].red, 255);
    }
}

}  // namespace
}  // namespace viewtest
