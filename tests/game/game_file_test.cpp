// Game files: the plain header, the body around the battle and operation,
// refusals, damaged files, the autosave and the reload through a temporary
// file. The battle and operation are fakes that stream small bodies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/splay_pack.h"
#include "game/game_file_fixture.h"

using namespace gametest;

namespace {

// Offsets in a decoded game file.
struct Layout {
    size_t body = 0;
    size_t seed = 0;
    size_t briefings = 0;
    size_t secondVersion = 0;
    size_t extension = 0;
    size_t battleFlag = 0;
};

Layout Parse(const std::vector<uint8_t>& bytes)
{
    Layout layout;
    layout.body = 16 + bytes.at(15) + static_cast<size_t>(kGameFileReservedBytes);
    size_t p = layout.body + 4;
    for (int i = 0; i < 3; ++i)   // two passwords and the scenario name
        p += 1 + bytes.at(p);
    if (bytes.at(p++) != 0) {
        // The fake memory: per side a presence byte, ownership, count, shorts.
        for (int side = 0; side < 2; ++side) {
            if (bytes.at(p++) == 0)
                continue;
            size_t count = (size_t{bytes.at(p + 1)} << 24) | (size_t{bytes.at(p + 2)} << 16) |
                           (size_t{bytes.at(p + 3)} << 8) | bytes.at(p + 4);
            p += 5 + 2 * count;
        }
    }
    layout.seed = p;
    p += 4;   // seed and time limit
    layout.briefings = p;
    for (int i = 0; i < 3; ++i) {
        if (bytes.at(p++) != 0) {
            size_t length = (size_t{bytes.at(p)} << 24) | (size_t{bytes.at(p + 1)} << 16) |
                            (size_t{bytes.at(p + 2)} << 8) | bytes.at(p + 3);
            p += 4 + length;
        }
    }
    layout.secondVersion = p;
    layout.extension = p + 1;
    layout.battleFlag = p + 1 + 256;
    return layout;
}

int32_t Long(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int32_t>((uint32_t{bytes.at(at)} << 24) | (uint32_t{bytes.at(at + 1)} << 16) |
                                (uint32_t{bytes.at(at + 2)} << 8) | bytes.at(at + 3));
}

}  // namespace

// --- Round trips

TEST_F(GameFileTest, BattleRoundTripKeepsHeaderBodyAndGameFields)
{
    TypicalBattle();
    std::string path = Save();
    EXPECT_EQ(std::filesystem::path(path).filename(), "Ma partie.vhx");

    // The plain first 1,024 bytes of the packed file hold the header and
    // the start of the zeros after it.
    std::vector<uint8_t> raw = ScratchFolder::ReadFile(path);
    ASSERT_GT(raw.size(), 1024u);
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[1], 4);
    EXPECT_EQ(raw[2], 1);                    // a game in progress
    EXPECT_EQ(Long(raw, 3), 8);              // turns left: 10 - 3 + 1
    EXPECT_EQ(Long(raw, 7), 6);              // three units and three in groups
    EXPECT_EQ((std::vector<uint8_t>(raw.begin() + 11, raw.begin() + 15)), (std::vector<uint8_t>{0, 9, 0, 14}));
    std::string title = "Titre de la bataille";
    ASSERT_EQ(raw[15], title.size());
    EXPECT_EQ(std::string(raw.begin() + 16, raw.begin() + 16 + static_cast<long>(title.size())), title);
    for (size_t i = 16 + title.size(); i < 1024; ++i)
        ASSERT_EQ(raw[i], 0) << i;

    // The selection screen's read: the header alone, the game untouched.
    BattleServices* current = gBattle;
    GameFileHeader header;
    ASSERT_TRUE(ReadHeader(path, header));
    EXPECT_EQ(gBattle, current);
    EXPECT_TRUE(header.inProgress);
    EXPECT_EQ(header.turns, 8);
    EXPECT_EQ(header.unitCount, 6);
    EXPECT_EQ(header.forceCodes[0], 9);
    EXPECT_EQ(header.forceCodes[1], 14);
    EXPECT_EQ(header.title.View(), title);

    std::string saved = Fields();
    ClearFields();
    // A new battle replaces the old one; its address may be the old one's.
    const int made = gFakeCalls.battlesMade;
    ASSERT_TRUE(Load(path));
    EXPECT_TRUE(log.empty()) << log.front();
    StreamingBattle* battle = Battle();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(gFakeCalls.battlesMade, made + 1);
    EXPECT_EQ(battle->turn, 3);
    EXPECT_EQ(battle->lastTurn, 10);
    EXPECT_FALSE(battle->setupPhase);
    EXPECT_EQ(Numbers(&battle->units), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(Numbers(&battle->groups[1]), (std::vector<int32_t>{31, 32}));
    // Outside the editor the battle is called after its scenario.
    EXPECT_EQ(battle->title.View(), "Carentan");
    EXPECT_EQ(battle->memory.sides[0], nullptr);
    EXPECT_EQ(Numbers(battle->memory.sides[1]), (std::vector<int32_t>{5, 1, 3}));
    EXPECT_TRUE(battle->hasBriefing[0]);
    EXPECT_FALSE(battle->hasBriefing[1]);
    EXPECT_EQ(battle->briefings[2], Text("Briefing general\r\nsur deux lignes"));
    EXPECT_EQ(battle->briefings[0], Text("Pour les Allemands"));
    EXPECT_EQ(gOperation, nullptr);
    // A battle past its first turn has both passwords set, whatever was stored.
    EXPECT_TRUE(controller->passwordSet[0]);
    EXPECT_TRUE(controller->passwordSet[1]);
    controller->passwordSet[0] = controller->passwordSet[1] = false;
    std::string loaded = Fields();
    EXPECT_EQ(loaded, saved);
}

