// The in-game chooser behind the file services' open and save dialogs,
// driven by the window's messages from inside its own passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_services.h"
#include "platform/files.h"
#include "ui/file_chooser.h"
#include "ui/strip_button.h"
#include "ui/text_field.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

namespace fs = std::filesystem;
using Step = std::function<void(FileChooser&)>;

// Runs each dialog call to its end with a script of steps, since the call returns only once the
// chooser has closed. A pass hook calls RunScript during the chooser's own passes; a step checks
// what the previous step's messages did, then posts new ones, and the last step has to close the
// chooser. SetUp lays out a small tree of files for the dialogs to list. The outcome is read from
// the returned stream, the failure flag and the files on disk. A test that opens a second dialog
// has to set nextStep back to 0.
class Chooser : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The folder carries the suite and test name, so tests running side by side do not touch
        // each other's files.
        root = fs::path(GAME_BINARY_DIR) / "scratch" / "ui" / (std::string(info->test_suite_name()) + "." + info->name());
        // Clears what a run that broke off before TearDown may have left, which would otherwise
        // show up in the lists compared below.
        fs::remove_all(root);
        fs::create_directories(root / "Scenarios" / "notes");
        fs::create_directories(root / "Other");
        Write("Scenarios/a.vhx", "alpha");
        Write("Scenarios/B.VHX", "bravo");
        Write("Scenarios/c.txt", "charlie");
        Write("Scenarios/.hidden.vhx", "hidden");
        Write("Scenarios/notes/deep.vhx", "deep");
        Write("Other/far.vhy", "far");
        // The subfolders passed to the dialogs, such as "Scenarios", are looked up below this
        // folder.
        files.SetProgramFolder(PString255(Root()));
        InstallFileChooser();
        FileChooser::SetPassHook([this](FileChooser& chooser) { RunScript(chooser); });
    }
    void TearDown() override
    {
        // The hook holds this fixture's address, so it must be gone before the fixture is.
        FileChooser::SetPassHook({});
        InstallFileChooser(false);
        // One test makes file creation fail. The switch is global to the platform layer, so it is
        // put back here whatever that test did.
        platform::SetFileCreationFails(false);
        UiTest::TearDown();
        fs::remove_all(root);
    }

    // Ends in a slash, as the chooser's folder texts do, so that Root() + "Scenarios/" can be
    // compared with them directly.
    std::string Root() const { return root.string() + "/"; }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(root / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(root / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string ReadAll(FileStream& stream, size_t n)
    {
        // The string is sized first and then filled in place, so the caller has to ask for no more
        // bytes than the file holds.
        std::string text(n, '\0');
        stream.ReadBytes(text.data(), n);
        return text;
    }

    // One step a pass, each once the messages of the one before are handled.
    // A chooser still open well after the last step is a failure.
    void RunScript(FileChooser& chooser)
    {
        // Messages posted by the last step are still waiting. Going on now would let the next step
        // check a state that is not reached yet.
        if (backend->QueuedMessages() > 0)
            return;
        if (nextStep < steps.size()) {
            // The index moves on before the step is run, so a pass started from inside a step
            // would not run that same step again.
            steps[nextStep++](chooser);
            return;
        }
        // The 21st idle pass reports the failure and cancels, so that a forgotten close fails the
        // test instead of hanging it. The count runs on over all dialogs of one test.
        if (++idlePasses > 20) {
            ADD_FAILURE() << "the chooser is still open after the script";
            chooser.Cancel();
        }
    }

    // The entries shown, folders marked with a '/'.
    static std::vector<std::string> Names(const FileChooser& chooser)
    {
        // Keeps the order of the list, so a comparison checks the sorting as well as the filter.
        // The indexes match those that PostRowClick takes.
        std::vector<std::string> names;
        for (int32_t i = 0; i < chooser.EntryCount(); ++i)
            names.push_back(std::string(chooser.EntryAt(i)->name.View()) + (chooser.IsFolderEntry(i) ? "/" : ""));
        return names;
    }
    void PostRowClick(const FileChooser& chooser, int32_t index, bool doubleClick = false)
    {
        Rect list = chooser.ListPane()->GetScreenBounds();
        // Aims at the middle of the row, counted from the first entry in view. With TopEntry() at
        // 30, entry 32 is two and a half row heights below the top of the list. The entry has to
        // be in view, or the click misses the list.
        int32_t y = list.top + (index - chooser.TopEntry()) * FileChooser::kRowHeight + FileChooser::kRowHeight / 2;
        Post(MessageKind::kLeftDown, list.left + 40, y);
        Post(MessageKind::kLeftUp, list.left + 40, y);
        if (doubleClick) {
            // A double click comes as the platform sends it: press and release, then a double
            // click message in place of the second press, then another release.
            Post(MessageKind::kLeftDoubleClick, list.left + 40, y);
            Post(MessageKind::kLeftUp, list.left + 40, y);
        }
    }
    void PostKeys(const std::string& keys)
    {
        for (char c : keys)
            PostChar(static_cast<uint8_t>(c));
    }
    static std::string FieldText(const FileChooser& chooser) { return std::string(chooser.NameField()->TextView()); }

    // The caller owns the stream returned. A null stream has two meanings, told apart by failed:
    // false for a cancelled dialog, true for a chosen file that could not be opened.
    FileStream* Open(const char* subfolder, int32_t mode, bool& failed, const char* extension1 = "vhx0",
                     const char* extension2 = nullptr)
    {
        return files.FileOpenDialog(subfolder, extension1, extension2, nullptr, nullptr, mode, failed);
    }

    fs::path root;
    FileServices files;
    std::vector<Step> steps;
    // Index of the step to run next. It is not reset by the dialogs, only by the tests.
    size_t nextStep = 0;
    int idlePasses = 0;
};

}  // namespace

