// Screens of every widget kind and of the file chooser, drawn from the
// game's own pictures and texts on a 640 by 480 screen and compared exactly
// with checked-in images (GAME_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "render/golden.h"
#include "render/picture.h"
#include "render/picture_files.h"
#include "shell/application.h"
#include "ui/file_chooser.h"
#include "ui/picture_button.h"
#include "ui/picture_pane.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"
#include "ui/text_field.h"

namespace {

// The golden helper keeps its images beside the renderer's.
constexpr char kWidgetsImage[] = "../ui/widgets";
constexpr char kChooserImage[] = "../ui/file_chooser";
constexpr char kQuestionImage[] = "../ui/file_chooser_question";

// Runs an application on a headless 640 by 480 screen and compares what it shows with stored
// images. It does not build on UiTest, so it posts messages, drains the queue and clears the
// global picture folder and backend by itself.
class GoldenScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend must be in place before the application starts on it. The pointer is
        // borrowed and is good until TearDown installs a null backend.
        backend = &platform::InstallHeadlessBackend({640, 480});
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        InstallStringTable();
        app = picturetest::StartApplication(subsystems);
        // The images are compared pixel for pixel, so another drawing mode or pixel format would
        // make each comparison fail; stopping here names the cause.
        ASSERT_FALSE(app->IsThreeDMode());
        ASSERT_EQ(backend->Format(), platform::PixelFormat::k565);
    }
    void TearDown() override
    {
        // The application goes first, while the picture folder and the backend it was started with
        // are still there.
        app.reset();
        SetPictureFolder("");
        platform::InstallBackend(nullptr);
    }

    platform::Surface16 Shown(const Rect& area) const { return ScreenArea(*backend, area); }
    void Post(platform::MessageKind kind, int32_t x, int32_t y)
    {
        platform::Message m;
        m.kind = kind;
        m.position = {x, y};
        backend->Post(m);
    }
    void Drain()
    {
        while (backend->QueuedMessages() > 0)
            app->MainLoopStep();
        // One more step with the queue empty, so that what the last message changed can reach the
        // screen. It also runs when nothing was queued.
        app->MainLoopStep();
    }

    platform::HeadlessBackend* backend = nullptr;
    // Declared before the application, so that it is destroyed after it.
    picturetest::PictureSubsystems subsystems;
    std::unique_ptr<Application> app;
};

// Puts a line of shadowed text on a panel. The background is not filled, so the panel's picture
// shows between the letters. The label belongs to the pane tree, and callers do not delete it.
StaticText* Label(Pane* parent, int32_t x, int32_t y, int32_t width, const char* text, int32_t alignment = 1)
{
    auto* label = new StaticText;
    PString255 line(text);
    label->Init(parent, x, y, width, &line);
    label->SetFillBackground(false);
    label->SetShadow(true);
    label->SetColour(238, 228, 192);
    label->SetAlignment(alignment);
    return label;
}

}  // namespace

