// Game files: the plain header, the body around the battle and operation,
// refusals, damaged files, the autosave and the reload through a temporary
// file, with the game's own battle, operation, opponent memory and editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/mail_armour.h"
#include "foundation/random.h"
#include "foundation/splay_pack.h"
#include "controller/game_file_fixture.h"
#include "controller/screen_probe.h"
#include "object_serial.h"

using namespace gametest;

namespace {

// Offsets in a decoded game file.
struct Layout {
    // Offset of the player mode byte. The side, the turn half and the operation byte follow it,
    // and the tests reach them as body + 1, body + 2 and body + 3.
    size_t body = 0;
    // Two bytes of seed, with the time limit in the two bytes after them, at seed + 2.
    size_t seed = 0;
    // The first briefing's presence byte. When it is 1, a 32-bit length follows at briefings + 1.
    size_t briefings = 0;
    // The version is stored a second time here, after the header's byte 1. A test that wants a
    // consistent file of another version has to change both.
    size_t secondVersion = 0;
    // The block's length byte; in a full block the network flag is at extension + 1 and the link
    // type at extension + 2.
    size_t extension = 0;
    // Holds only for a file with a full extension block, as the game writes it. Once the block is
    // emptied, the flag moves up to extension + 1.
    size_t battleFlag = 0;
};

// Walks the file field by field, because the strings, the opponent's memory and the briefings have
// varying lengths and push the later offsets along. It expects a whole decoded file: a length that
// leads past the end makes bytes.at throw, which fails the test rather than reading stray memory.
Layout Parse(const std::vector<uint8_t>& bytes)
{
    Layout layout;
    // The header is 16 fixed bytes, the last of them the title's length, then the title and the
    // reserved bytes. With the 20 letters of "Titre de la bataille" the body starts at 36 +
    // kGameFileReservedBytes.
    layout.body = 16 + bytes.at(15) + static_cast<size_t>(kGameFileReservedBytes);
    // Steps over the player mode, the side, the turn half and the operation byte.
    size_t p = layout.body + 4;
    for (int i = 0; i < 3; ++i)   // two passwords and the scenario name
        p += 1 + bytes.at(p);
    // Numbers are stored with the high byte first. Each byte is widened to size_t before the
    // shift, so that a high byte of 0x80 or more does not run into the sign bit of an int.
    auto longAt = [&](size_t at) {
        return (size_t{bytes.at(at)} << 24) | (size_t{bytes.at(at + 1)} << 16) | (size_t{bytes.at(at + 2)} << 8) |
               bytes.at(at + 3);
    };
    // A 0 here means that no memory is stored for either side, and the walk already stands at the
    // seed.
    if (bytes.at(p++) != 0) {
        // The opponent's memory: per side a presence byte, then ownership and
        // the count of groups, each its mode, its count and 16-bit references.
        for (int side = 0; side < 2; ++side) {
            if (bytes.at(p++) == 0)
                continue;
            // p stands on the ownership byte, so the count is in the four bytes after it; the two
            // together are the five bytes skipped next.
            size_t groups = longAt(p + 1);
            p += 5;
            // A group takes two bytes of mode, four of count and two for each reference, so a
            // group of one unit is 8 bytes long.
            for (size_t g = 0; g < groups; ++g)
                p += 6 + 2 * longAt(p + 2);
        }
    }
    layout.seed = p;
    p += 4;   // seed and time limit
    layout.briefings = p;
    for (int i = 0; i < 3; ++i) {
        // An absent briefing takes just its presence byte; one of 18 characters takes 1 + 4 + 18 =
        // 23 bytes.
        if (bytes.at(p++) != 0) {
            p += 4 + longAt(p);
        }
    }
    layout.secondVersion = p;
    layout.extension = p + 1;
    // The full block is its length byte and the 255 bytes it announces.
    layout.battleFlag = p + 1 + 256;
    return layout;
}

// Reads a number as the file stores it, high byte first. It works on raw files as well as decoded
// ones, since the header is plain in both.
int32_t Long(const std::vector<uint8_t>& bytes, size_t at)
{
    // The bytes are joined as an unsigned number and converted at the end, so that FF FF FF FF
    // comes out as -1 without shifting into a sign bit.
    return static_cast<int32_t>((uint32_t{bytes.at(at)} << 24) | (uint32_t{bytes.at(at + 1)} << 16) |
                                (uint32_t{bytes.at(at + 2)} << 8) | bytes.at(at + 3));
}

// Where the battle's unit count starts after the flag that a battle
// follows: the scenario's fixed fields, then the list's ownership byte.
constexpr size_t kUnitCountInBattle = 18;

constexpr uint32_t kGoldenSeed = 4242;
// Keeps the file of the cut-file test short, since that test loads once for each length the file
// can be cut to.
constexpr int32_t kSmallMap = 2;

// Ammunition counts with a high byte no game holds, so that each unit's
// counts can be found among the bytes of a file: the first 5, then 1, 2...
constexpr int16_t kMarkedCount = 0x7A00;

// Takes a battle or an operation, as both offer ForEachUnitAndGroupUnit. It has to run before the
// save whose bytes WithAmmunitionInBytes will search.
template <class Data>
void MarkAmmunition(Data& data)
{
    data.ForEachUnitAndGroupUnit([](Unit& unit) {
        // The counts become 0x7A05, 0x7A01, 0x7A02 and so on. The first kind gets 5 so that a
        // rescaled first count can be told from the others.
        for (int32_t k = 0; k < kAmmoKinds; ++k)
            unit.ammunition[k] = static_cast<int16_t>(kMarkedCount + (k == 0 ? 5 : k));
    });
}

// The file as a game before version 3 wrote it: each unit's marked counts
// in a byte each.
std::vector<uint8_t> WithAmmunitionInBytes(const std::vector<uint8_t>& bytes)
{
    // One unit's counts as the current version stores them: two bytes for each kind of ammunition.
    const size_t width = 2 * static_cast<size_t>(kAmmoKinds);
    std::vector<uint8_t> out;
    for (size_t p = 0; p < bytes.size();) {
        // The length is checked first, and the loop below runs only while this holds, so no byte
        // past the end is looked at.
        bool marked = p + width <= bytes.size();
        // A single 0x7A may turn up in other data, so the high byte of each count in the run has
        // to match before the run is taken for a unit's ammunition.
        for (size_t k = 0; marked && k < width; k += 2)
            marked = bytes[p + k] == kMarkedCount >> 8;
        if (!marked) {
            out.push_back(bytes[p++]);
            continue;
        }
        // Only the low bytes are kept: 7A 05 7A 01 becomes 05 01.
        for (size_t k = 1; k < width; k += 2)
            out.push_back(bytes[p + k]);
        // Jumps over the whole run, so that its low bytes are not copied a second time.
        p += width;
    }
    return out;
}

// A mark of the battle in memory that no saved game keeps: a battle that
// has it was not read from a file.
void MarkUnsaved(Battle& battle)
{
    // The kind of event does not matter. After a load the tests expect RecordedEventCount() to be
    // 0, which fails if the marked battle is still the one in memory.
    battle.events.NewEvent(100, 0)->kind = kBattleEventFire;
}

}  // namespace

// --- Round trips

