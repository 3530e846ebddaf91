// The main menu as the screen shows it at the three front-end layouts,
// compared exactly with checked-in images (GAME_UPDATE_GOLDEN=1 rewrites
// them).
#include <gtest/gtest.h>

#include <string>

#include "controller/screens_fixture.h"
#include "render/golden.h"

using namespace gametest;

class MainMenuGolden : public ScreensTest {};

TEST_F(MainMenuGolden, AtEachLayout)
{
    const platform::Size sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const platform::Size& size : sizes) {
        SCOPED_TRACE(size.width);
        desktop = size;
        Start();
        app->MainLoopStep();
        ASSERT_EQ(backend->FrontSurface().width, size.width);
        ASSERT_EQ(backend->FrontSurface().height, size.height);
        // The game's own folder of images beside the renderer's.
        std::string name = "../game/main_menu_" + std::to_string(size.width);
        CompareWithGolden(backend->FrontSurface(), name.c_str());
    }
}