TEST_F(GoldenScreen, EveryWidgetKind)
{
    auto* backdrop = new PicturePane;
    backdrop->Init(nullptr, 0, 0, 11000);

    // A settings panel.
    auto* panel = new PicturePane;
    // Children are placed relative to their parent: a widget at 340, 124 in this panel lies at
    // 410, 186 on the screen.
    panel->Init(backdrop, 70, 62, 11115);
    Label(panel, 16, 62, 120, "Afficher :");
    RadioGroup shown;
    shown.Init();
    auto* battles = new StripRadioButton;
    battles->Init(&shown, panel, 144, 62, 11232, 0);
    auto* operations = new StripRadioButton;
    operations->Init(&shown, panel, 236, 62, 11233, 0);
    // The first button was chosen when it joined, so this moves the choice and the image shows the
    // second one pressed.
    shown.SelectIndex(1);

    Label(panel, 16, 90, 120, "Commandant :");
    auto* name = new TextField;
    name->Init(panel, 144, 88, 24, 1, false, false);
    name->AppendText(PString63("Hptm. Wittmann"));

    Label(panel, 16, 118, 120, "M\xE9t\xE9o :");
    const PString63 weather[] = {PString63("Beau temps"), PString63("Couvert"), PString63("Pluie"),
                                 PString63("Brouillard")};
    // The menu takes an array of pointers, so the strings have an array of their own that lives
    // until the end of the test.
    const PString* weatherItems[] = {&weather[0], &weather[1], &weather[2], &weather[3]};
    auto* weatherMenu = new PopupMenu;
    weatherMenu->Init(panel, 144, 118, 4, weatherItems, 1);

    Label(panel, 240, 124, 92, "Heure :");
    const PString63 hours[] = {PString63("Aube"), PString63("Jour"), PString63("Cr\xE9puscule"), PString63("Nuit")};
    const PString* hourItems[] = {&hours[0], &hours[1], &hours[2], &hours[3]};
    auto* hourMenu = new PopupMenu;
    hourMenu->Init(panel, 340, 124, 4, hourItems, 1);
    // Item 3, counted from 0, is the last one; the open list in the image then shows a disabled
    // row as well.
    hourMenu->SetItemEnabled(3, false);

    Label(panel, 16, 176, 120, "Forces :");
    auto* forces = new PicturePane;
    forces->Init(panel, 144, 175, 11240);

    auto* back = new StripButton;
    back->Init(panel, 340, 62, 1, 11230, 2);
    // Kind 2 has a disabled frame, so this takes effect; on a strip of kind 0, such as the one at
    // 270, 204 below, it would change nothing.
    back->SetEnabled(false);
    auto* forward = new StripButton;
    forward->Init(panel, 412, 62, 2, 11231, 2);
    auto* ok = new StripButton;
    ok->Init(panel, 270, 204, 3, 11101, 0);
    auto* cancel = new StripButton;
    cancel->Init(panel, 382, 204, 4, 11103, 0);
    // The pressed look is set from code, as the mouse is needed elsewhere when the image is taken.
    cancel->SetPressed(true);
    auto* parentFolder = new StripButton;
    parentFolder->Init(panel, 340, 90, 5, 11282, 2);

    // Lines in the panel's well: shadowed, centred, and in the three fonts.
    auto* title = Label(panel, 14, 258, 472, "Normandie, 7 juin 1944 \x96 Arri\xE8re-garde \xE0 Caen", 0);
    title->SetFont(0);
    auto* small = new StaticText;
    // The literal is split after \xE9 because "c" is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    PString63 smallText("Victoire d\xE9" "cisive: 75 points");
    small->Init(panel, 14, 278, 472, &smallText);
    small->SetFont(1);
    small->SetAlignment(1);
    small->SetColour(204, 192, 150);
    // Unlike the other lines of text, this one does not turn the filling off, so it is given a
    // colour to fill with.
    small->SetBackgroundColour(app->PackColour16(30, 32, 22));
    auto* fixed = new StaticText;
    PString63 fixedText("PBEM  vhx0  12:30");
    fixed->Init(panel, 14, 294, 200, &fixedText);
    fixed->SetFont(2);
    fixed->SetFillBackground(false);
    fixed->SetColour(0, 205, 180);

    // The save panel with its name field and a pressed picture button over
    // the OK it draws.
    auto* save = new PicturePane;
    save->Init(backdrop, 0, 390, 11250);
    auto* fileName = new TextField;
    fileName->Init(save, 224, 41, 27, 1, false, false);
    fileName->AppendText(PString63("Bataille de Caen"));
    auto* pressedOk = new PictureButton;
    // The zeros stand for no disabled and no hover picture; the pressed one is all this button can
    // draw.
    pressedOk->Init(save, 518, 15, 6, 0, 11251, 0);
    pressedOk->SetPressed(true);
    // Left idle, this button draws nothing itself, so the image shows the save panel's picture in
    // its place.
    auto* idleCancel = new PictureButton;
    idleCancel->Init(save, 518, 53, 7, 0, 11252, 0);

    // The commander's field has the focus and shows its caret; the hour
    // menu is open with the mouse over its second row.
    app->MainLoopStep();
    app->FocusField(name);
    // The menu lies at 340, 124 in the panel, so this point is 10 right of and 6 below its corner.
    Post(platform::MessageKind::kLeftDown, 70 + 350, 62 + 130);
    Post(platform::MessageKind::kLeftUp, 70 + 350, 62 + 130);
    Drain();
    // The list is used on the next line, so a menu that failed to open must stop the test here.
    ASSERT_NE(hourMenu->OpenList(), nullptr);
    Rect list = hourMenu->OpenList()->GetScreenBounds();
    // Past the border of 1 come rows of 15, so row 2, counted from 0, covers 31 to 45 below the
    // top; 1 + 30 + 7 = 38 is its middle.
    Post(platform::MessageKind::kMouseMove, list.left + 30, list.top + 1 + 2 * 15 + 7);
    Drain();
    ASSERT_EQ(hourMenu->OpenList()->Highlighted(), 2);
    // Opening the menu must leave the focus with the field, since its caret is part of the image.
    ASSERT_EQ(app->FocusedField(), name);

    CompareWithGolden(Shown({0, 0, 640, 480}), kWidgetsImage);
}

