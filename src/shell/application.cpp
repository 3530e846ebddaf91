/*
 * Runs the program from the opening of the window to the quit, and keeps the state that the panes,
 * pictures and display share. RunProgram builds the Application, opens the window, sets the frame
 * pacing, then starts the game and loops until a quit is requested. Rendering code reaches the
 * same object through the answers registered by the constructor. Panes to be redrawn gather in a
 * dirty list. Panes to be deleted wait while a DeferralScope is open, so a command can ask for the
 * deletion of the pane it is running in; their commands follow once they are gone.
 */
#include "shell/application.h"

#include <algorithm>
#include <new>
#include <thread>

#include "foundation/clock.h"
#include "foundation/haval.h"
#include "foundation/random.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text_renderer.h"
#include "render/render_host.h"
#include "render/texture_service.h"
#include "shell/display_service.h"
#include "shell/plain_display.h"
#include "shell/sound_service.h"
#include "shell/subsystems.h"

Application* gApplication = nullptr;
// Global, not per Application: DisplayReady is called for the first display set-up of the process
// and not for later ones.
uint8_t gFirstDisplaySetUp = 1;
int32_t gPendingDisplayChange = 0;

namespace {

constexpr char kWindowTitle[] = "Varnholt: Tollmere";
constexpr uint32_t kCpuMeasureMs = 100;
// CpuSpeedScore counts whole batches, so another batch size would change the scores.
constexpr int kCpuBatchDraws = 24;
// Far more than any caller asks for; a request of 0 means this much.
constexpr size_t kLargestBlock = size_t{256} << 20;

// A list that does not own its entries leaves them alive when it is deleted; the pane lists need
// this, as the panes are deleted elsewhere.
template <class List>
List* NewList(bool owning)
{
    auto* list = new List;
    list->Init();
    if (!owning)
        list->SetNotOwning();
    return list;
}

// The pictures' and figures' questions, answered by whichever application
// is gApplication (tests that run two programs swap it); with none, as a
// program that shows nothing.
class ApplicationRenderAnswers final : public RenderHost {
public:
    void RegisterPicture(BaseObject* picture, bool add) override
    {
        if (gApplication != nullptr)
            gApplication->RegisterPicture(picture, add);
    }
    bool IsPictureLive(const BaseObject* picture) const override
    {
        return gApplication != nullptr && gApplication->LivePictures() != nullptr &&
               gApplication->LivePictures()->Contains(picture);
    }
    // When this is true, the holder of a listed picture drops its pointer instead of deleting it.
    // A missing list counts as true because its pictures may be gone already.
    bool OwnsLivePictures() const override
    {
        return gApplication == nullptr || gApplication->IsQuitting() || gApplication->LivePictures() == nullptr;
    }
    std::string ProgramFolderPath() const override
    {
        return gApplication != nullptr ? std::string(gApplication->ProgramFolderPath().View())
                                       : RenderHost::ProgramFolderPath();
    }
    bool HasSeparate3DDevice() const override
    {
        return gApplication != nullptr && gApplication->HasSeparate3DDevice();
    }
    void SetSystemCursorVisible(bool show) override
    {
        if (gApplication != nullptr)
            gApplication->SetSystemCursorVisible(show);
    }
    // On false, `tick` and `elapsed` are left as the caller had them.
    bool FrameClock(uint32_t& tick, int32_t& elapsed) const override
    {
        if (gApplication == nullptr)
            return false;
        tick = gApplication->LastFrameTick();
        elapsed = gApplication->LastFrameTime();
        return true;
    }
};

// One static object serves all applications, since the registered pointer stays in place after an
// Application is gone.
ApplicationRenderAnswers gRenderAnswers;

}  // namespace

// --- Subsystems: what is absent by default

SoundService* Subsystems::CreateSoundManager()
{
    return nullptr;
}

void Subsystems::CreateFonts() {}

TextureService* Subsystems::CreateTextureCache()
{
    return nullptr;
}

DisplayService* Subsystems::CreateDisplay()
{
    return nullptr;
}

// The Application deletes what is returned here.
GameClient* Subsystems::CreateGame()
{
    return new GameClient;
}

void Subsystems::NetPoll() {}
void Subsystems::NetClose() {}

