#pragma once
// An application on the headless backend with the game's pictures and
// string table, and ways to work widgets with the mouse and the keyboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/string_table.h"
#include "render/picture.h"
#include "shell/shell_test_support.h"
#include "ui/bitmap_button.h"

namespace uitest {

using namespace shelltest;
using platform::MessageKind;

class UiTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallStringTable();
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        textures = std::make_unique<TextureCache>();
        Pass();
    }
    void TearDown() override
    {
        // The panes go first, with the pictures they own.
        ShellTest::TearDown();
        textures.reset();
        SetPictureFolder("");
        SetClickSoundPlayer(nullptr);
    }

    static platform::Point Centre(const Pane* pane)
    {
        Rect b = pane->GetScreenBounds();
        return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
    void PostAt(MessageKind kind, platform::Point p) { Post(kind, p.x, p.y); }
    // A press and a release at the pane's centre.
    void PostClick(const Pane* pane)
    {
        PostAt(MessageKind::kLeftDown, Centre(pane));
        PostAt(MessageKind::kLeftUp, Centre(pane));
    }
    void Click(const Pane* pane)
    {
        PostClick(pane);
        Drain();
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            PostChar(static_cast<uint8_t>(c));
        Drain();
    }
    // What the screen shows at a point.
    uint16_t Shown(int32_t x, int32_t y) const { return backend->FrontSurface().Row(y)[x]; }
    uint16_t Shown(platform::Point p) const { return Shown(p.x, p.y); }
    uint16_t Colour(uint8_t r, uint8_t g, uint8_t b) const { return app->PackColour16(r, g, b); }

    std::unique_ptr<TextureCache> textures;
};

}  // namespace uitest
