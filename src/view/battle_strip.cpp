/*
 * Builds and runs the bar along the bottom of the battle screen, with its panel, camera buttons,
 * playback controls, clock and progress bar, and the separate window shown while the computer
 * plans. BattleScreens keeps one BattleScreen record per battle, found by the battle's address; Of
 * makes a missing record, while calls that go through Find do nothing for an unknown battle.
 * BuildStrip fills the record's pane pointers, CloseStrip clears them and Forget drops the whole
 * record, so the calls between test each pointer before use. A static list of all BattleScreens
 * objects lets BattleScreenOf search across views. The battlescreen functions pass requests on to
 * the application, renderer or battle view and do nothing when the global object they need is
 * null.
 */
#include "view/battle_strip.h"

#include <algorithm>

#include "battle/battle.h"
#include "battle/battle_view.h"
#include "foundation/pstring.h"
#include "foundation/truncate.h"
#include "game/command_numbers.h"
#include "game/game_session.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "ui/bitmap_button.h"
#include "ui/picture_button.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kStripHeight = 90;
constexpr int32_t kCentreWidth = 640;
// The 640-pixel centre divides into the panel at 0 to 364, the camera pane from 365 and the
// playback or go pane from 547. A change to this width has to go with the fixed positions in
// BuildStrip.
constexpr int32_t kPanelWidth = 365;
// The end-turn indicator shows its first picture for 1.3 s of each 1.7 s.
constexpr int32_t kBlinkOn = 1300;
constexpr int32_t kBlinkCycle = 1700;
constexpr int32_t kLoadingPicture = 11260;
constexpr int32_t kLoadingText = 1550;
constexpr int32_t kBattlePictureFirst = 11250;
constexpr int32_t kResultsPicture = 10037;
constexpr int32_t kOrderHeaderFirst = 1680;
constexpr int32_t kOrderRowFirst = 1600;
// The computer's planning window.
constexpr int32_t kProgressWidth = 350;
constexpr int32_t kProgressHeight = 110;
constexpr int32_t kProgressBorder = 10;
constexpr int32_t kProgressText = 410;

// Without an application there is no pixel format to pack for, so the result is 0.
uint16_t Colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return gApplication != nullptr ? gApplication->PackColour16(red, green, blue) : 0;
}

// The new pane is handed to its parent and not deleted by the caller. A null parent puts it
// directly on the program's screen, as BuildStrip does for the strip itself.
Pane* PlainPane(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto* pane = new Pane;
    pane->Init(parent, x, y, width, height);
    return pane;
}

PicturePane* PictureAt(Pane* parent, int32_t x, int32_t y, int32_t picture)
{
    auto* pane = new PicturePane;
    pane->InitSecondKind(parent, x, y, picture);
    return pane;
}

// The command is what a press sends; the last varying argument is the picture for the pressed
// state, so the unpressed look comes from the picture of the parent pane.
void Button(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t pressedPicture)
{
    auto* button = new PictureButton;
    button->Init(parent, x, y, command, 0, pressedPicture, 0);
}

// A button without a picture of its own: what shows is the picture of the
// pane under it (the playback icons, the end-turn lamp).
void PlainButton(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t command)
{
    auto* button = new BitmapButton;
    button->Init(0, parent, x, y, width, height, command);
    button->SetTransparent(true);
}

// The strip's sides beside the 640-pixel centre: pictures as wide as the
// screen allows, plain panes for what is left.
void DecorateSides(Pane* strip, int32_t w)
{
    if (w <= kCentreWidth)
        return;
    // Between 641 and 831 pixels the 96-pixel side pictures do not fit. Just the 800-pixel screen
    // has a picture of its own, 80 wide on each side (720 + 80 = 800); other widths get plain
    // panes.
    if (w < 832) {
        if (w == 800) {
            PictureAt(strip, 0, 0, 11112);
            PictureAt(strip, 720, 0, 11112);
        } else {
            const int32_t side = (w - kCentreWidth) / 2;
            PlainPane(strip, 0, 0, side, kStripHeight);
            PlainPane(strip, w - side, 0, side, kStripHeight);
        }
        return;
    }
    const bool wide = w >= 1024;
    const int32_t picture = wide ? 11114 : 11113;
    const int32_t pictureWidth = wide ? 192 : 96;
    // The base is the width that the centre and two side pictures fill exactly: 192 + 640 + 192 =
    // 1024, or 96 + 640 + 96 = 832.
    const int32_t base = wide ? 1024 : 832;
    PictureAt(strip, 0, 0, picture);
    PictureAt(strip, w - pictureWidth, 0, picture);
    if (w > base) {
        // What is left over is split into a plain pane on each side, between picture and centre.
        // At 1280 the gap is (1280 - 1024) / 2 = 128, so the left pane covers 192 to 319, the
        // centre starts at 320, the right pane starts at 192 + 640 + 128 = 960 and the right
        // picture at 1088.
        const int32_t gap = (w - base) / 2;
        PlainPane(strip, pictureWidth, 0, gap, kStripHeight);
        PlainPane(strip, pictureWidth + kCentreWidth + gap, 0, gap, kStripHeight);
    }
}

}  // namespace