// --- Construction and shut-down

Application::Application(Subsystems& subsystems) : subsystems_(subsystems)
{
    lastFrameTick_ = TickCount();
    gApplication = this;
    SetRenderHost(&gRenderAnswers);
}

// The order matters: the panes go while the lists they are struck from by ForgetPane still exist.
// Deletions still pending are dropped, and their commands are not sent.
Application::~Application()
{
    DeleteAndNull(missingPictures_);
    DeleteAndNull(game_);
    pendingDeletions_.clear();
    DeleteAndNull(rootPane_);
    subsystems_.NetClose();
    tearingDownPictures_ = true;
    DeleteAndNull(livePictures_);
    DeleteAndNull(textureCache_);
    if (display_ != nullptr)
        display_->ReleaseDisplay(false);
    DeleteAndNull(display_);
    DeleteAndNull(dirtyList_);
    DeleteAndNull(modalStack_);
    DeleteAndNull(soundManager_);
    DeleteAndNull(focusRing_);
    DeleteAndNull(defaultButtons_);
    for (platform::Font*& font : fonts_)
        DeleteAndNull(font);
    // Another Application may have taken the global since, and it must keep it.
    if (gApplication == this)
        gApplication = nullptr;
}

int RunProgram(Subsystems& subsystems)
{
    auto* application = new Application(subsystems);
    bool success = false;
    application->CreateMainWindow(success);
    if (success) {
        // No faster than the screen can show, and slower still while only
        // the soldiers stir.
        application->SetFramePacing(Application::FrameIntervalFor(platform::gBackend->RefreshRate()),
                                    Application::kRestFrameInterval);
        application->CreateGameAndStart();
    }
    // This is the object created above, as its constructor put itself in gApplication. It is
    // deleted after a failed opening too.
    DeleteAndNull(gApplication);
    return success ? 0 : 1;
}

// On failure the lists and the root pane stay null, so the destructor and the methods that may run
// then must cope with null.
void Application::CreateMainWindow(bool& success)
{
    platform::Backend& backend = *platform::gBackend;
    platform::Size desktop = backend.DesktopSize();
    screenWidth_ = desktop.width;
    screenHeight_ = desktop.height;
    // Showing a full-screen window, the window system waits about a tenth of
    // a second for a window manager to confirm a state the window has had
    // since it was made. The processor's measurement needs nothing of the
    // window, and the opening draws no random numbers: it runs meanwhile.
    // On the tests' virtual clock both take no time and go one after the
    // other, as the clock is not shared.
    auto measure = [this] {
        SeedRandom();
        MeasureCpuSpeed();
    };
    std::thread measuring;
    if (!platform::UsingVirtualClock())
        measuring = std::thread(measure);
    const bool opened = backend.OpenWindow(kWindowTitle);
    // The thread is joined even when the window failed to open, because destroying a joinable
    // std::thread ends the program. On the virtual clock no thread was started, and the
    // measurement runs here.
    if (measuring.joinable())
        measuring.join();
    else if (opened)
        measure();
    if (!opened) {
        success = false;
        Beep();
        return;
    }
    // The two picture lists own their entries. The four pane lists below do not.
    livePictures_ = NewList<HandleList>(true);
    textureCache_ = subsystems_.CreateTextureCache();
    missingPictures_ = NewList<OrderedHandleList>(true);
    modalStack_ = NewList<OrderedHandleList>(false);
    dirtyList_ = NewList<HandleList>(false);
    focusRing_ = NewList<OrderedHandleList>(false);
    defaultButtons_ = NewList<OrderedHandleList>(false);
    // 640 by 480 is a starting size; the root takes the size of the screen once the subsystems are
    // up.
    auto* root = new Pane;
    root->Init(nullptr, 0, 0, 640, 480);
    root->SetTransparent(true);
    rootPane_ = root;
    success = InitSubsystems() == 0;
    if (success)
        rootPane_->ResizeToScreen();
}

int32_t Application::InitSubsystems()
{
    ProgramFolder();
    soundManager_ = subsystems_.CreateSoundManager();
    CreateFonts();
    display_ = subsystems_.CreateDisplay();
    // From here on display_ is not null, which the display methods below rely on without a test.
    if (display_ == nullptr)
        display_ = new PlainDisplay;
    return 0;
}