TEST_F(GameFileTest, BattleRoundTripKeepsHeaderBodyAndGameFields)
{
    Battle* typical = TypicalBattle();
    // The serial is kept rather than the address, because a new battle may be given the address of
    // the one just deleted and would then look like the same object.
    const uint64_t typicalSerial = typical->Serial();
    std::string path = Save();
    EXPECT_EQ(std::filesystem::path(path).filename(), "Ma partie.vhx");

    // The plain first 1,024 bytes of the packed file hold the header and
    // the start of the zeros after it.
    std::vector<uint8_t> raw = ScratchFolder::ReadFile(path);
    // The loop over the zeros below indexes up to byte 1,023, so a shorter file has to stop the
    // test here.
    ASSERT_GT(raw.size(), 1024u);
    // The family, then the version. The refusal tests change these same two bytes.
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[1], 4);
    EXPECT_EQ(raw[2], 1);                    // a game in progress
    EXPECT_EQ(Long(raw, 3), 8);              // turns left: 10 - 3 + 1
    EXPECT_EQ(Long(raw, 7), 6);              // three units and three in groups
    // Two 16-bit force codes, German first. The low bytes at 12 and 14 are the ones later tests
    // alter.
    EXPECT_EQ((std::vector<uint8_t>(raw.begin() + 11, raw.begin() + 15)),
              (std::vector<uint8_t>{0, kGermanForce, 0, kAlliedForce}));
    std::string title = "Titre de la bataille";
    ASSERT_EQ(raw[15], title.size());
    EXPECT_EQ(std::string(raw.begin() + 16, raw.begin() + 16 + static_cast<long>(title.size())), title);
    for (size_t i = 16 + title.size(); i < 1024; ++i)
        ASSERT_EQ(raw[i], 0) << i;

    // The selection screen's read: the header alone, the game untouched.
    GameFileHeader header;
    // A selection list may read many headers while a game is open, so the read must leave the
    // current battle in place; the serial check that follows holds it to that.
    ASSERT_TRUE(ReadHeader(path, header));
    EXPECT_EQ(SerialOf(CurrentBattle()), typicalSerial);
    EXPECT_TRUE(header.inProgress);
    EXPECT_EQ(header.turns, 8);
    EXPECT_EQ(header.unitCount, 6);
    EXPECT_EQ(header.forceCodes[0], kGermanForce);
    EXPECT_EQ(header.forceCodes[1], kAlliedForce);
    EXPECT_EQ(header.title.View(), title);

    // The fields are noted and then wiped, so that their being equal again at the end can only
    // come from the load.
    std::string saved = Fields();
    ClearFields();
    // A new battle replaces the one in memory.
    MarkUnsaved(*typical);
    ASSERT_TRUE(Load(path));
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    Battle* battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    // Together with the event count of 0 below, this shows that the load built a new battle
    // instead of keeping or patching the marked one.
    EXPECT_NE(battle->Serial(), typicalSerial);
    EXPECT_EQ(battle->RecordedEventCount(), 0);
    EXPECT_EQ(battle->turn, 3);
    EXPECT_EQ(battle->lastTurn, 10);
    EXPECT_FALSE(battle->setupPhase);
    EXPECT_EQ(UnitTypes(battle->units), (std::vector<int32_t>{kGermanSquad, kAlliedSquad, kAlliedGun}));
    ASSERT_EQ(battle->ReinforcementGroupCount(SideIndex::kAllied), 1);
    // Units in groups are stored apart from the battle's list, which is why the header counts six
    // units and the list above holds three.
    EXPECT_EQ(UnitTypes(*battle->ReinforcementGroupUnits(SideIndex::kAllied, 0)),
              (std::vector<int32_t>{kAlliedSquad, kAlliedGun}));
    // Outside the editor the battle is called after its scenario.
    EXPECT_EQ(battle->title.View(), "Carentan");
    // The opponent's memory names the battle's own units again.
    EXPECT_EQ(battle->aiGroups[0], nullptr);
    EXPECT_EQ(Memory(*battle, 1), (std::vector<std::vector<int32_t>>{{kAiModeCatchAll, kAlliedSquad},
                                                                     {kAiModeStatic, kAlliedGun}}));
    ASSERT_NE(battle->aiGroups[1], nullptr);
    // The file holds numbers for the units, not addresses. Comparing pointers shows that the load
    // turned them back into the new battle's own objects; comparing unit types alone would also
    // accept copies.
    EXPECT_EQ(GroupAt(*battle->aiGroups[1], 0)->UnitAt(0), UnitOf(battle->units, 1));
    EXPECT_TRUE(battle->HasSideBriefing(0));
    EXPECT_FALSE(battle->HasSideBriefing(1));
    EXPECT_EQ(battle->briefings[2], Text("Briefing general\r\nsur deux lignes"));
    EXPECT_EQ(battle->briefings[0], Text("Pour les Allemands"));
    EXPECT_EQ(CurrentOperation(), nullptr);
    // A battle past its first turn has both passwords set, whatever was stored.
    EXPECT_TRUE(controller->passwordSet[0]);
    EXPECT_TRUE(controller->passwordSet[1]);
    // The load has just raised both flags, so they are lowered again before the fields are
    // compared with those noted before it.
    controller->passwordSet[0] = controller->passwordSet[1] = false;
    std::string loaded = Fields();
    EXPECT_EQ(loaded, saved);
}

// With an operation present the header describes the operation and not the battle inside it:
// turns, units, forces and title all come from the operation. The file also gets the extension
// .vhy.
TEST_F(GameFileTest, OperationGoesUnderItsOwnTypeCodeAndCarriesTheBriefings)
{
    Battle* battle = TypicalBattle();
    std::vector<uint8_t> briefing = Text("Operation");
    // The battle loses two of its briefings and the operation gets one for side 1, so that the
    // checks at the end can tell whose briefings came back.
    battle->SetBriefing(0, nullptr);
    battle->SetBriefing(2, nullptr);
    Operation* operation = NewOperation();
    operation->turn = 2;
    operation->lastTurn = 5;
    operation->windowSize = 80;
    operation->title.AssignView("Cobra");
    for (int i = 0; i < 3; ++i)
        AddSquad(operation->units, kGermanSquad, 8, 60.0f, 100.0f + 20.0f * static_cast<float>(i));
    for (int i = 0; i < 4; ++i)
        AddSquad(operation->units, kAlliedSquad, 17, 260.0f, 100.0f + 20.0f * static_cast<float>(i));
    operation->SetBriefing(1, &briefing);
    // Passing false saves without reading the file back, so the game in memory stays and the test
    // can load the file itself.
    controller->AutoSave(false);

    std::string path = scratch.Path("Saved Games/Sauvegarde automatique.vhy");
    ASSERT_TRUE(std::filesystem::exists(path));
    GameFileHeader header;
    ASSERT_TRUE(ReadHeader(path, header));
    // Counted like a battle's turns, with the current one included: 5 - 2 + 1 = 4.
    EXPECT_EQ(header.turns, 4);        // battles left
    // Three German and four Allied squads of the operation. The battle's own six units are not
    // added.
    EXPECT_EQ(header.unitCount, 7);
    // The forces are those of the operation's squads, 8 and 17, which shows that the header did
    // not take them from the battle.
    EXPECT_EQ(header.forceCodes[0], 8);
    EXPECT_EQ(header.forceCodes[1], 17);
    EXPECT_EQ(header.title.View(), "Cobra");
    // The operation byte is the last of the four bytes that open the body. The load hands the same
    // 2 on as fileCarriesOperation.
    EXPECT_EQ(Decoded(path)[Parse(Decoded(path)).body + 3], 2);   // the operation byte

    ClearFields();
    ASSERT_TRUE(Load(path));
    ASSERT_NE(CurrentOperation(), nullptr);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(controller->fileCarriesOperation, 2);
    EXPECT_EQ(CurrentOperation()->windowSize, 80);
    EXPECT_EQ(CurrentOperation()->turn, 2);
    EXPECT_EQ(UnitTypes(CurrentOperation()->units),
              (std::vector<int32_t>{kGermanSquad, kGermanSquad, kGermanSquad, kAlliedSquad, kAlliedSquad, kAlliedSquad,
                                    kAlliedSquad}));
    // Outside the editor the scenario's name replaces the title of the operation as well as the
    // battle's, so "Cobra" lives on only in the header.
    EXPECT_EQ(CurrentOperation()->title.View(), "Carentan");
    EXPECT_EQ(CurrentBattle()->title.View(), "Carentan");
    EXPECT_TRUE(CurrentOperation()->HasSideBriefing(1));
    EXPECT_EQ(CurrentOperation()->briefings[1], briefing);
    EXPECT_FALSE(CurrentBattle()->HasSideBriefing(1));
}

