#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/base_object.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "foundation/rect.h"
#include "platform/message.h"
#include "platform/stream_notification.h"
#include "platform/surface.h"
#include "shell/game_client.h"
#include "shell/pane.h"

class DisplayService;
class FrameRenderer;
class SoundService;
class StreamEventOwner;
class Subsystems;
class TextureService;

namespace platform {
class Font;
}

// Cleared by the first accepted display; while set, keys do not reach the
// game and GameClient::Frame is not called.
extern uint8_t gFirstDisplaySetUp;
// The display test dialog's answer: 1 accept 2D, 2 skip 2D, 3 accept 3D,
// 4 skip 3D; 0 none.
extern int32_t gPendingDisplayChange;

// The one object that owns the window, the pane tree, the input routing, the
// frame timing and the run loop. It drives the game only through GameClient.
class Application : public BaseObject {
public:
    static constexpr int kMaxStreamEvents = platform::kMaxStreamNotifications;
    static constexpr uint32_t kSoundServiceInterval = 333;
    static constexpr int kFrameStamps = 6;
    // A still screen draws its stir ten times a second, starting a second
    // after the last input.
    static constexpr uint32_t kRestFrameInterval = 100;
    static constexpr uint32_t kRestAfterInput = 1000;
    static constexpr uint32_t kLongestRest = 20;
    static constexpr int kFontCount = 3;

    // Becomes gApplication.
    explicit Application(Subsystems& subsystems);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // --- Start-up and shut-down
    void CreateMainWindow(bool& success);
    int32_t InitSubsystems();
    void CreateFonts();
    // StartGame, then the run loop until quit.
    void StartUp(GameClient* game);
    // Everything StartUp does before the run loop.
    void StartGame(GameClient* game);
    void CreateGameAndStart();
    void RunLoop();
    void MainLoopStep();
    void RequestQuit();
    bool IsQuitting() const { return quitRequested_; }
    void Minimise();
    void MeasureCpuSpeed();
    int32_t ProcessorSpeed() const { return processorSpeed_; }
    // On the tests' virtual clock every program measures the same score;
    // two machines that must differ, as two real ones do, are told theirs.
    void SetProcessorSpeed(int32_t score) { processorSpeed_ = score; }
    // ((batches x 100) / elapsed) x 1000 / 3925, in 64 bits, kept in int32.
    static int32_t CpuSpeedScore(int64_t batches, uint32_t elapsedMs);
    void ProgramFolder();
    const PString255& ProgramFolderPath() const { return programFolder_; }