void Application::CreateFonts()
{
    // Font 0 is asked for by its em size, the others by their cell height.
    fonts_[0] = platform::Font::Create(platform::FontFace::kSansBold, -12).release();
    fonts_[1] = platform::Font::Create(platform::FontFace::kSans, 10).release();
    fonts_[2] = platform::Font::Create(platform::FontFace::kFixed, 12).release();
    subsystems_.CreateFonts();
}

// Counts batches of random draws for at least 100 ms. The last batch may run past that, so the
// score divides by the time really taken. With the virtual clock's one millisecond per batch, 100
// batches in 100 ms score 25.
void Application::MeasureCpuSpeed()
{
    RandomFloat(10000.0f);
    uint32_t start = TickCount();
    int64_t batches = 0;
    uint32_t elapsed = 0;
    do {
        for (int i = 0; i < kCpuBatchDraws; ++i)
            RandomFraction();
        ++batches;
        // The virtual clock of the tests stands still: there every batch
        // costs a millisecond, so that the measure ends with a fixed score.
        if (platform::UsingVirtualClock())
            platform::Delay(1);
        elapsed = TickCount() - start;
    } while (elapsed < kCpuMeasureMs);
    processorSpeed_ = CpuSpeedScore(batches, elapsed);
}

int32_t Application::CpuSpeedScore(int64_t batches, uint32_t elapsedMs)
{
    if (elapsedMs == 0 || batches <= 0)
        return 0;
    // Integer steps from left to right: 39250 batches in 100 ms give 39250, then 39250 * 1000 /
    // 3925 = 10000. The limit is applied before narrowing, so a huge count cannot wrap.
    int64_t score = (batches * 100) / static_cast<int64_t>(elapsedMs) * 1000 / 3925;
    return static_cast<int32_t>(std::min<int64_t>(score, INT32_MAX));
}

void Application::ProgramFolder()
{
    programFolder_.AssignView(platform::ProgramFolder());
}

void Application::CreateGameAndStart()
{
    StartUp(subsystems_.CreateGame());
}

// Does not return until a quit is requested.
void Application::StartUp(GameClient* game)
{
    StartGame(game);
    RunLoop();
}

// Takes over `game`, which the destructor deletes. The settings are zeroed first, so they hold a
// known value if the game leaves them alone, and the game's choice is read before a display device
// is selected.
void Application::StartGame(GameClient* game)
{
    game_ = game;
    displaySettings_.bytes[0] = 0;
    displaySettings_.bytes[1] = 0;
    game_->StartUp();
    game_->GetDisplayChoice(displaySettings_);
    threeDMode_ = true;
    if (!SelectDisplayDevice())
        SwitchDisplayMode(true, true);
}

void Application::RunLoop()
{
    runLoopRunning_ = true;
    // The flag is tested between steps, so the step in which a quit is requested still runs to its
    // end.
    while (!quitRequested_)
        MainLoopStep();
    runLoopRunning_ = false;
}

// The display choice is saved at once, while the game still exists; the loop itself ends later.
void Application::RequestQuit()
{
    quitRequested_ = true;
    if (game_ != nullptr)
        game_->SaveDisplayChoice(displaySettings_);
}

void Application::Minimise()
{
    if (!quitRequested_ && game_ != nullptr)
        game_->WindowMinimised();
    platform::gBackend->Minimise();
}

// --- Display

bool Application::SelectDisplayDevice()
{
    return display_->SelectDisplayDevice();
}

void Application::SwitchDisplayMode(bool accepted, bool threeD)
{
    display_->SwitchDisplayMode(accepted, threeD);
}

void Application::FinishDisplaySetUp()
{
    rootPane_->ResizeToScreen();
    if (gFirstDisplaySetUp != 0) {
        // Cleared before the call, so a display set-up started from within DisplayReady does not
        // call it again.
        gFirstDisplaySetUp = 0;
        if (game_ != nullptr)
            game_->DisplayReady();
    }
}

void Application::ReleaseDisplay(bool restoreCooperativeLevel)
{
    display_->ReleaseDisplay(restoreCooperativeLevel);
}