// The chooser over a folder of its own, then the question before a file is
// replaced. The folder lies at a fixed place, as its path is on the image.
TEST_F(GoldenScreen, FileChooser)
{
    namespace fs = std::filesystem;
    const fs::path root = "/tmp/varnholt-ui-golden";
    // A run that broke off may have left files behind, and an extra name in the list would change
    // the image.
    fs::remove_all(root);
    const fs::path folder = root / "Sc\xC3\xA9narios";   // UTF-8 on disk
    // The same folder in the game's one-byte characters: é is the single byte E9 here and the two
    // bytes C3 A9 on disk. The chooser is given this form and has to find the other.
    const PString255 shownFolder("/tmp/varnholt-ui-golden/Sc\xE9narios/");
    fs::create_directories(folder / "Campagnes");
    fs::create_directories(folder / "Op\xC3\xA9rations");
    for (const char* name : {"Caen.vhx", "Carentan.vhx", "Cherbourg.vhx", "Falaise.vhx", "Arnhem.VHX",
                             "Villers-Bocage.vhx", "Bastogne.vhy", "notes.txt", ".cache.vhx"})
        std::ofstream(folder / name) << "x";
    auto* backdrop = new PicturePane;
    backdrop->Init(nullptr, 0, 0, 11000);
    app->MainLoopStep();

    Rect panel;
    int step = 0;
    PString255 shownAtFirst;
    // Run does not return until the chooser is closed, so the test works it from this hook, which
    // is called from inside that loop.
    FileChooser::SetPassHook([&](FileChooser& c) {
        // Waits until the posted input has been taken. The step is not counted, so the next case
        // sees the result of the one before.
        if (backend->QueuedMessages() > 0)
            return;
        Rect rows = c.ListPane()->GetScreenBounds();
        switch (step++) {
        case 0:   // Carentan picked
            // Aims 8 pixels into row 4, counted from 0. A file added above that sorts before
            // Carentan would move it to another row.
            Post(platform::MessageKind::kLeftDown, rows.left + 60, rows.top + 4 * FileChooser::kRowHeight + 8);
            Post(platform::MessageKind::kLeftUp, rows.left + 60, rows.top + 4 * FileChooser::kRowHeight + 8);
            break;
        case 1:
            // Kept in locals outside the hook, because the checks on them come after Run has
            // returned.
            shownAtFirst.Assign(c.Folder());
            panel = c.GetScreenBounds();
            CompareWithGolden(Shown(panel), kChooserImage);
            c.Cancel();
            break;
        default:
            // A chooser that is still open on a later pass is cancelled again, so Run is not left
            // waiting for input.
            c.Cancel();
        }
    });
    const char* extensions[] = {"vhx0"};
    PString255 path;
    // A cancelled chooser gives false.
    EXPECT_FALSE(FileChooser::Run(FileChooser::Purpose::kOpen, shownFolder, extensions, nullptr,
                                  path));
    EXPECT_EQ(panel.Width(), 600);
    EXPECT_EQ(shownAtFirst.View(), shownFolder.View());

    // The first run left the counter at 2 or more; without this the second would go straight to
    // the default case and cancel.
    step = 0;
    FileChooser::SetPassHook([&](FileChooser& c) {
        if (backend->QueuedMessages() > 0)
            return;
        switch (step++) {
        case 0: {
            platform::Message enter;
            enter.kind = platform::MessageKind::kCharacter;
            // Enter accepts the default name "Caen". Caen.vhx was written above, so the chooser
            // asks before it goes on.
            enter.code = 13;
            backend->Post(enter);
            break;
        }
        case 1:
            // A failed check leaves this hook, not the test. The step has already been counted, so
            // the next pass reaches the default case and cancels instead of waiting for ever.
            ASSERT_TRUE(c.IsAsking());
            // The button's parent is the panel of the question, so the image holds that panel and
            // not the whole chooser.
            CompareWithGolden(Shown(c.ReplaceButton()->Parent()->GetScreenBounds()), kQuestionImage);
            c.Cancel();
            break;
        default:
            c.Cancel();
        }
    });
    const PString63 defaultName("Caen");
    EXPECT_FALSE(FileChooser::Run(FileChooser::Purpose::kSave, shownFolder, extensions,
                                  &defaultName, path));
    // The hook outlives the call to Run and refers to locals of this test, so it must be taken out
    // before they go.
    FileChooser::SetPassHook({});
    fs::remove_all(root);
}