void ClockPane::Draw()
{
    Pane::Draw();
    // The minutes digit is a fixed 0, so anything above a minute is held at 60 and reads 0:60,
    // while 7 reads 0:07. The cap also keeps the tens to a single digit.
    const int32_t seconds = value < 60 ? value : 60;
    char text[8];
    text[0] = '0';
    text[1] = ':';
    text[2] = static_cast<char>('0' + seconds / 10);
    text[3] = static_cast<char>('0' + seconds % 10);
    text[4] = '\0';
    PString15 line;
    line.AssignCString(text);
    DrawText(&line, 2, 9, -1, 2, 255, 255, 255);
}

void ProgressBar::Draw()
{
    Pane::Draw();
    FrameRect(GetLocalBounds(), Colour(50, 150, 255));
    // The value is the right edge of the fill in pixels, not a share. At 1 the left and right
    // edges coincide and there is nothing to fill; SetProgress gives 1 for tick 0.
    if (value >= 2)
        FillRect(Rect{1, 1, value, Height() - 1}, Colour(0, 0, 255));
}

// The two pictures belong to this pane alone, so they go when the strip that holds it is deleted.
EndTurnPane::~EndTurnPane()
{
    DeleteAndNull(pictures_[0]);
    DeleteAndNull(pictures_[1]);
}

void EndTurnPane::Load()
{
    for (int32_t i = 0; i < 2; ++i) {
        pictures_[i] = new Picture;
        pictures_[i]->Load(1, 2012 + i, 0);
    }
}

// Enabling restarts the blink at the first picture, so it shows for its full 1300 ms. This also
// happens when the pane was already enabled, so calling it every frame would hold the lamp on the
// first picture.
void EndTurnPane::SetEnabled(bool enabled)
{
    if (enabled)
        phase = 0;
    Pane::SetEnabled(enabled);
}

void EndTurnPane::Draw()
{
    Pane::Draw();
    if (!IsEnabled())
        return;
    // This comparison has to agree with the ones in Step, which asks for a redraw just when the
    // phase crosses the same limit.
    Picture* picture = pictures_[phase <= kBlinkOn ? 0 : 1];
    if (picture != nullptr)
        DrawPicture(picture->Surface(), 0, 0);
}

// Advances the blink by the frame's time and redraws just when the picture changes. From 1290 a 50
// ms frame gives 1340 and switches to the second picture; from 1690 it gives 1740, which wraps to
// 40 and returns to the first.
void EndTurnPane::Step(int32_t frameMs)
{
    if (!IsEnabled())
        return;
    const int32_t before = phase;
    phase += frameMs;
    if (before <= kBlinkOn && phase > kBlinkOn) {
        Invalidate();
    } else if (before > kBlinkOn && phase > kBlinkCycle) {
        // A loop rather than one subtraction, since a long frame can span several cycles. A frame
        // that jumps from the first picture past the whole cycle takes the branch above and is
        // wrapped by the next step.
        while (phase > kBlinkCycle)
            phase -= kBlinkCycle;
        Invalidate();
    }
}