TEST_F(Chooser, OpensAFolderThroughTheFilterAndTakesAFile)
{
    steps = {
        [&](FileChooser& c) {
            EXPECT_EQ(c.GetPurpose(), FileChooser::Purpose::kOpen);
            EXPECT_EQ(c.Folder().View(), Root() + "Scenarios/");
            // Subfolders first; extensions without regard to case; hidden
            // files and other extensions left out.
            EXPECT_EQ(Names(c), (std::vector<std::string>{"notes/", "a.vhx", "B.VHX"}));
            EXPECT_EQ(c.FilterText().View(), "Sc\xE9nario (*.vhx)");
            EXPECT_EQ(app->TopModalPane(), &c);
            EXPECT_EQ(app->FocusedField(), c.NameField());
            EXPECT_EQ(FieldText(c), "");
            // Entry 1 is a.vhx, because the folder notes takes entry 0.
            PostRowClick(c, 1);
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.SelectedEntry(), 1);
            EXPECT_EQ(FieldText(c), "a.vhx");
            PostClick(c.OkButton());
        },
    };
    // Counted before the dialog, so that the same count afterwards shows that the chooser took its
    // panes out of the tree.
    size_t panes = static_cast<size_t>(app->RootPane()->ChildCount());
    // Starts as true so that the check below proves that the dialog itself cleared it.
    bool failed = true;
    std::unique_ptr<FileStream> stream(Open("Scenarios", kFileModeReadPlain, failed));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ReadAll(*stream, 5), "alpha");
    EXPECT_EQ(FileChooser::Current(), nullptr);
    EXPECT_EQ(static_cast<size_t>(app->RootPane()->ChildCount()), panes);
    EXPECT_EQ(app->TopModalPane(), nullptr);
    EXPECT_TRUE(LogOf("Key").empty());
}

TEST_F(Chooser, SeveralExtensionsAndNoExtension)
{
    steps = {
        [&](FileChooser& c) {
            // The file matches only the second extension, so the list would be empty if the filter
            // stopped at the first.
            EXPECT_EQ(Names(c), (std::vector<std::string>{"far.vhy"}));
            EXPECT_EQ(c.FilterText().View(), "Sc\xE9nario (*.vhx;*.vhy)");
            c.Cancel();
        },
    };
    bool failed = false;
    EXPECT_EQ(Open("Other", kFileModeReadPlain, failed, "vhx0", "vhy0"), nullptr);

    steps = {
        [&](FileChooser& c) {
            // Without an extension c.txt joins the list, but .hidden.vhx is still left out.
            EXPECT_EQ(Names(c), (std::vector<std::string>{"notes/", "a.vhx", "B.VHX", "c.txt"}));
            EXPECT_EQ(c.FilterText().View(), "Tous les fichiers (*)");
            c.Cancel();
        },
    };
    // After the first dialog nextStep is 1. Left there, it would equal the size of the new script,
    // its only step would be skipped, and the chooser would be cancelled as a failure.
    nextStep = 0;
    EXPECT_EQ(Open("Scenarios", kFileModeReadPlain, failed, nullptr), nullptr);
}

