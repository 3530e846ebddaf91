/*
 * Builds and runs a two-way list of startable games, one list for battles and one for operations,
 * with a radio group deciding which is shown. Init gathers the files, keeps those whose header is
 * accepted, and stores entries and headers under matching indices; that pairing must survive each
 * removal. Clicks and commands change the selection and page of the shown list, and UpdateButtons
 * then brings the page and delete buttons into line. Rows and files are numbered differently in
 * the battle list, so FileOfRow stands between a selection and its file. ChosenFile finally turns
 * the selection into an open stream or a quick-battle flag.
 */
#include "controller/scenario_list.h"

#include <iterator>

#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "game/game_file_header.h"
#include "game/game_options.h"
#include "media/sound_manager.h"
#include "render/picture.h"
#include "shell/application.h"
#include "ui/strip_button.h"

namespace {

constexpr int32_t kTop = 70;
constexpr int32_t kNarrowWidth = 636;
constexpr int32_t kWideWidth = 796;
// Indexed by layout class. Init takes 80 pixels off for the parts above and below the rows,
// leaving room for 8, 13 or 20 rows of 24 pixels.
constexpr int32_t kHeights[3] = {272, 392, 560};
constexpr int32_t kFirstRowPictureY = 62;
constexpr int32_t kFirstRowY = 65;
constexpr int32_t kRowTextY = 81;
constexpr int32_t kQuickRowTextY = 80;
constexpr int32_t kFrameRightMargin = 19;

// Three consecutive pictures per width, loaded as top, row and bottom: 11220 to 11222 here, 11223
// to 11225 for the wide frame.
constexpr int32_t kNarrowFramePictures = 11220;
constexpr int32_t kWideFramePictures = 11223;
constexpr int32_t kForceIconsPicture = 11240;
constexpr int32_t kForceIconWidth = 20;
constexpr int32_t kDeletePicture = 10033;
constexpr int32_t kPageBackPicture = 11230;
constexpr int32_t kPageForwardPicture = 11231;
constexpr int32_t kBattlesPicture = 11232;
constexpr int32_t kOperationsPicture = 11233;
constexpr int32_t kPageStripKind = 2;

constexpr int16_t kSoundPage = 150;
constexpr int16_t kSoundChoice = 151;
constexpr int16_t kSoundPlay = 152;

constexpr int32_t kStringQuickBattleRow = 1530;
constexpr int32_t kStringQuickBattleRowHint = 1531;
constexpr int32_t kStringSavedGame = 1534;
constexpr int32_t kStringSizeNames = 1560;
// Inclusive upper bounds in rising order. Four limits separate five names, so another limit also
// needs another string and a larger sizeNames_.
constexpr int32_t kSizeLimits[] = {35, 80, 150, 250};

// The icon of each force code 0..18 in the strip.
constexpr int32_t kForceIcons[] = {1, 6, 1, 5, 7, 5, 2, 9, 8, 2, 10, 11, 0, 0, 4, 12, 4, 3, 3};

void PlayListSound(int16_t number)
{
    if (gSoundManager != nullptr)
        gSoundManager->PlaySound(number, kSoundKindInterface);
}

uint16_t Colour(uint8_t red, uint8_t green, uint8_t blue)
{
    return gApplication != nullptr ? gApplication->PackColour16(red, green, blue) : 0;
}

}  // namespace

ScenarioList::~ScenarioList()
{
    // Pictures, entries and headers are deleted here; the buttons are not, having been created
    // with this pane as their parent.
    for (Picture*& picture : frame_)
        DeleteAndNull(picture);
    DeleteAndNull(forceIcons_);
    for (int32_t list = 0; list < 2; ++list) {
        DeleteAndNull(entries_[list]);
        DeleteAndNull(headers_[list]);
    }
}

