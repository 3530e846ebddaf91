// The results screen: the battle's figures in a column per side, the
// outcome under them, and the buttons to look at the map and to go on.
#include <algorithm>

#include "battle/battle.h"
#include "shell/application.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"
#include "view/battle_strip.h"

namespace {

// Builds the results panel from texts prepared by the caller and keeps it in the battle's screen
// record. Rows are laid out from the top down, and the longer column sets the height of everything
// below, so the two sides stay level. The buttons carry command numbers and nothing here handles
// their presses.
constexpr int32_t kMapButtonPicture = 11100;
constexpr int32_t kCloseButtonPicture = 11101;
constexpr int32_t kTitlePicture = 11102;
constexpr int32_t kOperationTitlePicture = 11104;
constexpr int32_t kBackdropPicture = 11105;
constexpr int32_t kLookAtMapCommand = 97;
constexpr int32_t kCloseResultsCommand = 98;
constexpr int32_t kStripValue = 152;
constexpr int32_t kChatHintText = 1717;
constexpr int32_t kColumnWidth = 150;
constexpr int32_t kColumnX[2] = {113, 376};
constexpr int32_t kRowStep = 25;
// The outcome lines run across the panel, centred on it.
constexpr int32_t kOutcomeX = 20;
// With 20 on the left this leaves 20 on the right of the 640 wide panel.
constexpr int32_t kOutcomeWidth = 600;
// The columns are laid out for at least this many rows.
constexpr int32_t kLeastRows = 7;

// Makes a label without a filled background, so the backdrop shows through, and returns it for
// callers that also set the alignment.
StaticText* Text(Pane* parent, int32_t x, int32_t y, int32_t width, const PString& text)
{
    auto* label = new StaticText;
    label->Init(parent, x, y, width, &text);
    label->SetFillBackground(false);
    return label;
}

}  // namespace

void BattleScreens::ShowResults(Battle& battle, const ResultsScreenTexts& texts)
{
    // The screen is the program's: without it nothing is shown.
    if (gApplication == nullptr)
        return;
    gApplication->BlankScreen(false);
    BattleScreen& screen = Of(battle);
    // Results shown again replace the old pane.
    DeleteResults(battle);
    Pane* panel = new Pane;
    // Stored after DeleteResults has run, since storing it earlier would expose the new panel to
    // that call.
    screen.reportPanel = panel;
    panel->Init(nullptr, -1, -1, 640, 480);
    if (gApplication->RootPane() != nullptr)
        panel->SetBackgroundColour(gApplication->RootPane()->BackgroundColour());
    auto* backdrop = new PicturePane;
    backdrop->Init(panel, 0, 0, kBackdropPicture);
    auto* title = new PicturePane;
    title->Init(panel, -1, 5, texts.operationTitle ? kOperationTitlePicture : kTitlePicture);

    // Starts at the minimum, so short columns do not pull the outcome upward.
    int32_t mostRows = kLeastRows;
    for (int32_t column = 0; column < 2; ++column) {
        const ResultsScreenTexts::Column& in = texts.columns[column];
        const int32_t x = kColumnX[column];
        Text(panel, x, 50, kColumnWidth, in.header);
        // The first row sits at 75, one step below the header at 50. A count of zero leaves just
        // the header.
        for (int32_t row = 0; row < in.rowCount; ++row)
            Text(panel, x, 75 + row * kRowStep, kColumnWidth, in.rows[row]);
        mostRows = std::max(mostRows, in.rowCount);
    }
    // A second pass, because the row count of both columns must be known first. With 7 rows the
    // last row is at 225, fit at 275 and score at 300.
    for (int32_t column = 0; column < 2; ++column) {
        const ResultsScreenTexts::Column& in = texts.columns[column];
        const int32_t x = kColumnX[column];
        if (in.fitShown)
            Text(panel, x, (mostRows + 2) * kRowStep + 50, kColumnWidth, in.fit);
        // The score keeps its own line even when fit is not shown, so scores align across the
        // columns.
        if (in.scoreShown)
            Text(panel, x, (mostRows + 3) * kRowStep + 50, kColumnWidth, in.score);
    }
    // With 7 rows this is 325, one step below the score line.
    const int32_t outcomeY = mostRows * kRowStep + 150;
    Text(panel, kOutcomeX, outcomeY, kOutcomeWidth, texts.outcome)->SetAlignment(0);
    const bool second = texts.secondLine.Length() > 0;
    if (second)
        Text(panel, kOutcomeX, outcomeY + kRowStep, kOutcomeWidth, texts.secondLine)->SetAlignment(0);
    if (texts.endedLine.Length() > 0) {
        // The ended line moves up when there is no second line: with 7 rows it is at 375 after one
        // and at 350 without.
        const int32_t y = outcomeY + (second ? 2 : 1) * kRowStep;
        Text(panel, kOutcomeX, y, kOutcomeWidth, texts.endedLine)->SetAlignment(0);
    }
    if (texts.mapButton) {
        auto* mapButton = new StripButton;
        mapButton->Init(panel, 147, 425, kLookAtMapCommand, kMapButtonPicture, 0);
        mapButton->SetValue(kStripValue);
    }
    // Made in every case, unlike the map button, so there is a way on from the screen.
    auto* close = new StripButton;
    close->Init(panel, 393, 425, kCloseResultsCommand, kCloseButtonPicture, 0);
    close->SetValue(kStripValue);
    if (texts.chatHint) {
        PString255 hint;
        hint.AppendResourceString(kChatHintText);
        // Placed from the panel's lower edge, independent of the number of rows.
        Text(panel, 2, panel->Height() - 17, 400, hint);
    }
}