TEST_F(Chooser, CancelGivesNoFileAndNoFailure)
{
    struct Case {
        const char* name;
        Step cancel;
    } cases[] = {
        {"cancel button", [&](FileChooser& c) { PostClick(c.CancelButton()); }},
        {"escape", [&](FileChooser&) { PostKeys("\x1B"); }},
        {"escape with a name typed", [&](FileChooser&) { PostKeys("a.vhx\x1B"); }},
    };
    for (const Case& c : cases) {
        steps = {c.cancel};
        nextStep = 0;
        // Set to true for each way of cancelling, so that a dialog that leaves the flag alone is
        // caught.
        bool failed = true;
        EXPECT_EQ(Open("Scenarios", kFileModeReadPlain, failed), nullptr) << c.name;
        EXPECT_FALSE(failed) << c.name;
        EXPECT_EQ(FileChooser::Current(), nullptr);
    }
    EXPECT_TRUE(LogOf("Key").empty());
}

TEST_F(Chooser, FileThatCannotBeOpenedIsAFailure)
{
    // Not an e-mail file: the chosen file fails to decode.
    steps = {[&](FileChooser& c) { PostRowClick(c, 1, true); }};
    bool failed = false;
    // The stream is null just as after a cancel; here the flag is what tells the player's choice
    // from a broken file.
    EXPECT_EQ(Open("Scenarios", kFileModeReadMail, failed), nullptr);
    EXPECT_TRUE(failed);
}

TEST_F(Chooser, GoesUpAndDownAndToAnyFolderTyped)
{
    // The root of the scratch tree, typed from the top in pieces short
    // enough for the name field.
    std::vector<std::string> pieces(1);
    // The leading slash is dropped because the script goes to "/" first and then types the rest as
    // relative paths. The slash added at the end makes the last folder a segment like the others.
    std::string rest = root.string().substr(1) + "/";
    for (size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
        std::string segment = rest.substr(0, slash + 1);
        rest.erase(0, slash + 1);
        // Segments are joined as long as the piece stays within 50 characters: 45 already there
        // and a segment of 10 would give 55, so a new piece is begun. A segment itself is never
        // split.
        if (pieces.back().size() + segment.size() > 50)
            pieces.emplace_back();
        pieces.back() += segment;
    }

    steps = {
        [&](FileChooser& c) { PostClick(c.UpButton()); },
        [&](FileChooser& c) {
            EXPECT_EQ(c.Folder().View(), Root());
            EXPECT_EQ(Names(c), (std::vector<std::string>{"Other/", "Scenarios/"}));
            // Entry 0 is Other/. A double click on a folder goes into it, where the same click on
            // a file would end the dialog.
            PostRowClick(c, 0, true);
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.Folder().View(), Root() + "Other/");
            EXPECT_EQ(c.EntryCount(), 0);
            // "..", "." and a missing slash at the end are all worked out by the chooser: from
            // Other/ this leads to Scenarios/notes/.
            PostKeys("../Scenarios/./notes\r");
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.Folder().View(), Root() + "Scenarios/notes/");
            // Going into a folder empties the field, so the next name typed does not join the last
            // one.
            EXPECT_EQ(FieldText(c), "");
            EXPECT_TRUE(c.UpButton()->IsEnabled());
            // A leading slash leaves the current folder behind and starts from the top of the file
            // system.
            PostKeys("/\r");
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.Folder().View(), "/");
            EXPECT_FALSE(c.UpButton()->IsEnabled());
            PostClick(c.UpButton());   // nothing above the top
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.Folder().View(), "/");
            // All the pieces can be posted in one step, since messages are handled in order: each
            // Enter changes the folder before the keys of the next piece arrive.
            for (const std::string& p : pieces)
                PostKeys(p + "\r");
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.Folder().View(), Root());
            // A folder picked in the list is opened by OK.
            PostRowClick(c, 1);
            PostClick(c.OkButton());
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.Folder().View(), Root() + "Scenarios/");
            // The old row number would point at some other entry in the new folder, so the choice
            // is dropped.
            EXPECT_EQ(c.SelectedEntry(), -1);
            PostKeys("notes/deep.vhx\r");
        },
    };
    bool failed = true;
    std::unique_ptr<FileStream> stream(Open("Scenarios", kFileModeReadPlain, failed));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(*stream, 4), "deep");

    // Left to itself, the chooser starts where the last file was chosen.
    steps = {[&](FileChooser& c) {
        // The folder remembered is the one the file was in, notes/, not Scenarios/, which the list
        // was showing when the path was typed.
        EXPECT_EQ(c.Folder().View(), Root() + "Scenarios/notes/");
        c.Cancel();
    }};
    nextStep = 0;
    EXPECT_EQ(Open(nullptr, kFileModeReadPlain, failed), nullptr);
}