void ScenarioList::Init(Pane* parent, const FileServices& files, int32_t layoutClass)
{
    files_ = &files;
    // Clamped because it indexes kHeights, which has three elements.
    layoutClass_ = layoutClass < 0 ? 0 : (layoutClass > 2 ? 2 : layoutClass);
    int32_t width = layoutClass_ == 0 ? kNarrowWidth : kWideWidth;
    Pane::Init(parent, -1, kTop, width, kHeights[layoutClass_]);
    rowsPerPage_ = (kHeights[layoutClass_] - 80) / kRowHeight;

    deleteButton_ = new StripButton;
    deleteButton_->Init(this, width - 285, 23, kCommandDeleteSavedGame, kDeletePicture, 0);
    int32_t framePictures = layoutClass_ == 0 ? kNarrowFramePictures : kWideFramePictures;
    for (int32_t i = 0; i < 3; ++i)
        frame_[i] = LoadPicture(kPictureScreen, framePictures + i);
    forceIcons_ = LoadPicture(kPictureScreenKeyed, kForceIconsPicture);
    pageBack_ = new StripButton;
    pageBack_->Init(this, width - 80, 15, kCommandPageBack, kPageBackPicture, kPageStripKind);
    pageBack_->SetClickSound(kSoundPage);
    pageForward_ = new StripButton;
    pageForward_->Init(this, width - 80, 33, kCommandPageForward, kPageForwardPicture, kPageStripKind);
    pageForward_->SetClickSound(kSoundPage);
    listChoice_.Init();
    // The order of these rows gives the radio indices, which ShownList and ListButton take as
    // kBattles (0) and kOperations (1). Swapping them would show the wrong list under each button.
    const int32_t choices[2][3] = {{15, kCommandShowBattles, kBattlesPicture}, {33, kCommandShowOperations, kOperationsPicture}};
    for (const auto& choice : choices) {
        auto* button = new StripRadioButton;
        button->Init(&listChoice_, this, width - 170, choice[0], choice[2], 0);
        button->SetCommand(choice[1]);
        button->SetClickSound(kSoundChoice);
    }
    for (int32_t i = 0; i < 5; ++i)
        sizeNames_[i].LoadResourceString(kStringSizeNames + i);

    for (int32_t list = 0; list < 2; ++list) {
        const char* type = list == kBattles ? kBattleFileType : kOperationFileType;
        // Saved games come first and scenarios are appended after them, an order the rows keep.
        entries_[list] = files.ListFolderFiles(gSavedGamesFolder.CStr(), type);
        OrderedHandleList* scenarios = files.ListFolderFiles(gScenariosFolder.CStr(), type);
        entries_[list]->AppendAll(*scenarios);
        // The entries now belong to entries_[list], so the temporary list is emptied before it is
        // deleted.
        scenarios->Clear(false);
        delete scenarios;
        headers_[list] = new OrderedHandleList;
        headers_[list]->Init();
        // The index advances only when a header is kept. A refused file is removed from entries_
        // at the same index, so the next file moves into its place and both lists stay parallel.
        for (int32_t i = 0; i < entries_[list]->Count();) {
            auto* header = new GameFileHeader;
            FileStream* file = files.OpenListedFile(Entry(list, i), kFileModeReadPlain);
            // The null test comes first, so a file that cannot be opened is dropped in the same
            // way as one with a refused header.
            bool read = file != nullptr && ReadGameFileHeader(*file, *header) == GameFileCheck::kAccepted;
            delete file;
            if (read) {
                headers_[list]->Append(header);
                ++i;
            } else {
                delete header;
                entries_[list]->RemoveAt(i, true);
            }
        }
    }
    // Row 0 of the battle list exists even without files, as the quick battle; an empty operation
    // list has nothing to select and gets -1.
    selected_[kBattles] = 0;
    selected_[kOperations] = FileCount(kOperations) > 0 ? 0 : -1;
    page_[kBattles] = page_[kOperations] = 0;
    UpdateButtons();
}

// The radio group is the sole record of the shown list; an index other than 1 reads as battles.
int32_t ScenarioList::ShownList() const
{
    return listChoice_.SelectedIndex() == kOperations ? kOperations : kBattles;
}

