// A 2D screen of the game's own pictures and text in the three fonts, drawn
// by a pane in a frame of the run loop and compared exactly with a
// checked-in image of what the screen shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "golden.h"
#include "picture_files.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "render/picture.h"
#include "shell/application.h"

using namespace picturetest;

namespace {

class MenuPane : public Pane {
public:
    MenuPane()
        : backdrop_(LoadPicture(kPictureScreen, 11000)),
          button_(LoadPicture(kPictureScreen, 11205)),
          icons_(LoadPicture(kPictureScreen, 11240)),
          radio_(LoadPicture(kPictureScreen, 11232))
    {
    }
    bool Loaded() const
    {
        return backdrop_->Surface() != nullptr && button_->Surface() != nullptr && icons_->Surface() != nullptr &&
               radio_->Surface() != nullptr;
    }

    void Draw() override
    {
        DrawPicture(backdrop_->Surface(), 0, 0);
        // The first and the last frame of a button strip.
        DrawPicturePart(button_->Surface(), {0, 0, 300, 50}, 10, 8);
        DrawPicturePart(button_->Surface(), {0, 100, 300, 150}, 10, 60);
        DrawPicturePart(icons_->Surface(), {0, 0, 196, 18}, 14, 114);
        DrawPicturePart(radio_->Surface(), {0, 16, 86, 32}, 222, 115);
        FillRect({8, 138, 311, 232}, gApplication->PackColour16(24, 32, 24));
        FrameRect({8, 138, 311, 232}, gColourWhite);
        DrawLine(12, 228, 306, 142, gApplication->PackColour16(90, 110, 90), 2);

        const PString63 title("R\xE9solution: 640 x 480");
        const PString63 editor("\xC9" "diteur de sc\xE9narios \x96 1944");
        const PString63 fixed("PBEM  vhx0  12:30");
        const PString63 sides("ALLEMANDS / ALLI\xC9S");
        const PString63 small("Arri\xE8re-garde \xE0 Caen, 7 juin");
        DrawShadowedText(&title, 16, 158, -1, 0, 255, 255, 255, 0, 0, 0, true);
        DrawText(&editor, 160, 178, 0, 1, 255, 255, 150);
        DrawText(&fixed, 304, 198, 1, 2, 0, 205, 180);
        DrawShadowedText(&sides, 16, 216, -1, 0, 220, 40, 40, 0, 0, 0, false);
        DrawText(&small, 304, 228, 1, 1, 200, 200, 200);
    }

private:
    std::unique_ptr<Picture> backdrop_, button_, icons_, radio_;
};

}  // namespace

TEST(ScreenGolden, PicturesAndTextInTheThreeFonts)
{
    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend({640, 480});
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    PictureSubsystems subsystems;
    std::unique_ptr<Application> app = StartApplication(subsystems);
    ASSERT_FALSE(app->IsThreeDMode());
    ASSERT_EQ(backend.Format(), platform::PixelFormat::k565);

    auto* menu = new MenuPane;
    menu->Init(nullptr, 0, 0, 320, 240);
    ASSERT_TRUE(menu->Loaded()) << "pictures in " << GAME_PROGRAM_DIR << "/BMP (built by picgen)";
    app->MainLoopStep();

    // What the screen shows: the front surface, in the pane's corner.
    platform::Surface16 shown;
    shown.Resize(320, 240);
    for (int y = 0; y < 240; ++y)
        std::copy(backend.FrontSurface().Row(y), backend.FrontSurface().Row(y) + 320, shown.Row(y));
    CompareWithGolden(shown, "screen_2d");

    app.reset();
    SetPictureFolder("");
    platform::InstallBackend(nullptr);
}
