#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "foundation/file_services.h"
#include "foundation/pstring.h"
#include "platform/message.h"
#include "shell/pane.h"

class Application;
class Picture;
class StaticText;
class StripButton;
class TextField;

// The game's own open and save dialog: a modal panel over the screen that
// shows one folder (its subfolders first, then the files the caller's
// extensions let through, without regard to case), goes up to the parent
// folder, into a subfolder or to any folder typed as a path, takes a name for
// saving and asks before a file is replaced.
//
// The caller waits for the answer as it would for a system dialog: Run turns
// passes of its own until the player decides. They take the window's input
// to the chooser and draw frames, but leave the game's idle work and the
// other panes' timers alone, and keys never reach the game.
class FileChooser : public Pane {
public:
    enum class Purpose { kOpen, kSave };

    static constexpr int32_t kRows = 15;
    static constexpr int32_t kRowHeight = 16;

    // folder: where to start, ending in '/'; empty or missing: the folder of
    // the last chosen file, at first the program folder. extensions: up to
    // four, none for every file; a save takes the first. defaultName: the
    // name a save starts with. True with the chosen file's full path; false
    // when the player cancelled (or the program is quitting).
    static bool Run(Purpose purpose, const PString& folder, std::span<const char* const> extensions,
                    const PString* defaultName, PString& path);
    // The chooser being run, or null.
    static FileChooser* Current();
    // Called after every pass of a running chooser; empty removes it.
    static void SetPassHook(std::function<void(FileChooser&)> hook);

    FileChooser();
    ~FileChooser() override;

    // --- What it shows
    Purpose GetPurpose() const { return purpose_; }
    // Ends in '/'.
    const PString255& Folder() const { return folder_; }
    int32_t EntryCount() const;
    // Null outside the list.
    const FolderEntry* EntryAt(int32_t index) const;
    bool IsFolderEntry(int32_t index) const;
    // -1: none.
    int32_t SelectedEntry() const { return selected_; }
    // The first entry shown.
    int32_t TopEntry() const { return top_; }
    // The question before a file is replaced is up.
    bool IsAsking() const;
    const PString& FilterText() const;

    // --- Its parts
    Pane* ListPane() const { return list_; }
    TextField* NameField() const { return nameField_; }
    StripButton* OkButton() const { return okButton_; }
    StripButton* CancelButton() const { return cancelButton_; }
    StripButton* UpButton() const { return upButton_; }
    StripButton* PageBackButton() const { return pageBackButton_; }
    StripButton* PageForwardButton() const { return pageForwardButton_; }
    StripButton* ReplaceButton() const { return replaceButton_; }
    StripButton* KeepButton() const { return keepButton_; }

    // --- What the player does
    // A click on a list row; a double click opens a folder or takes a file.
    void ClickEntry(int32_t index, bool doubleClick);
    // The arrow keys: the selection moves by a row.
    void MoveSelection(int32_t delta);
    // Ends the chooser without a file.
    void Cancel();

    void Command(int32_t command) override;
    void Draw() override;

private:
    friend class ChooserList;

    void Build(Purpose purpose, const PString& folder, std::span<const char* const> extensions,
               const PString* defaultName);
    void RunPass(Application& app);
    void HandleMessage(Application& app, const platform::Message& message);
    bool ShowFolder(const PString& folder);
    void ShowPage();
    void Accept();
    void Take(const PString& path);
    void Finish(const PString* path);
    void Ask(const PString& path);
    void Answer(bool replace);
    bool Matches(const PString& name) const;
    void ScrollTo(int32_t index);

    Purpose purpose_ = Purpose::kOpen;
    PString255 folder_;
    OrderedHandleList* entries_ = nullptr;
    int32_t selected_ = -1;
    int32_t top_ = 0;
    PString15 extensions_[4];
    int32_t extensionCount_ = 0;
    PString63 filterText_;
    PString255 pending_;    // the file the question is about
    PString255 chosen_;
    bool running_ = false;
    bool hasChosen_ = false;
    Picture* panel_ = nullptr;

    Pane* body_ = nullptr;
    Pane* list_ = nullptr;
    StaticText* folderText_ = nullptr;
    TextField* nameField_ = nullptr;
    StripButton* okButton_ = nullptr;
    StripButton* cancelButton_ = nullptr;
    StripButton* upButton_ = nullptr;
    StripButton* pageBackButton_ = nullptr;
    StripButton* pageForwardButton_ = nullptr;
    Pane* question_ = nullptr;
    StaticText* questionName_ = nullptr;
    StripButton* replaceButton_ = nullptr;
    StripButton* keepButton_ = nullptr;
};

// Makes the file services' open and save dialogs run the chooser; false
// removes it again.
void InstallFileChooser(bool install = true);
