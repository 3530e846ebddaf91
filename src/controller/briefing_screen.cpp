/*
 * Builds the briefing screen under a new screen root: a white page of text on the left, a picture
 * panel with the page number and page count on the right, and buttons to turn the page and to go
 * on. Show picks the texts from the operation or the battle, lays them out as lines and hands
 * these to a BriefingView, which draws one page at a time and rewrites the page number when the
 * page changes. The view is the only pane whose pointer outlives Show, so that pointer must be
 * dropped whenever the screen root takes the panes with it.
 */
#include "controller/briefing_screen.h"

#include <string_view>

#include "battle/battle.h"
#include "battle/operation.h"
#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "foundation/pstring.h"
#include "shell/application.h"
#include "ui/bitmap_button.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"

namespace {

constexpr int32_t kGeneralBriefing = 2;

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kPicturePanel = 11150;
constexpr int32_t kPictureBriefingBack = 11151;
constexpr int32_t kPictureEmblem = 11152;
constexpr int32_t kPanelX = 500;
constexpr int32_t kEmblemX = 5;
constexpr int32_t kEmblemY = 5;
constexpr int32_t kBackX = 8;
constexpr int32_t kBackY = 372;
constexpr int32_t kBackWidth = 125;
constexpr int32_t kBackHeight = 36;

// The page and continue buttons are children of the screen pane, not of the panel: 500 + 140 = 640
// puts the page buttons flush with its right edge.
constexpr int32_t kPageButtonX = 500;
constexpr int32_t kPageBackY = 260;
constexpr int32_t kPageForwardY = 313;
constexpr int32_t kPageButtonWidth = 140;
constexpr int32_t kPageButtonHeight = 46;
constexpr int32_t kContinueX = 504;
constexpr int32_t kContinueY = 422;
constexpr int32_t kContinueWidth = 133;
constexpr int32_t kContinueHeight = 58;

// Counted from the panel's corner: x 61 in a panel at 500 is 561 on the screen pane.
constexpr int32_t kPageTextX = 61;
constexpr int32_t kPageNumberY = 144;
constexpr int32_t kPageCountY = 177;
constexpr int32_t kPageTextWidth = 20;

constexpr int16_t kSoundPage = 150;
constexpr int16_t kSoundBack = 151;
constexpr int16_t kSoundContinue = 152;

constexpr int32_t kLineX = 2;
constexpr int32_t kFirstBaseline = 12;
constexpr int32_t kLineStep = 15;
constexpr int32_t kLineFont = 2;

// The view points into the vector and copies nothing, so the bytes must outlive it.
std::string_view AsText(const std::vector<uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

PushButton* AddButton(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t command,
                      int16_t sound)
{
    auto* button = new PushButton;
    button->Init(0, parent, x, y, width, height, command);
    button->SetClickSound(sound);
    return button;
}

// The text may be null for a line that is filled in later, as BriefingView::ShowPageNumber does
// with the page number.
StaticText* AddPageText(Pane* parent, int32_t y, const PString* text)
{
    auto* line = new StaticText;
    line->Init(parent, kPageTextX, y, kPageTextWidth, text);
    line->SetAlignment(0);
    return line;
}

}  // namespace

// --- The page view

void BriefingView::Init(Pane* parent, const std::vector<std::string>& lines, StaticText* pageNumber)
{
    Pane::Init(parent, 0, 0, kWidth, kHeight);
    SetBackgroundColour(gColourWhite);
    // Emptied first, so that a repeated Init does not add to the earlier lines; the page count is
    // then taken from the refilled list.
    lines_.Clear(true);
    FillBriefingLineList(lines, lines_);
    pages_ = BriefingPages(lines_.Count());
    pageNumber_ = pageNumber;
    ShowPageNumber();
}

void BriefingView::TurnPage(bool forward)
{
    if (!pages_.TurnPage(forward))
        return;
    Invalidate();
    ShowPageNumber();
}

void BriefingView::ShowPageNumber()
{
    if (pageNumber_ == nullptr)
        return;
    PString15 number;
    pages_.PageNumberText(number);
    pageNumber_->SetText(&number);
}

const PString* BriefingView::LineOnPage(int32_t row) const
{
    if (row < 0 || row >= kBriefingPageLines)
        return nullptr;
    int32_t index = pages_.Page() * kBriefingPageLines + row;
    return index < lines_.Count() ? lines_.GetAs<PString>(index) : nullptr;
}

void BriefingView::Draw()
{
    Pane::Draw();
    // Once one row is past the last line, so are the rows below it, and the loop can stop. Row 31
    // has its baseline at 12 + 15 * 31 = 477, just inside the height of 480.
    for (int32_t row = 0; row < kBriefingPageLines; ++row) {
        const PString* line = LineOnPage(row);
        if (line == nullptr)
            break;
        DrawText(line, kLineX, kFirstBaseline + kLineStep * row, -1, kLineFont, 0, 0, 0);
    }
}

// --- The screen

void BriefingScreen::Show(int32_t side, bool generalFirst, bool keepPanes, int32_t continueCommand, bool blank)
{
    // An operation's texts go before those of the battle being fought in it.
    BattleData* data = gOperation;
    if (data == nullptr)
        data = gBattle;
    // Index 2 is the general text: a side not yet chosen has none of its own.
    std::vector<uint8_t> sideText;
    bool hasSide = data != nullptr && (side == 0 || side == 1) && data->GetBriefing(side, sideText);
    std::vector<uint8_t> generalText;
    bool generalShown = generalFirst && data != nullptr && data->GetBriefing(kGeneralBriefing, generalText);
    bool generalAlone = generalShown && !hasSide;

    std::vector<std::string> header;
    if (generalFirst && gOperation != nullptr)
        header = OperationBriefingHeader(gOperation->CurrentTurn(), gOperation->LastTurn());
    std::vector<std::string> lines =
        generalShown ? LayOutBriefing(header, AsText(generalText), true, AsText(sideText))
                     : LayOutBriefing(header, AsText(sideText), false, {});

    // Blanking comes before the new root is made: without keepPanes it deletes the root pane's
    // children and would take the new panes along.
    if (blank) {
        gApplication->BlankScreen(!keepPanes);
        // The front end went with the root pane's children, or goes at the
        // end of this pass.
        if (!keepPanes)
            owner_.ForgetFrontEnd();
    }

    Pane* root = owner_.NewScreenRoot();
    auto* screen = new Pane;
    screen->Init(root, -1, -1, kScreenWidth, kScreenHeight);
    auto* panel = new PicturePane;
    panel->Init(screen, kPanelX, 0, kPicturePanel);
    if (!generalAlone) {
        auto* emblem = new PicturePane;
        emblem->Init(panel, kEmblemX, kEmblemY, kPictureEmblem);
    }
    AddButton(screen, kPageButtonX, kPageBackY, kPageButtonWidth, kPageButtonHeight, kCommandBriefingPageBack,
              kSoundPage);
    AddButton(screen, kPageButtonX, kPageForwardY, kPageButtonWidth, kPageButtonHeight, kCommandBriefingPageForward,
              kSoundPage);
    AddButton(screen, kContinueX, kContinueY, kContinueWidth, kContinueHeight, continueCommand, kSoundContinue)
        ->MakeDefault();

    PString15 count;
    count.AssignNumber(BriefingPageCount(static_cast<int32_t>(lines.size())));
    AddPageText(panel, kPageCountY, &count);
    StaticText* pageNumber = AddPageText(panel, kPageNumberY, nullptr);

    // Init writes the first page number at once, so its text pane has to exist by now.
    view_ = new BriefingView;
    view_->Init(screen, lines, pageNumber);

    // The general text alone comes before the game is under way: the
    // player may still choose another.
    if (generalAlone && !keepPanes) {
        auto* back = new PicturePane;
        back->Init(panel, kBackX, kBackY, kPictureBriefingBack);
        AddButton(back, 0, 0, kBackWidth, kBackHeight, kCommandBriefingBack, kSoundBack);
    }
}

void BriefingScreen::TurnPage(bool forward)
{
    if (view_ != nullptr)
        view_->TurnPage(forward);
}

void BriefingScreen::Close()
{
    DeletePaneAndNull(view_);
}

void BriefingScreen::RootGone()
{
    // Only the pointer is dropped: the pane was deleted with the root, and a delete here would be
    // the second one.
    view_ = nullptr;
}
