// The preferences file as the controller reads it at start and writes it at
// exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "controller/controller_fixture.h"
#include "controller/real_objects.h"
#include "game/game_options.h"

using namespace gametest;

namespace {

// Checks the 105-byte preferences file from both ends: bytes written before Start must show up in
// the controller, and what Stop leaves on disk is compared whole or byte by byte. The layout is
// one leading byte, 64 bytes of display choice and 40 option bytes, so the options begin at 1 + 64
// = 65. The tests share DefaultFile and ChangedFile as expected images, and read the result only
// after Stop because the file is written at exit.
constexpr size_t kFileSize = 105;
constexpr size_t kOptionsAt = 65;

// Bytes 0 to 20 of the options at their defaults; 21 to 39 are 0.
const std::vector<int8_t> kDefaults = {2, 0, 2, 1, 2, 0, 0, 0, 1, 0, 2, 1, 1, 0, 1, 2, 1, 1, 2, 1, 0};

// The zero fill matters beyond the 21 listed defaults: it also stands for the leading byte, the
// empty display choice and option bytes 21 to 39.
std::vector<uint8_t> DefaultFile()
{
    std::vector<uint8_t> bytes(kFileSize, 0);
    for (size_t i = 0; i < kDefaults.size(); ++i)
        bytes[kOptionsAt + i] = static_cast<uint8_t>(kDefaults[i]);
    return bytes;
}

// A file a player could have left: a remembered 3D choice, every option off
// its default but in range, an address and reserved bytes of its own.
std::vector<uint8_t> ChangedFile()
{
    // Byte 0 stays 0; the unusable-file test sets it to 1 to have the whole file refused.
    std::vector<uint8_t> bytes(kFileSize, 0);
    // The products wrap at 256, so byte 64 holds 448 - 256 = 192. Neighbouring bytes differ, which
    // exposes a copy shifted by one.
    for (size_t i = 1; i <= 64; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    const int8_t options[] = {1, 1, 3, 0, 4, 1, 0, 3, 0, 4, 0, 0, 2, 1, 0, 1, 0, 0, 4, 0, 1};
    for (size_t i = 0; i < std::size(options); ++i)
        bytes[kOptionsAt + i] = static_cast<uint8_t>(options[i]);
    const uint8_t address[] = {192, 168, 0, 254};
    for (size_t i = 0; i < 4; ++i)
        bytes[kOptionsAt + 21 + i] = address[i];
    // Gives option bytes 25 to 39 the distinct values 185 to 199, so a dropped or zeroed reserved
    // byte shows.
    for (size_t i = 25; i < 40; ++i)
        bytes[kOptionsAt + i] = static_cast<uint8_t>(0xA0 + i);
    return bytes;
}

// These values must hold after a start with or without a file, so both kinds of test call it.
void ExpectStartBytes(const GameOptions& options)
{
    EXPECT_EQ(options[kOptionReserved], 0);
    EXPECT_EQ(options[kOptionCameraAngle], 0);
    for (int32_t i : {kOptionZoom, kOptionVictoryFlags, kOptionExitZone, kOptionVehicles})
        EXPECT_EQ(options[i], 1) << "option " << i;
}

}  // namespace

class Preferences : public ControllerTest {};

TEST_F(Preferences, WithoutAFileTheDefaultsAreUsedAndWrittenAtExit)
{
    Start();
    DisplaySettings display;
    // A nonzero byte beforehand proves that GetDisplayChoice overwrites the caller's settings even
    // when nothing was saved.
    display.bytes[0] = 9;
    controller->GetDisplayChoice(display);
    EXPECT_EQ(display.bytes[0], 0);
    EXPECT_EQ(display.bytes[1], 0);
    ExpectStartBytes(controller->options);
    EXPECT_EQ(std::vector<int8_t>(controller->options.bytes, controller->options.bytes + 40),
              [] {
                  std::vector<int8_t> all(kDefaults);
                  all.resize(40, 0);
                  return all;
              }());
    Stop();
    EXPECT_EQ(PrefsBytes(), DefaultFile());
}

TEST_F(Preferences, AFileIsReadWrittenAndReadAgainToTheSameBytes)
{
    std::vector<uint8_t> file = ChangedFile();
    // Only the file on disk gets this 1; the expected image below is a fresh ChangedFile, which
    // holds 0 here.
    file[kOptionsAt + kOptionReserved] = 1;   // cleared at every start
    ScratchFolder::WriteFile(PrefsPath(), file);
    Start();
    DisplaySettings display;
    controller->GetDisplayChoice(display);
    EXPECT_EQ(std::vector<uint8_t>(display.bytes, display.bytes + 64),
              std::vector<uint8_t>(file.begin() + 1, file.begin() + 65));
    EXPECT_EQ(controller->options[kOptionTrees], 3);
    // Options are signed bytes, so 192 would read as -64 without the cast.
    EXPECT_EQ(static_cast<uint8_t>(controller->options[kOptionOpponentAddress]), 192);
    ExpectStartBytes(controller->options);
    // Compares 45 bytes, five more than the file stores, so the options set only at start must
    // match on both sides too.
    EXPECT_EQ(std::vector<int8_t>(controller->otherSideOptions.bytes, controller->otherSideOptions.bytes + 45),
              std::vector<int8_t>(controller->options.bytes, controller->options.bytes + 45));
    Stop();

    std::vector<uint8_t> expected = ChangedFile();
    EXPECT_EQ(PrefsBytes(), expected);
    // A second round with no changes must be stable: reading its own output may not alter a byte.
    Start();
    Stop();
    EXPECT_EQ(PrefsBytes(), expected);
}

TEST_F(Preferences, AnUnusableFileGivesTheDefaultsAndNothingOfIt)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> marked = ChangedFile();
    marked[0] = 1;
    std::vector<uint8_t> short104 = ChangedFile();
    short104.pop_back();
    std::vector<uint8_t> short50 = ChangedFile();
    // Cuts inside the display choice, leaving 49 of its 64 bytes; even those must not be used.
    short50.resize(50);
    const Case cases[] = {
        {"first byte 1", marked},
        {"one byte short", short104},
        {"half a file", short50},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the valid default file that the previous case's Stop wrote, so each case starts
        // from its own bad bytes.
        ScratchFolder::WriteFile(PrefsPath(), c.bytes);
        Start();
        DisplaySettings display;
        display.bytes[5] = 9;
        controller->GetDisplayChoice(display);
        // All 64 bytes must be 0, including the 9 set above and the nonzero display bytes present
        // in three of the four files.
        EXPECT_EQ(std::vector<uint8_t>(display.bytes, display.bytes + 64), std::vector<uint8_t>(64, 0));
        Stop();
        EXPECT_EQ(PrefsBytes(), DefaultFile());
    }
}

