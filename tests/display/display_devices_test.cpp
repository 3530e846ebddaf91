// The mode filter, the adapters taken from an enumeration and the order of
// the candidates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/handle_list.h"
#include "display/display_devices.h"

namespace {

// One row of the filter table: a mode, whether the device asking for it is a software one, and the
// verdict expected against the desktop of the test.
struct ModeCase {
    ModeEntry mode;
    bool software;
    bool expected;
};

TEST(DisplayModeFilter, SizesRatioDepthAndSoftwareDevices)
{
    // This desktop has a ratio of 1.25, yet 1280 by 960 at 1.33 must pass. The limit is therefore
    // on the mode's own ratio and not on that of the desktop.
    const platform::Size desktop{1280, 1024};
    // Most rows spoil one property of a mode that would pass otherwise. 639 by 480 and 640 by 479
    // each miss the smallest size by one pixel, and 1600 by 1200 has an acceptable ratio of 1.33,
    // so its size alone turns it away. The last three rows show that a software device takes 640
    // by 480 at 16 bits and neither a larger size nor another depth.
    const ModeCase cases[] = {
        {{640, 480, 16, 0}, false, true},
        {{1280, 960, 16, 0}, false, true},     // 1.33
        {{1280, 1024, 16, 0}, false, true},    // the desktop itself
        {{1280, 720, 16, 0}, false, false},    // 1.78
        {{1350, 1000, 16, 0}, false, false},   // wider than the desktop
        {{1024, 768, 32, 0}, false, false},
        {{1024, 768, 8, 0}, false, false},
        {{639, 480, 16, 0}, false, false},
        {{640, 479, 16, 0}, false, false},
        {{1600, 1200, 16, 0}, false, false},
        {{1152, 864, 16, 85}, false, true},
        {{640, 480, 16, 0}, true, true},
        {{800, 600, 16, 0}, true, false},
        {{640, 480, 32, 0}, true, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode.width << "x" << c.mode.height << "x" << c.mode.bitsPerPixel
                                        << (c.software ? " software" : ""));
        EXPECT_EQ(ModeQualifies(c.mode, desktop, c.software), c.expected);
    }
    // The ratio limit itself is 1.35 exactly.
    const platform::Size wide{2000, 2000};
    // The square 2000 desktop leaves room for both widths, so the ratio decides: 1350 / 1000 is
    // 1.35 and passes, 1351 / 1000 is 1.351 and fails. In the table above, 1350 by 1000 failed
    // because of its width.
    EXPECT_TRUE(ModeQualifies({1350, 1000, 16, 0}, wide, false));
    EXPECT_FALSE(ModeQualifies({1351, 1000, 16, 0}, wide, false));
}

// A primary display with a hardware and a software device, a 3D-only adapter
// and a second display adapter without 3D capabilities.
struct FakeMachine {
    // What the two enumeration passes would return. Devices() feeds them to AddDisplayDevices with
    // the non-display flag false for the first and true for the second.
    std::vector<AdapterEntry> displayPass;
    std::vector<AdapterEntry> nonDisplayPass;