TEST_F(GameFileTest, OperationGoesUnderItsOwnTypeCodeAndCarriesTheBriefings)
{
    StreamingBattle* battle = TypicalBattle();
    std::vector<uint8_t> briefing = Text("Operation");
    battle->SetBriefing(0, nullptr);
    battle->SetBriefing(2, nullptr);
    StreamingOperation* operation = NewOperation();
    operation->turn = 2;
    operation->lastTurn = 5;
    operation->windowSize = 80;
    operation->title.AssignView("Cobra");
    operation->forceCodes[0] = 3;
    operation->forceCodes[1] = 17;
    AppendNumbers(operation->units, {1, 2, 3, 4, 5, 6, 7});
    operation->SetBriefing(1, &briefing);
    controller->AutoSave(false);

    std::string path = scratch.Path("Saved Games/Sauvegarde automatique.vhy");
    ASSERT_TRUE(std::filesystem::exists(path));
    GameFileHeader header;
    ASSERT_TRUE(ReadHeader(path, header));
    EXPECT_EQ(header.turns, 4);        // battles left
    EXPECT_EQ(header.unitCount, 7);
    EXPECT_EQ(header.forceCodes[0], 3);
    EXPECT_EQ(header.forceCodes[1], 17);
    EXPECT_EQ(header.title.View(), "Cobra");
    EXPECT_EQ(Decoded(path)[Parse(Decoded(path)).body + 3], 2);   // the operation byte

    ClearFields();
    ASSERT_TRUE(Load(path));
    ASSERT_NE(Operation(), nullptr);
    ASSERT_NE(Battle(), nullptr);
    EXPECT_EQ(controller->fileCarriesOperation, 2);
    EXPECT_EQ(Operation()->windowSize, 80);
    EXPECT_EQ(Numbers(&Operation()->units), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Operation()->title.View(), "Carentan");
    EXPECT_EQ(Battle()->title.View(), "Carentan");
    EXPECT_TRUE(Operation()->hasBriefing[1]);
    EXPECT_EQ(Operation()->briefings[1], briefing);
    EXPECT_FALSE(Battle()->hasBriefing[1]);
}