TEST_F(GameFileTest, EditorFilesFixNoPlayersUnlessTheyAreTournamentSaves)
{
    struct Case {
        bool tournament;
        uint8_t playerMode, side, turnHalf;
    };
    // A plain editor file stores mode 0 and side 2, which leaves the players open. A tournament
    // save keeps the controller's mode 2 and side 1.
    for (Case c : {Case{false, 0, 2, 0}, Case{true, 2, 1, 0}}) {
        SCOPED_TRACE(c.tournament);
        Battle* battle = TypicalBattle();
        battle->setupPhase = true;
        battle->turn = 1;
        battle->lastTurn = 12;
        // Both flags are raised so that the zero password bytes below are known to come from the
        // editor's rules and not from flags that were down anyway.
        controller->passwordSet[0] = controller->passwordSet[1] = true;
        controller->localSide = 1;
        controller->playerMode = 2;
        OpenEditor(c.tournament);
        std::string path = Save("Scenarios");

        std::vector<uint8_t> bytes = Decoded(path);
        Layout layout = Parse(bytes);
        EXPECT_EQ(bytes[2], 0);                // not a game in progress
        // At turn 1 of 12 the count is 12 - 1 + 1 = 12.
        EXPECT_EQ(Long(bytes, 3), 12);         // every turn
        EXPECT_EQ(bytes[layout.body], c.playerMode);
        EXPECT_EQ(bytes[layout.body + 1], c.side);
        EXPECT_EQ(bytes[layout.body + 2], c.turnHalf);
        // Both password bytes are 0: the one before the (absent) operation
        // and the one after it, then the events flag.
        EXPECT_EQ(bytes[bytes.size() - 3], 0);
        EXPECT_EQ(bytes[bytes.size() - 2], 0);
        EXPECT_EQ(bytes[bytes.size() - 1], 0);

        // In the editor the header's title stays.
        ASSERT_TRUE(Load(path));
        EXPECT_EQ(CurrentBattle()->title.View(), "Titre de la bataille");
        // The same file is now loaded a second time without an editor, which is what makes the
        // title change from the header's to the scenario's.
        controller->DeleteEditor();
        ClearFields();
        // Set to false beforehand so that the true expected below has to come from the file, whose
        // turn half byte of 0 loads as the second half.
        controller->secondHalf = false;
        ASSERT_TRUE(Load(path));
        EXPECT_EQ(controller->playerMode, c.playerMode);
        EXPECT_EQ(controller->localSide, c.side);
        EXPECT_TRUE(controller->secondHalf);
        // The battle is at set-up on turn 1, so the stored zeros are taken as they are. A battle
        // already played would have had both flags raised.
        EXPECT_FALSE(controller->passwordSet[0]);
        EXPECT_FALSE(controller->passwordSet[1]);
        EXPECT_EQ(CurrentBattle()->title.View(), "Carentan");
    }
}

