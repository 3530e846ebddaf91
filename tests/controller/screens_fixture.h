#pragma once
// The controller with its own screens, the game's pictures and string table
// on the headless backend, worked with scripted mouse and keyboard messages.
#include <gtest/gtest.h>

#include <string>

#include "controller/controller_fixture.h"
#include "controller/front_end_screens.h"
#include "render/picture.h"
#include "controller/screen_probe.h"

namespace gametest {

using platform::MessageKind;

class ScreensTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        subsystems.withPictures = true;
    }
    void TearDown() override
    {
        ControllerTest::TearDown();
        SetPictureFolder("");
    }

    // Passes of the run loop until every posted message is taken.
    void Drain()
    {
        do
            app->MainLoopStep();
        while (backend->QueuedMessages() > 0);
    }
    void Post(MessageKind kind, platform::Point p) { backend->PostMouse(kind, p); }
    void MoveTo(platform::Point p)
    {
        Post(MessageKind::kMouseMove, p);
        Drain();
    }
    void Click(platform::Point p)
    {
        Post(MessageKind::kLeftDown, p);
        Post(MessageKind::kLeftUp, p);
        Drain();
    }
    void Click(const Pane* pane) { Click(Centre(pane)); }
    // A key as the window procedure receives it.
    void PressKey(MessageKind kind, char c)
    {
        platform::Message message;
        message.kind = kind;
        message.code = static_cast<uint8_t>(c);
        backend->Post(message);
        Drain();
    }
    void AltKey(char c) { PressKey(MessageKind::kAltCharacter, c); }
    // Characters typed, Tab and Enter among them.
    void Type(const std::string& text)
    {
        for (char c : text)
            PressKey(MessageKind::kCharacter, c);
    }

    uint16_t Shown(int32_t x, int32_t y) { return backend->FrontSurface().Row(y)[x]; }
    uint16_t Colour(uint8_t r, uint8_t g, uint8_t b) const { return app->PackColour16(r, g, b); }
};

}  // namespace gametest
