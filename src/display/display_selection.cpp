/*
 * Chooses, opens and releases the display for 3D and 2D, trying one configuration at a time until
 * it works and the player accepts it. SelectDisplayDevice walks the ranked candidates, while
 * SetUp2DDisplay steps down through smaller sizes. Both return true when a test dialog is waiting
 * or a fatal error was reported, and false when a remembered choice was taken without asking. The
 * player's answer comes back through SwitchDisplayMode, which tries the next configuration or
 * finishes the set-up. The lists, renderer and displayOpen_ carry the state between these calls.
 */
#include "display/display_selection.h"

#include <algorithm>
#include <cmath>

#include "foundation/handle_list.h"
#include "foundation/truncate.h"
#include "platform/backend.h"
#include "display/display_test_dialog.h"
#include "render/renderer.h"
#include "shell/application.h"

namespace {

constexpr char kFatalOkButton[] =
    "Avez-vous vu le bouton OK? Essayez encore et cliquez sur le bouton OK quand vous le verrez.";
constexpr char kFatalDirect3D[] = "Impossible d'initialiser les graphiques Direct3D";
constexpr char kFatalDirectX[] = "Impossible d'initialiser les graphiques DirectX";
// Every mode that could be set was shown and left without ACCEPTER.
constexpr char kFatalNoModeAccepted[] =
    "Aucun mode graphique n'a \xE9t\xE9 accept\xE9. Relancez le jeu et cliquez sur ACCEPTER quand vous verrez "
    "le mode de test.";

// Our desktop is never a 16-bit mode: the game's surfaces are always made.
constexpr int32_t kDesktopBitsPerPixel = 32;

// Dereferences the global without a check, so the backend must exist before a caller gets here.
// ReleaseDisplay tests the pointer itself first.
platform::Backend& Backend()
{
    return *platform::gBackend;
}

bool IsPlausibleSize(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= platform::kMaxSurfaceSide && height <= platform::kMaxSurfaceSide;
}

}  // namespace

const DisplayChoice::Identifier kPlatformDevice3DId = {'V', 'a', 'r', 'n', 'h', 'o', 'l', 't',
                                                       'D', 'e', 'v', 'i', 'c', 'e', '3', 'D'};
const char kPlatformAdapterDescription[] = "Affichage principal, rendu 3D 16 bits";

bool DisplayAdapters::Enumerate(bool nonDisplay, std::vector<AdapterEntry>& out)
{
    out.clear();
    // There are no further adapters to report. An empty list with true is a success, while false
    // would make BuildLists give up.
    if (nonDisplay)
        return true;
    // hasIdentifier keeps its default of false, which makes AddDisplayDevices treat this adapter
    // as the primary one.
    AdapterEntry primary;
    primary.name = "display";
    primary.description = kPlatformAdapterDescription;
    primary.has3D = true;
    primary.videoMemoryBytes = kPlatformVideoMemoryBytes;
    Direct3DDeviceEntry device;
    device.id = kPlatformDevice3DId;
    device.name = "Rendu 3D";
    device.description = "Rendu 3D 16 bits";
    device.hardware = true;
    primary.devices.push_back(device);
    // Modes are reported as 16 bits with the default refresh rate, so ModeQualifies judges them by
    // size and shape alone.
    for (platform::Size s : Backend().DisplayModes())
        primary.modes.push_back({s.width, s.height, 16, 0});
    out.push_back(primary);
    return true;
}

// Gamma must be positive and finite, which SetGamma checks beforehand. With gamma 2 the exponent
// is 0.5, so entry 64 becomes 65535 times the square root of 64/255, truncated to 32831. Entries 0
// and 255 stay at 0 and 65535.
platform::GammaRamp GammaRampFor(float gamma)
{
    platform::GammaRamp ramp;
    double exponent = 1.0 / static_cast<double>(gamma);
    for (int i = 0; i < 256; ++i) {
        int32_t v = TruncateToInt32(65535.0 * std::pow(i * (1.0 / 255.0), exponent));
        auto value = static_cast<uint16_t>(std::clamp(v, 0, 65535));
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = value;
    }
    return ramp;
}