    FakeMachine()
    {
        // hasIdentifier is left at its default here, while the two other adapters set it. The
        // tests expect this entry to become the primary display.
        AdapterEntry primary;
        primary.name = "primary";
        // 8 shifted left by 20 is 8388608 bytes, which the device list reports as 8192 KB.
        primary.videoMemoryBytes = 8u << 20;
        Direct3DDeviceEntry hw;
        hw.id = {1};
        hw.name = "hw";
        Direct3DDeviceEntry sw;
        // Without an identifier this device can't be remembered by one; a stored choice names it
        // through direct3DNoIdentifier instead.
        sw.hasIdentifier = false;
        sw.name = "sw";
        sw.hardware = false;
        // The order matters to the tests: index 0 is read as the hardware device and index 1 as
        // the software one.
        primary.devices = {hw, sw};
        // Eight of these twelve pass for hardware on a 1280 by 1024 desktop. The others fail by
        // ratio (1280 by 720), by size (1600 by 1200 and 512 by 384) or by depth (the 32-bit one).
        // The three 800 by 600 entries differ in refresh and are out of order, so that sorting has
        // something to do.
        primary.modes = {{640, 480, 16, 0},   {800, 600, 16, 60},   {800, 600, 16, 0},    {800, 600, 16, 75},
                         {1024, 768, 16, 0},  {1280, 720, 16, 0},   {1280, 960, 16, 0},   {1600, 1200, 16, 0},
                         {1024, 768, 32, 0},  {512, 384, 16, 0},    {1152, 864, 16, 0},   {1280, 1024, 16, 0}};

        AdapterEntry threeDOnly;
        threeDOnly.hasIdentifier = true;
        threeDOnly.id = {2};
        threeDOnly.name = "3d-only";
        // Half the memory of the primary display and smaller modes, so this adapter can lead the
        // candidates only through the non-display rule.
        threeDOnly.videoMemoryBytes = 4u << 20;
        Direct3DDeviceEntry voodoo;
        voodoo.id = {3};
        voodoo.name = "voodoo";
        threeDOnly.devices = {voodoo};
        threeDOnly.modes = {{640, 480, 16, 0}, {800, 600, 16, 0}};

        AdapterEntry second;
        second.hasIdentifier = true;
        second.id = {4};
        second.name = "second";
        // No 3D capabilities but the most memory of the three. Its place behind the primary's
        // hardware modes shows that capabilities count before memory.
        second.has3D = false;
        second.videoMemoryBytes = 16u << 20;
        Direct3DDeviceEntry secondHw;
        secondHw.id = {5};
        secondHw.name = "second-hw";
        Direct3DDeviceEntry secondSw = sw;   // not offered off the primary display
        second.devices = {secondHw, secondSw};
        second.modes = {{1024, 768, 16, 0}, {640, 480, 16, 0}};

        // The order inside a pass becomes the order in the device list: primary at index 0, second
        // at index 1.
        displayPass = {primary, second};
        // The non-display pass lists the primary driver again.
        nonDisplayPass = {primary, threeDOnly};
    }