    // --- Display
    bool SelectDisplayDevice();
    void SwitchDisplayMode(bool accepted, bool threeD);
    // A display was accepted: the root pane covers the new screen and, the
    // first time, the game starts.
    void FinishDisplaySetUp();
    void ReleaseDisplay(bool restoreCooperativeLevel);
    void RestoreSurfaces();
    bool RedrawBothBuffers();
    void BlankScreen(bool deleteChildren);
    void PrepareSystemDialog(bool after);
    DisplaySettings& DisplayChoice() { return displaySettings_; }
    FrameRenderer* ActiveRenderer() const;
    bool IsThreeDMode() const { return threeDMode_; }
    void SetThreeDMode(bool on)
    {
        threeDMode_ = on;
        ApplyShownArea();
    }
    bool HasSeparate3DDevice() const { return separate3DDevice_; }
    void SetSeparate3DDevice(bool on) { separate3DDevice_ = on; }
    uint8_t Device3DFlag() const { return device3DFlag_; }
    void SetDevice3DFlag(uint8_t flag) { device3DFlag_ = flag; }
    float Gamma() const { return gamma_; }
    void SetStoredGamma(float gamma) { gamma_ = gamma; }
    int32_t ScreenWidth() const { return screenWidth_; }
    int32_t ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int32_t width, int32_t height);
    bool IsActive() const { return active_; }

    // --- Frames and drawing
    bool DrawFrame();
    float FramesPerSecond() const { return framesPerSecond_; }
    uint32_t LastFrameTick() const { return lastFrameTick_; }
    void SetLastFrameTick(uint32_t tick) { lastFrameTick_ = tick; }
    int32_t LastFrameTime() const { return lastFrameTime_; }
    void SetFrameRateMeasuring(bool on) { frameRateMeasuring_ = on; }
    // Frame pacing: a pass draws a frame at most every interval milliseconds,
    // and every restInterval while the picture only stirs by itself (no input
    // for a while, the pointer off the edges, nothing captured, no playback);
    // between frames the run loop rests. 0 draws one in every pass, which the
    // tests' passes rely on; the program paces to the display.
    void SetFramePacing(uint32_t interval, uint32_t restInterval);
    // Whole milliseconds a frame, never faster than a display of that rate;
    // a rate that cannot be told counts as 60.
    static uint32_t FrameIntervalFor(int refreshRate);
    // How long a pass may rest at now before the next frame is due.
    uint32_t TimeToNextFrame(uint32_t now) const;
    void SetDrawToFront() { drawToFront_ = true; }
    bool IsDrawingToFront() const { return drawToFront_; }
    // Screen coordinates. In 2D the right and bottom edges are drawn too.
    void FillRect(const Rect& rect, uint16_t colour);
    // Four lines of width 1 through the corners.
    void FrameRect(const Rect& rect, uint16_t colour);
    // In 2D the last point is not drawn by a line of width 1.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t width);
    // A copy of the surface's source rectangle to (x, y); with a key, the
    // pixels of that colour are left out.
    void BlitPicture(const platform::Surface16* surface, int32_t x, int32_t y, const Rect& source,
                     const uint16_t* key = nullptr);
    // Screen coordinates, y the baseline; alignment -1 from x, 0 centred on
    // x, 1 ending at x. 2D text has a transparent background.
    void DrawText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
                  uint8_t blue);
    // The same with the platform's fonts in both modes.
    void DrawPlatformText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                          uint8_t green, uint8_t blue);
    // 0 for a font that could not be made.
    int32_t TextWidthOf(std::string_view text, int32_t font) const;
    const platform::Font* FontAt(int32_t index) const;
    void CopyToFront(const Rect& rect);
    void SetCursorVisible(bool show);
    void SetSystemCursorVisible(bool show);
    // Between the 2D and the 3D display. Only a separate 3D device has to
    // rebuild the display; pictures follow it.
    void ToggleDisplayMode(bool threeD);
    // The part of a 2D screen that is shown, scaled to fill the window as far
    // as its shape allows; empty for the whole screen. The 3D display always
    // shows the whole screen.
    void SetShownArea(const Rect& area);
    const Rect& ShownArea() const { return shownArea_; }

    // --- Pixel format of the screen
    // From the back buffer's masks; then the key, black and white are packed
    // anew and the root pane covers the screen.
    void ReadPixelFormat();
    uint16_t PackColour16(uint8_t red, uint8_t green, uint8_t blue) const;
    // 0xFFRRGGBB.
    uint32_t UnpackColour16(uint16_t pixel) const;
    // A text colour moved off white, which keys out the text of 3D frames:
    // the blue channel drops to 244 when the packed value would be white.
    uint16_t PackTextColour16(uint8_t red, uint8_t green, uint8_t blue) const;
    uint16_t ColourKey() const { return static_cast<uint16_t>(colourKey_[0]); }

    // --- Pictures
    // Every loaded picture is on the live list; it goes with the application.
    void RegisterPicture(BaseObject* picture, bool add);
    bool IsPictureMissing(int32_t number) const;
    TextureService* Textures() const { return textureCache_; }

    // --- Panes
    Pane* RootPane() const { return rootPane_; }
    Pane* CapturePane() const { return capturePane_; }
    void SetCapturePane(Pane* pane) { capturePane_ = pane; }
    void ReleaseMouseCapture() { capturePane_ = nullptr; }
    void PushModal(Pane* pane);
    Pane* TopModalPane() const;
    void AddDirtyPane(Pane* pane);
    const HandleList& DirtyList() const { return *dirtyList_; }
    // A destroyed pane leaves every list and pointer of the application.
    void ForgetPane(Pane* pane);
    bool IsInTimerPass() const { return inTimerPass_; }
    bool IsInInputDispatch() const { return inInputDispatch_; }
    // Deletes the pane, and then sends command (unless kNoCommand) to what
    // the pane's command would have reached, its nearest ancestor that stays.
    // While a pass of the run loop, input, pane timers or a command are being
    // handled, the pane is hidden at once and deleted at the end of it, so
    // that no pane is deleted while its own code runs.
    void DeletePane(Pane* pane, int32_t command = kNoCommand);
    // A command that reached the root pane.
    void SendCommandToGame(int32_t command);
    HandleList* LivePictures() const { return livePictures_; }
    bool IsTearingDownPictures() const { return tearingDownPictures_; }
    void SetPopupOpen(bool open) { popupOpen_ = open; }
    bool IsPopupOpen() const { return popupOpen_; }

    // --- Input
    void WindowProc(const platform::Message& message);
    void SampleModifierKeys();
    bool IsShiftDown() const;
    bool IsControlDown() const;
    void Beep();
    int32_t HorizontalEdge() const { return horizontalEdge_; }
    int32_t VerticalEdge() const { return verticalEdge_; }
    void UpdateEdgeScroll(int32_t x, int32_t y);
    bool IsMoviePlaying() const { return moviePlaying_; }
    void SetMoviePlaying(bool playing) { moviePlaying_ = playing; }

    // --- Keyboard focus and default buttons
    void SetFocusable(Pane* field, bool add);
    Pane* FocusedField() const { return focusedField_; }
    void SetFocus(Pane* field);
    bool CanTakeFocus(Pane* field) const;
    void FocusField(Pane* field);
    void FocusNextField();
    void KeepFocusValid();
    void AddDefaultButton(Pane* button);
    void RemoveDefaultButton(Pane* button);
    Pane* FindDefaultButton() const;

    // --- Game, sound and the rest
    GameClient* Game() const { return game_; }
    SoundService* Sound() const { return soundManager_; }
    // With first and second: registers the pair for owner (nothing past ten
    // notifications); with none: forgets the owner's pair, filling its place
    // with the last pair.
    void SetStreamEvents(StreamEventOwner* owner, platform::StreamNotification* first = nullptr,
                         platform::StreamNotification* second = nullptr);
    int32_t StreamEventCount() const { return streamEventCount_; }
    platform::StreamNotification* StreamEvent(int i) const { return streamEvents_[i]; }
    StreamEventOwner* StreamEventOwnerAt(int i) const { return streamEventOwners_[i]; }
    void IdleStep();
    // One timer pass over the pane and everything under it; a pane deleted
    // from its own tick goes at the end of the pass.
    void RunPaneTimers(Pane& pane);
    void SoundTick();
    // The request (0: as much as may be had) halved until it can be had;
    // size returns what was given, 0 with null.
    void* AllocateLargestBlock(size_t& size);
    void FreeBlock(void* block);
    void ResetActivityCounter(bool flag);
    void IncrementActivityCounter();
    void DecrementActivityCounter();
    int16_t ActivityCounter() const { return activityCounter_; }
    // The string kept for a password: its 32 digest bytes, zeros included.
    static void PasswordDigest(const PString& text, PString& out);