TEST_F(Chooser, OpenTakesOnlyExistingFiles)
{
    int beeps = 0;
    steps = {
        [&](FileChooser&) {
            // Taken inside the step, so that beeps from before the script do not count.
            beeps = backend->BeepCount();
            PostKeys("absent\r");
        },
        [&](FileChooser& c) {
            // A name that is not found beeps and leaves the chooser open for another try.
            EXPECT_EQ(backend->BeepCount(), beeps + 1);
            EXPECT_EQ(FileChooser::Current(), &c);
            // The refused name is still in the field; without this, the Enter below would try it
            // once more.
            c.NameField()->Clear();
            PostKeys("\r");   // nothing typed, nothing picked
        },
        [&](FileChooser&) {
            EXPECT_EQ(backend->BeepCount(), beeps + 2);
            PostKeys("c.txt\r");   // a name typed needs no filter
        },
    };
    bool failed = true;
    std::unique_ptr<FileStream> stream(Open("Scenarios", kFileModeReadPlain, failed));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(*stream, 7), "charlie");

    // A name without its extension finds the file with the first one.
    steps = {[&](FileChooser&) { PostKeys("a\r"); }};
    nextStep = 0;
    // reset gets its new stream only after the whole dialog has run, so the first stream is still
    // open while the second file is chosen.
    stream.reset(Open("Scenarios", kFileModeReadPlain, failed));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadAll(*stream, 5), "alpha");
}

TEST_F(Chooser, SaveTakesTheDefaultNameAndAddsTheExtension)
{
    steps = {
        [&](FileChooser& c) {
            EXPECT_EQ(c.GetPurpose(), FileChooser::Purpose::kSave);
            // The default name is shown without its extension; "Nouveau" becomes Nouveau.vhx only
            // when it is accepted.
            EXPECT_EQ(FieldText(c), "Nouveau");
            EXPECT_EQ(c.FilterText().View(), "Sc\xE9nario (*.vhx)");
            PostKeys("\r");
        },
    };
    std::unique_ptr<FileStream> stream(
        files.FileSaveDialog("Scenarios", "vhx0", PString63("Nouveau"), kFileModeWritePlain));
    ASSERT_NE(stream, nullptr);
    stream->WriteBytes("new", 3);
    // Closed before the file is read back, so that the bytes written are on the disk by then.
    EXPECT_TRUE(stream->Close());
    stream.reset();
    EXPECT_EQ(Read("Scenarios/Nouveau.vhx"), "new");
}

