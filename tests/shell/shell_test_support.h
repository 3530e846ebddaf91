#pragma once
// Fakes of the libraries above the shell, a pane that records what reaches
// it, and a fixture with an application on the headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "shell/application.h"
#include "shell/display_service.h"
#include "shell/game_client.h"
#include "shell/pane.h"
#include "shell/sound_service.h"
#include "shell/subsystems.h"
#include "render/texture_service.h"

inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace shelltest {

// What happened, in order, across fakes and panes.
using Log = std::vector<std::string>;

class FakeGame : public GameClient {
public:
    explicit FakeGame(Log& log) : log_(log) {}
    ~FakeGame() override { log_.push_back("~game"); }

    void StartUp() override { log_.push_back("StartUp"); }
    void GetDisplayChoice(DisplaySettings& settings) override
    {
        GameClient::GetDisplayChoice(settings);
        log_.push_back("GetDisplayChoice");
    }
    void SaveDisplayChoice(const DisplaySettings&) override { log_.push_back("SaveDisplayChoice"); }
    void DisplayReady() override { log_.push_back("DisplayReady"); }
    void WindowMinimised() override { log_.push_back("WindowMinimised"); }
    void Reactivated() override { log_.push_back("Reactivated"); }
    void KeyPressed(uint8_t code, bool systemKey, bool keypad) override
    {
        log_.push_back("Key " + std::to_string(code) + " " + std::to_string(systemKey) + " " + std::to_string(keypad));
        sawInputDispatch = gApplication->IsInInputDispatch();
    }
    void Command(int32_t command) override
    {
        log_.push_back("Command " + std::to_string(command));
        if (onCommand)
            onCommand(command);
    }
    void Frame() override { ++frames; }
    void Idle() override
    {
        ++idles;
        if (onIdle)
            onIdle();
    }
    void CloseRequested() override
    {
        log_.push_back("CloseRequested");
        if (quitOnClose)
            GameClient::CloseRequested();
    }

    int frames = 0;
    int idles = 0;
    bool quitOnClose = true;
    bool sawInputDispatch = false;
    std::function<void(int32_t)> onCommand;
    std::function<void()> onIdle;

private:
    Log& log_;
};

class FakeSound : public SoundService {
public:
    explicit FakeSound(Log& log) : log_(log) {}
    ~FakeSound() override { log_.push_back("~sound"); }
    bool IsInitialised() const override { return initialised; }
    void Service() override { ++services; }
    void KeepLoopsInFirstCopy() override { ++loopChecks; }

    bool initialised = true;
    int services = 0;
    int loopChecks = 0;

private:
    Log& log_;
};

class FakeRenderer : public FrameRenderer {
public:
    explicit FakeRenderer(Log& log) : log_(log) {}
    bool IsSetUp() const override { return setUp; }
    bool BeginFrame() override
    {
        log_.push_back("BeginFrame");
        return frameBegins;
    }
    void EndFrame() override { log_.push_back("EndFrame"); }
    void SetViewport(const Rect& b) override { viewports.push_back(b); }
    void FillRect(const Rect& b, uint16_t colour) override
    {
        log_.push_back("Fill " + std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(colour));
    }
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t width) override
    {
        log_.push_back("Line " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                       std::to_string(y2) + " " + std::to_string(colour) + " " + std::to_string(width));
    }
    void DrawText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
                  uint8_t blue) override
    {
        log_.push_back("Text " + std::string(text) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                       std::to_string(alignment) + " " + std::to_string(font) + " " + std::to_string(red) + "," +
                       std::to_string(green) + "," + std::to_string(blue));
    }
    int32_t TextWidth(std::string_view text, int32_t font) override
    {
        return static_cast<int32_t>(text.size()) * (font + 1);
    }
    void DrawCursor(int32_t x, int32_t y) override
    {
        log_.push_back("Cursor " + std::to_string(x) + "," + std::to_string(y));
    }
    void SetCursorVisible(bool show) override { log_.push_back(show ? "ShowCursor" : "HideCursor"); }

    bool setUp = true;
    bool frameBegins = true;
    std::vector<Rect> viewports;