TEST_F(GameFileTest, SideAndTurnHalfBytesFollowTheGameAndTheFile)
{
    struct Case {
        const char* what;
        int32_t linkType, playerMode, localSide;
        bool mailFile, setupPhase, secondHalf;
        uint8_t side, turnHalf;
    };
    // A turn sent by mail is written for its receiver: side 0 in the second half gives side 1 and
    // half byte 1, which loads as the first half. The same game merely saved stays with its
    // player: side 0 and half byte 0, which loads as the second half again.
    const Case cases[] = {
        {"e-mail turn to the Allied player", kLinkMail, 2, 0, true, false, true, 1, 1},
        {"e-mail turn to the German player", kLinkMail, 2, 1, true, false, false, 0, 0},
        {"e-mail game saved, second half", kLinkMail, 2, 0, false, false, true, 0, 0},
        {"e-mail game saved, first half", kLinkMail, 2, 1, false, false, false, 1, 1},
        {"network game", kLinkNetwork, 2, 1, false, true, false, 1, 1},
        {"hot seat, played", kLinkSameMachine, 2, 0, false, false, false, 0, 1},
        {"hot seat, at set-up", kLinkSameMachine, 2, 0, false, true, false, 0, 0},
        {"against the computer", kLinkSameMachine, 1, 1, false, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Battle* battle = TypicalBattle();
        battle->setupPhase = c.setupPhase;
        controller->linkType = c.linkType;
        controller->playerMode = c.playerMode;
        controller->localSide = c.localSide;
        controller->secondHalf = c.secondHalf;
        std::string path = c.mailFile ? SaveMail() : Save();
        // The file has to be read in the mode that matches how it was written, since a mail file
        // is armoured text and a saved game is packed after a plain start.
        int32_t mode = c.mailFile ? kFileModeReadMail : kFileModeReadPackedHeader;
        std::vector<uint8_t> bytes = Decoded(path, mode);
        size_t body = Parse(bytes).body;
        EXPECT_EQ(bytes[body + 1], c.side);
        EXPECT_EQ(bytes[body + 2], c.turnHalf);

        // Cleared first, so that a value other than 0 after the load can only have come from
        // reading the mail file.
        controller->mailCheckValue = 0;
        ASSERT_TRUE(Load(path, mode));
        EXPECT_EQ(controller->localSide, c.side);
        // The byte is the reverse of the flag: 0 stands for the second half and 1 for the first.
        EXPECT_EQ(controller->secondHalf, c.turnHalf == 0);
        if (c.mailFile) {
            EXPECT_NE(controller->mailCheckValue, 0u);
        }
    }
}

// A carried turn also carries the map as it was when the turn began, for
// its playback: a fire that started during the turn is not in it.
TEST_F(GameFileTest, OnlyTurnsSentByMailCarryThePlayedEvents)
{
    constexpr BattleEventKind kFire = kBattleEventFire;
    constexpr BattleEventKind kSound = kBattleEventSound;
    struct Case {
        const char* what;
        std::vector<BattleEventKind> events;
        int32_t surrender0, surrender1;
        bool mailFile, editor, carried;
    };
    // Events travel only if the file is a mail turn not made in the editor, at least one event is
    // something other than a sound, and the two sides have not both agreed to cease fire. When
    // they do travel, the sounds go with them.
    const Case cases[] = {
        {"fires and sounds", {kFire, kSound, kSound}, 0, 0, true, false, true},
        {"sounds only", {kSound, kSound}, 0, 0, true, false, false},
        {"no events", {}, 0, 0, true, false, false},
        {"agreed cease-fire", {kFire}, kEndStateCeaseFire, kEndStateCeaseFire, true, false, false},
        {"one side proposes", {kFire}, kEndStateCeaseFire, 0, true, false, true},
        {"a saved game", {kFire}, 0, 0, false, false, false},
        {"from the editor", {kFire}, 0, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Battle* battle = TypicalBattle();
        for (size_t i = 0; i < c.events.size(); ++i) {
            BattleEvent* event = battle->events.NewEvent(100 * static_cast<int32_t>(i), 0);
            event->kind = c.events[i];
            event->x = 50.0f;
            event->y = 70.0f;
        }
        battle->surrenderState[0] = c.surrender0;
        battle->surrenderState[1] = c.surrender1;
        // The snapshot has to be taken before the fire is lit. Taken after it, the snapshot would
        // hold the 3 as well, and the check at the end could not tell the two maps apart.
        battle->map->TakeSnapshot();
        battle->map->FireGrid().At(4, 5) = 3;
        controller->linkType = c.mailFile ? kLinkMail : kLinkSameMachine;
        if (c.editor)
            OpenEditor();
        std::string path = c.mailFile ? SaveMail() : Save();
        // The editor is closed before loading, so that the file is read as a game in each case and
        // only the writing differs.
        controller->DeleteEditor();

        ASSERT_TRUE(Load(path, c.mailFile ? kFileModeReadMail : kFileModeReadPackedHeader));
        Battle* loaded = CurrentBattle();
        ASSERT_NE(loaded, nullptr);
        std::vector<BattleEventKind> kinds;
        for (int32_t i = 0; i < loaded->events.Count(); ++i)
            kinds.push_back(loaded->events.At(i)->kind);
        // Both the kinds and their order are compared. A file that carries no events must give an
        // empty list, not just a shorter one.
        EXPECT_EQ(kinds, c.carried ? c.events : std::vector<BattleEventKind>{});
        // With events the grid is the snapshot's, which has 0 in this cell; without them it is the
        // map as it stood when saved, with the fire at 3.
        EXPECT_EQ(loaded->map->FireGrid().At(4, 5), c.carried ? 0 : 3);
    }
}

TEST_F(GameFileTest, TimeLimitSeedAndPasswordsFollowTheirRules)
{
    // The time limit in whole minutes.
    TypicalBattle();
    // One millisecond short of three minutes, to show that the limit is cut down and not rounded:
    // 179999 / 60000 gives 2, which loads as 120000.
    controller->orderTimeLimit = 179999;
    std::string path = Save();
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(controller->orderTimeLimit, 120000);

    // The seed: kept by the host unless the game was chosen on the selection
    // screen.
    struct SeedCase {
        bool host, chosen, taken;
    };
    // Only a host loading a file that was not chosen on the selection screen keeps its own seed.
    // The one combination left out is a guest with a chosen game.
    for (SeedCase c : {SeedCase{true, false, false}, SeedCase{false, false, true}, SeedCase{true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.host) + std::to_string(c.chosen));
        controller->isHost = c.host;
        gChosenScenario = c.chosen ? 1 : 0;
        // A seed the file does not hold, set again for each case because the load before may have
        // replaced it.
        controller->turnSeed = 7;
        ASSERT_TRUE(Load(path));
        EXPECT_EQ(controller->turnSeed, c.taken ? 4242 : 7);
    }
    // The choice is a global and outlives this test, so it is put back, as is the host flag,
    // before the password cases and the tests after them.
    gChosenScenario = 0;
    controller->isHost = true;

    // The password flags as stored, unless the battle was played.
    struct PasswordCase {
        bool setupPhase;
        int32_t turn;
        bool stored0, stored1, set0, set1;
    };
    // The stored flags count only at set-up on turn 1. The third case breaks that by its turn and
    // the fourth by its phase, and either alone raises both flags.
    const PasswordCase passwords[] = {
        {true, 1, false, true, false, true},
        {true, 1, true, false, true, false},
        {true, 2, false, false, true, true},
        {false, 1, false, false, true, true},
    };
    for (const PasswordCase& c : passwords) {
        SCOPED_TRACE(std::to_string(c.setupPhase) + " " + std::to_string(c.turn));
        Battle* battle = TypicalBattle();
        battle->setupPhase = c.setupPhase;
        battle->turn = c.turn;
        controller->passwordSet[0] = c.stored0;
        controller->passwordSet[1] = c.stored1;
        std::string file = Save();
        ASSERT_TRUE(Load(file));
        EXPECT_EQ(controller->passwordSet[0], c.set0);
        EXPECT_EQ(controller->passwordSet[1], c.set1);
    }
}

// The title is the only part of the header that varies in length, so cutting it to 127 bytes keeps
// the header within 16 + 127 = 143 bytes, well inside the 1,024 that stay plain.
TEST_F(GameFileTest, HeaderStaysInsideThePlainPartWhateverTheTitle)
{
    Battle* battle = NewBattle(1);
    // As long as a string with one length byte can be, and twice what the header takes.
    battle->title.AssignView(std::string(255, 'T'));
    std::string path = Save();
    std::vector<uint8_t> raw = ScratchFolder::ReadFile(path);
    // Small as it is, the packed file is shorter than header and zeros.
    EXPECT_LT(raw.size(), 16u + 127 + 1024);
    ASSERT_EQ(raw[15], 127);
    for (size_t i = 16 + 127; i < 1024; ++i)
        ASSERT_EQ(raw[i], 0) << i;
    GameFileHeader header;
    ASSERT_TRUE(ReadHeader(path, header));
    EXPECT_EQ(header.title.View(), std::string(127, 'T'));
    // A battle without units is a legal file: the header counts 0 and the whole file still loads
    // below.
    EXPECT_EQ(header.unitCount, 0);
    ASSERT_TRUE(Load(path));
}

// --- Refusals

TEST_F(GameFileTest, RefusedHeadersLeaveTheGameAsItWas)
{
    TypicalBattle();
    // Saved without packing, so that a single byte can be changed at a known offset and the file
    // written out again.
    std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain), kFileModeReadPlain);
    Layout layout = Parse(good);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        bool mail;
        const char* box;
        int beeps;
    };
    // Three of the cases change the header. The last leaves it alone and changes the second
    // version byte, which is refused in a mail file with a box of its own and without a beep.
    const Case cases[] = {
        {"another family", 0, 3, false, "message box 9", 1},
        {"a newer version", 1, 5, false, "message box 10", 1},
        {"a newer version by mail", 1, 5, true, "message box 10", 1},
        {"an older e-mail file", layout.secondVersion, 3, true, "message box 11", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        std::string path = c.mail ? WriteMail("refused.txt", bytes) : WritePlain("refused.vhx", bytes);
        int32_t mode = c.mail ? kFileModeReadMail : kFileModeReadPlain;
        // A new battle is built for each case, so that what an earlier case did to the game cannot
        // hide or cause a failure in this one.
        const uint64_t current = SerialOf(TypicalBattle());
        controller->playerMode = 2;
        std::string before = Fields();
        ClearLog();
        // The beeps are compared as a difference, since the counter is not set back between cases.
        int beeps = Beeps();
        EXPECT_FALSE(Load(path, mode));
        EXPECT_EQ(Boxes(), (Log{c.box}));
        EXPECT_EQ(Beeps() - beeps, c.beeps);
        EXPECT_EQ(SerialOf(CurrentBattle()), current);
        EXPECT_EQ(Fields(), before);
        if (!c.mail) {
            // The selection screen leaves such a file out without a word.
            ClearLog();
            GameFileHeader header;
            EXPECT_FALSE(ReadHeader(path, header));
            EXPECT_TRUE(Boxes().empty());
        }
    }
}

