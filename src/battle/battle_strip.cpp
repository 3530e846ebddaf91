/*
 * Builds, draws and tears down the 90-pixel strip along the foot of the battle screen.
 * BuildBattlePanel hangs a 640-pixel centre under the strip, places the panel, camera, playback
 * and GO panes in it, and fills what is left at the sides according to the screen width. The
 * buttons hold no logic here, just a command number handed over at Init. The end-turn lamp is
 * driven by its phase: Step advances it and asks for a redraw, and Draw picks the picture from it,
 * so Load has to come first for anything to show. CloseBattleScreen deletes the strip and clears
 * the battle's pointers into it.
 */
#include "battle/battle_strip.h"

#include "battle/battle.h"
#include "battle/battle_view.h"
#include "foundation/pstring.h"
#include "game/game_session.h"
#include "media/sound_instance.h"
#include "render/picture.h"
#include "shell/application.h"
#include "ui/bitmap_button.h"
#include "ui/picture_button.h"
#include "ui/picture_pane.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kStripHeight = 90;
constexpr int32_t kCentreWidth = 640;
constexpr int32_t kPanelWidth = 365;
// The end-turn indicator shows its first picture for 1.3 s of each 1.7 s.
constexpr int32_t kBlinkOn = 1300;
constexpr int32_t kBlinkCycle = 1700;

// Yields 0 while there is no application to pack the colour for the screen.
uint16_t Colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return gApplication != nullptr ? gApplication->PackColour16(red, green, blue) : 0;
}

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
    // At 640 pixels or less the centre already takes the whole width.
    if (w <= kCentreWidth)
        return;
    if (w < 832) {
        if (w == 800) {
            PictureAt(strip, 0, 0, 11112);
            PictureAt(strip, 720, 0, 11112);
        } else {
            // Half of what the centre leaves: at 720 pixels each side gets a 40-pixel pane.
            const int32_t side = (w - kCentreWidth) / 2;
            PlainPane(strip, 0, 0, side, kStripHeight);
            PlainPane(strip, w - side, 0, side, kStripHeight);
        }
        return;
    }
    const bool wide = w >= 1024;
    const int32_t picture = wide ? 11114 : 11113;
    const int32_t pictureWidth = wide ? 192 : 96;
    const int32_t base = wide ? 1024 : 832;
    PictureAt(strip, 0, 0, picture);
    PictureAt(strip, w - pictureWidth, 0, picture);
    if (w > base) {
        // The pictures stay at the outer edges and the gap lies between them and the centre. At
        // 1280 pixels the gap is 128: panes at 192 and 960, the centre from 320 to 960, the right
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
    // Capped so that two digits are enough: 7 gives "0:07", 75 gives "0:60".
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
    // The fill starts one pixel in, inside the frame, so a value of 0 or 1 leaves nothing to fill.
    if (value >= 2)
        FillRect(Rect{1, 1, value, Height() - 1}, Colour(0, 0, 255));
}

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

void EndTurnPane::SetEnabled(bool enabled)
{
    // Enabling restarts the cycle, so the lamp begins with its first picture for the full 1.3 s.
    if (enabled)
        phase = 0;
    Pane::SetEnabled(enabled);
}

void EndTurnPane::Draw()
{
    Pane::Draw();
    if (!IsEnabled())
        return;
    // A phase of exactly 1300 still shows the first picture; Step uses the same boundary.
    Picture* picture = pictures_[phase <= kBlinkOn ? 0 : 1];
    if (picture != nullptr)
        DrawPicture(picture->Surface(), 0, 0);
}

// Redraws on a change of picture, not on each frame. From 1290, a frame of 20 ms gives 1310 and
// the second picture; from 1650, a frame of 100 ms gives 1750, which wraps to 50 and the first
// picture. A long frame that jumps from the first part past 1700 is wrapped by the next call.
void EndTurnPane::Step(int32_t frameMs)
{
    if (!IsEnabled())
        return;
    const int32_t before = phase;
    phase += frameMs;
    if (before <= kBlinkOn && phase > kBlinkOn) {
        Invalidate();
    } else if (before > kBlinkOn && phase > kBlinkCycle) {
        while (phase > kBlinkCycle)
            phase -= kBlinkCycle;
        Invalidate();
    }
}

void Battle::BuildBattlePanel()
{
    if (gApplication != nullptr)
        BuildBattlePanel(gApplication->ScreenWidth(), gApplication->ScreenHeight());
}