TEST_F(GameFileTest, EditorFilesFixNoPlayersUnlessTheyAreTournamentSaves)
{
    struct Case {
        bool tournament;
        uint8_t playerMode, side, turnHalf;
    };
    for (Case c : {Case{false, 0, 2, 0}, Case{true, 2, 1, 0}}) {
        SCOPED_TRACE(c.tournament);
        StreamingBattle* battle = TypicalBattle();
        battle->setupPhase = true;
        battle->turn = 1;
        battle->lastTurn = 12;
        controller->passwordSet[0] = controller->passwordSet[1] = true;
        controller->localSide = 1;
        controller->playerMode = 2;
        auto* editor = new StreamingEditor;
        editor->tournament = c.tournament;
        gScenarioEditor = editor;
        std::string path = Save("Scenarios");

        std::vector<uint8_t> bytes = Decoded(path);
        Layout layout = Parse(bytes);
        EXPECT_EQ(bytes[2], 0);                // not a game in progress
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
        EXPECT_EQ(Battle()->title.View(), "Titre de la bataille");
        DeleteAndNull(gScenarioEditor);
        ClearFields();
        controller->secondHalf = false;
        ASSERT_TRUE(Load(path));
        EXPECT_EQ(controller->playerMode, c.playerMode);
        EXPECT_EQ(controller->localSide, c.side);
        EXPECT_TRUE(controller->secondHalf);
        EXPECT_FALSE(controller->passwordSet[0]);
        EXPECT_FALSE(controller->passwordSet[1]);
        EXPECT_EQ(Battle()->title.View(), "Carentan");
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
        StreamingBattle* battle = TypicalBattle();
        battle->setupPhase = c.setupPhase;
        controller->linkType = c.linkType;
        controller->playerMode = c.playerMode;
        controller->localSide = c.localSide;
        controller->secondHalf = c.secondHalf;
        std::string path = c.mailFile ? SaveMail() : Save();
        int32_t mode = c.mailFile ? kFileModeReadMail : kFileModeReadPackedHeader;
        std::vector<uint8_t> bytes = Decoded(path, mode);
        size_t body = Parse(bytes).body;
        EXPECT_EQ(bytes[body + 1], c.side);
        EXPECT_EQ(bytes[body + 2], c.turnHalf);

        controller->mailCheckValue = 0;
        ASSERT_TRUE(Load(path, mode));
        EXPECT_EQ(controller->localSide, c.side);
        EXPECT_EQ(controller->secondHalf, c.turnHalf == 0);
        if (c.mailFile) {
            EXPECT_NE(controller->mailCheckValue, 0u);
        }
    }
}

TEST_F(GameFileTest, OnlyTurnsSentByMailCarryThePlayedEvents)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> events;
        int32_t surrender0, surrender1;
        bool mailFile, editor, carried;
    };
    const Case cases[] = {
        {"shots and sounds", {1, 2, 2}, 0, 0, true, false, true},
        {"sounds only", {2, 2}, 0, 0, true, false, false},
        {"no events", {}, 0, 0, true, false, false},
        {"agreed cease-fire", {1}, 1, 1, true, false, false},
        {"one side proposes", {1}, 1, 0, true, false, true},
        {"a saved game", {1}, 0, 0, false, false, false},
        {"from the editor", {1}, 0, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamingBattle* battle = TypicalBattle();
        battle->events = c.events;
        battle->surrender[0] = c.surrender0;
        battle->surrender[1] = c.surrender1;
        controller->linkType = c.mailFile ? kLinkMail : kLinkSameMachine;
        if (c.editor)
            gScenarioEditor = new StreamingEditor;
        gFakeCalls.snapshotNext = 0;
        std::string path = c.mailFile ? SaveMail() : Save();
        EXPECT_EQ(gFakeCalls.snapshotNext, c.carried ? 1 : 0);
        DeleteAndNull(gScenarioEditor);

        ASSERT_TRUE(Load(path, c.mailFile ? kFileModeReadMail : kFileModeReadPackedHeader));
        EXPECT_EQ(Battle()->eventsRead, c.carried);
        EXPECT_EQ(Battle()->loadedSnapshot, c.carried);
        if (c.carried) {
            EXPECT_EQ(Battle()->events, c.events);
        }
    }
}