// The result is narrower than the width given, so repeated calls must end: 1920 leads to 1024,
// then 800, then 640, then {0, 0}, which means nothing is left to try.
platform::Size FallbackSize2D(int32_t screenWidth)
{
    if (screenWidth >= 1025)
        return {1024, 768};
    if (screenWidth >= 801)
        return {800, 600};
    if (screenWidth >= 641)
        return {640, 480};
    return {0, 0};
}

// --- The renderer as the run loop sees it

class DisplaySelection::RendererFrame final : public FrameRenderer {
public:
    // Holds the renderer by reference, so the frame must be destroyed before it. DeleteRenderer
    // keeps that order.
    explicit RendererFrame(Renderer& renderer) : renderer_(renderer) {}

    bool IsSetUp() const override { return renderer_.IsSetUp(); }
    bool BeginFrame() override { return renderer_.BeginRenderFrame(); }
    void EndFrame() override { renderer_.EndRenderFrame(); }
    // The rectangle's edges become an origin and a size: {10, 20, 110, 70} is passed on as 10, 20,
    // 100, 50.
    void SetViewport(const Rect& b) override { renderer_.SetViewport(b.left, b.top, b.right - b.left, b.bottom - b.top); }
    void FillRect(const Rect& rect, uint16_t colour) override { renderer_.FillScreenRect(rect, colour); }
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t width) override
    {
        renderer_.DrawScreenLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                 static_cast<float>(y2), colour, static_cast<float>(width));
    }
    void DrawText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
                  uint8_t blue) override
    {
        renderer_.DrawText(text, x, y, alignment, font, red, green, blue);
    }
    int32_t TextWidth(std::string_view text, int32_t font) override { return renderer_.TextWidth(text, font); }
    void DrawCursor(int32_t x, int32_t y) override { renderer_.DrawCursor(x, y); }
    void SetCursorVisible(bool show) override { renderer_.ShowCursor(show); }

private:
    Renderer& renderer_;
};

// --- Construction

DisplayService* CreateDisplaySelection()
{
    return new DisplaySelection;
}

// Takes ownership of the adapters given; null selects the platform's own DisplayAdapters.
DisplaySelection::DisplaySelection(std::unique_ptr<DisplayAdapters> adapters)
    : adapters_(adapters != nullptr ? std::move(adapters) : std::make_unique<DisplayAdapters>())
{
}

DisplaySelection::~DisplaySelection()
{
    DeleteRenderer();
    DeleteLists();
}

// Candidates go before the device list because they point into it. PopFirst took current_ out of
// the candidate list, so it needs its own delete. Null lists are fine here, as after an earlier
// call.
void DisplaySelection::DeleteLists()
{
    DeleteAndNull(current_);
    DeleteAndNull(candidates_);
    DeleteAndNull(deviceList_);
}

void DisplaySelection::DeleteRenderer()
{
    // The frame refers to the renderer and must go first.
    frame_.reset();
    if (renderer_ != nullptr) {
        // The global is cleared only when it still names this renderer, so one installed by
        // someone else survives.
        if (gRenderer == renderer_)
            gRenderer = nullptr;
        DeleteAndNull(renderer_);
    }
    // The device must not keep pointing at the back surface once the display is released or its
    // mode changes.
    device_.SetTarget(static_cast<platform::Surface16*>(nullptr));
}

FrameRenderer* DisplaySelection::ActiveRenderer()
{
    return frame_.get();
}

// --- 3D selection

bool DisplaySelection::BuildLists()
{
    platform::Size desktop = Backend().DesktopSize();
    deviceList_ = new HandleList;
    deviceList_->Init();
    // The display pass comes first, and both passes append to the same list.
    for (bool nonDisplay : {false, true}) {
        std::vector<AdapterEntry> adapters;
        if (!adapters_->Enumerate(nonDisplay, adapters))
            return false;
        AddDisplayDevices(*deviceList_, adapters, nonDisplay, desktop);
    }
    candidates_ = BuildCandidateList(*deviceList_);
    restored_ = false;
    DisplaySettings& record = gApplication->DisplayChoice();
    if (record.bytes[display_settings::kThreeDRemembered] != 0) {
        record.bytes[display_settings::kThreeDRemembered] = 0;
        DisplayChoice choice = DecodeDisplayChoice(record);
        for (int32_t i = 0; i < candidates_->Count(); ++i) {
            if (MatchesChoice(*candidates_->GetAs<DisplayCandidate>(i), choice)) {
                // Moving the remembered combination to the front makes it the first one tried. The
                // former best takes its place at i, so it can still be tried later, though out of
                // rank.
                candidates_->Swap(0, i);
                restored_ = true;
                break;
            }
        }
    }
    return true;
}