namespace {

// Through the program while it runs: a button of the strip may be the one
// whose command deletes it.
template <class P>
void DeleteScreenPane(P*& pane)
{
    if (gApplication != nullptr)
        DeletePaneAndNull(pane);
    else
        DeleteAndNull(pane);
}

// Accepting null lets the show and hide calls run before the strip is built or after it is closed.
void ShowIf(Pane* pane, bool shown)
{
    if (pane != nullptr)
        pane->SetVisible(shown);
}

void ReleasePictures(Picture** pictures, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        DeleteAndNull(pictures[i]);
}

// Picture numbers run on from the first one given. The old picture in each slot is deleted before
// its replacement is made, so loading twice leaks nothing; the slots must hold null or an owned
// picture on entry.
void LoadPictures(Picture** pictures, int32_t count, int32_t first)
{
    for (int32_t i = 0; i < count; ++i) {
        DeleteAndNull(pictures[i]);
        pictures[i] = new Picture;
        pictures[i]->Load(1, first + i, 0);
    }
}

// The progress frame is drawn as the player sees the battle, not as the
// planned side does.
void FlipViewingSide(Battle& battle)
{
    if (battle.PlanningSide() >= 0)
        battle.SetPlanningSide(1 - battle.PlanningSide());
}

}  // namespace

// --- The computer's planning window

void OpponentProgressWindow::Open()
{
    Init(nullptr, -1, -1, kProgressWidth, kProgressHeight);
    const uint16_t blue = Colour(0, 75, 200);
    const int32_t w = Width(), h = Height();
    // Each row is x, y, width, height. The side strips start below the top one and end above the
    // bottom one, so the four meet at the corners without overlapping: at 350 by 110 the sides are
    // 10 wide and 90 high.
    const int32_t strips[4][4] = {
        {0, 0, w, kProgressBorder},
        {0, h - kProgressBorder, w, kProgressBorder},
        {0, kProgressBorder, kProgressBorder, h - 2 * kProgressBorder},
        {w - kProgressBorder, kProgressBorder, kProgressBorder, h - 2 * kProgressBorder},
    };
    for (const auto& s : strips) {
        auto* strip = new Pane;
        strip->Init(this, s[0], s[1], s[2], s[3]);
        strip->SetBackgroundColour(blue);
    }
    auto* text = new StaticText;
    text->InitFromResource(this, 20, 30, w - 40, kProgressText);
    text->SetAlignment(0);
    Invalidate();
}

void OpponentProgressWindow::Draw()
{
    Pane::Draw();
    const int32_t w = Width();
    FrameRect({20, 70, w - 20, 90}, Colour(0, 150, 0));
    if (progress != 0.0f) {
        // The fill stays one pixel inside the frame. With a width of 350 the frame runs from 20 to
        // 330; a progress of 0.5 ends the fill at 21 + 154 = 175 and 1.0 at 329. Nothing clamps
        // the value here, so callers must keep it within 0 to 1.
        const int32_t right = 21 + TruncateToInt32(static_cast<float>(w - 42) * progress);
        FillRect({21, 71, right, 89}, Colour(0, 200, 75));
    }
}

// --- The screens of the battles

namespace {

// Every view's screens, for BattleScreenOf.
std::vector<BattleScreens*>& AllScreens()
{
    // A static inside the function is built at first use, so a BattleScreens object made during
    // program start-up still finds the list ready. The pointers are not owned; each object enters
    // and removes itself.
    static std::vector<BattleScreens*> all;
    return all;
}

}  // namespace

BattleScreens::BattleScreens()
{
    AllScreens().push_back(this);
}

BattleScreens::~BattleScreens()
{
    std::erase(AllScreens(), this);
    // A battle that outlives its view keeps its panes on the program's
    // screen, which deletes them with its own; the pictures are only ours.
    for (auto& entry : entries_) {
        BattleScreen& screen = entry->screen;
        DeleteAndNull(screen.resultsPicture);
        ReleasePictures(screen.battlePictures, 4);
        ReleasePictures(screen.orderHeaderPictures, BattleScreen::kOrderHeaderPictures);
        ReleasePictures(screen.orderRowPictures, BattleScreen::kOrderRowPictures);
    }
}

// Compares addresses, not contents. A battle's record therefore has to be dropped with Forget
// before another battle can come to stand at the same address.
BattleScreen* BattleScreens::Find(const Battle& battle)
{
    for (auto& entry : entries_) {
        if (entry->battle == &battle)
            return &entry->screen;
    }
    return nullptr;
}

BattleScreen& BattleScreens::Of(const Battle& battle)
{
    if (BattleScreen* screen = Find(battle))
        return *screen;
    // Each entry has its own allocation, so references handed out earlier stay valid when the
    // vector grows. They end when Forget erases the entry.
    entries_.push_back(std::make_unique<Entry>(Entry{&battle, {}}));
    return entries_.back()->screen;
}