FrameRenderer* Application::ActiveRenderer() const
{
    return display_ != nullptr ? display_->ActiveRenderer() : nullptr;
}

void Application::SetScreenSize(int32_t width, int32_t height)
{
    screenWidth_ = width;
    screenHeight_ = height;
}

void Application::RestoreSurfaces()
{
    if (textureCache_ != nullptr)
        textureCache_->RestoreAll();
    display_->RestoreSurfaces();
    // The restored surfaces have lost what was drawn on them, so the whole screen is drawn again.
    AddDirtyPane(rootPane_);
}

bool Application::RedrawBothBuffers()
{
    FrameRenderer* renderer = ActiveRenderer();
    if (renderer == nullptr || !renderer->IsSetUp())
        return false;
    SetCursorVisible(false);
    // One pass for each of the two buffers, with the root marked dirty before each; a single pass
    // would leave the old picture in the other buffer. The cursor is still hidden on return.
    for (int i = 0; i < 2; ++i) {
        AddDirtyPane(rootPane_);
        DrawFrame();
    }
    return true;
}

void Application::BlankScreen(bool deleteChildren)
{
    if (deleteChildren)
        rootPane_->DeleteChildren();
    // Ours alone: no code of it runs, so it may go at once.
    auto* blank = new Pane;
    blank->Init(rootPane_, 0, 0, 0, 0);
    blank->SetBackgroundColour(gColourBlack);
    AddDirtyPane(blank);
    // Drawn here and now, because the pane is deleted on the next line.
    DrawFrame();
    delete blank;
}

void Application::PrepareSystemDialog(bool after)
{
    if (ActiveRenderer() != nullptr && after)
        AddDirtyPane(rootPane_);
}

// --- Panes

void Application::PushModal(Pane* pane)
{
    if (modalStack_ != nullptr)
        modalStack_->Append(pane);
}

// The last pane pushed is on top; null means that no modal pane is open.
Pane* Application::TopModalPane() const
{
    int32_t n = modalStack_ != nullptr ? modalStack_->Count() : 0;
    return n > 0 ? modalStack_->GetAs<Pane>(n - 1) : nullptr;
}

// Keeps the list free of panes that lie inside one another, so nothing is drawn twice. A button
// added after its panel is ignored, and a panel added after its button replaces it.
void Application::AddDirtyPane(Pane* pane)
{
    if (pane == nullptr || dirtyList_ == nullptr || dirtyList_->Contains(pane))
        return;
    for (int32_t i = 0; i < dirtyList_->Count(); ++i)
        if (dirtyList_->GetAs<Pane>(i)->Contains(pane))
            return;
    dirtyList_->RemoveIf([pane](BaseObject* e) { return pane->Contains(static_cast<Pane*>(e)); }, false);
    dirtyList_->Append(pane);
}

void Application::ForgetPane(Pane* pane)
{
    if (modalStack_ != nullptr)
        modalStack_->Remove(pane, false);
    if (dirtyList_ != nullptr)
        dirtyList_->Remove(pane, false);
    // Beyond the modal stack and the dirty list, nothing may keep pointing at
    // a destroyed pane: the next pass would call it.
    if (capturePane_ == pane)
        capturePane_ = nullptr;
    if (focusedField_ == pane)
        focusedField_ = nullptr;
    if (focusRing_ != nullptr)
        focusRing_->Remove(pane, false);
    if (defaultButtons_ != nullptr)
        defaultButtons_->Remove(pane, false);
    // Entries are emptied, not erased, because DeletePendingPanes may be looping over the list
    // while a destructor brings us here. An entry that loses its target sends its command to the
    // game.
    auto forget = [pane](std::vector<PendingDeletion>& list) {
        for (PendingDeletion& e : list) {
            if (e.pane == pane)
                e.pane = nullptr;
            if (e.target == pane)
                e.target = nullptr;
        }
    };
    forget(pendingDeletions_);
    if (deletionsInProgress_ != nullptr)
        forget(*deletionsInProgress_);
}