TEST_F(GameFileTest, TimeLimitSeedAndPasswordsFollowTheirRules)
{
    // The time limit in whole minutes.
    TypicalBattle();
    controller->orderTimeLimit = 179999;
    std::string path = Save();
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(controller->orderTimeLimit, 120000);

    // The seed: kept by the host unless the game was chosen on the selection
    // screen.
    struct SeedCase {
        bool host, chosen, taken;
    };
    for (SeedCase c : {SeedCase{true, false, false}, SeedCase{false, false, true}, SeedCase{true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.host) + std::to_string(c.chosen));
        controller->isHost = c.host;
        gChosenScenario = c.chosen ? 1 : 0;
        controller->turnSeed = 7;
        ASSERT_TRUE(Load(path));
        EXPECT_EQ(controller->turnSeed, c.taken ? 4242 : 7);
    }
    gChosenScenario = 0;
    controller->isHost = true;

    // The password flags as stored, unless the battle was played.
    struct PasswordCase {
        bool setupPhase;
        int32_t turn;
        bool stored0, stored1, set0, set1;
    };
    const PasswordCase passwords[] = {
        {true, 1, false, true, false, true},
        {true, 1, true, false, true, false},
        {true, 2, false, false, true, true},
        {false, 1, false, false, true, true},
    };
    for (const PasswordCase& c : passwords) {
        SCOPED_TRACE(std::to_string(c.setupPhase) + " " + std::to_string(c.turn));
        StreamingBattle* battle = TypicalBattle();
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

TEST_F(GameFileTest, HeaderStaysInsideThePlainPartWhateverTheTitle)
{
    StreamingBattle* battle = TypicalBattle();
    battle->title.AssignView(std::string(255, 'T'));
    battle->units.Clear(true);
    battle->groups[0].Clear(true);
    battle->groups[1].Clear(true);
    battle->SetBriefing(0, nullptr);
    battle->SetBriefing(2, nullptr);
    DeleteAndNull(battle->memory.sides[1]);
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
    EXPECT_EQ(header.unitCount, 0);
    ASSERT_TRUE(Load(path));
}

// --- Refusals

TEST_F(GameFileTest, RefusedHeadersLeaveTheGameAsItWas)
{
    TypicalBattle();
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
        StreamingBattle* current = TypicalBattle();
        controller->playerMode = 2;
        std::string before = Fields();
        ClearLog();
        int beeps = Beeps();
        EXPECT_FALSE(Load(path, mode));
        EXPECT_EQ(log, (Log{c.box}));
        EXPECT_EQ(Beeps() - beeps, c.beeps);
        EXPECT_EQ(gBattle, current);
        EXPECT_EQ(Fields(), before);
        if (!c.mail) {
            // The selection screen leaves such a file out without a word.
            ClearLog();
            GameFileHeader header;
            EXPECT_FALSE(ReadHeader(path, header));
            EXPECT_TRUE(log.empty());
        }
    }
}

// Counts no game can write, and bytes after a whole game (plain, packed or
// sent by mail), are refused with the damaged-file box, the game as it was.
TEST_F(GameFileTest, ImpossibleCountsAndBytesAfterTheGameAreRefused)
{
    TypicalBattle();
    const std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain), kFileModeReadPlain);
    auto withLong = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
        return bytes;
    };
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
    junk.insert(junk.end(), 4096, 0xA5);
    std::vector<uint8_t> oneMore = good;
    oneMore.push_back(0);
    const std::vector<uint8_t> packedJunk = [&] {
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
        {"400,000 units", withLong(7, 400000), kFileModeReadPlain, GameFileCheck::kHeaderAgainstBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = WritePlain("refused.vhx", c.bytes);
        StreamingBattle* current = TypicalBattle();
        controller->playerMode = 2;
        std::string before = Fields();
        ClearLog();
        EXPECT_FALSE(Load(path, c.mode));
        EXPECT_EQ(controller->lastLoadCheck, c.check);
        EXPECT_EQ(log, (Log{"message box 9"}));
        EXPECT_EQ(Fields(), before);
        if (c.check == GameFileCheck::kImpossibleCounts) {
            EXPECT_EQ(gBattle, current);
            GameFileHeader header;
            EXPECT_FALSE(ReadHeader(path, header));
        }
    }
    // A megabyte of junk after a packed game: the stream refuses to unpack it.
    bool failed = false;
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

TEST_F(GameFileTest, FilesBeforeVersionThreeUpgradeTheirUnits)
{
    StreamingBattle* battle = TypicalBattle();
    StreamingOperation* operation = NewOperation();
    operation->turn = 1;
    (void)battle;
    std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain, kOperationFileType), kFileModeReadPlain);
    Layout layout = Parse(good);
    for (uint8_t version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes = good;
        bytes[1] = bytes[layout.secondVersion] = version;
        gFakeCalls.upgrades = 0;
        ASSERT_TRUE(Load(WritePlain("old.vhy", bytes), kFileModeReadPlain));
        EXPECT_EQ(controller->fileVersion, version);
        EXPECT_EQ(Battle()->upgrades, version < 3 ? 1 : 0);
        EXPECT_EQ(Operation()->upgrades, version < 3 ? 1 : 0);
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

    controller->linkType = kLinkMail;
    controller->resumedFromNetAutosave = false;
    ASSERT_TRUE(Load(WritePlain("full.vhx", good), kFileModeReadPlain));
    EXPECT_EQ(controller->linkType, kLinkMail);
    EXPECT_TRUE(controller->resumedFromNetAutosave);

    // An empty block: nothing follows its length byte.
    std::vector<uint8_t> bytes = good;
    bytes[layout.extension] = 0;
    bytes.erase(bytes.begin() + static_cast<long>(layout.extension) + 1,
                bytes.begin() + static_cast<long>(layout.battleFlag));
    ASSERT_TRUE(Load(WritePlain("empty.vhx", bytes), kFileModeReadPlain));
    EXPECT_EQ(controller->linkType, kLinkSameMachine);
    EXPECT_FALSE(controller->resumedFromNetAutosave);
    EXPECT_EQ(Battle()->turn, 3);
}