void BattleScreens::Forget(const Battle& battle)
{
    BattleScreen* screen = Find(battle);
    if (screen == nullptr)
        return;
    DeleteScreenPane(screen->reportPanel);
    DeleteScreenPane(screen->opponentProgress);
    DeleteScreenPane(screen->screenStrip);
    DeleteAndNull(screen->resultsPicture);
    ReleasePictures(screen->battlePictures, 4);
    ReleasePictures(screen->orderHeaderPictures, BattleScreen::kOrderHeaderPictures);
    ReleasePictures(screen->orderRowPictures, BattleScreen::kOrderRowPictures);
    // The erase comes last because the screen pointer refers into the entry and dangles
    // afterwards.
    std::erase_if(entries_, [&](const std::unique_ptr<Entry>& entry) { return entry->battle == &battle; });
}

// Builds the strip for a screen of the given size, or of the application's size when both are 0.
// The strip pointer is overwritten without deleting what it held, so an existing strip has to be
// closed first.
void BattleScreens::BuildStrip(Battle& battle, int32_t w, int32_t h, const PanelMaker& makePanel)
{
    if (gApplication == nullptr)
        return;
    if (w == 0 && h == 0) {
        w = gApplication->ScreenWidth();
        h = gApplication->ScreenHeight();
    }
    GameSession* const session = battle.Session();
    BattleScreen& screen = Of(battle);
    screen.screenStrip = PlainPane(nullptr, 0, h - kStripHeight, w, kStripHeight);
    screen.screenStrip->SetTransparent(true);
    const bool network = session != nullptr && session->linkType == kLinkNetwork;
    Pane* centre = PlainPane(screen.screenStrip, (w - kCentreWidth) / 2, 0, kCentreWidth, kStripHeight);
    centre->SetTransparent(!network);
    PictureAt(centre, 0, 0, 2009);
    screen.battlePanel = makePanel(*centre);
    // The maker may decline by returning null. An empty transparent pane then takes the panel's
    // place, so battlePanel is set after every completed build.
    if (screen.battlePanel == nullptr) {
        screen.battlePanel = PlainPane(centre, 0, 0, kPanelWidth, kStripHeight);
        screen.battlePanel->SetTransparent(true);
    }
    screen.progressBar = new ProgressBar;
    screen.progressBar->Init(centre, 104, 52, 157, 14);
    // Two less than the bar's width, for the one-pixel frame on each side; SetProgress derives the
    // same 155 from the width.
    screen.progressBar->maximum = 155;
    screen.progressBar->SetVisible(false);

    screen.cameraPane = PictureAt(centre, 365, 0, 2008);
    // Each row is x, y, command and pressed picture, the positions being relative to the camera
    // pane.
    static constexpr int32_t kCameraButtons[8][4] = {
        {7, 6, 1, 2000}, {51, 6, 3, 2001}, {95, 6, 2, 2002}, {139, 6, 8, 2007},
        {7, 48, 5, 2003}, {51, 48, 4, 2004}, {95, 48, 6, 2005}, {139, 48, 7, 2006},
    };
    for (const auto& b : kCameraButtons)
        Button(screen.cameraPane, b[0], b[1], b[2], b[3]);

    screen.playbackPane = PictureAt(centre, 547, 0, 2010);
    screen.playbackPane->SetVisible(false);
    PlainButton(screen.playbackPane, 7, 7, 40, 30, 11);
    PlainButton(screen.playbackPane, 7, 41, 40, 30, 12);
    PlainButton(screen.playbackPane, 51, 7, 40, 30, 13);
    PlainButton(screen.playbackPane, 51, 41, 40, 30, 15);
    // Lies over the button for command 13 at the same corner. While it is shown, its own button
    // for command 14 takes that place; hiding it brings 13 back.
    screen.playPane = PictureAt(screen.playbackPane, 51, 7, 2011);
    screen.playPane->SetVisible(false);
    PlainButton(screen.playPane, 0, 0, 50, 30, 14);
    screen.endTurnPane = new EndTurnPane;
    screen.endTurnPane->Init(screen.playbackPane, 7, 73, 51, 15);
    screen.endTurnPane->Load();
    PlainButton(screen.endTurnPane, 0, 0, 51, 15, 10);
    screen.clockPane = new ClockPane;
    screen.clockPane->Init(screen.playbackPane, 59, 73, 30, 15);

    // Shares its position with the playback pane, which starts hidden; showing one of them goes
    // with hiding the other through ShowStripControl.
    screen.goPane = PictureAt(centre, 547, 0, 2014);
    Button(screen.goPane, 7, 7, 9, 2015);
    const bool hostOverNetwork = session != nullptr && session->isHost && network;
    // The go button is hidden at first just for the host of a network game with the editor closed.
    // A battle without a session shows it.
    screen.goPane->SetVisible(!(hostOverNetwork && !GetUnitServices().EditorOpen()));

    DecorateSides(screen.screenStrip, w);
    // This picture is not part of the strip and outlives CloseStrip, so one from an earlier build
    // can still be here and is deleted before the new load.
    DeleteAndNull(screen.resultsPicture);
    screen.resultsPicture = new Picture;
    screen.resultsPicture->Load(1, kResultsPicture, 0);
}