// Deletes at once when no deferral is open, otherwise notes the request. A pane asked for twice is
// deleted once, but the command of each request is sent.
void Application::DeletePane(Pane* pane, int32_t command)
{
    if (pane == nullptr)
        return;
    if (deferralDepth_ > 0) {
        if (!pane->deletionPending_) {
            pane->deletionPending_ = true;
            if (pane->Parent() != nullptr)
                pane->Parent()->Invalidate();
        }
        pendingDeletions_.push_back({pane, command, nullptr});
        return;
    }
    // The parent must be read before the pane is gone.
    Pane* target = pane->Parent();
    delete pane;
    if (command != kNoCommand) {
        if (target != nullptr)
            target->Command(command);
        else
            SendCommandToGame(command);
    }
}

Application::DeferralScope::~DeferralScope()
{
    // Only the end of the outermost scope starts the deletions; an inner one just lowers the
    // depth.
    if (--app_.deferralDepth_ == 0 && !app_.pendingDeletions_.empty())
        app_.DeletePendingPanes();
}

// Looks all the way up, as a higher ancestor may be going too. With A > B > C > D and B pending,
// the command of D goes to A, not to C. Null, when nothing above stays, means the game.
Pane* Application::NearestStayingAncestor(Pane* pane) const
{
    Pane* target = pane->Parent();
    for (Pane* a = pane->Parent(); a != nullptr; a = a->Parent())
        if (a->deletionPending_)
            target = a->Parent();
    return target;
}

void Application::DeletePendingPanes()
{
    // Deletions asked for by destructors and by the commands below wait for
    // the next round.
    ++deferralDepth_;
    while (!pendingDeletions_.empty()) {
        std::vector<PendingDeletion> batch;
        batch.swap(pendingDeletions_);
        // Targets are found before anything is deleted, while the parent links can still be
        // followed.
        for (PendingDeletion& e : batch)
            if (e.pane != nullptr && e.command != kNoCommand)
                e.target = NearestStayingAncestor(e.pane);
        // Lets ForgetPane reach the entries of this round, which are no longer in
        // pendingDeletions_.
        deletionsInProgress_ = &batch;
        // A pane whose ancestor goes first is gone by its turn: its
        // destructor cleared its entry.
        for (PendingDeletion& e : batch) {
            if (e.pane != nullptr) {
                Pane* doomed = e.pane;
                delete doomed;
            }
        }
        // Commands wait until all panes of the round are gone, so their receivers see the finished
        // state.
        for (PendingDeletion& e : batch) {
            if (e.command == kNoCommand)
                continue;
            if (e.target != nullptr)
                e.target->Command(e.command);
            else
                SendCommandToGame(e.command);
        }
        deletionsInProgress_ = nullptr;
    }
    --deferralDepth_;
}

void Application::SendCommandToGame(int32_t command)
{
    // Panes that the command deletes live on until the game has returned from it.
    DeferralScope scope(*this);
    if (game_ != nullptr)
        game_->Command(command);
}

// --- Miscellany

void Application::Beep()
{
    platform::gBackend->Beep();
}

// `size` goes in as the wish and comes out as the size obtained. Each failure halves the request:
// 256 MB, 128 MB, 64 MB and so on. When even one byte fails, the result is null and `size` is 0.
// The block is given back through FreeBlock.
void* Application::AllocateLargestBlock(size_t& size)
{
    size_t want = size == 0 ? kLargestBlock : std::min(size, kLargestBlock);
    while (want > 0) {
        void* block = ::operator new(want, std::nothrow);
        if (block != nullptr) {
            size = want;
            return block;
        }
        want /= 2;
    }
    size = 0;
    return nullptr;
}

void Application::FreeBlock(void* block)
{
    ::operator delete(block);
}

// With `flag` set, a counter already above 0 keeps its value; only 0 is raised to 1.
void Application::ResetActivityCounter(bool flag)
{
    if (!flag)
        activityCounter_ = 0;
    else if (activityCounter_ == 0)
        activityCounter_ = 1;
}

void Application::IncrementActivityCounter()
{
    // Stops at 999, as DecrementActivityCounter stops at 0.
    if (activityCounter_ < 999)
        ++activityCounter_;
}

void Application::DecrementActivityCounter()
{
    if (activityCounter_ > 0)
        --activityCounter_;
}

void Application::PasswordDigest(const PString& text, PString& out)
{
    out.AssignView(PasswordDigestBytes(text.View()));
}