const FolderEntry& ScenarioList::Entry(int32_t list, int32_t file) const
{
    return *entries_[list]->GetAs<FolderEntry>(file);
}

const GameFileHeader& ScenarioList::Header(int32_t list, int32_t file) const
{
    return *headers_[list]->GetAs<GameFileHeader>(file);
}

RadioButton* ScenarioList::ListButton(int32_t list) const
{
    return listChoice_.GetAs<RadioButton>(list);
}

// The battle list's first row is the quick battle.
int32_t ScenarioList::RowCount(int32_t list) const
{
    return FileCount(list) + (list == kBattles ? 1 : 0);
}

// Rounds up: with 8 rows a page, 8 rows make 1 page and 9 make 2. An empty operation list has 0
// pages.
int32_t ScenarioList::PageCount(int32_t list) const
{
    return (RowCount(list) + rowsPerPage_ - 1) / rowsPerPage_;
}

// Battle rows are shifted by the quick battle, so row 3 is file 2 there but file 3 among the
// operations. Out-of-range rows, including a selection of -1, give -1.
int32_t ScenarioList::FileOfRow(int32_t list, int32_t row) const
{
    int32_t file = list == kBattles ? row - 1 : row;
    return file >= 0 && file < FileCount(list) ? file : -1;
}

bool ScenarioList::SelectedIsSavedGame() const
{
    int32_t list = ShownList();
    int32_t file = FileOfRow(list, selected_[list]);
    return file >= 0 && Header(list, file).inProgress;
}

void ScenarioList::Command(int32_t command)
{
    switch (command) {
    case kCommandShowBattles:
    case kCommandShowOperations:
        // A redraw is enough, since each list keeps its own page and selection and ShownList reads
        // the radio group.
        Invalidate();
        break;
    case kCommandPageBack:
        TurnPage(ShownList(), -1);
        break;
    case kCommandPageForward:
        TurnPage(ShownList(), 1);
        break;
    case kCommandDeleteSavedGame:
        DeleteSelected();
        break;
    default:
        // Commands not handled here go to the base class and leave the buttons as they are.
        Pane::Command(command);
        return;
    }
    UpdateButtons();
}

void ScenarioList::TurnPage(int32_t list, int32_t step)
{
    int32_t page = page_[list] + step;
    if (page < 0 || page >= PageCount(list))
        return;
    page_[list] = page;
    // The selection moves to the new page's first row, so it stays in view: page 2 with 8 rows a
    // page selects row 16.
    selected_[list] = page * rowsPerPage_;
    Invalidate();
}

// Only saved games are deleted: the button shows for nothing else.
void ScenarioList::DeleteSelected()
{
    int32_t list = ShownList();
    int32_t file = FileOfRow(list, selected_[list]);
    if (file < 0 || !Header(list, file).inProgress)
        return;
    PlayListSound(kSoundChoice);
    if (files_ == nullptr || !files_->DeleteListedFile(Entry(list, file))) {
        if (gApplication != nullptr)
            gApplication->Beep();
        return;
    }
    // Both lists lose the same index, and only after the file itself was deleted, so a failed
    // deletion leaves the row in place.
    entries_[list]->RemoveAt(file, true);
    headers_[list]->RemoveAt(file, true);
    // The row above becomes selected. From row 0 that would be -1, which is kept only for an
    // operation list that is now empty.
    int32_t selected = selected_[list] - 1;
    if (selected < 0)
        selected = list == kOperations && FileCount(list) == 0 ? -1 : 0;
    selected_[list] = selected;
    // Back to a page that still exists, on its first row.
    if (page_[list] > 0) {
        // If the deleted row was the last one on page 1, the step back selects page 0 and the step
        // forward is refused. Otherwise the two steps return to page 1.
        Command(kCommandPageBack);
        Command(kCommandPageForward);
    }
    Invalidate();
}