TEST_F(Chooser, SaveAsksBeforeReplacingAFile)
{
    steps = {
        [&](FileChooser& c) {
            EXPECT_FALSE(c.IsAsking());
            PostKeys("\r");   // "a" becomes a.vhx, which exists
        },
        [&](FileChooser& c) {
            EXPECT_TRUE(c.IsAsking());
            // While the question is open no field has the focus, which keeps typed keys out of the
            // name.
            EXPECT_EQ(app->FocusedField(), nullptr);
            PostKeys("zz\x1B");   // typing goes nowhere; Escape keeps the file
        },
        [&](FileChooser& c) {
            EXPECT_FALSE(c.IsAsking());
            // Still "a", not "azz": the keys typed during the question were dropped, and the name
            // can be tried again.
            EXPECT_EQ(FieldText(c), "a");
            PostKeys("\r");
        },
        [&](FileChooser& c) {
            EXPECT_TRUE(c.IsAsking());
            PostKeys("\r");   // Enter answers no
        },
        [&](FileChooser& c) {
            EXPECT_FALSE(c.IsAsking());
            EXPECT_EQ(FileChooser::Current(), &c);
            PostRowClick(c, 2);   // B.VHX: the list gives the name
        },
        [&](FileChooser& c) {
            EXPECT_EQ(FieldText(c), "B.VHX");
            PostClick(c.OkButton());
        },
        [&](FileChooser& c) {
            // A failed ASSERT leaves only this step. The script is then at its end, and the idle
            // limit in RunScript closes the chooser.
            ASSERT_TRUE(c.IsAsking());
            PostClick(c.ReplaceButton());
        },
    };
    std::unique_ptr<FileStream> stream(files.FileSaveDialog("Scenarios", "vhx0", PString63("a"), kFileModeWritePlain));
    ASSERT_NE(stream, nullptr);
    stream->WriteBytes("BRAVO!", 6);
    EXPECT_TRUE(stream->Close());
    stream.reset();
    EXPECT_EQ(Read("Scenarios/B.VHX"), "BRAVO!");
    // The question about a.vhx was answered no twice, by Escape and by Enter, so its contents have
    // to be untouched.
    EXPECT_EQ(Read("Scenarios/a.vhx"), "alpha");
}

TEST_F(Chooser, SaveThatCannotCreateItsFileBeeps)
{
    int beeps = backend->BeepCount();
    steps = {[&](FileChooser&) {
        // Switched on only once the chooser is open, so that it strikes just the creation of the
        // chosen file.
        platform::SetFileCreationFails(true);
        PostKeys("\r");
    }};
    // The save dialog has no failure flag, so the beep is the only sign that tells this from a
    // cancel.
    EXPECT_EQ(files.FileSaveDialog("Scenarios", "vhx0", PString63("Neuf"), kFileModeWritePlain), nullptr);
    EXPECT_EQ(backend->BeepCount(), beeps + 1);
}

