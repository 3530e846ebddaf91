// Text fields take whatever the keyboard sends: any byte as a character, an
// Alt character, a key, a click, a Tab through the focus ring, text appended
// by the game. Each input's first bytes shape two fields (columns, rows, the
// last cell, selection on focus, masking); every byte after them is one
// thing the player or the game does, through the window's messages where a
// player would. The fields must keep a text they can hold and show.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "render/picture.h"
#include "shell/application.h"
#include "shell/subsystems.h"
#include "ui/text_field.h"

namespace {

constexpr size_t kMostSteps = 512;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Window {
    Window()
    {
        InstallStringTable();
        backend = &platform::InstallHeadlessBackend({1024, 768});
        app = new Application(subsystems);
        bool created = false;
        app->CreateMainWindow(created);
        textures = new TextureCache;
    }

    Subsystems subsystems;
    platform::HeadlessBackend* backend = nullptr;
    Application* app = nullptr;      // kept for the process's life
    TextureCache* textures = nullptr;
};

void Post(Window& window, platform::MessageKind kind, uint8_t code, platform::Point at = {0, 0})
{
    platform::Message m;
    m.kind = kind;
    m.code = code;
    m.position = at;
    window.backend->Post(m);
}

void Drain(Window& window)
{
    while (window.backend->QueuedMessages() > 0)
        window.app->MainLoopStep();
    window.app->MainLoopStep();
}

// What a field holds: within its length, no end mark inside it (the keys
// add only printable characters; the game's own text, a title from a file,
// comes as it is), and what it hands out is what it holds, clipped to the
// string.
void CheckField(const TextField& field, bool typedOnly)
{
    Check(field.Length() >= 0 && field.Length() <= field.MaxLength());
    Check(field.MaxLength() <= field.Columns() * field.Rows());
    for (char c : field.TextView())
        Check(c != 0 && (!typedOnly || (c >= 32 && c <= 126)));
    PString15 small;
    field.GetText(small);
    Check(small.Length() == (field.Length() < small.Capacity() ? field.Length() : small.Capacity()));
    Check(small.View() == field.TextView().substr(0, static_cast<size_t>(small.Length())));
    PString255 large;
    field.GetText(large);
    Check(large.Length() == (field.Length() < 255 ? field.Length() : 255));
}

TextField* NewField(Window& window, int32_t y, uint8_t shape, uint8_t size)
{
    auto* field = new TextField;
    // Negative and oversized counts as well: the field keeps them in bounds.
    const int32_t columns = static_cast<int32_t>(size) - 8;
    const int32_t rows = static_cast<int32_t>(shape >> 4) - 2;
    field->Init(window.app->RootPane(), 0, y, columns, rows, (shape & 1) != 0, (shape & 2) != 0);
    field->SetMasked((shape & 4) != 0);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Window* window = new Window;
    if (size < 4)
        return 0;
    TextField* fields[2] = {NewField(*window, 0, data[0], data[1]), NewField(*window, 400, data[2], data[3])};
    // Whether a field holds only what was typed since it was last emptied.
    bool typedOnly[2] = {true, true};
    const std::span<const uint8_t> steps(data + 4, size - 4);
    for (size_t next = 0; next < steps.size() && next < kMostSteps;) {
        const uint8_t step = steps[next++];
        const uint8_t value = next < steps.size() ? steps[next] : 0;
        TextField& field = *fields[step & 1];
        switch ((step >> 1) & 7) {
        case 0:
        case 1:
            // The common case: a character as the keyboard sends it.
            Post(*window, platform::MessageKind::kCharacter, value);
            ++next;
            break;
        case 2:
            Post(*window, platform::MessageKind::kAltCharacter, value);
            ++next;
            break;
        case 3:
            Post(*window, platform::MessageKind::kArrowKeyDown, static_cast<uint8_t>(value % 6));
            ++next;
            break;
        case 4: {
            const Rect b = field.GetScreenBounds();
            Post(*window, platform::MessageKind::kLeftDown, 0, {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
            Post(*window, platform::MessageKind::kLeftUp, 0, {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
            break;
        }
        case 5: {
            // The game puts a text in, as the save panel puts the title.
            size_t length = value % 64;
            ++next;
            if (length > steps.size() - next)
                length = steps.size() - next;
            PString255 text;
            text.AssignView(std::string_view(reinterpret_cast<const char*>(steps.data() + next), length));
            next += length;
            field.AppendText(text);
            typedOnly[step & 1] = false;
            break;
        }
        case 6:
            field.Clear();
            typedOnly[step & 1] = true;
            break;
        default:
            field.SetMasked(!field.IsMasked());
            field.TimerTick();
            break;
        }
        Drain(*window);
        CheckField(*fields[0], typedOnly[0]);
        CheckField(*fields[1], typedOnly[1]);
    }
    window->app->DrawFrame();
    window->app->DeletePane(fields[0]);
    window->app->DeletePane(fields[1]);
    Drain(*window);
    Check(window->app->FocusedField() == nullptr);
    return 0;
}