// --- Damaged files

TEST_F(GameFileTest, CutFilesAreRefusedWholeAtEveryLength)
{
    StreamingBattle* battle = TypicalBattle();
    battle->events = {1, 4, 2};
    controller->linkType = kLinkMail;
    std::vector<uint8_t> good = Decoded(SaveMail(), kFileModeReadMail);
    ASSERT_TRUE(Load(WriteMail("whole.txt", good), kFileModeReadMail));

    // An empty file is no e-mail file at all: the stream refuses it.
    for (size_t length = 1; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        StreamingBattle* current = TypicalBattle();
        std::string before = Fields();
        ClearLog();
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(length));
        ASSERT_FALSE(Load(WriteMail("cut.txt", bytes), kFileModeReadMail));
        ASSERT_EQ(log, (Log{"message box 9"}));
        // Either nothing of the file was taken, or nothing is left of what
        // was read of it: never a battle half read.
        ASSERT_TRUE(gBattle == current || gBattle == nullptr);
        ASSERT_EQ(gOperation, nullptr);
        ASSERT_EQ(Fields(), before);
    }
}

TEST_F(GameFileTest, DamagedFieldsAreRefused)
{
    TypicalBattle();
    std::vector<uint8_t> good = Decoded(Save("Saved Games", kFileModeWritePlain), kFileModeReadPlain);
    Layout layout = Parse(good);
    size_t briefings = layout.briefings;
    ASSERT_EQ(good[briefings], 1);

    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a player mode past two players", layout.body, {3}},
        {"a side past none", layout.body + 1, {3}},
        {"a negative time limit", layout.seed + 2, {0x80}},
        {"a briefing longer than the editor takes", briefings + 1, {0, 0, 0x80, 1}},
        {"a briefing longer than the file", briefings + 1, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"a second version byte past ours", layout.secondVersion, {5}},
        {"a unit count past the file", layout.battleFlag + 3, {0x7F}},
        {"events without a battle", layout.battleFlag, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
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
        EXPECT_EQ(log, (Log{"message box 9"}));
        EXPECT_EQ(Fields(), before);
    }
}

TEST_F(GameFileTest, PartsNobodyCanReadAreRefused)
{
    TypicalBattle();
    std::string path = Save();
    // Without the opponent's reader its memory cannot be passed over.
    SetAiMemoryReader(nullptr);
    BattleServices* current = gBattle;
    EXPECT_FALSE(Load(path));
    EXPECT_EQ(gBattle, current);
    // Without the battle's maker the battle cannot be read.
    InstallStreamingMakers();
    SetBattleMakers(nullptr, nullptr);
    ClearLog();
    EXPECT_FALSE(Load(path));
    EXPECT_EQ(log, (Log{"message box 9"}));
    EXPECT_EQ(gBattle, nullptr);
}

// --- Autosave and the temporary reload

TEST_F(GameFileTest, AutoSaveWritesItsOwnFileAndCanReadItBack)
{
    StreamingBattle* battle = TypicalBattle();
    controller->AutoSave(false);
    std::string path = scratch.Path("Saved Games/Sauvegarde automatique.vhx");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(gBattle, battle);
    EXPECT_EQ(ScratchFolder::Names(folder / "Saved Games"), (std::vector<std::string>{"Sauvegarde automatique.vhx"}));

    // A later one replaces it; with the reload the game is the file's.
    battle->turn = 4;
    int made = gFakeCalls.battlesMade;
    controller->AutoSave(true);
    EXPECT_EQ(gFakeCalls.battlesMade, made + 1);
    ASSERT_NE(Battle(), nullptr);
    EXPECT_EQ(Battle()->turn, 4);
    EXPECT_EQ(Numbers(&Battle()->units), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(ScratchFolder::Names(folder / "Saved Games"), (std::vector<std::string>{"Sauvegarde automatique.vhx"}));
    GameFileHeader header;
    ASSERT_TRUE(ReadHeader(path, header));
    EXPECT_EQ(header.turns, 7);

    // Without its folder the autosave is skipped silently.
    std::filesystem::remove_all(folder / "Saved Games");
    ClearLog();
    controller->AutoSave(true);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "Saved Games"));
    EXPECT_EQ(Battle()->turn, 4);
}