bool DisplaySelection::SelectDisplayDevice()
{
    selectionInProgress_ = true;
    // An existing list means an earlier candidate was turned down. Its display is released, and
    // the search goes on with what is left instead of starting over.
    if (deviceList_ != nullptr) {
        ReleaseDisplay(false);
    } else if (!BuildLists()) {
        FatalDisplayError(0);
        return true;
    }
    Application& app = *gApplication;
    for (;;) {
        // The candidate tried before is dropped for good, so each pass shortens the list and the
        // loop ends.
        DeleteAndNull(current_);
        if (candidates_ != nullptr)
            current_ = static_cast<DisplayCandidate*>(candidates_->PopFirst());
        if (current_ == nullptr) {
            // Running out means one of two things: modes were shown but none accepted, or none
            // could be opened at all. Each has its own message.
            FatalDisplayError(threeDModeOffered_ ? kFatalCodeNoModeAccepted : 2);
            return true;
        }
        const DisplayCandidate& c = *current_;
        app.SetSeparate3DDevice(c.device->nonDisplay);
        // Must be set before CreateDirect3DDevice, which picks the texture filter by it.
        hardwareDevice_ = c.direct3D->hardware;
        app.SetDevice3DFlag(hardwareDevice_ ? 1 : 0);
        videoMemoryKB_ = c.device->videoMemoryKB;
        if (!CreateDirect3DDevice(c)) {
            ReleaseDisplay(false);
            // Only the remembered candidate itself is taken without asking.
            restored_ = false;
            continue;
        }
        if (restored_) {
            // A remembered candidate that opened needs no dialog, and the renderer does not use
            // the lists.
            DeleteLists();
            return false;
        }
        DisplaySettings& record = app.DisplayChoice();
        // Decoding the record first preserves the fields not assigned here, such as the 2D size.
        // The choice is written before the player answers, but it counts as remembered only once
        // SwitchDisplayMode sets the flag.
        DisplayChoice choice = DecodeDisplayChoice(record);
        choice.deviceNonDisplay = c.device->nonDisplay;
        choice.devicePrimary = c.device->primary;
        choice.deviceId = c.device->id;
        choice.direct3DNoIdentifier = c.direct3D->noIdentifier;
        choice.direct3DId = c.direct3D->id;
        choice.width3D = c.mode->width;
        choice.height3D = c.mode->height;
        choice.refresh3D = c.mode->refresh;
        EncodeDisplayChoice(choice, record);

        DisplayTestOffer offer;
        offer.threeD = true;
        offer.software = !c.direct3D->hardware;
        // Points into deviceList_, which therefore has to stay until the answer has been handled.
        offer.deviceDescription = &c.device->driverDescription;
        offer.width = c.mode->width;
        offer.height = c.mode->height;
        offer.refresh = c.mode->refresh;
        threeDModeOffered_ = true;
        ShowDisplayTestDialog(offer);
        return true;
    }
}

// The stored screen size and the root pane change only after the mode was set, so a failure leaves
// both as they were.
bool DisplaySelection::OpenScreen(platform::Size size)
{
    if (!Backend().SetDisplayMode(size))
        return false;
    gApplication->SetScreenSize(size.width, size.height);
    gApplication->RootPane()->ResizeToScreen();
    return true;
}