// Counts no game can write, and bytes after a whole game (plain, packed or
// sent by mail), are refused with the damaged-file box, the game as it was.
TEST_F(GameFileTest, ImpossibleCountsAndBytesAfterTheGameAreRefused)
{
    TypicalBattle();
    const std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain), kFileModeReadPlain);
    // Overwrites four bytes with the high byte first, as the file stores them. The tests use it at
    // offset 3 for the turns and at 7 for the units; the file keeps its length.
    auto withLong = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
        return bytes;
    };
    // Reads from the good file, so that a case can be stated as one more or one fewer: the typical
    // battle's 8 turns become 9 or 7, and its 6 units 7 or 5.
    auto longAt = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | good[at + static_cast<size_t>(i)];
        return value;
    };
    auto withByte = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::vector<uint8_t> junk = good;
    // A block of junk and, below, a single zero byte, because neither the amount nor the value of
    // what follows a game may matter.
    junk.insert(junk.end(), 4096, 0xA5);
    std::vector<uint8_t> oneMore = good;
    oneMore.push_back(0);
    const std::vector<uint8_t> packedJunk = [&] {
        // The junk goes in after the packing, so it lies behind the packed data itself and not
        // behind the game once unpacked.
        std::vector<uint8_t> bytes = SplayPackBytes(good.data(), good.size(), true);
        bytes.insert(bytes.end(), 1 << 20, 0x5A);
        return bytes;
    }();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t mode;
        GameFileCheck check;
    };
    // There are two stages of refusal. Numbers outside the limits fail on the header alone;
    // numbers within them, such as -1 turns or 400,000 units, pass it and are refused only when
    // compared with the game that follows.
    const Case cases[] = {
        {"turns 0x7FFFFFFF", withLong(3, 0x7FFFFFFF), kFileModeReadPlain, GameFileCheck::kImpossibleCounts},
        {"turns below the least", withLong(3, static_cast<uint32_t>(-kMostHeaderTurns - 1)), kFileModeReadPlain,
         GameFileCheck::kImpossibleCounts},
        {"units 0x7FFFFFFF", withLong(7, 0x7FFFFFFF), kFileModeReadPlain, GameFileCheck::kImpossibleCounts},
        {"negative units", withLong(7, 0xFFFFFFFF), kFileModeReadPlain, GameFileCheck::kImpossibleCounts},
        {"junk after the game", junk, kFileModeReadPlain, GameFileCheck::kBytesAfterEnd},
        {"one byte after the game", oneMore, kFileModeReadPlain, GameFileCheck::kBytesAfterEnd},
        {"a family below ours", withByte(0, kGameFileFamily - 1), kFileModeReadPlain, GameFileCheck::kOtherFamily},
        {"a reserved byte set", withByte(Parse(good).body - 1, 1), kFileModeReadPlain,
         GameFileCheck::kReservedBytesSet},
        {"one turn more than the game has", withLong(3, longAt(3) + 1), kFileModeReadPlain,
         GameFileCheck::kHeaderAgainstBody},
        {"negative turns", withLong(3, static_cast<uint32_t>(-1)), kFileModeReadPlain,
         GameFileCheck::kHeaderAgainstBody},
        {"one unit more than the game has", withLong(7, longAt(7) + 1), kFileModeReadPlain,
         GameFileCheck::kHeaderAgainstBody},
        {"one unit fewer than the game has", withLong(7, longAt(7) - 1), kFileModeReadPlain,
         GameFileCheck::kHeaderAgainstBody},
        {"no units for a game that has some", withLong(7, 0), kFileModeReadPlain, GameFileCheck::kHeaderAgainstBody},
        {"one turn fewer than the game has", withLong(3, longAt(3) - 1), kFileModeReadPlain,
         GameFileCheck::kHeaderAgainstBody},
        {"400,000 units", withLong(7, 400000), kFileModeReadPlain, GameFileCheck::kHeaderAgainstBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WritePlain("refused.vhx", c.bytes);
        const uint64_t current = SerialOf(TypicalBattle());
        controller->playerMode = 2;
        std::string before = Fields();
        ClearLog();
        EXPECT_FALSE(Load(path, c.mode));
        // The box is the same for most of these refusals, so the check's own value is compared to
        // show that each file was refused for the intended reason.
        EXPECT_EQ(controller->lastLoadCheck, c.check);
        // Only a file of another family says so; the rest are damaged.
        EXPECT_EQ(Boxes(), (Log{c.check == GameFileCheck::kOtherFamily ? "message box 9" : "message box 25"}));
        EXPECT_EQ(Fields(), before);
        // Only impossible counts are held to these two points here. A count that merely disagrees
        // with the body cannot be found from the header, so the header read is not expected to
        // fail.
        if (c.check == GameFileCheck::kImpossibleCounts) {
            EXPECT_EQ(SerialOf(CurrentBattle()), current);
            GameFileHeader header;
            EXPECT_FALSE(ReadHeader(path, header));
        }
    }
    // A megabyte of junk after a packed game: the stream refuses to unpack it.
    bool failed = false;
    // The file is opened directly instead of through Load, to show that the refusal comes from the
    // stream, before any of the game is read.
    EXPECT_EQ(controller->Files().OpenChosenFile(PString255(WritePlain("junk.vhx", packedJunk)),
                                                 kFileModeReadPackedHeader, failed),
              nullptr);
    EXPECT_TRUE(failed);
    // The extremes the game can write are taken.
    for (auto [at, value] : {std::pair<size_t, int32_t>{3, kMostHeaderTurns}, {3, -kMostHeaderTurns},
                             {7, kMostHeaderUnits}, {7, 0}}) {
        GameFileHeader header;
        EXPECT_TRUE(ReadHeader(WritePlain("edge.vhx", withLong(at, static_cast<uint32_t>(value))), header));
    }
}