private:
    Log& log_;
};

// A display selection that takes a 1024 by 768 mode at once, in 3D when
// asked for a 3D mode with a renderer present.
class FakeDisplay : public DisplayService {
public:
    explicit FakeDisplay(Log& log) : log_(log), renderer(log) {}
    ~FakeDisplay() override { log_.push_back("~display"); }
    bool SelectDisplayDevice() override
    {
        log_.push_back("SelectDisplayDevice");
        platform::gBackend->SetDisplayMode({1024, 768});
        gApplication->SetScreenSize(1024, 768);
        return testDialog;
    }
    void SwitchDisplayMode(bool accepted, bool threeD) override
    {
        log_.push_back(std::string("Switch ") + (accepted ? "accept" : "skip") + (threeD ? " 3D" : " 2D"));
        gApplication->SetThreeDMode(threeD && withRenderer);
        if (accepted)
            gApplication->FinishDisplaySetUp();
    }
    void SetGamma(float) override { log_.push_back("SetGamma"); }
    void RestoreSurfaces() override { log_.push_back("RestoreSurfaces"); }
    void ReleaseDisplay(bool) override { log_.push_back("ReleaseDisplay"); }
    FrameRenderer* ActiveRenderer() override { return withRenderer ? &renderer : nullptr; }
    bool SetUp2DDisplay() override
    {
        log_.push_back("SetUp2DDisplay");
        return false;
    }
    void DeleteRenderer() override { log_.push_back("DeleteRenderer"); }
    void ReportVideoMemory() override { log_.push_back("ReportVideoMemory"); }

    bool testDialog = false;
    bool withRenderer = false;

private:
    Log& log_;

public:
    FakeRenderer renderer;
};

class FakeTextures : public TextureService {
public:
    explicit FakeTextures(Log& log) : log_(log) {}
    void ReleaseTextures() override { log_.push_back("ReleaseTextures"); }
    void ReloadTextures() override { log_.push_back("ReloadTextures"); }
    void RestoreAll() override { log_.push_back("RestoreAll"); }

private:
    Log& log_;
};

class FakeSubsystems : public Subsystems {
public:
    explicit FakeSubsystems(Log& log) : log_(log) {}

    SoundService* CreateSoundManager() override
    {
        sound = withSound ? new FakeSound(log_) : nullptr;
        return sound;
    }
    DisplayService* CreateDisplay() override
    {
        display = withFakeDisplay ? new FakeDisplay(log_) : nullptr;
        if (display != nullptr)
            display->withRenderer = withRenderer;
        return display;
    }
    TextureService* CreateTextureCache() override { return withTextures ? new FakeTextures(log_) : nullptr; }
    GameClient* CreateGame() override
    {
        log_.push_back("CreateGame");
        game = new FakeGame(log_);
        if (onGameCreated)
            onGameCreated(*game);
        return game;
    }
    void NetPoll() override { ++netPolls; }
    void NetClose() override { log_.push_back("NetClose"); }

    bool withSound = true;
    bool withFakeDisplay = false;
    bool withRenderer = false;
    bool withTextures = false;
    FakeSound* sound = nullptr;
    FakeDisplay* display = nullptr;
    FakeGame* game = nullptr;
    int netPolls = 0;
    std::function<void(FakeGame&)> onGameCreated;

private:
    Log& log_;
};