bool DisplaySelection::CreateDirect3DDevice(const DisplayCandidate& candidate)
{
    DeleteRenderer();
    // Set before the attempt, so that a failure part of the way through still counts as an open
    // display to be released.
    displayOpen_ = true;
    if (!OpenScreen({candidate.mode->width, candidate.mode->height}))
        return false;
    device_.SetTarget(&Backend().BackSurface());
    gApplication->ReadPixelFormat();
    SetGamma(gApplication->Gamma());
    renderer_ = new Renderer;
    gRenderer = renderer_;
    renderer_->SetScreen(&Backend().BackSurface());
    SetInitialRenderStates();
    // On failure the renderer stays in renderer_ and gRenderer. The caller's ReleaseDisplay
    // removes it, and ActiveRenderer returns null meanwhile because no frame was made.
    if (!renderer_->Initialise(&device_, [] {
            Backend().Flip();
            return 0;
        }))
        return false;
    frame_ = std::make_unique<RendererFrame>(*renderer_);
    return true;
}

void DisplaySelection::SetInitialRenderStates()
{
    platform::DeviceState& s = device_.State();
    s.depthEnable = true;
    s.depthWrite = true;
    s.depthFunction = platform::DepthFunction::kLessEqual;
    s.magFilter = hardwareDevice_ ? platform::TextureFilter::kBilinear : platform::TextureFilter::kPoint;
    s.minFilter = platform::TextureFilter::kPoint;
    // Blending stays off outside the translucency pass: an opaque fragment
    // comes out the same, and blending halves the fill rate.
    s.alphaBlend = false;
    s.alphaTest = true;
    s.alphaRef = 0;
}

// --- 2D set-up

bool DisplaySelection::SetMode2D(platform::Size size)
{
    // A size from the preferences is taken only when the machine offers it.
    platform::Backend& backend = Backend();
    std::vector<platform::Size> modes = backend.DisplayModes();
    // The desktop size is accepted even when the list of modes leaves it out.
    bool offered = size == backend.DesktopSize() || std::find(modes.begin(), modes.end(), size) != modes.end();
    return offered && OpenScreen(size);
}

bool DisplaySelection::SetUp2DDisplay()
{
    selectionInProgress_ = false;
    Application& app = *gApplication;
    DisplaySettings& record = app.DisplayChoice();
    uint8_t& remembered = record.bytes[display_settings::kTwoDRemembered];
    platform::Backend& backend = Backend();
    // The 2D display is the primary's alone.
    DeleteRenderer();
    bool fallBack = false;
    bool change = false;
    // An open display means the size now shown was turned down, so the search starts below it.
    // displayOpen_ stays true across this release, which makes a further refusal step down again.
    if (displayOpen_) {
        gammaControl_ = false;
        backend.ReleaseDisplay();
        fallBack = true;
    } else {
        displayOpen_ = true;
        platform::Size desktop = backend.DesktopSize();
        // True with a 32-bit desktop, so the mode is set even when the wanted size equals the
        // desktop's.
        change = kDesktopBitsPerPixel != 16;
        DisplayChoice choice = DecodeDisplayChoice(record);
        // A size out of range is forgotten, and the desktop size is used and offered to the player
        // instead.
        if (remembered != 0 && !IsPlausibleSize(choice.width2D, choice.height2D))
            remembered = 0;
        platform::Size screen = desktop;
        if (remembered != 0) {
            screen = {choice.width2D, choice.height2D};
            change = change || !(screen == desktop);
        }
        app.SetScreenSize(screen.width, screen.height);
    }
    // On a first set-up with a 1920 wide desktop, the desktop size is tried as it is, then 1024 by
    // 768, 800 by 600 and 640 by 480. After that the error ends the search.
    for (;;) {
        if (fallBack) {
            platform::Size size = FallbackSize2D(app.ScreenWidth());
            if (size.width == 0) {
                FatalDisplayError(1);
                return true;
            }
            app.SetScreenSize(size.width, size.height);
            app.RootPane()->ResizeToScreen();
            // The size no longer is the remembered one, so it must be recorded below and confirmed
            // by the player.
            remembered = 0;
            change = true;
        }
        // Set for the next pass: both continue statements below then move to a smaller size rather
        // than repeat this one.
        fallBack = true;
        platform::Size screen{app.ScreenWidth(), app.ScreenHeight()};
        if (remembered == 0) {
            SetRecordInt(record, display_settings::kWidth2D, screen.width);
            SetRecordInt(record, display_settings::kHeight2D, screen.height);
        }
        if (change && !SetMode2D(screen))
            continue;
        if (!backend.HasDisplay())
            continue;
        break;
    }
    backend.SetCursorPosition({app.ScreenWidth() / 2, app.ScreenHeight() / 2});
    app.ReadPixelFormat();
    SetGamma(app.Gamma());
    if (remembered != 0)
        return false;
    DisplayTestOffer offer;
    offer.threeD = false;
    offer.width = app.ScreenWidth();
    offer.height = app.ScreenHeight();
    ShowDisplayTestDialog(offer);
    return true;
}

