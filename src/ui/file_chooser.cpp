/*
 * Runs a modal file dialog with its own message loop and gives back the path chosen. Run builds
 * the panes, then repeats RunPass until Finish clears running_ or the application quits. Clicks,
 * keys and buttons lead to Accept or ClickEntry, which either show another folder or hand a path
 * to Take; Take checks it and ends the dialog, or first asks about replacing an existing file. The
 * entry list, the selection and the top row belong together, and ShowFolder replaces all three at
 * once.
 */
#include "ui/file_chooser.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "render/picture.h"
#include "shell/application.h"
#include "shell/sound_service.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"
#include "ui/text_field.h"

namespace {

// Commands of the chooser's own buttons; they never leave the chooser.
enum ChooserCommand : int32_t {
    kChooserOk = 1,
    kChooserCancel,
    kChooserUp,
    kChooserPageBack,
    kChooserPageForward,
    kChooserReplace,
    kChooserKeep,
};

// Pictures.
constexpr int32_t kPictureOpenPanel = 11280;
constexpr int32_t kPictureSavePanel = 11281;
constexpr int32_t kPictureParentFolder = 11282;
constexpr int32_t kPictureYes = 11283;
constexpr int32_t kPictureNo = 11284;
constexpr int32_t kPictureQuestion = 11285;
constexpr int32_t kPictureOk = 11101;
constexpr int32_t kPictureCancel = 11103;
constexpr int32_t kPicturePageBack = 11230;
constexpr int32_t kPicturePageForward = 11231;

// Texts.
constexpr int32_t kTextFolder = 9100;
constexpr int32_t kTextName = 9101;
constexpr int32_t kTextType = 9102;
constexpr int32_t kTextAllFiles = 9103;
constexpr int32_t kTextNoFile = 9104;
constexpr int32_t kTextReplace = 333;
// The name of the one filter the dialogs offer.
constexpr char kFilterName[] = "Sc\xE9nario";

// Layout of the panel, 600 by 420 (the wells are drawn in its picture).
constexpr int32_t kPanelWidth = 600;
constexpr int32_t kPanelHeight = 420;
constexpr int32_t kListX = 18;
constexpr int32_t kListY = 102;
constexpr int32_t kListWidth = 564;
constexpr int32_t kNameColumns = 56;

constexpr uint8_t kEscape = 27;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kTab = 9;
// Stored in an entry's userValue to mark a subfolder; files carry 0. Sorting, drawing and opening
// all tell the two apart by it.
constexpr int32_t kFolderEntry = 1;

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour kCream{238, 228, 192};
constexpr Colour kKhakiLight{204, 192, 150};
constexpr Colour kKhaki{166, 150, 104};
constexpr Colour kInk{22, 24, 16};
constexpr Colour kHighlight{132, 116, 56};
constexpr Colour kDim{150, 150, 128};

// The chooser whose loop is running now. Run puts the former value back when it ends, so one
// chooser can run inside another.
FileChooser* gCurrentChooser = nullptr;
// Called after every pass, including the one that ended the chooser, while the object still
// exists.
std::function<void(FileChooser&)> gPassHook;
// Where the last chosen file lay: the chooser starts there when the caller
// leaves the folder to it.
PString255 gLastFolder;

uint16_t Pack(const Colour& c)
{
    return gApplication->PackColour16(c.r, c.g, c.b);
}

char UpperAscii(char c)
{
    // Only a to z change; accented bytes are compared as they are.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// name ends in "." and the extension, without regard to case.
bool HasExtension(std::string_view name, std::string_view extension)
{
    if (extension.empty() || name.size() <= extension.size())
        return false;
    // For "map.abc" and "abc" this is 7 - 3 - 1 = 3, the place of the dot. The length test above
    // keeps the subtraction from wrapping below zero.
    size_t dot = name.size() - extension.size() - 1;
    if (name[dot] != '.')
        return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (UpperAscii(name[dot + 1 + i]) != UpperAscii(extension[i]))
            return false;
    return true;
}

bool Fits(const PString& text, size_t extra)
{
    // Tells whether extra more characters can be appended. Callers test this first so that a path
    // is refused or left out rather than appended to beyond its capacity.
    return static_cast<size_t>(text.Length()) + extra <= static_cast<size_t>(text.Capacity());
}

// A typed name taken from the folder (or from the top when it begins with
// '/'), with "." and ".." worked out; false when the path is too long.
bool ResolvePath(const PString& folder, std::string_view typed, PString255& out)
{
    // The folder is joined without a separator, so it must already end in '/', as folder_ does.
    // With "/a/b/" and "../c", the joined text is "/a/b/../c" and the result "/a/c".
    std::string joined = typed.substr(0, 1) == "/" ? std::string(typed) : std::string(folder.View()) + std::string(typed);
    // These views point into joined, which must stay unchanged until the path has been put
    // together.
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // A ".." at the top has nothing to remove and is dropped, so the result cannot climb
            // above "/".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string path;
    for (std::string_view part : parts)
        path.append("/").append(part);
    // When every part was removed, the top folder itself is meant.
    if (path.empty())
        path.push_back('/');
    if (path.size() > static_cast<size_t>(out.Capacity()))
        return false;
    out.AssignView(path);
    return true;
}

// "/a/b/" gives "/a/"; the top stays.
void ParentFolder(const PString& folder, PString255& out)
{
    std::string_view path = folder.View();
    // Without its closing slash, "/a/b/" is cut at the slash before "b". A file path such as
    // "/a/b" has none to remove and gives "/a/" as well.
    if (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    size_t slash = path.rfind('/');
    out.AssignView(slash == std::string_view::npos ? std::string_view("/") : path.substr(0, slash + 1));
}

std::string_view FileNameOf(const PString& path)
{
    std::string_view view = path.View();
    size_t slash = view.rfind('/');
    return slash == std::string_view::npos ? view : view.substr(slash + 1);
}

// Subfolders first, then files, each by name without regard to case.
int CompareChooserEntries(BaseObject* a, BaseObject* b, void*)
{
    auto* x = static_cast<FolderEntry*>(a);
    auto* y = static_cast<FolderEntry*>(b);
    if (x->userValue != y->userValue)
        return x->userValue == kFolderEntry ? -1 : 1;
    return CompareFolderEntries(a, b, nullptr);
}

// The end of a path that fits the width, led by an ellipsis when cut.
void FitTail(const PString& text, int32_t width, int32_t font, PString255& out)
{
    out.Assign(text);
    if (TextWidth(&out, font) <= width)
        return;
    std::string_view view = text.View();
    // Drops one more leading character each time, so the longest tail that fits wins. If none
    // fits, out keeps the ellipsis and the last character.
    for (size_t cut = 1; cut < view.size(); ++cut) {
        out.AssignView("\x85");
        out.AppendView(view.substr(cut));
        if (TextWidth(&out, font) <= width)
            return;
    }
}

StaticText* MakeLabel(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t alignment, const Colour& colour)
{
    auto* text = new StaticText;
    text->Init(parent, x, y, width, nullptr);
    text->SetFillBackground(false);
    text->SetShadow(true);
    text->SetColour(colour.r, colour.g, colour.b);
    text->SetAlignment(alignment);
    return text;
}

StripButton* MakeButton(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t picture, int32_t kind)
{
    auto* button = new StripButton;
    button->Init(parent, x, y, command, picture, kind);
    return button;
}

void PlayerBeep()
{
    gApplication->Beep();
}

}  // namespace

// The rows of the folder shown, over the list well of the panel.
class ChooserList : public Pane {
public:
    explicit ChooserList(FileChooser& chooser) : chooser_(chooser) {}

    void Draw() override
    {
        // The well beneath, so that the list can be drawn alone.
        if (chooser_.panel_ != nullptr) {
            // The panel picture is drawn at the chooser's origin, so the difference between the
            // two origins is the list's place within that picture.
            int32_t x = 0, y = 0, cx = 0, cy = 0;
            GetOrigin(x, y);
            chooser_.GetOrigin(cx, cy);
            x -= cx;
            y -= cy;
            DrawPicturePart(chooser_.panel_->Surface(), {x, y, x + Width(), y + Height()}, 0, 0);
        } else {
            FillRect(GetLocalBounds(), Pack(kInk));
        }
        if (chooser_.EntryCount() == 0) {
            PString255 none;
            none.LoadResourceString(kTextNoFile);
            DrawText(&none, Width() / 2, 20, 0, 0, kDim.r, kDim.g, kDim.b);
            return;
        }
        for (int32_t row = 0; row < FileChooser::kRows; ++row) {
            int32_t index = chooser_.TopEntry() + row;
            const FolderEntry* entry = chooser_.EntryAt(index);
            // EntryAt gives null past the last entry, which ends a page that is only partly
            // filled.
            if (entry == nullptr)
                break;
            DrawRow(row * FileChooser::kRowHeight, *entry, chooser_.IsFolderEntry(index),
                    index == chooser_.SelectedEntry());
        }
    }

    void MouseDown(int32_t, int32_t y, bool doubleClick, bool, bool) override
    {
        int32_t row = y / FileChooser::kRowHeight;
        if (row >= 0 && row < FileChooser::kRows)
            chooser_.ClickEntry(chooser_.TopEntry() + row, doubleClick);
    }

private:
    void DrawRow(int32_t top, const FolderEntry& entry, bool folder, bool selected)
    {
        // The 2D fill takes in its right and bottom edges.
        if (selected)
            FillRect({0, top, Width() - 1, top + FileChooser::kRowHeight - 1}, Pack(kHighlight));
        if (folder) {
            FillRect({6, top + 3, 11, top + 4}, Pack(kKhaki));
            FillRect({6, top + 5, 18, top + 12}, Pack(kKhaki));
            FrameRect({6, top + 5, 18, top + 12}, Pack(kInk));
        } else {
            FillRect({8, top + 2, 16, top + 13}, Pack(kCream));
            FrameRect({8, top + 2, 16, top + 13}, Pack(kInk));
            // Gives three lines, at top + 5, + 7 and + 9, as the writing on the sheet.
            for (int32_t y = top + 5; y <= top + 10; y += 2)
                DrawLine(10, y, 15, y, Pack(kKhaki), 1);
        }
        const Colour& colour = folder && !selected ? kKhakiLight : kCream;
        DrawText(&entry.name, 24, top + 12, -1, 0, colour.r, colour.g, colour.b);
    }

    FileChooser& chooser_;
};

// --- Running

FileChooser* FileChooser::Current()
{
    return gCurrentChooser;
}

void FileChooser::SetPassHook(std::function<void(FileChooser&)> hook)
{
    gPassHook = std::move(hook);
}

bool FileChooser::Run(Purpose purpose, const PString& folder, std::span<const char* const> extensions,
                      const PString* defaultName, PString& path)
{
    Application* app = gApplication;
    // Leaves before anything is built, with path untouched; the loop below needs all three.
    if (app == nullptr || app->RootPane() == nullptr || platform::gBackend == nullptr)
        return false;
    // The chooser starts with the mouse free, as a new window would: the
    // release that opened it may still be on its way out of the window
    // procedure, and a press held meanwhile would lock out every click.
    app->ReleaseMouseCapture();
    for (platform::MessageKind kind : {platform::MessageKind::kLeftUp, platform::MessageKind::kRightUp}) {
        platform::Message release;
        release.kind = kind;
        release.position = platform::gBackend->CursorPosition();
        app->WindowProc(release);
    }

    auto* chooser = new FileChooser;
    chooser->Build(purpose, folder, extensions, defaultName);
    // Kept in a local, so each nested Run restores just the chooser it interrupted.
    FileChooser* outer = gCurrentChooser;
    gCurrentChooser = chooser;
    // Quitting also ends the loop, since running_ may still be true then.
    while (chooser->running_ && !app->IsQuitting()) {
        chooser->RunPass(*app);
        if (gPassHook)
            gPassHook(*chooser);
    }
    gCurrentChooser = outer;

    // A choice made in the same pass as a quit is dropped, and the caller gets false.
    bool chosen = chooser->hasChosen_ && !app->IsQuitting();
    if (chosen) {
        // Both copies are taken before DeletePane, because chosen_ is part of the chooser. The
        // last folder changes only here, so a cancelled dialog leaves it as it was.
        path.Assign(chooser->chosen_);
        ParentFolder(chooser->chosen_, gLastFolder);
    }
    app->DeletePane(chooser);
    // The whole root is marked and drawn at once, so that the panel is gone from the picture
    // before the caller goes on.
    app->AddDirtyPane(app->RootPane());
    app->DrawFrame();
    return chosen;
}

void FileChooser::RunPass(Application& app)
{
    platform::Backend& backend = *platform::gBackend;
    // Streamed music keeps playing while the player chooses.
    platform::StreamNotification* streams[Application::kMaxStreamEvents] = {};
    // Stays 0 when the application is inactive, sound is not ready or a movie plays; the input
    // call then gets an empty span of streams.
    size_t streamCount = 0;
    if (app.IsActive() && app.Sound() != nullptr && app.Sound()->IsInitialised() && !app.IsMoviePlaying())
        for (int32_t i = 0; i < app.StreamEventCount(); ++i)
            streams[streamCount++] = app.StreamEvent(i);
    platform::Input input = backend.TakeInput(app.IsActive(), std::span(streams, streamCount));
    app.SampleModifierKeys();
    if (input.kind == platform::InputKind::kStreamNotification) {
        if (StreamEventOwner* owner = app.StreamEventOwnerAt(input.stream))
            owner->StreamEventSignalled(input.stream % 2);
    } else if (input.kind == platform::InputKind::kMessage) {
        HandleMessage(app, input.message);
    } else if (app.CapturePane() != nullptr) {
        // A held button is tracked in every pass, moved or not.
        platform::Message move;
        move.kind = platform::MessageKind::kMouseMove;
        move.position = backend.CursorPosition();
        app.WindowProc(move);
    }
    // The message just handled may have ended the chooser; timers and drawing are then skipped and
    // Run leaves its loop.
    if (!running_)
        return;
    app.RunPaneTimers(*this);
    app.KeepFocusValid();
    bool drew = app.DrawFrame();
    app.SoundTick();
    // Waits only after a pass with no input and no drawing, so an idle chooser does not spin while
    // a busy one is not slowed. A virtual clock gets no wait.
    if (input.kind == platform::InputKind::kNothing && !drew && !platform::UsingVirtualClock())
        platform::Delay(1);
}

void FileChooser::HandleMessage(Application& app, const platform::Message& message)
{
    using platform::MessageKind;
    switch (message.kind) {
    case MessageKind::kCharacter:
        if (message.code == kEscape) {
            // While the question is up, Escape means no and returns to the list; otherwise it
            // closes the whole chooser.
            if (IsAsking())
                Answer(false);
            else
                Cancel();
            return;
        }
        // Only Enter (the default button) and the name field take keys here.
        if (message.code != kEnter && app.FocusedField() == nullptr)
            return;
        app.WindowProc(message);
        if (message.code != kEnter && message.code != kTab) {
            platform::gBackend->RemoveQueuedKeyUp();
            // Typing a name means that name, not a folder picked before.
            if (selected_ >= 0 && IsFolderEntry(selected_)) {
                // Accept looks at a selected folder before the typed name, so leaving it selected
                // would make Enter open that folder. A selected file may stay, as Accept prefers
                // the text in the field.
                selected_ = -1;
                list_->Invalidate();
            }
        }
        return;
    case MessageKind::kArrowKeyDown:
        // Arrows do nothing while the question is up, because ClickEntry would change the name and
        // the selection behind it.
        if (!IsAsking() && (message.code == platform::kArrowUp || message.code == platform::kArrowDown))
            MoveSelection(message.code == platform::kArrowUp ? -1 : 1);
        return;
    case MessageKind::kAltCharacter:
    case MessageKind::kOtherKeyDown:
    case MessageKind::kKeyUp:
    case MessageKind::kOther:
    case MessageKind::kNone:
        // Nothing for the game, and nothing the window procedure would do
        // beyond marking the pass as left to the system.
        return;
    default:
        app.WindowProc(message);
        return;
    }
}

// --- Building

FileChooser::FileChooser() = default;

FileChooser::~FileChooser()
{
    // Frees what is held outside the pane tree: the entry list and the panel picture.
    DeleteAndNull(entries_);
    DeleteAndNull(panel_);
}

void FileChooser::Build(Purpose purpose, const PString& folder, std::span<const char* const> extensions,
                        const PString* defaultName)
{
    purpose_ = purpose;
    extensionCount_ = 0;
    for (const char* extension : extensions) {
        // A null entry ends the list. Opening takes at most four extensions and saving only the
        // first, which is the one that Take appends.
        if (extension == nullptr || extensionCount_ == 4 || (purpose == Purpose::kSave && extensionCount_ == 1))
            break;
        // Only the first three characters are kept, so "abcd" filters as "abc".
        extensions_[extensionCount_++].AssignView(std::string_view(extension).substr(0, 3));
    }
    if (extensionCount_ == 0) {
        filterText_.LoadResourceString(kTextAllFiles);
        filterText_.AppendCString(" (*)");
    } else {
        filterText_.AssignCString(kFilterName);
        filterText_.AppendCString(" (");
        // For "abc" and "def" the brackets hold "*.abc;*.def", with the separator before every
        // extension but the first.
        for (int32_t i = 0; i < extensionCount_; ++i) {
            if (i > 0)
                filterText_.AppendChar(';');
            filterText_.AppendCString("*.");
            filterText_.Append(extensions_[i]);
        }
        filterText_.AppendChar(')');
    }

    panel_ = LoadPicture(kPictureScreen, purpose == Purpose::kOpen ? kPictureOpenPanel : kPictureSavePanel);
    InitModal(nullptr, -1, -1, kPanelWidth, kPanelHeight);
    SetBackgroundColour(gApplication->PackColour16(86, 92, 54));

    // Holds all the ordinary controls, so that Ask can disable them with one call. The question is
    // a child of the chooser and not of this pane, and so stays usable.
    body_ = new Pane;
    body_->Init(this, 0, 0, 0, 0);
    body_->SetTransparent(true);
    MakeLabel(body_, 8, 54, 86, 1, kCream)->SetResourceText(kTextFolder);
    folderText_ = MakeLabel(body_, 104, 53, 476, -1, kCream);
    upButton_ = MakeButton(body_, 16, 78, kChooserUp, kPictureParentFolder, 2);
    pageBackButton_ = MakeButton(body_, 448, 78, kChooserPageBack, kPicturePageBack, 2);
    pageForwardButton_ = MakeButton(body_, 520, 78, kChooserPageForward, kPicturePageForward, 2);
    list_ = new ChooserList(*this);
    list_->Init(body_, kListX, kListY, kListWidth, kRows * kRowHeight);
    MakeLabel(body_, 8, 354, 118, 1, kCream)->SetResourceText(kTextName);
    nameField_ = new TextField;
    nameField_->Init(body_, 132, 352, kNameColumns, 1, false, false);
    MakeLabel(body_, 8, 386, 118, 1, kCream)->SetResourceText(kTextType);
    MakeLabel(body_, 132, 386, 236, -1, kKhakiLight)->SetText(&filterText_);
    okButton_ = MakeButton(body_, 376, 380, kChooserOk, kPictureOk, 0);
    okButton_->MakeDefault();
    cancelButton_ = MakeButton(body_, 484, 380, kChooserCancel, kPictureCancel, 0);

    auto* question = new PicturePane;
    question->Init(this, -1, -1, kPictureQuestion);
    question_ = question;
    questionName_ = MakeLabel(question_, 16, 20, question_->Width() - 32, 0, kCream);
    MakeLabel(question_, 16, 40, question_->Width() - 32, 0, kCream)->SetResourceText(kTextReplace);
    int32_t buttonsY = question_->Height() - 46;
    replaceButton_ = MakeButton(question_, question_->Width() / 2 - 120, buttonsY, kChooserReplace, kPictureYes, 0);
    keepButton_ = MakeButton(question_, question_->Width() / 2 + 20, buttonsY, kChooserKeep, kPictureNo, 0);
    // Replacing a file is never what Enter does.
    keepButton_->MakeDefault();
    question_->SetVisible(false);

    PString255 programFolder;
    programFolder.Assign(gApplication->ProgramFolderPath());
    // The first folder that can be shown wins: the caller's, the last one used, the program's,
    // then the top. An empty path is refused by ShowFolder, so an unset last folder is passed
    // over. This must follow the building above, because ShowFolder writes to the labels, buttons
    // and list.
    if (!ShowFolder(folder) && !ShowFolder(gLastFolder) && !ShowFolder(programFolder))
        ShowFolder(PString255("/"));
    // The suggested name is put in after the folder is shown, and only for saving.
    if (purpose == Purpose::kSave && defaultName != nullptr)
        nameField_->AppendText(*defaultName);
    running_ = true;
}

// --- What it shows

int32_t FileChooser::EntryCount() const
{
    return entries_ != nullptr ? entries_->Count() : 0;
}

const FolderEntry* FileChooser::EntryAt(int32_t index) const
{
    // Accepts any index and gives null outside the list, so callers can pass the -1 that stands
    // for no selection. The pointer is valid only until ShowFolder replaces the list.
    return index >= 0 && index < EntryCount() ? entries_->GetAs<FolderEntry>(index) : nullptr;
}

bool FileChooser::IsFolderEntry(int32_t index) const
{
    const FolderEntry* entry = EntryAt(index);
    return entry != nullptr && entry->userValue == kFolderEntry;
}

bool FileChooser::IsAsking() const
{
    return question_ != nullptr && question_->IsVisible();
}

const PString& FileChooser::FilterText() const
{
    return filterText_;
}

bool FileChooser::Matches(const PString& name) const
{
    // No extensions means no filter, so every name matches.
    if (extensionCount_ == 0)
        return true;
    for (int32_t i = 0; i < extensionCount_; ++i)
        if (HasExtension(name.View(), extensions_[i].View()))
            return true;
    return false;
}

bool FileChooser::ShowFolder(const PString& folder)
{
    // Every refusal comes before the first change to the chooser, so on false the old folder,
    // entries and selection are still in place and a caller can simply try another.
    if (folder.Length() == 0 || !platform::IsFolder(folder.View()))
        return false;
    PString255 shown(folder);
    if (shown.View().back() != '/') {
        // folder_ must end in '/', because ResolvePath and the entry paths append names straight
        // to it.
        if (!Fits(shown, 1))
            return false;
        shown.AppendChar('/');
    }
    auto* entries = new OrderedHandleList;
    entries->Init();
    for (const platform::FolderItem& item : platform::ListFolder(shown.View(), {})) {
        // Hidden names stay hidden; a name the game cannot hold is left out.
        if (item.name.empty() || item.name[0] == '.' || item.name.size() > 255)
            continue;
        auto* entry = new FolderEntry;
        entry->name.AssignView(item.name);
        entry->userValue = item.isFolder ? kFolderEntry : 0;
        entry->path.Assign(shown);
        // Subfolders skip the filter, or the player could not walk through them to a matching
        // file. An entry whose full path would not fit is left out of either sort.
        if ((!item.isFolder && !Matches(entry->name)) || !Fits(entry->path, item.name.size())) {
            delete entry;
            continue;
        }
        entry->path.AppendView(item.name);
        entries->Append(entry);
    }
    entries->Sort(CompareChooserEntries, nullptr);
    // The old list goes only once the new one is filled and sorted. Entry pointers obtained before
    // this line are dead afterwards.
    DeleteAndNull(entries_);
    entries_ = entries;
    folder_.Assign(shown);
    // Both are indexes into the list just deleted and mean nothing in the new one.
    selected_ = -1;
    top_ = 0;

    PString255 fitted;
    FitTail(folder_, folderText_->Width() - 4, 0, fitted);
    folderText_->SetText(&fitted);
    // folder_ is "/" at the top, the one path of length 1, and there is no parent to go to.
    upButton_->SetEnabled(folder_.Length() > 1);
    ShowPage();
    // The texts over the panel's wells are redrawn with it.
    Invalidate();
    return true;
}

void FileChooser::ShowPage()
{
    pageBackButton_->SetEnabled(top_ > 0);
    // Forward is possible only when an entry lies below the last row shown. Call this after each
    // change of top_ or of the list, so that both buttons agree with them.
    pageForwardButton_->SetEnabled(top_ + kRows < EntryCount());
    list_->Invalidate();
}

void FileChooser::ScrollTo(int32_t index)
{
    // Moves no further than needed: an index above the page becomes its first row and one below it
    // the last. If kRows were 10, going to index 12 from top 0 would give 12 - 10 + 1 = 3.
    if (index < top_)
        top_ = index;
    else if (index >= top_ + kRows)
        top_ = index - kRows + 1;
    ShowPage();
}

// --- What the player does

void FileChooser::ClickEntry(int32_t index, bool doubleClick)
{
    const FolderEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    selected_ = index;
    list_->Invalidate();
    bool folder = IsFolderEntry(index);
    // A folder leaves the name field alone, so a name meant for saving survives a walk through the
    // folders.
    if (!folder) {
        nameField_->Clear();
        nameField_->AppendText(entry->name);
    }
    if (!doubleClick)
        return;
    if (!folder) {
        Take(entry->path);
        return;
    }
    // Copied because ShowFolder deletes the entry on success; the copy also takes the closing
    // slash without changing the entry.
    PString255 path(entry->path);
    if (Fits(path, 1)) {
        path.AppendChar('/');
        if (ShowFolder(path))
            return;
    }
    PlayerBeep();
}

void FileChooser::MoveSelection(int32_t delta)
{
    if (EntryCount() == 0)
        return;
    // With nothing selected (-1), down gives 0 and up gives -2, which is raised to 0; either key
    // starts at the first entry. The empty list was turned away above, as it would make the upper
    // bound -1.
    int32_t index = std::clamp(selected_ + delta, 0, EntryCount() - 1);
    // Acts as a single click, so a file's name follows the selection into the name field.
    ClickEntry(index, false);
    ScrollTo(index);
}

void FileChooser::Accept()
{
    // OK and Enter must not start a second choice while the first still waits for its answer.
    if (IsAsking())
        return;
    // A folder picked in the list is opened.
    if (selected_ >= 0 && IsFolderEntry(selected_)) {
        // Goes the way of a double click, which shows the folder or beeps.
        ClickEntry(selected_, true);
        return;
    }
    std::string_view typed = nameField_->TextView();
    if (typed.empty()) {
        // With an empty field the selected file is taken, for instance after its name was erased.
        // With no selection EntryAt gives null and there is only a beep.
        if (const FolderEntry* entry = EntryAt(selected_))
            Take(entry->path);
        else
            PlayerBeep();
        return;
    }
    PString255 path;
    // Works from the folder shown, so "../x" typed in "/a/b/" means "/a/x", while "/x" ignores the
    // folder.
    if (!ResolvePath(folder_, typed, path)) {
        PlayerBeep();
        return;
    }
    // A folder typed is a folder to go to.
    if (platform::IsFolder(path.View())) {
        if (ShowFolder(path))
            nameField_->Clear();
        else
            PlayerBeep();
        return;
    }
    Take(path);
}

void FileChooser::Take(const PString& path)
{
    // Works on a copy, since an extension may be added and the argument can be the path inside a
    // list entry.
    PString255 file(path);
    if (purpose_ == Purpose::kOpen) {
        // A name typed without an extension may mean a file with the first.
        if (!platform::PathExists(file.View()) && extensionCount_ > 0 &&
            FileNameOf(file).find('.') == std::string_view::npos &&
            Fits(file, 1 + static_cast<size_t>(extensions_[0].Length()))) {
            file.AppendChar('.');
            file.Append(extensions_[0]);
        }
        // Tested again because the path may have just been extended. A failure beeps and leaves
        // the chooser open for another try.
        if (!platform::PathExists(file.View()) || platform::IsFolder(file.View())) {
            PlayerBeep();
            return;
        }
        Finish(&file);
        return;
    }
    // A name saved without the extension gets it.
    if (extensionCount_ > 0 && !HasExtension(FileNameOf(file), extensions_[0].View())) {
        if (!Fits(file, 1 + static_cast<size_t>(extensions_[0].Length()))) {
            PlayerBeep();
            return;
        }
        file.AppendChar('.');
        file.Append(extensions_[0]);
    }
    PString255 folder;
    ParentFolder(file, folder);
    // Checked after the extension is added, so it is the final name that must not be a folder. The
    // folder it goes in must already exist; none is created here.
    if (FileNameOf(file).empty() || !platform::IsFolder(folder.View()) || platform::IsFolder(file.View())) {
        PlayerBeep();
        return;
    }
    // An existing file goes through the question, and the chooser keeps running until Answer is
    // called.
    if (platform::PathExists(file.View()))
        Ask(file);
    else
        Finish(&file);
}

void FileChooser::Ask(const PString& path)
{
    // Kept in the object because the answer comes in a later pass, when the path given here may be
    // gone.
    pending_.Assign(path);
    PString255 line("\xAB ");
    line.AppendView(FileNameOf(path));
    line.AppendView(" \xBB");
    questionName_->SetText(&line);
    // The visible question is what IsAsking reports, so showing it also changes what Escape, the
    // arrows and Accept do. Answer undoes both steps when the player says no.
    body_->SetEnabled(false);
    question_->SetVisible(true);
}

void FileChooser::Answer(bool replace)
{
    if (!IsAsking())
        return;
    if (replace) {
        // The question is left up and the body disabled, as the whole chooser is about to be
        // deleted by Run.
        Finish(&pending_);
        return;
    }
    question_->SetVisible(false);
    body_->SetEnabled(true);
}

void FileChooser::Finish(const PString* path)
{
    // Only marks the end; Run deletes the chooser after its loop. That lets a button's command or
    // the list call this while their own panes are still in use.
    running_ = false;
    hasChosen_ = path != nullptr;
    if (path != nullptr)
        chosen_.Assign(*path);
}

void FileChooser::Cancel()
{
    Finish(nullptr);
}

void FileChooser::Command(int32_t command)
{
    switch (command) {
    case kChooserOk:
        Accept();
        break;
    case kChooserCancel:
        Cancel();
        break;
    case kChooserUp: {
        PString255 parent;
        ParentFolder(folder_, parent);
        // The result can be ignored: if the parent cannot be shown, the present folder stays.
        ShowFolder(parent);
        break;
    }
    case kChooserPageBack:
        // Stops at 0, so a top row that ScrollTo left between pages still goes back to the first
        // entry.
        top_ = std::max(top_ - kRows, 0);
        ShowPage();
        break;
    case kChooserPageForward:
        // Moves a full page only if an entry lies beyond this one, so the last page may be short
        // but never empty.
        if (top_ + kRows < EntryCount())
            top_ += kRows;
        ShowPage();
        break;
    case kChooserReplace:
        Answer(true);
        break;
    case kChooserKeep:
        Answer(false);
        break;
    default:
        break;
    }
}

void FileChooser::Draw()
{
    // Without a panel picture the plain pane is drawn instead, with the background colour set in
    // Build.
    if (panel_ != nullptr && panel_->Surface() != nullptr)
        DrawPicture(panel_->Surface(), 0, 0);
    else
        Pane::Draw();
}

// --- The file services' dialogs

namespace {

// Lets the rest of the program open the chooser through the file service interface. Both calls
// return only when the player has finished, and path is set only on true.
class ChooserDialogService final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString& folder, std::span<const char* const> extensions, PString& path) override
    {
        return FileChooser::Run(FileChooser::Purpose::kOpen, folder, extensions, nullptr, path);
    }
    bool ChooseFileToSave(const PString& folder, const char* extension, const PString& defaultName,
                          PString& path) override
    {
        // A local array is enough: Run does not return before the dialog ends, and Build copies
        // the extensions. A null extension gives an empty span, so all files are listed and no
        // ending is added.
        const char* extensions[] = {extension};
        return FileChooser::Run(FileChooser::Purpose::kSave, folder,
                                std::span<const char* const>(extensions, extension != nullptr ? 1 : 0), &defaultName,
                                path);
    }
};

// Has static lifetime, so the pointer handed to the file services outlasts every dialog. It holds
// no state of its own.
ChooserDialogService gChooserDialogService;

}  // namespace

void InstallFileChooser(bool install)
{
    // Passing false takes the service out again by setting null.
    SetFileDialogService(install ? &gChooserDialogService : nullptr);
}