// Must run after each change of list, page or selection, as the buttons do not follow these by
// themselves.
void ScenarioList::UpdateButtons()
{
    int32_t list = ShownList();
    pageBack_->SetEnabled(page_[list] > 0);
    pageForward_->SetEnabled(page_[list] < PageCount(list) - 1);
    deleteButton_->SetVisible(SelectedIsSavedGame());
}

void ScenarioList::MouseDown(int32_t, int32_t y, bool doubleClick, bool, bool)
{
    // Rows from y 65 down; a click above the first row is on no row.
    int32_t offset = y - kFirstRowY;
    // Tested before dividing, because integer division rounds towards zero: an offset of -5 would
    // otherwise count as row 0.
    if (offset < 0)
        return;
    int32_t row = offset / kRowHeight;
    int32_t list = ShownList();
    // With 8 rows a page, y 100 on page 1 gives offset 35, row 1 and index 9.
    int32_t index = page_[list] * rowsPerPage_ + row;
    // The first test refuses clicks on the frame below the rows, which would otherwise reach into
    // the next page; the second refuses blank rows on a short page.
    if (row >= rowsPerPage_ || index >= RowCount(list))
        return;
    selected_[list] = index;
    Invalidate();
    UpdateButtons();
    if (doubleClick) {
        PlayListSound(kSoundPlay);
        // Command has no case for this number, so it passes on to Pane::Command.
        Command(kCommandPlayChosen);
    } else {
        PlayListSound(kSoundPage);
    }
}

// The two flags tell the null results apart: quickBattle for the generator, failed for a file that
// did not open, neither when nothing is chosen. A returned stream is left to the caller; no
// pointer to it is kept here.
FileStream* ScenarioList::ChosenFile(bool& quickBattle, bool& failed) const
{
    quickBattle = false;
    failed = false;
    int32_t list = ShownList();
    if (list == kBattles && selected_[list] == 0) {
        quickBattle = true;
        return nullptr;
    }
    int32_t file = FileOfRow(list, selected_[list]);
    if (file < 0 || files_ == nullptr)
        return nullptr;
    // The list read only the plain header: the packed body may still fail.
    FileStream* stream = files_->OpenListedFile(Entry(list, file), kFileModeReadPackedHeader);
    failed = stream == nullptr;
    return stream;
}

// A code outside the table gets a default by side: icon 2 for side 0, icon 1 for the other.
int32_t ScenarioList::ForceIcon(int32_t forceCode, int32_t side)
{
    if (forceCode < 0 || forceCode >= static_cast<int32_t>(std::size(kForceIcons)))
        return side == 0 ? 2 : 1;
    return kForceIcons[forceCode];
}

// A count equal to a limit still belongs to the smaller size: 35 gives 1560, 36 gives 1561, and
// anything above 250 gives 1564.
int32_t ScenarioList::SizeNameId(int32_t unitCount)
{
    int32_t size = 0;
    while (size < static_cast<int32_t>(std::size(kSizeLimits)) && unitCount > kSizeLimits[size])
        ++size;
    return kStringSizeNames + size;
}

void ScenarioList::RowTexts(int32_t list, int32_t file, PString& name, PString& details) const
{
    name.Assign(Entry(list, file).name);
    StripExtension(name);
    name.Shorten(kNameCharacters, false);
    const GameFileHeader& header = Header(list, file);
    if (header.inProgress) {
        details.LoadResourceString(kStringSavedGame);
        return;
    }
    details.AssignNumber(header.turns);
    details.AppendCString(list == kBattles ? " tours" : " batailles");
    details.AppendCString(", ");
    // Subtracting the base turns the string id back into an index from 0 to 4 in the names loaded
    // by Init.
    details.Append(sizeNames_[SizeNameId(header.unitCount) - kStringSizeNames]);
}