// Older files counted an observer's first ammunition on another scale, and
// kept every count in a byte.
// Every field the battle list shows a file by must be the game's: what no
// game writes is refused when the header is read, what the game after it
// does not have when it is loaded; both with the damaged-file box.
TEST_F(GameFileTest, HeaderFieldsThatLieAboutTheGameAreRefused)
{
    Battle* battle = TypicalBattle();
    const std::vector<uint8_t> game = Decoded(Save("Saved Games", kFileModeWritePlain), kFileModeReadPlain);
    // An operation under way, with units of its own.
    battle->turn = 1;
    battle->setupPhase = true;
    // Three German squads make the operation's count and forces differ from the battle's, so the
    // last two cases test the header against the operation and not the battle.
    Operation* operation = NewOperation();
    operation->turn = 2;
    operation->lastTurn = 5;
    for (int i = 0; i < 3; ++i)
        AddSquad(operation->units, kGermanSquad, 8, 60.0f, 100.0f + 20.0f * static_cast<float>(i));
    const std::vector<uint8_t> op =
        Decoded(Save("Saved Games", kFileModeWritePlain, kOperationFileType), kFileModeReadPlain);
    // Both files have to load unaltered first. Otherwise a refusal below might come from the file
    // itself and not from the changed field.
    for (const std::vector<uint8_t>* good : {&game, &op}) {
        SCOPED_TRACE(good == &game ? "battle" : "operation");
        ASSERT_TRUE(Load(WritePlain("good.vhx", *good), kFileModeReadPlain));
    }
    auto with = [](const std::vector<uint8_t>& from, size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = from;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
        return out;
    };
    const Layout layout = Parse(game);
    // The low byte of the first force code. It is needed to pick a replacement that is valid and
    // surely different: 3, or 4 if the force is already 3.
    const uint8_t germanForce = game[12];
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        GameFileCheck check;
    };
    // Version 0 is written in both places, so that the file is refused for the 0 itself and not
    // because the two disagree. Version 3 in the header alone is a good number, and is refused
    // only beside the body's 4.
    const Case cases[] = {
        {"an in-progress byte of 2", with(game, 2, {2}), GameFileCheck::kImpossibleFields},
        {"a game under way called a scenario", with(game, 2, {0}), GameFileCheck::kHeaderAgainstBody},
        {"version 0", with(with(game, 1, {0}), layout.secondVersion, {0}), GameFileCheck::kImpossibleFields},
        {"a header version other than the body's", with(game, 1, {3}), GameFileCheck::kHeaderAgainstBody},
        {"a force code past the table", with(game, 11, {0, kHeaderForceCodes}), GameFileCheck::kImpossibleFields},
        {"a negative force code", with(game, 13, {0xFF, 0xFF}), GameFileCheck::kImpossibleFields},
        {"another force than the game's", with(game, 11, {0, static_cast<uint8_t>(germanForce == 3 ? 4 : 3)}),
         GameFileCheck::kHeaderAgainstBody},
        {"an operation's unit count one more", with(op, 10, {static_cast<uint8_t>(op[10] + 1)}),
         GameFileCheck::kHeaderAgainstBody},
        {"an operation's force code changed", with(op, 14, {static_cast<uint8_t>(op[14] == 0 ? 3 : 0)}),
         GameFileCheck::kHeaderAgainstBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WritePlain("lies.vhx", c.bytes);
        TypicalBattle();
        std::string before = Fields();
        ClearLog();
        EXPECT_FALSE(Load(path, kFileModeReadPlain));
        EXPECT_EQ(controller->lastLoadCheck, c.check);
        EXPECT_EQ(Boxes(), (Log{"message box 25"}));
        EXPECT_EQ(Fields(), before);
        // The list leaves out what the header alone shows to be a lie.
        GameFileHeader header;
        // The header read fails exactly for the fields that are impossible by themselves. A field
        // that is possible but wrong still gets the file listed, and only loading it shows the
        // mismatch.
        EXPECT_EQ(ReadHeader(path, header), c.check != GameFileCheck::kImpossibleFields);
    }
}

// One saved game is turned into files of versions 2, 3 and 4 and loaded each time. Only version 2
// has its counts narrowed to bytes, and only there is an observer's first count rescaled.
TEST_F(GameFileTest, FilesBeforeVersionThreeUpgradeTheirUnits)
{
    Battle* battle = TypicalBattle();
    Operation* operation = NewOperation();
    operation->turn = 1;
    AddSquad(operation->units, kAlliedSquad, kAlliedForce, 260.0f, 160.0f);
    // The observer is added last to both lists, which gives it index 3 in the battle and index 1
    // in the operation; the checks below rely on these positions.
    for (HandleList* units : {static_cast<HandleList*>(&battle->units), static_cast<HandleList*>(&operation->units)}) {
        Unit* observer = AddSquad(*units, kObserverType, kGermanForce, 80.0f, 160.0f);
        ASSERT_TRUE(observer->IsArtilleryObserver());
    }
    // The marks have to be set after the observers are added and before the save, or some counts
    // would stay in two bytes and the old file would not be a proper one.
    MarkAmmunition(*battle);
    MarkAmmunition(*operation);
    std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain, kOperationFileType), kFileModeReadPlain);
    Layout layout = Parse(good);
    for (uint8_t version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes = good;
        // Both version bytes are changed together, because a header version other than the body's
        // is refused. They are set before the counts shrink, while the offsets found by Parse
        // still fit the file.
        bytes[1] = bytes[layout.secondVersion] = version;
        if (version < 3)
            bytes = WithAmmunitionInBytes(bytes);
        ASSERT_TRUE(Load(WritePlain("old.vhy", bytes), kFileModeReadPlain));
        EXPECT_EQ(controller->fileVersion, version);
        // In the old file the marked count is just its low byte, 5, which loads as 4 * 5 + 3 = 23.
        // From version 3 on the full 0x7A05 comes back.
        const int16_t observers = version < 3 ? 4 * 5 + 3 : kMarkedCount + 5;
        EXPECT_EQ(UnitOf(CurrentBattle()->units, 3)->ammunition[0], observers);
        EXPECT_EQ(UnitOf(CurrentOperation()->units, 1)->ammunition[0], observers);
        // Nobody else's count changes.
        const int16_t others = version < 3 ? 5 : kMarkedCount + 5;
        EXPECT_EQ(UnitOf(CurrentBattle()->units, 0)->ammunition[0], others);
        EXPECT_EQ(UnitOf(CurrentOperation()->units, 0)->ammunition[0], others);
        // The new scale is for the observer's first kind only: its second count loads as the plain
        // 1.
        EXPECT_EQ(UnitOf(CurrentBattle()->units, 3)->ammunition[1], version < 3 ? 1 : kMarkedCount + 1);
    }
}

TEST_F(GameFileTest, ExtensionBlockGivesTheNetworkFlagButNotTheLinkType)
{
    TypicalBattle();
    controller->linkType = kLinkNetwork;
    controller->resumedFromNetAutosave = true;
    std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain), kFileModeReadPlain);
    Layout layout = Parse(good);
    EXPECT_EQ(good[layout.extension], 255);
    EXPECT_EQ(good[layout.extension + 1], 1);
    EXPECT_EQ(good[layout.extension + 2], kLinkNetwork);

    // Both values are changed away from what the file holds, so that the checks can tell which the
    // load restores: the flag comes back, while the link type stays at mail.
    controller->linkType = kLinkMail;
    controller->resumedFromNetAutosave = false;
    ASSERT_TRUE(Load(WritePlain("full.vhx", good), kFileModeReadPlain));
    EXPECT_EQ(controller->linkType, kLinkMail);
    EXPECT_TRUE(controller->resumedFromNetAutosave);
    // Kept apart, for the connection screen to offer it again.
    EXPECT_EQ(controller->savedLinkType, kLinkNetwork);
    // A link byte out of range offers nothing.
    std::vector<uint8_t> odd = good;
    // Only the offer falls back to the same machine; the file as a whole is still accepted.
    odd[layout.extension + 2] = 7;
    ASSERT_TRUE(Load(WritePlain("odd.vhx", odd), kFileModeReadPlain));
    EXPECT_EQ(controller->savedLinkType, kLinkSameMachine);

    // An empty block: nothing follows its length byte.
    std::vector<uint8_t> bytes = good;
    // The length byte becomes 0 and the 255 bytes after it are taken out, so the battle flag now
    // follows directly. Leaving them in would make the reader take the first of them for the flag.
    bytes[layout.extension] = 0;
    bytes.erase(bytes.begin() + static_cast<long>(layout.extension) + 1,
                bytes.begin() + static_cast<long>(layout.battleFlag));
    ASSERT_TRUE(Load(WritePlain("empty.vhx", bytes), kFileModeReadPlain));
    // Unlike the full block, which left the link at mail, an empty one sets it to the same
    // machine.
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_FALSE(controller->resumedFromNetAutosave);
    EXPECT_EQ(controller->savedLinkType, kLinkSameMachine);
    // The right turn shows that the reader found the battle at its new place straight after the
    // length byte.
    EXPECT_EQ(CurrentBattle()->turn, 3);
}

