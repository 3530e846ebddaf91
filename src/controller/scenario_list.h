#pragma once
// The list of the battle selection screen: the battles and operations the
// player can start, found in "Saved Games" and "Scenarios" by extension,
// with a row per file made from its plain header. The first row of the
// battle list offers the quick-battle generator.
#include <cstdint>

#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "game/command_numbers.h"
#include "shell/pane.h"
#include "ui/radio_group.h"

class FileServices;
class FileStream;
class FolderEntry;
class GameFileHeader;
class Picture;
class StripButton;

class ScenarioList : public Pane {
public:
    static constexpr int32_t kBattles = 0;
    static constexpr int32_t kOperations = 1;
    static constexpr int32_t kRowHeight = 24;
    static constexpr int32_t kNameCharacters = 27;

    ScenarioList() = default;
    ~ScenarioList() override;

    // Places the list in the front-end picture by the layout class (0 below
    // 800 pixels of screen width, 1 up to 1023, 2 above), builds its buttons
    // and reads the header of every game file it finds; files whose header
    // is refused or cannot be read are left out.
    void Init(Pane* parent, const FileServices& files, int32_t layoutClass);

    void Command(int32_t command) override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void Draw() override;

    // The chosen entry: a file opened for loading, or null with quickBattle
    // set for the quick-battle row, or null when nothing is chosen.
    FileStream* ChosenFile(bool& quickBattle, bool& failed) const;

    // --- What the screen shows
    // kBattles or kOperations.
    int32_t ShownList() const;
    int32_t FileCount(int32_t list) const { return entries_[list]->Count(); }
    const FolderEntry& Entry(int32_t list, int32_t file) const;
    const GameFileHeader& Header(int32_t list, int32_t file) const;
    // The chosen row (the quick-battle row is row 0 of the battle list), or -1.
    int32_t SelectedRow(int32_t list) const { return selected_[list]; }
    int32_t Page(int32_t list) const { return page_[list]; }
    int32_t PageCount(int32_t list) const;
    int32_t RowsPerPage() const { return rowsPerPage_; }
    const StripButton* DeleteButton() const { return deleteButton_; }
    const StripButton* PageBackButton() const { return pageBack_; }
    const StripButton* PageForwardButton() const { return pageForward_; }
    RadioButton* ListButton(int32_t list) const;
    // The texts of a file's row: its name without extension, cut to its
    // last characters, and its length and size (or that it is a saved game).
    void RowTexts(int32_t list, int32_t file, PString& name, PString& details) const;
    // The picture of a side's force code in the strip of icons.
    static int32_t ForceIcon(int32_t forceCode, int32_t side);
    // The size name's string of a unit count.
    static int32_t SizeNameId(int32_t unitCount);

private:
    int32_t RowCount(int32_t list) const;
    // The file of a row, or -1 for the quick-battle row and no row.
    int32_t FileOfRow(int32_t list, int32_t row) const;
    bool SelectedIsSavedGame() const;
    void TurnPage(int32_t list, int32_t step);
    void DeleteSelected();
    void UpdateButtons();
    void DrawRow(int32_t list, int32_t file, int32_t place);
    void DrawForceIcon(int32_t icon, int32_t x, int32_t top);

    const FileServices* files_ = nullptr;
    int32_t layoutClass_ = 0;
    StripButton* deleteButton_ = nullptr;
    Picture* frame_[3] = {nullptr, nullptr, nullptr};   // top, row, bottom
    Picture* forceIcons_ = nullptr;
    StripButton* pageBack_ = nullptr;
    StripButton* pageForward_ = nullptr;
    RadioGroup listChoice_;
    OrderedHandleList* entries_[2] = {nullptr, nullptr};
    OrderedHandleList* headers_[2] = {nullptr, nullptr};
    int32_t selected_[2] = {0, -1};
    int32_t page_[2] = {0, 0};
    int32_t rowsPerPage_ = 0;
    PString31 sizeNames_[5];
};