TEST_F(Preferences, OptionBytesOutOfRangeAreClamped)
{
    std::vector<uint8_t> file = ChangedFile();
    struct Case {
        int32_t option;
        int8_t stored;
        int8_t taken;
    };
    // Each value goes to the nearest end of its option's range, not back to its default: trees
    // stored as 4 become 3, though the default is 2.
    const Case cases[] = {
        {kOptionSound, 7, 2},         {kOptionUnitBases, -1, 0},  {kOptionTrees, 4, 3},
        {kOptionUnitScale, 100, 4},   {kOptionRouteLines, -128, 0}, {kOptionHorizon, 5, 4},
        {kOptionUncertainty, 3, 2},   {kOptionWeather, 127, 2},   {kOptionSmoke, -3, 0},
        {kOptionGamma, 5, 4},         {kOptionIntroMovie, 2, 1},  {kOptionOrbit, 9, 1},
    };
    for (const Case& c : cases)
        file[kOptionsAt + static_cast<size_t>(c.option)] = static_cast<uint8_t>(c.stored);
    ScratchFolder::WriteFile(PrefsPath(), file);
    Start();
    for (const Case& c : cases)
        EXPECT_EQ(controller->options[c.option], c.taken) << "option " << c.option;
    // The address parts and the reserved bytes take any value.
    EXPECT_EQ(static_cast<uint8_t>(controller->options[kOptionOpponentAddress + 3]), 254);
    // The stored byte is 160 + 39 = 199, negative as a signed option, and must come through
    // unclamped.
    EXPECT_EQ(static_cast<uint8_t>(controller->options[39]), 0xA0 + 39);
}

TEST_F(Preferences, KeyChangesAndTheDisplayChoiceAreWrittenAtExit)
{
    Start();
    InstallNewBattle(controller, 16);
    Key('T');   // trees 2 -> 3
    Key('B');   // unit bases 0 -> 1
    Key('Z');   // camera angle: not saved
    Key('g', true);   // gamma 2 -> 3
    DisplaySettings display;
    display.bytes[0] = 1;
    display.bytes[63] = 0x5A;
    controller->SaveDisplayChoice(display);
    Stop();

    // Display byte n lands at file byte n + 1, so bytes 0 and 63 check both ends of that block.
    // The camera key adds no difference here.
    std::vector<uint8_t> expected = DefaultFile();
    expected[1] = 1;
    expected[64] = 0x5A;
    expected[kOptionsAt + kOptionTrees] = 3;
    expected[kOptionsAt + kOptionUnitBases] = 1;
    expected[kOptionsAt + kOptionGamma] = 3;
    EXPECT_EQ(PrefsBytes(), expected);
}

// Here the choice is changed in the application itself, without SaveDisplayChoice; the quit
// command has to carry it to the controller before Stop writes the file.
TEST_F(Preferences, QuittingHandsTheApplicationsDisplayChoiceBack)
{
    Start();
    app->DisplayChoice().bytes[1] = 1;
    app->DisplayChoice().bytes[2] = 0x33;
    controller->Command(kCommandQuitAsked);
    ASSERT_TRUE(app->IsQuitting());
    Stop();
    std::vector<uint8_t> bytes = PrefsBytes();
    // Stops the test before the indexing below could run past a missing or short file.
    ASSERT_EQ(bytes.size(), kFileSize);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 0x33);
}

// Start must fall back to the defaults, and Stop must leave the folder in place.
TEST_F(Preferences, APreferencesNameTakenByAFolderIsSkippedSilently)
{
    std::filesystem::create_directories(PrefsPath());
    Start();
    EXPECT_EQ(controller->options[kOptionSound], 2);
    Stop();
    EXPECT_TRUE(std::filesystem::is_directory(PrefsPath()));
}