// --- Damaged files

TEST_F(GameFileTest, CutFilesAreRefusedWholeAtEveryLength)
{
    // A map of two cells by two: every length is tried.
    Battle* battle = TypicalBattle(kSmallMap);
    // A fire among the events makes the mail file carry them, so that some of the cuts fall inside
    // the events at the end of the file.
    for (BattleEventKind kind : {kBattleEventFire, kBattleEventFeatureDestroyed, kBattleEventSound})
        battle->events.NewEvent(10, 0)->kind = kind;
    controller->linkType = kLinkMail;
    std::vector<uint8_t> good = Decoded(SaveMail(), kFileModeReadMail);
    // The uncut file has to load, so that the refusals below are known to come from the cutting.
    // This also writes whole.txt, which the shortcut is compared with next.
    ASSERT_TRUE(Load(WriteMail("whole.txt", good), kFileModeReadMail));
    // The cut files are packed and armoured here as the stream does, which
    // spares a save to disk for each.
    auto mail = [](const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> packed = SplayPackBytes(bytes.data(), bytes.size(), false);
        return MailArmourBytes(packed.data(), packed.size());
    };
    // Shows that packing by hand gives exactly the bytes the stream writes; without it the cuts
    // might be refused for a bad wrapping instead of a missing end.
    ASSERT_EQ(mail(good), ScratchFolder::ReadFile(scratch.Path("whole.txt")));

    // An empty file is no e-mail file at all: the stream refuses it.
    for (size_t length = 1; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        // Built again for each length, because a cut found late may have left no battle in memory.
        const uint64_t current = TypicalBattle(kSmallMap)->Serial();
        std::string before = Fields();
        ClearLog();
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(length));
        // The bytes are armoured already, so they are written as they are; WriteMail would wrap
        // them a second time.
        ASSERT_FALSE(Load(WritePlain("cut.txt", mail(bytes)), kFileModeReadMail));
        ASSERT_EQ(Boxes(), (Log{"message box 25"}));
        // Either nothing of the file was taken, or nothing is left of what
        // was read of it: never a battle half read.
        ASSERT_TRUE(CurrentBattle() == nullptr || CurrentBattle()->Serial() == current);
        ASSERT_EQ(CurrentOperation(), nullptr);
        ASSERT_EQ(Fields(), before);
    }
}

TEST_F(GameFileTest, DamagedFieldsAreRefused)
{
    TypicalBattle();
    std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain), kFileModeReadPlain);
    Layout layout = Parse(good);
    size_t briefings = layout.briefings;
    // The cases place a length at briefings + 1, which is a length only if the first briefing is
    // present.
    ASSERT_EQ(good[briefings], 1);

    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The values are just past a limit or far past it: mode 3 and side 3, a top byte of 0x80 that
    // makes the 16-bit time limit negative, and lengths of 32,769 and of 0x7FFFFFFF. The 0x7F goes
    // into the top byte of the unit count.
    const Case cases[] = {
        {"a player mode past two players", layout.body, {3}},
        {"a side past none", layout.body + 1, {3}},
        {"a negative time limit", layout.seed + 2, {0x80}},
        {"a briefing longer than the editor takes", briefings + 1, {0, 0, 0x80, 1}},
        {"a briefing longer than the file", briefings + 1, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"a second version byte past ours", layout.secondVersion, {5}},
        {"a unit count past the file", layout.battleFlag + kUnitCountInBattle, {0x7F}},
        {"events without a battle", layout.battleFlag, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // Setting the flag to 0 alone would leave the battle's bytes behind it to be read as
        // something else, so this case ends the file at the flag and writes a new ending. Its
        // offset and bytes in the table are not used.
        if (std::string(c.what) == "events without a battle") {
            // No battle, then the events flag set.
            bytes.resize(layout.battleFlag);
            for (uint8_t b : {0, 0, 0, 1, 0, 0, 0, 0})
                bytes.push_back(b);
        } else {
            std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
        }
        TypicalBattle();
        std::string before = Fields();
        ClearLog();
        EXPECT_FALSE(Load(WritePlain("damaged.vhx", bytes), kFileModeReadPlain));
        EXPECT_EQ(Boxes(), (Log{"message box 25"}));
        EXPECT_EQ(Fields(), before);
    }
}

// --- Autosave and the temporary reload

TEST_F(GameFileTest, AutoSaveWritesItsOwnFileAndCanReadItBack)
{
    Battle* battle = TypicalBattle();
    const uint64_t serial = battle->Serial();
    controller->AutoSave(false);
    std::string path = scratch.Path("Saved Games/Sauvegarde automatique.vhx");
    ASSERT_TRUE(std::filesystem::exists(path));
    // A plain autosave must not disturb the game being played, so the same battle object is still
    // there.
    ASSERT_EQ(SerialOf(CurrentBattle()), serial);
    EXPECT_EQ(ScratchFolder::Names(folder / "Saved Games"), (std::vector<std::string>{"Sauvegarde automatique.vhx"}));

    // A later one replaces it; with the reload the game is the file's.
    battle->turn = 4;
    MarkUnsaved(*battle);
    // The reload replaces the battle in memory, so the pointer taken at the start must not be used
    // after this call; the checks go through CurrentBattle().
    controller->AutoSave(true);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle()->RecordedEventCount(), 0);
    EXPECT_EQ(CurrentBattle()->turn, 4);
    EXPECT_EQ(UnitTypes(CurrentBattle()->units), (std::vector<int32_t>{kGermanSquad, kAlliedSquad, kAlliedGun}));
    EXPECT_EQ(ScratchFolder::Names(folder / "Saved Games"), (std::vector<std::string>{"Sauvegarde automatique.vhx"}));
    GameFileHeader header;
    ASSERT_TRUE(ReadHeader(path, header));
    // The header follows the new turn: 10 - 4 + 1 = 7, where turn 3 would have given 8.
    EXPECT_EQ(header.turns, 7);

    // A network game keeps an automatic save of its own, which a later
    // game at this machine does not replace; the bytes are the same kind.
    controller->linkType = kLinkNetwork;
    // The network save is made first, so that the one made at this machine afterwards would
    // overwrite it if the two shared a name.
    controller->AutoSave(false);
    controller->linkType = kLinkSameMachine;
    controller->AutoSave(false);
    EXPECT_EQ(ScratchFolder::Names(folder / "Saved Games"),
              (std::vector<std::string>{"Sauvegarde automatique TCP-IP.vhx", "Sauvegarde automatique.vhx"}));
    ASSERT_TRUE(ReadHeader(scratch.Path("Saved Games/Sauvegarde automatique TCP-IP.vhx"), header));
    EXPECT_EQ(header.turns, 7);

    // Without its folder the autosave is skipped silently.
    std::filesystem::remove_all(folder / "Saved Games");
    ClearLog();
    // Even with the reload asked for, nothing is written, no folder is made and the game in memory
    // stays on turn 4.
    controller->AutoSave(true);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "Saved Games"));
    EXPECT_EQ(CurrentBattle()->turn, 4);
}