// --- The player's answer

void DisplaySelection::RemoveTestDialogs()
{
    // Outside the first set-up the screen is not blanked; a dialog put up
    // for a choice that could not be restored must still go.
    Pane* root = gApplication->RootPane();
    // Counting down keeps the indices still to be visited valid when a child is removed.
    for (int32_t i = root->ChildCount() - 1; i >= 0; --i)
        if (auto* dialog = dynamic_cast<DisplayTestDialog*>(root->ChildAtIndex(i)))
            gApplication->DeletePane(dialog);
}

void DisplaySelection::SwitchDisplayMode(bool accepted, bool threeD)
{
    Application& app = *gApplication;
    if (gFirstDisplaySetUp != 0)
        app.BlankScreen(true);
    else
        RemoveTestDialogs();
    // A refusal simply re-enters the selection, which sees from the list or the open display that
    // it should move on to the next configuration.
    if (!accepted) {
        if (threeD)
            SelectDisplayDevice();
        else
            SetUp2DDisplay();
        return;
    }
    DisplaySettings& record = app.DisplayChoice();
    if (threeD) {
        record.bytes[display_settings::kThreeDRemembered] = 1;
        if (app.HasSeparate3DDevice() && gFirstDisplaySetUp != 0) {
            // The menus still need the primary display.
            ReleaseDisplay(false);
            app.SetThreeDMode(false);
            // True means the 2D size has its own dialog pending. The set-up is then finished by
            // the later call that brings that answer.
            if (SetUp2DDisplay())
                return;
        }
    } else {
        record.bytes[display_settings::kTwoDRemembered] = 1;
    }
    selectionInProgress_ = false;
    DeleteLists();
    // Read before FinishDisplaySetUp so that the test below uses the state from before that call.
    bool first = gFirstDisplaySetUp != 0;
    app.FinishDisplaySetUp();
    // After a 2D set-up there is no renderer, so no video memory is reported.
    if (first && renderer_ != nullptr)
        ReportVideoMemory();
}

void DisplaySelection::ReportVideoMemory()
{
    if (GameClient* game = gApplication->Game())
        game->SetVideoMemory(videoMemoryKB_, false);
}

// --- Gamma, surfaces, release, failure

void DisplaySelection::SetGamma(float gamma)
{
    if (!Backend().HasDisplay())
        return;
    // Only a positive answer is kept. Otherwise the adapters are asked again next time, as they
    // are after a release clears the flag.
    if (!gammaControl_)
        gammaControl_ = adapters_->HasGammaControl();
    // A gamma from a damaged preferences file would blacken the screen.
    if (!gammaControl_ || !(gamma > 0.0f) || !std::isfinite(gamma))
        return;
    Backend().SetGammaRamp(GammaRampFor(gamma));
    gApplication->SetStoredGamma(gamma);
}

void DisplaySelection::RestoreSurfaces()
{
    // Our surfaces live in memory and are never lost.
}

void DisplaySelection::ReleaseDisplay(bool)
{
    // The renderer draws into the backend's surface, so it goes before the display does.
    DeleteRenderer();
    gammaControl_ = false;
    if (platform::gBackend != nullptr)
        Backend().ReleaseDisplay();
    displayOpen_ = false;
}

void DisplaySelection::FatalDisplayError(int code)
{
    // The display is released before the message is given. Code 0, used when the lists cannot be
    // built, falls through to the DirectX text.
    if (displayOpen_)
        ReleaseDisplay(true);
    const char* message = code == 1                          ? kFatalOkButton
                          : code == 2                        ? kFatalDirect3D
                          : code == kFatalCodeNoModeAccepted ? kFatalNoModeAccepted
                                                             : kFatalDirectX;
    Backend().FatalExit(message);
}