// Deletes just the strip's root, whose children go with it. Their pointers must therefore be
// cleared by hand, or the null tests in the other methods would pass on deleted panes. The report
// panel, planning window and pictures are left as they are.
void BattleScreens::CloseStrip(Battle& battle)
{
    BattleScreen* screen = Find(battle);
    if (screen == nullptr)
        return;
    DeleteScreenPane(screen->screenStrip);
    screen->battlePanel = nullptr;
    screen->progressBar = nullptr;
    screen->cameraPane = nullptr;
    screen->playbackPane = nullptr;
    screen->playPane = nullptr;
    screen->endTurnPane = nullptr;
    screen->clockPane = nullptr;
    screen->goPane = nullptr;
}

bool BattleScreens::HasStrip(const Battle& battle)
{
    const BattleScreen* screen = Find(battle);
    return screen != nullptr && screen->screenStrip != nullptr;
}

bool BattleScreens::IsStripVisible(const Battle& battle)
{
    const BattleScreen* screen = Find(battle);
    return screen != nullptr && screen->screenStrip != nullptr && screen->screenStrip->IsVisible();
}

void BattleScreens::ShowStrip(const Battle& battle, bool show)
{
    if (BattleScreen* screen = Find(battle))
        ShowIf(screen->screenStrip, show);
}

void BattleScreens::EnableStrip(const Battle& battle, bool enabled)
{
    BattleScreen* screen = Find(battle);
    if (screen != nullptr && screen->screenStrip != nullptr)
        screen->screenStrip->SetEnabled(enabled);
}

namespace {

// Gives null both for a pane that is not built and for a value outside the three cases; the two
// callers accept either.
Pane* ControlPane(BattleScreen& screen, StripControl control)
{
    switch (control) {
    case StripControl::kGo:
        return screen.goPane;
    case StripControl::kPlayback:
        return screen.playbackPane;
    case StripControl::kPlay:
        return screen.playPane;
    }
    return nullptr;
}

}  // namespace

void BattleScreens::ShowStripControl(const Battle& battle, StripControl control, bool shown)
{
    if (BattleScreen* screen = Find(battle))
        ShowIf(ControlPane(*screen, control), shown);
}

bool BattleScreens::IsStripControlVisible(const Battle& battle, StripControl control)
{
    BattleScreen* screen = Find(battle);
    Pane* pane = screen != nullptr ? ControlPane(*screen, control) : nullptr;
    return pane != nullptr && pane->IsVisible();
}

void BattleScreens::EnableEndTurn(const Battle& battle, bool enabled)
{
    BattleScreen* screen = Find(battle);
    if (screen != nullptr && screen->endTurnPane != nullptr)
        screen->endTurnPane->SetEnabled(enabled);
}

void BattleScreens::ShowClock(const Battle& battle, int32_t seconds)
{
    BattleScreen* screen = Find(battle);
    // An unchanged value returns early, so this can be called every frame without forcing redraws.
    if (screen == nullptr || screen->clockPane == nullptr || screen->clockPane->value == seconds)
        return;
    screen->clockPane->value = seconds;
    screen->clockPane->Invalidate();
}

void BattleScreens::ShowProgress(const Battle& battle, bool shown)
{
    if (BattleScreen* screen = Find(battle))
        ShowIf(screen->progressBar, shown);
}