TEST_F(Chooser, PagesAndArrowKeysMoveThroughALongList)
{
    fs::create_directories(root / "Many");
    // The zero in front keeps the order of names and numbers the same, f00 to f39, so that entry
    // 32 is f32.vhx.
    for (int i = 0; i < 40; ++i)
        Write("Many/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".vhx", "x");
    // Arrow keys come as their own kind of message with a key code, so PostKeys cannot send them.
    auto arrow = [this](uint8_t code) {
        platform::Message m;
        m.kind = MessageKind::kArrowKeyDown;
        m.code = code;
        backend->Post(m);
    };
    steps = {
        [&](FileChooser& c) {
            EXPECT_EQ(c.EntryCount(), 40);
            EXPECT_FALSE(c.PageBackButton()->IsEnabled());
            EXPECT_TRUE(c.PageForwardButton()->IsEnabled());
            PostClick(c.PageForwardButton());
            PostClick(c.PageForwardButton());
        },
        [&](FileChooser& c) {
            // A page is 15 rows, so two clicks go from 0 to 15 to 30. Entries 30 to 39 are then in
            // view, and there is no further page.
            EXPECT_EQ(c.TopEntry(), 30);
            EXPECT_TRUE(c.PageBackButton()->IsEnabled());
            EXPECT_FALSE(c.PageForwardButton()->IsEnabled());
            PostRowClick(c, 32);
        },
        [&](FileChooser& c) {
            EXPECT_EQ(FieldText(c), "f32.vhx");
            PostClick(c.PageBackButton());
        },
        [&](FileChooser& c) {
            // Entries 15 to 29 are in view now, while the chosen entry 32 lies below them. Paging
            // moves only the view, not the choice.
            EXPECT_EQ(c.TopEntry(), 15);
            for (int i = 0; i < 5; ++i)
                arrow(platform::kArrowDown);
        },
        [&](FileChooser& c) {
            // The selection is kept in view.
            EXPECT_EQ(c.SelectedEntry(), 37);
            // Five steps down from 32 give 37. The list scrolls just far enough to make that its
            // last row: 37 - 15 + 1 = 23.
            EXPECT_EQ(c.TopEntry(), 23);
            arrow(platform::kArrowUp);
            arrow(platform::kArrowLeft);   // no meaning here
        },
        [&](FileChooser& c) {
            EXPECT_EQ(c.SelectedEntry(), 36);
            EXPECT_EQ(FieldText(c), "f36.vhx");
            c.Cancel();
        },
    };
    bool failed = false;
    EXPECT_EQ(Open("Many", kFileModeReadPlain, failed), nullptr);
    EXPECT_TRUE(LogOf("Key").empty());
}

TEST_F(Chooser, KeysOfTheGameAreHeldBackWhileChoosing)
{
    steps = {
        [&](FileChooser&) {
            // An Alt character, a key without a character and Tab would each mean something
            // outside the chooser. None may reach the game's key log, and Tab must not take the
            // focus from the name field.
            PostChar(static_cast<uint8_t>('x'), MessageKind::kAltCharacter);
            platform::Message other;
            other.kind = MessageKind::kOtherKeyDown;
            backend->Post(other);
            PostKeys("\t");
        },
        [&](FileChooser& c) {
            EXPECT_EQ(app->FocusedField(), c.NameField());
            c.Cancel();
        },
    };
    bool failed = false;
    EXPECT_EQ(Open("Scenarios", kFileModeReadPlain, failed), nullptr);
    EXPECT_TRUE(LogOf("Key").empty());
}

TEST_F(Chooser, QuittingEndsTheChooserWithoutAFile)
{
    steps = {[&](FileChooser& c) {
        PostRowClick(c, 1);
        // The click on a.vhx is still in the queue when the quit is asked for. The dialog must
        // return no file even so, and must report it as a cancel, not a failure.
        app->RequestQuit();
    }};
    bool failed = true;
    EXPECT_EQ(Open("Scenarios", kFileModeReadPlain, failed), nullptr);
    EXPECT_FALSE(failed);
}

// The usual way in: a button's release runs the dialog. The first click in
// the chooser counts, although the release that opened it is still being
// handled.
TEST_F(Chooser, OpenedByAButtonTakesItsFirstClick)
{
    auto* button = new StripButton;
    button->Init(nullptr, 20, 20, 77, 11101, 0);
    std::unique_ptr<FileStream> opened;
    bool failed = true;
    // The dialog runs inside this handler, so the button's release is not finished until the
    // chooser has closed.
    game->onCommand = [&](int32_t command) {
        if (command == 77)
            opened.reset(Open("Scenarios", kFileModeReadPlain, failed));
    };
    steps = {
        [&](FileChooser& c) { PostRowClick(c, 2); },
        [&](FileChooser& c) {
            EXPECT_EQ(c.SelectedEntry(), 2);
            PostClick(c.OkButton());
        },
    };
    Click(button);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(ReadAll(*opened, 5), "bravo");
    EXPECT_EQ(app->TopModalPane(), nullptr);   // the chooser is gone with the pass
}

// Opened outside any handler, the chooser's own timer pass still keeps a
// pane that deletes itself from its tick alive until the tick is over.
TEST_F(Chooser, PaneDeletedByItsOwnTimerGoesAfterThePass)
{
    // The pane reports its own end through a flag outside itself, since it cannot be asked once it
    // is gone.
    struct SelfDeleting : Pane {
        explicit SelfDeleting(bool& gone) : gone_(gone) {}
        ~SelfDeleting() override { gone_ = true; }
        // Called from the pane's own method: if the pane were freed at once, the rest of the tick
        // would run on a destroyed object.
        void TimerTick() override { gApplication->DeletePane(this); }
        bool& gone_;
    };
    bool gone = false;
    steps = {
        [&](FileChooser& c) {
            auto* pane = new SelfDeleting(gone);
            pane->Init(&c, 0, 0, 10, 10);
            // With an interval of 0 the timer is due at once, so the pane has ticked and been
            // removed by the next step.
            pane->SetTimerInterval(0);
        },
        [&](FileChooser& c) {
            EXPECT_TRUE(gone);
            c.Cancel();
        },
    };
    bool failed = true;
    EXPECT_EQ(Open("Scenarios", kFileModeReadPlain, failed), nullptr);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(gone);
}

TEST_F(Chooser, WithoutAChooserEveryDialogIsCancelled)
{
    InstallFileChooser(false);
    bool failed = true;
    EXPECT_EQ(Open("Scenarios", kFileModeReadPlain, failed), nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(files.FileSaveDialog("Scenarios", "vhx0", PString63("x"), kFileModeWritePlain), nullptr);
    // Shows that no chooser pass ran at all: the dialogs returned at once instead of opening and
    // being cancelled.
    EXPECT_EQ(nextStep, 0u);
}