// Records every call that reaches it, and runs what a test gives it.
class ProbePane : public Pane {
public:
    ProbePane(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~ProbePane() override { log_.push_back("~" + name_); }

    void Draw() override
    {
        ++draws;
        Pane::Draw();
    }
    void Command(int32_t command) override
    {
        log_.push_back(name_ + " Command " + std::to_string(command));
        if (!swallowCommands)
            Pane::Command(command);
    }
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override
    {
        log_.push_back(name_ + " MouseDown " + Point(x, y) + (doubleClick ? " double" : "") + (shift ? " shift" : "") +
                       (control ? " control" : ""));
        if (onMouseDown)
            onMouseDown();
        if (passMouseDown)
            Pane::MouseDown(x, y, doubleClick, shift, control);
    }
    void MouseTrack(int32_t x, int32_t y, bool inside, int32_t mode) override
    {
        log_.push_back(name_ + " MouseTrack " + Point(x, y) + (inside ? " in" : " out") + " mode " +
                       std::to_string(mode));
    }
    void MouseUp(int32_t x, int32_t y, bool right) override
    {
        log_.push_back(name_ + " MouseUp " + Point(x, y) + (right ? " right" : "") +
                       (gApplication->CapturePane() == nullptr ? "" : " captured"));
        if (onMouseUp)
            onMouseUp();
    }
    void RightMouseDown(int32_t x, int32_t y) override { log_.push_back(name_ + " RightMouseDown " + Point(x, y)); }
    void MouseHover(int32_t x, int32_t y) override { log_.push_back(name_ + " Hover " + Point(x, y)); }
    void MouseLeave() override { log_.push_back(name_ + " Leave"); }
    void TimerTick() override
    {
        ++ticks;
        if (onTimer)
            onTimer();
    }
    void RejectClick() override
    {
        log_.push_back(name_ + " RejectClick");
        Pane::RejectClick();
    }
    void SetFocused(bool focused) override { log_.push_back(name_ + (focused ? " Focused" : " Unfocused")); }
    void KeyChar(uint8_t c) override { log_.push_back(name_ + " KeyChar " + std::to_string(c)); }
    void Press(bool wait) override { log_.push_back(name_ + " Press" + (wait ? " wait" : "")); }

    void DeleteItself() { DeleteOnMouseDown(); }

    int draws = 0;
    int ticks = 0;
    bool passMouseDown = false;
    bool swallowCommands = false;
    std::function<void()> onMouseDown;
    std::function<void()> onMouseUp;
    std::function<void()> onTimer;

private:
    static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

    Log& log_;
    std::string name_;
};

// An application on a 1024 by 768 headless screen, started with a fake game
// and taken as far as the run loop.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = &platform::InstallHeadlessBackend({1024, 768});
        gFirstDisplaySetUp = 1;
        gPendingDisplayChange = 0;
        gHoverPane = nullptr;
        Configure();
        app = std::make_unique<Application>(subsystems);
        bool success = false;
        app->CreateMainWindow(success);
        ASSERT_TRUE(success);
        game = new FakeGame(log);
        app->StartGame(game);
        startLog = log;
        log.clear();
    }
    void TearDown() override
    {
        app.reset();
        platform::InstallBackend(nullptr);
    }
    // Before the application is made: choose the fakes.
    virtual void Configure() {}

    void Pass(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            app->MainLoopStep();
    }
    // Runs passes until the queue is empty, then one more.
    void Drain()
    {
        while (backend->QueuedMessages() > 0)
            Pass();
        Pass();
    }
    void Post(platform::MessageKind kind, int32_t x = 0, int32_t y = 0, bool shift = false, bool control = false)
    {
        platform::Message m;
        m.kind = kind;
        m.position = {x, y};
        m.shift = shift;
        m.control = control;
        backend->Post(m);
    }
    void PostChar(uint8_t code, platform::MessageKind kind = platform::MessageKind::kCharacter, bool keypad = false)
    {
        platform::Message m;
        m.kind = kind;
        m.code = code;
        m.keypad = keypad;
        backend->Post(m);
    }
    // A probe pane placed under parent (null: the root pane).
    ProbePane* Probe(const std::string& name, Pane* parent, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        auto* p = new ProbePane(log, name);
        p->Init(parent, x, y, w, h);
        return p;
    }
    // Entries of the log that start with prefix, in order.
    std::vector<std::string> LogOf(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& s : log)
            if (s.rfind(prefix, 0) == 0)
                out.push_back(s);
        return out;
    }

    Log log;
    Log startLog;   // what start-up did
    FakeSubsystems subsystems{log};
    platform::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Application> app;
    FakeGame* game = nullptr;
};

}  // namespace shelltest