private:
    struct PendingDeletion {
        Pane* pane;
        int32_t command;
        Pane* target;   // where the command goes; null: the game
    };

    // Counts the handlers in progress; the outermost one deletes the panes
    // deferred meanwhile.
    class DeferralScope {
    public:
        explicit DeferralScope(Application& app) : app_(app) { ++app_.deferralDepth_; }
        ~DeferralScope();
        DeferralScope(const DeferralScope&) = delete;
        DeferralScope& operator=(const DeferralScope&) = delete;

    private:
        Application& app_;
    };

    void ApplyShownArea();
    void DeletePendingPanes();
    Pane* NearestStayingAncestor(Pane* pane) const;
    void PumpKeyRepeat();
    void HandleActivation(bool active);
    void HandleCharacter(const platform::Message& message);
    void HandleMouseMove(int32_t x, int32_t y);
    void HandleButtonDown(const platform::Message& message, bool right);
    void HandleButtonUp(int32_t x, int32_t y, bool right);
    void PassToDefault() { passedToDefault_ = true; }
    platform::Surface16* DrawingTarget() const;
    void UpdateFrameRate(uint32_t now);
    bool AtRest(uint32_t now) const;
    // Runs the frame's idle work and draws it when it is due.
    bool FramePass(uint32_t now, platform::Point cursor);
    void RestAfterPass(bool tookInput, bool drew);

    Subsystems& subsystems_;
    uint8_t device3DFlag_ = 0;
    DisplaySettings displaySettings_;
    bool frameRateMeasuring_ = true;
    bool popupOpen_ = false;
    int32_t frameStampIndex_ = 0;
    float framesPerSecond_ = 8.0f;
    uint32_t frameStamps_[kFrameStamps] = {};
    float gamma_ = 1.0f;
    bool quitRequested_ = false;
    bool separate3DDevice_ = false;
    Pane* rootPane_ = nullptr;
    Pane* capturePane_ = nullptr;
    bool characterTaken_ = false;
    bool active_ = true;
    bool drawToFront_ = false;
    int32_t horizontalEdge_ = 0;
    int32_t verticalEdge_ = 0;
    HandleList* dirtyList_ = nullptr;
    uint32_t lastFrameTick_ = 0;
    int32_t lastFrameTime_ = 0;
    uint32_t frameInterval_ = 0;
    uint32_t restFrameInterval_ = 0;
    uint32_t lastFramePass_ = 0;
    uint32_t lastInputTick_ = 0;
    bool restingFrames_ = false;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    int32_t processorSpeed_ = 0;
    bool inTimerPass_ = false;
    bool inInputDispatch_ = false;
    bool threeDMode_ = false;
    Rect shownArea_;
    bool runLoopRunning_ = false;
    bool shiftDown_ = false;
    bool controlDown_ = false;
    int16_t activityCounter_ = 0;
    GameClient* game_ = nullptr;
    OrderedHandleList* modalStack_ = nullptr;
    Pane* focusedField_ = nullptr;
    OrderedHandleList* focusRing_ = nullptr;
    OrderedHandleList* defaultButtons_ = nullptr;
    OrderedHandleList* missingPictures_ = nullptr;
    PString255 programFolder_;
    HandleList* livePictures_ = nullptr;
    bool tearingDownPictures_ = false;
    bool passedToDefault_ = false;
    bool moviePlaying_ = false;
    platform::Font* fonts_[kFontCount] = {};
    int32_t redShift_ = 11;
    int32_t redLoss_ = 3;
    int32_t greenShift_ = 5;
    int32_t greenLoss_ = 2;
    int32_t blueShift_ = 0;
    int32_t blueLoss_ = 3;
    int32_t colourKey_[2] = {0xF81F, 0xF81F};
    TextureService* textureCache_ = nullptr;
    DisplayService* display_ = nullptr;
    SoundService* soundManager_ = nullptr;
    int32_t streamEventCount_ = 0;
    platform::StreamNotification* streamEvents_[kMaxStreamEvents] = {};
    StreamEventOwner* streamEventOwners_[kMaxStreamEvents] = {};
    uint32_t lastSoundService_ = 0;
    bool leftButtonDown_ = false;
    bool rightButtonDown_ = false;
    int32_t deferralDepth_ = 0;
    std::vector<PendingDeletion> pendingDeletions_;
    std::vector<PendingDeletion>* deletionsInProgress_ = nullptr;
};

extern Application* gApplication;

// The width of the text in a font, in the display's mode; 0 for null.
int32_t TextWidth(const PString* text, int32_t font);

// The program: the application, its window, the game and the run loop.
// Returns the exit status: 0, or 1 when the window could not be opened.
int RunProgram(Subsystems& subsystems);

// Deletes a pane through the application and clears the owner's pointer.
template <class T>
void DeletePaneAndNull(T*& pane)
{
    if (pane != nullptr) {
        T* doomed = pane;
        pane = nullptr;
        gApplication->DeletePane(doomed);
    }
}