// The battle goes out as an editor file and comes back as a game. It therefore has the players of
// an editor file, mode 0 and side 2, which leaves the choice of side open.
TEST_F(GameFileTest, ReloadThroughATemporaryFileMakesTheEditorsBattleAGame)
{
    Battle* battle = TypicalBattle();
    battle->setupPhase = true;
    battle->turn = 1;
    MarkUnsaved(*battle);
    OpenEditor();
    ASSERT_TRUE(controller->ReloadViaTempFile());
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle()->RecordedEventCount(), 0);
    EXPECT_EQ(UnitTypes(CurrentBattle()->units), (std::vector<int32_t>{kGermanSquad, kAlliedSquad, kAlliedGun}));
    EXPECT_EQ(CurrentBattle()->briefings[2], Text("Briefing general\r\nsur deux lignes"));
    EXPECT_EQ(controller->playerMode, 0);
    EXPECT_EQ(controller->localSide, 2);
    // The file is only a means of passing the battle through the reader and must be gone once the
    // reload returns.
    EXPECT_TRUE(scratch.TempNames().empty());
}

// --- Written files as they stand

// The files the game writes, byte for byte, in the game-file fuzz target's
// seed corpus; GAME_UPDATE_GOLDEN=1 rewrites them.
TEST_F(GameFileTest, WrittenFilesMatchTheSeedCorpus)
{
    struct Sample {
        const char* name;
        int32_t readMode;
    };
    const std::filesystem::path corpus = std::filesystem::path(GAME_SOURCE_DIR) / "tests/fuzz/corpus/game_file";
    const bool update = std::getenv("GAME_UPDATE_GOLDEN") != nullptr;
    // Each sample names the mode that reads it back. The names also choose how the sample is built
    // below, so a renamed one would fall through to the editor's scenario.
    for (Sample sample : {Sample{"saved_battle.vhx", kFileModeReadPackedHeader},
                          Sample{"saved_operation.vhy", kFileModeReadPackedHeader},
                          Sample{"sent_mail_turn.txt", kFileModeReadMail},
                          Sample{"editor_scenario.vhx", kFileModeReadPackedHeader}}) {
        SCOPED_TRACE(sample.name);
        std::string name = sample.name;
        // The same draws whatever ran before.
        SetRandomSeed(kGoldenSeed);
        ResetUnitGlobals();
        Battle* battle = TypicalBattle();
        std::string path;
        if (name == "saved_battle.vhx") {
            path = Save();
        } else if (name == "saved_operation.vhy") {
            Operation* operation = NewOperation();
            operation->lastTurn = 4;
            AddSquad(operation->units, kGermanSquad, kGermanForce, 60.0f, 100.0f);
            AddSquad(operation->units, kAlliedSquad, kAlliedForce, 260.0f, 100.0f);
            path = Save("Saved Games", kFileModeWritePackedHeader, kOperationFileType);
        } else if (name == "sent_mail_turn.txt") {
            for (BattleEventKind kind : {kBattleEventFire, kBattleEventSound, kBattleEventFeatureDestroyed})
                battle->events.NewEvent(40, 0)->kind = kind;
            controller->linkType = kLinkMail;
            controller->playerMode = 2;
            path = SaveMail();
        } else {
            battle->setupPhase = true;
            battle->turn = 1;
            DeleteAndNull(battle->aiGroups[1]);
            OpenEditor();
            path = Save("Scenarios");
            controller->DeleteEditor();
        }
        // The operation is dropped so that the next sample in the loop is not saved with it.
        controller->SetOperation(nullptr);
        std::vector<uint8_t> written = ScratchFolder::ReadFile(path);
        // The file is written before the comparison, so with the variable set the comparison
        // passes by itself, and only the load below still tests the new bytes.
        if (update)
            ScratchFolder::WriteFile(corpus / name, written);
        EXPECT_EQ(written, ScratchFolder::ReadFile(corpus / name)) << "run with GAME_UPDATE_GOLDEN=1 to rewrite";
        // The stored file is loaded, not the one just written, so the corpus is known to hold
        // files the game accepts.
        EXPECT_TRUE(Load((corpus / name).string(), sample.readMode));
    }
}

TEST_F(GameFileTest, QuickBattleBecomesTheGameThroughATemporaryFile)
{
    Battle* battle = TypicalBattle();
    battle->setupPhase = true;
    battle->turn = 1;
    MarkUnsaved(*battle);
    OpenEditor();
    ClearLog();
    // Saves the editor's battle to a temporary file, loads it as a game and closes the editor. The
    // event count of 0 below shows that the battle did pass through the file.
    controller->StartQuickBattle();
    EXPECT_EQ(CurrentEditor(), nullptr);
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle()->RecordedEventCount(), 0);
    EXPECT_EQ(UnitTypes(CurrentBattle()->units), (std::vector<int32_t>{kGermanSquad, kAlliedSquad, kAlliedGun}));
    EXPECT_EQ(controller->title.View(), "Bataille rapide");
    EXPECT_EQ(controller->scenarioName.View(), "Bataille rapide");
    // The players screen, the side still to choose.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Front().HasFrontEnd());
    EXPECT_NE(ButtonFor(Front().ScreenRoot(), kCommandPlayGerman), nullptr);
    EXPECT_NE(ButtonFor(Front().ScreenRoot(), kCommandPlayAllied), nullptr);
    EXPECT_TRUE(scratch.TempNames().empty());

    // A battle that does not read back goes back to the main menu, and the
    // refusal's box is shown again over it: one with a briefing longer than
    // any game reads.
    Battle* unreadable = TypicalBattle();
    // One byte more than the reader takes. The battle can still be written, so the failure comes
    // at the reload, the step this part is about.
    const std::vector<uint8_t> text(static_cast<size_t>(kMaxBriefingLength) + 1, 'x');
    unreadable->SetBriefing(2, &text);
    OpenEditor();
    ClearLog();
    controller->StartQuickBattle();
    EXPECT_EQ(CurrentEditor(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    // The refused load shows the box once, and it is shown again after the main menu has come up,
    // so the log has two.
    EXPECT_EQ(Boxes(), (Log{"2 message boxes"}));
    EXPECT_EQ(controller->lastMessageBoxKind, kMessageBoxDamagedFile);
    // The box is still open over the main menu, and the players screen, which has a screen root,
    // was not reached.
    EXPECT_NE(Front().MessageBoxPane(), nullptr);
    EXPECT_TRUE(Front().HasFrontEnd());
    EXPECT_EQ(Front().ScreenRoot(), nullptr);
    EXPECT_TRUE(scratch.TempNames().empty());
}
