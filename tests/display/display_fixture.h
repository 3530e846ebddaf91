/*
 * Builds the application for a test, feeds it input and reads back its state. Start installs the
 * backend, resets the globals and creates the application, which asks SelectionSubsystems for its
 * display; the display gets its adapters there and its stored record from RecordingGame. The hooks
 * configure and beforeStart must be set before Start. Input travels as posted window messages that
 * passes of the main loop consume, and notifications to the game collect in the fixture's log.
 */
#pragma once
// An application on the headless backend whose display is the display
// selection, with adapters a test describes and a game that records what
// the display tells it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "display/display_selection.h"
#include "display/display_test_dialog.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "shell/subsystems.h"
#include "ui/static_text.h"

namespace displaytest {

class FakeAdapters : public DisplayAdapters {
public:
    // Failure comes before the other switches and leaves the output untouched. By default the
    // platform's own enumeration answers; with usePlatform off, the two lists do.
    bool Enumerate(bool nonDisplay, std::vector<AdapterEntry>& out) override
    {
        if (failEnumeration)
            return false;
        if (usePlatform)
            return DisplayAdapters::Enumerate(nonDisplay, out);
        out = nonDisplay ? nonDisplayPass : displayPass;
        return true;
    }
    bool HasGammaControl() override { return gammaControl; }

    bool usePlatform = true;
    bool failEnumeration = false;
    bool gammaControl = true;
    std::vector<AdapterEntry> displayPass;
    std::vector<AdapterEntry> nonDisplayPass;
};

// Keeps its own copy of the stored record but only a reference to the log, which must outlive it.
// The saved record stays apart from the stored one, so a test can pass it to a second Start.
class RecordingGame : public GameClient {
public:
    RecordingGame(const DisplaySettings& stored, std::vector<std::string>& log) : stored_(stored), log_(log) {}
    void GetDisplayChoice(DisplaySettings& settings) override { settings = stored_; }
    void SaveDisplayChoice(const DisplaySettings& settings) override { saved = settings; }
    void DisplayReady() override { log_.push_back("DisplayReady"); }
    void SetVideoMemory(int32_t kilobytes, bool) override { log_.push_back("VideoMemory " + std::to_string(kilobytes)); }

    DisplaySettings saved;

private:
    DisplaySettings stored_;
    std::vector<std::string>& log_;
};

class SelectionSubsystems : public Subsystems {
public:
    TextureService* CreateTextureCache() override { return new TextureCache; }
    DisplayService* CreateDisplay() override
    {
        // The plain pointer is taken before ownership moves to the selection, and configure runs
        // before the selection exists, so its first enumeration already sees the changes.
        auto owned = std::make_unique<FakeAdapters>();
        adapters = owned.get();
        if (configure)
            configure(*adapters);
        selection = new DisplaySelection(std::move(owned));
        return selection;
    }

    // Survives TearDown, so a later Start in the same test applies it again.
    std::function<void(FakeAdapters&)> configure;
    FakeAdapters* adapters = nullptr;
    DisplaySelection* selection = nullptr;
};

class DisplayTest : public ::testing::Test {
protected:
    // Tests also call this themselves between cases, so it must bear running twice. The
    // application goes first, while its backend is still installed. The log isn't cleared; a test
    // that starts again does that.
    void TearDown() override
    {
        app.reset();
        platform::InstallBackend(nullptr);
        SetPictureFolder("");
    }

    // The application and its window, then the game's start with the stored
    // record.
    void Start(platform::Size desktop = {1024, 768}, const DisplaySettings& stored = DisplaySettings{})
    {
        backend = &platform::InstallHeadlessBackend(desktop);
        // The renderer's fonts are the game's pictures.
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        // These globals outlive a test in the same process and would carry its state into the next
        // one.
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        gHoverPane = nullptr;
        app = std::make_unique<Application>(subsystems);
        bool success = false;
        app->CreateMainWindow(success);
        // A failure here leaves Start, not the test that called it.
        ASSERT_TRUE(success);
        // The window and root pane exist by now but no mode has been chosen, so refused modes and
        // added panes affect the first candidate.
        if (beforeStart)
            beforeStart();
        game = new RecordingGame(stored, log);
        app->StartGame(game);
    }
    DisplaySelection& Selection() { return *subsystems.selection; }
    DisplaySettings& Record() { return app->DisplayChoice(); }

    void Pass(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            app->MainLoopStep();
    }
    // The dialog on the screen, or null.
    DisplayTestDialog* Dialog() const
    {
        Pane* root = app->RootPane();
        DisplayTestDialog* found = nullptr;
        // An answered dialog can remain among the children until it is deleted, so those pending
        // deletion don't count.
        for (int32_t i = 0; i < root->ChildCount(); ++i)
            if (auto* d = dynamic_cast<DisplayTestDialog*>(root->ChildAtIndex(i)); d != nullptr && !d->IsDeletionPending())
                found = d;
        return found;
    }
    // The texts of the dialog's box, top to bottom.
    std::vector<std::string> DialogLines() const
    {
        std::vector<std::string> lines;
        if (DisplayTestDialog* d = Dialog())
            CollectLines(*d->Box(), lines);
        return lines;
    }
    // Walks depth first in child order, so nested button labels are found too.
    static void CollectLines(const Pane& pane, std::vector<std::string>& lines)
    {
        for (int32_t i = 0; i < pane.ChildCount(); ++i) {
            if (auto* line = dynamic_cast<StaticText*>(pane.ChildAtIndex(i)))
                lines.emplace_back(line->Text().View());
            CollectLines(*pane.ChildAtIndex(i), lines);
        }
    }
    std::string DialogResolution() const
    {
        for (const std::string& line : DialogLines())
            if (line.rfind("R\xE9solution", 0) == 0)
                return line;
        return "";
    }
    // The window point over a pane's middle.
    platform::Point WindowCentre(const Pane& pane)
    {
        Rect b = pane.GetScreenBounds();
        return backend->CurrentLetterbox().ToWindow({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    }
    // A left click at a surface point, as the window would see it.
    void Click(const Pane& pane, bool releaseInside = true)
    {
        // Pane bounds are in surface coordinates and mouse messages in window coordinates, hence
        // the letterbox conversion. The outside point lies 40 pixels beyond the bottom right
        // corner.
        Rect b = pane.GetScreenBounds();
        platform::Point inside = WindowCentre(pane);
        platform::Point outside = backend->CurrentLetterbox().ToWindow({b.right + 40, b.bottom + 40});
        backend->PostMouse(platform::MessageKind::kLeftDown, inside);
        if (!releaseInside)
            backend->PostMouse(platform::MessageKind::kMouseMove, outside);
        backend->PostMouse(platform::MessageKind::kLeftUp, releaseInside ? inside : outside);
        // One pass may not empty the queue. The pass after it gives the application a turn to act
        // on the answer.
        while (backend->QueuedMessages() > 0)
            Pass();
        Pass();
    }
    // Needs a dialog on the screen; neither helper checks for null.
    void Accept() { Click(*Dialog()->AcceptButton()); }
    void Skip() { Click(*Dialog()->SkipButton()); }
    platform::Size DisplaySize() const { return backend->DisplaySize(); }

    std::vector<std::string> log;
    SelectionSubsystems subsystems;
    std::function<void()> beforeStart;
    platform::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Application> app;
    RecordingGame* game = nullptr;
};

}  // namespace displaytest