// Turns a tick into the bar's right edge and draws a frame at once when that edge moves. Ticks
// that stay on the same pixel cost no frame unless forced is set.
void BattleScreens::SetProgress(const Battle& battle, int32_t tick, bool forced)
{
    BattleScreen* screen = Find(battle);
    ProgressBar* bar = screen != nullptr ? screen->progressBar : nullptr;
    if (bar == nullptr)
        return;
    const int32_t maximum = bar->Width() - 2;
    // The factor is 1/2400, so tick 2400 fills the bar. With a maximum of 155, tick 0 gives 1.5,
    // cut to 1 and drawn empty; tick 600 gives 38.75 + 1.5, cut to 40; tick 2400 gives 156, just
    // inside the frame of the 157-pixel bar.
    const int32_t value = TruncateToInt32(static_cast<float>(tick) * static_cast<float>(maximum) * 0.000416667f + 1.5f);
    if (value == bar->value && !forced)
        return;
    bar->value = value;
    bar->Invalidate();
    if (gApplication != nullptr)
        gApplication->DrawFrame();
}

void BattleScreens::StepStrip(const Battle& battle)
{
    BattleScreen* screen = Find(battle);
    if (screen != nullptr && screen->endTurnPane != nullptr && gApplication != nullptr)
        screen->endTurnPane->Step(gApplication->LastFrameTime());
}

void BattleScreens::SetResultsVisible(const Battle& battle, bool visible)
{
    if (BattleScreen* screen = Find(battle))
        ShowIf(screen->reportPanel, visible);
}

// Removes just the panel. The results picture stays loaded until the next BuildStrip replaces it
// or the record is dropped.
void BattleScreens::DeleteResults(const Battle& battle)
{
    if (BattleScreen* screen = Find(battle))
        DeleteScreenPane(screen->reportPanel);
}

void BattleScreens::LoadScreenPictures(const Battle& battle)
{
    BattleScreen& screen = Of(battle);
    LoadPictures(screen.battlePictures, 4, kBattlePictureFirst);
    LoadOrderPictures(battle);
}

// The results picture is not among those released here, and the order pictures can also be
// released on their own.
void BattleScreens::ReleaseScreenPictures(const Battle& battle)
{
    if (BattleScreen* screen = Find(battle))
        ReleasePictures(screen->battlePictures, 4);
    ReleaseOrderPictures(battle);
}

void BattleScreens::LoadOrderPictures(const Battle& battle)
{
    BattleScreen& screen = Of(battle);
    LoadPictures(screen.orderHeaderPictures, BattleScreen::kOrderHeaderPictures, kOrderHeaderFirst);
    LoadPictures(screen.orderRowPictures, BattleScreen::kOrderRowPictures, kOrderRowFirst);
}

void BattleScreens::ReleaseOrderPictures(const Battle& battle)
{
    if (BattleScreen* screen = Find(battle)) {
        ReleasePictures(screen->orderHeaderPictures, BattleScreen::kOrderHeaderPictures);
        ReleasePictures(screen->orderRowPictures, BattleScreen::kOrderRowPictures);
    }
}

void BattleScreens::OpenOpponentProgress(const Battle& battle)
{
    if (gApplication == nullptr)
        return;
    BattleScreen& screen = Of(battle);
    // A window still open from before is deleted first, since its pointer is about to be
    // overwritten.
    DeleteScreenPane(screen.opponentProgress);
    screen.opponentProgress = new OpponentProgressWindow;
    screen.opponentProgress->Open();
    gApplication->DrawFrame();
}

void BattleScreens::ShowOpponentProgress(Battle& battle, float progress)
{
    BattleScreen* screen = Find(battle);
    if (screen == nullptr || screen->opponentProgress == nullptr)
        return;
    screen->opponentProgress->progress = progress;
    if (gApplication == nullptr)
        return;
    // The side is switched just around the drawing and switched back below. Any return added
    // between the two calls would leave the battle planning for the wrong side.
    FlipViewingSide(battle);
    screen->opponentProgress->Invalidate();
    gApplication->DrawFrame();
    gApplication->SoundTick();
    FlipViewingSide(battle);
}

// The frames are drawn and the root invalidated even when no window was open, so the call also
// serves as a full redraw.
void BattleScreens::CloseOpponentProgress(const Battle& battle)
{
    if (BattleScreen* screen = Find(battle))
        DeleteAndNull(screen->opponentProgress);
    if (gApplication != nullptr) {
        gApplication->DrawFrame();
        if (Pane* root = gApplication->RootPane())
            root->Invalidate();
        gApplication->DrawFrame();
    }
}

// Returns the record from the first view that knows the battle, or one shared empty record, so
// callers get a usable reference either way. A found record must not be kept past Forget.
const BattleScreen& BattleScreenOf(const Battle& battle)
{
    static const BattleScreen kNone;
    for (BattleScreens* screens : AllScreens()) {
        if (const BattleScreen* screen = screens->Find(battle))
            return *screen;
    }
    return kNone;
}