    // Builds the list as a start would, with the display pass first, so the 3D-only adapter lands
    // at index 2. The caller owns the list and must delete it.
    HandleList* Devices(platform::Size desktop) const
    {
        auto* devices = new HandleList;
        devices->Init();
        AddDisplayDevices(*devices, displayPass, false, desktop);
        AddDisplayDevices(*devices, nonDisplayPass, true, desktop);
        return devices;
    }
};

// Names a candidate by device, size and refresh. A refresh of 0 means the default rate and is left
// out, so "hw 800x600" and "hw 800x600@75" are different candidates.
std::string Describe(const DisplayCandidate& c)
{
    std::string s = std::string(c.direct3D->name.View()) + " " + std::to_string(c.mode->width) + "x" +
                    std::to_string(c.mode->height);
    if (c.mode->refresh != 0)
        s += "@" + std::to_string(c.mode->refresh);
    return s;
}

TEST(DisplayDevices, EnumerationPassesMakeTheDeviceList)
{
    FakeMachine machine;
    HandleList* devices = machine.Devices({1280, 1024});
    // Four entries go in and three devices come out, since the primary repeated in the second pass
    // adds nothing. The check must stop the test on failure because the lines below index the
    // list.
    ASSERT_EQ(devices->Count(), 3);
    auto* primary = devices->GetAs<DisplayDevice>(0);
    auto* second = devices->GetAs<DisplayDevice>(1);
    auto* threeDOnly = devices->GetAs<DisplayDevice>(2);
    EXPECT_TRUE(primary->primary);
    EXPECT_FALSE(primary->nonDisplay);
    EXPECT_EQ(primary->videoMemoryKB, 8192);
    EXPECT_EQ(primary->devices->Count(), 2);
    EXPECT_FALSE(second->primary);
    EXPECT_FALSE(second->has3D);
    // Software devices are offered on the primary display only.
    ASSERT_EQ(second->devices->Count(), 1);
    EXPECT_EQ(second->devices->GetAs<Direct3DDeviceInfo>(0)->name.View(), "second-hw");
    EXPECT_EQ(threeDOnly->driverName.View(), "3d-only");
    EXPECT_TRUE(threeDOnly->nonDisplay);
    EXPECT_EQ(threeDOnly->videoMemoryKB, 4096);
    // The software device keeps 640 by 480 alone; the hardware one every mode
    // that passes the filter.
    auto* sw = primary->devices->GetAs<Direct3DDeviceInfo>(1);
    EXPECT_TRUE(sw->noIdentifier);
    ASSERT_EQ(sw->modes->Count(), 1);
    EXPECT_EQ(sw->modes->GetAs<DisplayModeInfo>(0)->width, 640);
    EXPECT_EQ(primary->devices->GetAs<Direct3DDeviceInfo>(0)->modes->Count(), 8);
    delete devices;
}

// Comparing the whole vector checks the number as well as the order: 2 voodoo modes, 8 hw, 2
// second-hw and 1 sw make 13 candidates.
TEST(DisplayDevices, CandidatesAreOrderedBestFirst)
{
    FakeMachine machine;
    HandleList* devices = machine.Devices({1280, 1024});
    HandleList* candidates = BuildCandidateList(*devices);
    std::vector<std::string> order;
    for (int32_t i = 0; i < candidates->Count(); ++i)
        order.push_back(Describe(*candidates->GetAs<DisplayCandidate>(i)));
    EXPECT_EQ(order, (std::vector<std::string>{
                         "voodoo 800x600", "voodoo 640x480",                                   // 3D-only adapter first
                         "hw 1280x1024", "hw 1280x960", "hw 1152x864", "hw 1024x768",          // larger first
                         "hw 800x600", "hw 800x600@75", "hw 800x600@60",                       // default refresh first
                         "hw 640x480",                                                         // 3D-capable adapter
                         "second-hw 1024x768", "second-hw 640x480",                            // before one without
                         "sw 640x480",                                                         // software last
                     }));
    // Candidates refer to their device and mode by pointer, so they go before the list they were
    // built from.
    delete candidates;
    delete devices;
}

// Two candidates that differ in the rules given; the first must win.
TEST(DisplayDevices, EachRuleOutranksTheOnesAfterIt)
{
    // The properties CompareCandidates weighs, for one of the two candidates.
    struct Side {
        bool hardware, nonDisplay, has3D;
        int32_t memoryKB, width, height, refresh;
    };
    struct Case {
        const char* rule;
        Side better, worse;
    };
    // The worse side is given better values for rules further down, so a rule applied too early
    // would turn the result round. In "memory over width" both widths are above 640, that rule
    // ties, and 2000 KB beats 1000 KB although 1280 is wider than 800.
    const Case cases[] = {
        {"hardware over non-display", {true, false, false, 0, 640, 480, 60}, {false, true, true, 9000, 1280, 1024, 0}},
        {"non-display over 3D caps", {true, true, false, 0, 640, 480, 60}, {true, false, true, 9000, 1280, 1024, 0}},
        {"3D caps over width above 640", {true, false, true, 0, 640, 480, 60}, {true, false, false, 9000, 1280, 1024, 0}},
        {"width above 640 over memory", {true, false, true, 0, 800, 600, 60}, {true, false, true, 9000, 640, 480, 0}},
        {"memory over width", {true, false, true, 2000, 800, 600, 60}, {true, false, true, 1000, 1280, 1024, 0}},
        {"width over height", {true, false, true, 1000, 1024, 768, 60}, {true, false, true, 1000, 800, 1000, 0}},
        {"height over refresh", {true, false, true, 1000, 1280, 1024, 60}, {true, false, true, 1000, 1280, 960, 0}},
        {"default refresh first", {true, false, true, 1000, 1024, 768, 0}, {true, false, true, 1000, 1024, 768, 85}},
        {"then higher refresh", {true, false, true, 1000, 1024, 768, 85}, {true, false, true, 1000, 1024, 768, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The candidates are wired by hand to local objects that live for one turn of the loop;
        // nothing here needs deleting.
        DisplayDevice devices[2];
        Direct3DDeviceInfo direct3D[2];
        DisplayModeInfo modes[2];
        DisplayCandidate candidates[2];
        const Side sides[2] = {c.better, c.worse};
        for (int i = 0; i < 2; ++i) {
            devices[i].nonDisplay = sides[i].nonDisplay;
            devices[i].has3D = sides[i].has3D;
            devices[i].videoMemoryKB = sides[i].memoryKB;
            direct3D[i].hardware = sides[i].hardware;
            modes[i].width = sides[i].width;
            modes[i].height = sides[i].height;
            modes[i].refresh = sides[i].refresh;
            candidates[i].device = &devices[i];
            candidates[i].direct3D = &direct3D[i];
            candidates[i].mode = &modes[i];
        }
        // Negative means the first argument comes first. Swapping the arguments must flip the sign
        // and comparing a candidate with itself must give 0, as a sort requires.
        EXPECT_LT(CompareCandidates(candidates[0], candidates[1]), 0);
        EXPECT_GT(CompareCandidates(candidates[1], candidates[0]), 0);
        EXPECT_EQ(CompareCandidates(candidates[0], candidates[0]), 0);
    }
}

TEST(DisplayDevices, RememberedChoiceMatchesByPrimaryFlagOrIdentifiers)
{
    FakeMachine machine;
    HandleList* devices = machine.Devices({1280, 1024});
    HandleList* candidates = BuildCandidateList(*devices);
    // Collects each match instead of stopping at the first, so a choice that fits two candidates
    // fails the comparison.
    auto find = [&](const DisplayChoice& choice) {
        std::vector<std::string> found;
        for (int32_t i = 0; i < candidates->Count(); ++i)
            if (MatchesChoice(*candidates->GetAs<DisplayCandidate>(i), choice))
                found.push_back(Describe(*candidates->GetAs<DisplayCandidate>(i)));
        return found;
    };
    // The primary flag stands in for the adapter identifier, which is left unset. The refresh of
    // 75 then picks one of three 800 by 600 modes.
    DisplayChoice primaryHw;
    primaryHw.devicePrimary = true;
    primaryHw.direct3DId = {1};
    primaryHw.width3D = 800;
    primaryHw.height3D = 600;
    primaryHw.refresh3D = 75;
    EXPECT_EQ(find(primaryHw), (std::vector<std::string>{"hw 800x600@75"}));

    DisplayChoice primarySw;
    primarySw.devicePrimary = true;
    primarySw.direct3DNoIdentifier = true;
    primarySw.width3D = 640;
    primarySw.height3D = 480;
    EXPECT_EQ(find(primarySw), (std::vector<std::string>{"sw 640x480"}));

    // Away from the primary display the adapter has to match by its identifier, here together with
    // the non-display flag.
    DisplayChoice voodoo;
    voodoo.deviceId = {2};
    voodoo.direct3DId = {3};
    voodoo.deviceNonDisplay = true;
    voodoo.width3D = 640;
    voodoo.height3D = 480;
    EXPECT_EQ(find(voodoo), (std::vector<std::string>{"voodoo 640x480"}));

    // Adapter and size still fit; one unknown 3D identifier is enough to find nothing.
    DisplayChoice gone = voodoo;
    gone.direct3DId = {9};
    EXPECT_TRUE(find(gone).empty());
    delete candidates;
    delete devices;
}

}  // namespace