TEST_F(GameFileTest, ReloadThroughATemporaryFileMakesTheEditorsBattleAGame)
{
    StreamingBattle* battle = TypicalBattle();
    battle->setupPhase = true;
    battle->turn = 1;
    gScenarioEditor = new StreamingEditor;
    const int made = gFakeCalls.battlesMade;
    ASSERT_TRUE(controller->ReloadViaTempFile());
    ASSERT_NE(Battle(), nullptr);
    EXPECT_EQ(gFakeCalls.battlesMade, made + 1);
    EXPECT_EQ(Numbers(&Battle()->units), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(Battle()->briefings[2], Text("Briefing general\r\nsur deux lignes"));
    EXPECT_EQ(controller->playerMode, 0);
    EXPECT_EQ(controller->localSide, 2);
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
    for (Sample sample : {Sample{"battle.vhx", kFileModeReadPackedHeader}, Sample{"operation.vhy", kFileModeReadPackedHeader},
                          Sample{"mail_turn.txt", kFileModeReadMail}, Sample{"scenario.vhx", kFileModeReadPackedHeader}}) {
        SCOPED_TRACE(sample.name);
        std::string name = sample.name;
        StreamingBattle* battle = TypicalBattle();
        std::string path;
        if (name == "battle.vhx") {
            path = Save();
        } else if (name == "operation.vhy") {
            StreamingOperation* operation = NewOperation();
            operation->lastTurn = 4;
            AppendNumbers(operation->units, {7, 8});
            path = Save("Saved Games", kFileModeWritePackedHeader, kOperationFileType);
        } else if (name == "mail_turn.txt") {
            battle->events = {1, 2, 9};
            controller->linkType = kLinkMail;
            controller->playerMode = 2;
            path = SaveMail();
        } else {
            battle->setupPhase = true;
            battle->turn = 1;
            DeleteAndNull(battle->memory.sides[1]);
            gScenarioEditor = new StreamingEditor;
            path = Save("Scenarios");
            DeleteAndNull(gScenarioEditor);
        }
        DeleteAndNull(gOperation);
        std::vector<uint8_t> written = ScratchFolder::ReadFile(path);
        if (update)
            ScratchFolder::WriteFile(corpus / name, written);
        EXPECT_EQ(written, ScratchFolder::ReadFile(corpus / name)) << "run with GAME_UPDATE_GOLDEN=1 to rewrite";
        EXPECT_TRUE(Load((corpus / name).string(), sample.readMode));
    }
}

TEST_F(GameFileTest, QuickBattleBecomesTheGameThroughATemporaryFile)
{
    StreamingBattle* battle = TypicalBattle();
    battle->setupPhase = true;
    battle->turn = 1;
    gScenarioEditor = new StreamingEditor;
    ClearLog();
    int made = gFakeCalls.battlesMade;
    controller->StartQuickBattle();
    EXPECT_EQ(gScenarioEditor, nullptr);
    EXPECT_EQ(gFakeCalls.battlesMade, made + 1);
    ASSERT_NE(Battle(), nullptr);
    EXPECT_EQ(Numbers(&Battle()->units), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(controller->title.View(), "Bataille rapide");
    EXPECT_EQ(controller->scenarioName.View(), "Bataille rapide");
    EXPECT_EQ(Steps(), (Log{"players screen"}));
    EXPECT_TRUE(scratch.TempNames().empty());

    // A battle that does not read back goes back to the main menu, and the
    // refusal's box is shown again over it.
    TypicalBattle();
    gScenarioEditor = new StreamingEditor;
    SetBattleMakers(nullptr, nullptr);
    ClearLog();
    controller->StartQuickBattle();
    EXPECT_EQ(gScenarioEditor, nullptr);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_EQ(Steps(), (Log{"message box 9", "close message box 9", "main menu first", "message box 9"}));
}