// --- The program's screen

namespace battlescreen {

void BlankScreen(bool deleteChildren)
{
    if (gApplication != nullptr)
        gApplication->BlankScreen(deleteChildren);
}

// Clears the screen, then makes a picture and a text that exist for a single drawn frame. Both are
// deleted here, so no later code has to take them down.
void ShowLoadingScreen()
{
    if (gApplication == nullptr)
        return;
    gApplication->BlankScreen(true);
    auto* picture = new PicturePane;
    picture->InitSecondKind(nullptr, -1, -1, kLoadingPicture);
    auto* text = new StaticText;
    text->InitFromResource(nullptr, -1, -1, 300, kLoadingText);
    gApplication->DrawFrame();
    DeleteAndNull(text);
    DeleteAndNull(picture);
}

void SetCursorVisible(bool visible)
{
    if (gApplication != nullptr)
        gApplication->SetCursorVisible(visible);
}

void DrawFrames(int32_t count)
{
    // The application is tested on every pass, so the loop ends if it goes away during a frame. A
    // count of 0 or less draws nothing.
    for (int32_t i = 0; i < count && gApplication != nullptr; ++i)
        gApplication->DrawFrame();
}

bool RedrawBothBuffers()
{
    return gApplication != nullptr && gApplication->RedrawBothBuffers();
}

bool IsShiftDown()
{
    return gApplication != nullptr && gApplication->IsShiftDown();
}

void Beep()
{
    if (gApplication != nullptr)
        gApplication->Beep();
}

void SetLoadingLight(int32_t timeOfDay)
{
    static constexpr LightColour kLight[3] = {{1.0f, 1.0f, 1.0f}, {0.81f, 0.78f, 0.75f}, {0.61f, 0.61f, 0.64f}};
    // A time of day outside 0 to 2 falls back to the first entry, full white, instead of reading
    // past the table.
    if (gRenderer != nullptr)
        gRenderer->SwapLightColour(&kLight[timeOfDay >= 0 && timeOfDay <= 2 ? timeOfDay : 0], nullptr);
}

void ResetLoadingLight()
{
    if (gRenderer != nullptr)
        gRenderer->SetLightLevel(1.0f);
}

bool TakeTextureShortage(int32_t& level)
{
    // Cleared first so that the caller reads 0 even when there is no renderer to ask.
    level = 0;
    return gRenderer != nullptr && gRenderer->TakeTextureShortage(level);
}

// Carries out a camera command and returns true, or returns false without touching the view so
// that the caller can try the command elsewhere.
bool HandleCameraButton(BattleView& view, int32_t command)
{
    switch (command) {
    case kBattleCommandTurnLeft:
    case kBattleCommandTurnRight:
        view.RotateCamera(command == kBattleCommandTurnLeft ? 1.0f : -1.0f);
        return true;
    case kBattleCommandForward:
    case kBattleCommandBack:
    case kBattleCommandLeft:
    case kBattleCommandRight: {
        static constexpr int32_t kDirections[4] = {3, 4, 1, 2};
        // The command's distance from kBattleCommandForward picks the direction. The four move
        // commands must therefore keep consecutive numbers starting there, or the index leaves the
        // table.
        view.StepCamera(kDirections[command - kBattleCommandForward], 1.0f);
        return true;
    }
    case kBattleCommandLower:
    case kBattleCommandRaise:
        view.StepCameraHeight(command == kBattleCommandRaise);
        return true;
    default:
        return false;
    }
}

// Pairs with EndRewindDisplay. Both use the same test, so the cursor is hidden and shown again
// under the same conditions.
void BeginRewindDisplay(Battle& battle)
{
    if (gRenderer == nullptr || gApplication == nullptr)
        return;
    gApplication->SetCursorVisible(false);
    GetBattleView().SetSceneState(battle, 0);
}

void EndRewindDisplay(Battle& battle)
{
    if (gRenderer == nullptr || gApplication == nullptr)
        return;
    GetBattleView().SetSceneState(battle, 2);
    // Two frames are drawn in the restored scene state before the cursor comes back.
    for (int32_t i = 0; i < 2; ++i)
        gApplication->DrawFrame();
    gApplication->SetCursorVisible(true);
}

}  // namespace battlescreen