void ScenarioList::Draw()
{
    auto drawFrame = [this](const Picture* picture, int32_t y) {
        if (picture != nullptr)
            DrawPicture(picture->Surface(), 0, y);
    };
    drawFrame(frame_[0], 0);
    for (int32_t row = 0; row < rowsPerPage_; ++row)
        drawFrame(frame_[1], kFirstRowPictureY + row * kRowHeight);
    drawFrame(frame_[2], kFirstRowPictureY + rowsPerPage_ * kRowHeight);

    int32_t list = ShownList();
    int32_t first = page_[list] * rowsPerPage_;
    int32_t textX = layoutClass_ == 0 ? 322 : 345;
    for (int32_t place = 0; place < rowsPerPage_ && first + place < RowCount(list); ++place) {
        int32_t file = FileOfRow(list, first + place);
        // Within the loop's bounds, the one row without a file is the quick battle.
        if (file >= 0) {
            DrawRow(list, file, place);
            continue;
        }
        PString63 text;
        text.LoadResourceString(kStringQuickBattleRow);
        DrawShadowedText(&text, 19, kQuickRowTextY, -1, 0, 255, 228, 60, 0, 0, 0, false);
        text.LoadResourceString(kStringQuickBattleRowHint);
        DrawShadowedText(&text, textX, kQuickRowTextY, -1, 1, 255, 228, 60, 0, 0, 0, false);
    }
    // The selection is kept as a row of the whole list, so the page's first row is taken off to
    // find its place on screen.
    int32_t place = selected_[list] - first;
    if (selected_[list] >= 0 && place >= 0 && place < rowsPerPage_) {
        int32_t top = kFirstRowY + place * kRowHeight;
        FrameRect({16, top, Width() - kFrameRightMargin, top + kRowHeight}, Colour(255, 255, 0));
        FrameRect({17, top + 1, Width() - kFrameRightMargin - 1, top + kRowHeight - 1}, Colour(109, 126, 69));
    }
}

void ScenarioList::DrawRow(int32_t list, int32_t file, int32_t place)
{
    int32_t y = place * kRowHeight + kRowTextY;
    const GameFileHeader& header = Header(list, file);
    // Saved games are drawn in orange, other files in white.
    uint8_t green = header.inProgress ? 175 : 255;
    uint8_t blue = header.inProgress ? 110 : 255;
    PString255 name;
    PString63 details;
    RowTexts(list, file, name, details);
    DrawText(&name, 19, y, -1, 0, 255, green, blue);
    DrawText(&details, layoutClass_ == 0 ? 205 : 225, y, -1, 1, 255, green, blue);
    DrawText(&header.title, layoutClass_ == 0 ? 322 : 345, y, -1, 1, 255, green, blue);
    // Side 0 has the rightmost icon and side 1 stands 24 pixels to its left. Taking 14 from the
    // text line puts both 2 pixels below the row's top.
    DrawForceIcon(ForceIcon(header.forceCodes[0], 0), Width() - 42, y - 14);
    DrawForceIcon(ForceIcon(header.forceCodes[1], 1), Width() - 66, y - 14);
}

void ScenarioList::DrawForceIcon(int32_t icon, int32_t x, int32_t top)
{
    if (forceIcons_ == nullptr)
        return;
    // The strip holds icons side by side, so icon 2 covers x 40 to 60 at full height.
    Rect source{icon * kForceIconWidth, 0, (icon + 1) * kForceIconWidth, forceIcons_->Height()};
    DrawPicturePart(forceIcons_->Surface(), source, x, top);
}

// --- The list on the selection screen

Pane* FrontEndScreens::CreateScenarioList(Pane* parent)
{
    auto* list = new ScenarioList;
    list->Init(parent, controller_->Files(), gFrontEndLayout);
    return list;
}

// The cast is unchecked: the pane passed in must be one made by CreateScenarioList.
FileStream* FrontEndScreens::ChosenListFile(Pane* list, bool& quickBattle, bool& failed)
{
    return static_cast<ScenarioList*>(list)->ChosenFile(quickBattle, failed);
}