void Battle::BuildBattlePanel(int32_t w, int32_t h)
{
    GameSession* const session = Session();
    if (gApplication == nullptr)
        return;
    // The strip has no parent pane and sits flush with the bottom of the screen.
    screenStrip = PlainPane(nullptr, 0, h - kStripHeight, w, kStripHeight);
    screenStrip->SetTransparent(true);
    const bool network = session != nullptr && session->linkType == kLinkNetwork;
    Pane* centre = PlainPane(screenStrip, (w - kCentreWidth) / 2, 0, kCentreWidth, kStripHeight);
    centre->SetTransparent(!network);
    PictureAt(centre, 0, 0, 2009);
    battlePanel = GetBattleView().BuildPanel(*this, *centre);
    // Without a panel from the view an empty pane takes its place, so battlePanel is set either
    // way.
    if (battlePanel == nullptr) {
        battlePanel = PlainPane(centre, 0, 0, kPanelWidth, kStripHeight);
        battlePanel->SetTransparent(true);
    }
    progressBar = new ProgressBar;
    progressBar->Init(centre, 104, 52, 157, 14);
    // The bar's 157 pixels less one at each end for the frame.
    progressBar->maximum = 155;
    progressBar->SetVisible(false);

    cameraPane = PictureAt(centre, 365, 0, 2008);
    // Each row holds x, y, command and pressed picture; the commands run from 1 to 8.
    static constexpr int32_t kCameraButtons[8][4] = {
        {7, 6, 1, 2000}, {51, 6, 3, 2001}, {95, 6, 2, 2002}, {139, 6, 8, 2007},
        {7, 48, 5, 2003}, {51, 48, 4, 2004}, {95, 48, 6, 2005}, {139, 48, 7, 2006},
    };
    for (const auto& b : kCameraButtons)
        Button(cameraPane, b[0], b[1], b[2], b[3]);

    // Shares its place at 547 with the GO pane, and starts hidden.
    playbackPane = PictureAt(centre, 547, 0, 2010);
    playbackPane->SetVisible(false);
    PlainButton(playbackPane, 7, 7, 40, 30, 11);
    PlainButton(playbackPane, 7, 41, 40, 30, 12);
    PlainButton(playbackPane, 51, 7, 40, 30, 13);
    PlainButton(playbackPane, 51, 41, 40, 30, 15);
    // Lies exactly over the button of command 13 and carries command 14 instead; hidden until it
    // is wanted.
    playPane = PictureAt(playbackPane, 51, 7, 2011);
    playPane->SetVisible(false);
    PlainButton(playPane, 0, 0, 50, 30, 14);
    endTurnPane = new EndTurnPane;
    endTurnPane->Init(playbackPane, 7, 73, 51, 15);
    endTurnPane->Load();
    PlainButton(endTurnPane, 0, 0, 51, 15, 10);
    clockPane = new ClockPane;
    clockPane->Init(playbackPane, 59, 73, 30, 15);

    goPane = PictureAt(centre, 547, 0, 2014);
    Button(goPane, 7, 7, 9, 2015);
    // The host of a network game gets no GO button, unless the editor is open.
    const bool hostOverNetwork = session != nullptr && session->isHost && network;
    goPane->SetVisible(!(hostOverNetwork && !GetUnitServices().EditorOpen()));

    DecorateSides(screenStrip, w);
    resultsPicture = new Picture;
    resultsPicture->Load(1, 10037, 0);
}

void Battle::CloseBattleScreen(bool keepGraphics)
{
    // Through the application: a button of the strip may be the one whose
    // command closes it.
    if (gApplication != nullptr)
        DeletePaneAndNull(screenStrip);
    else
        DeleteAndNull(screenStrip);
    // These pointed to panes below the strip, so they are cleared and not deleted one by one.
    battlePanel = nullptr;
    progressBar = nullptr;
    cameraPane = nullptr;
    playbackPane = nullptr;
    playPane = nullptr;
    endTurnPane = nullptr;
    clockPane = nullptr;
    goPane = nullptr;
    // With keepGraphics set, the view and the loaded graphics outlive the strip; the ambient sound
    // goes in both cases.
    if (!keepGraphics) {
        ReleaseGraphics();
        GetBattleView().DestroyView(*this);
    }
    DeleteAndNull(ambientSound);
}
