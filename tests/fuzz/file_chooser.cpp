// The in-game file chooser lists whatever a folder holds, names the player
// or another program chose included, and goes wherever the player clicks or
// types. Each input is a folder's names, one a line (a trailing '/' makes a
// folder), up to a blank line; every byte after it is one thing the player
// does, through the window's messages as a player would. The chooser must
// keep a listing that makes sense, and end when cancelled.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_input_file.h"
#include "game/string_table.h"
#include "platform/backend.h"
#include "platform/headless_backend.h"
#include "render/picture.h"
#include "shell/application.h"
#include "shell/subsystems.h"
#include "ui/file_chooser.h"
#include "ui/strip_button.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMostNames = 48;
constexpr size_t kMostSteps = 48;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Window {
    Window()
    {
        InstallStringTable();
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        backend = &platform::InstallHeadlessBackend({1024, 768});
        app = new Application(subsystems);
        bool created = false;
        app->CreateMainWindow(created);
        folder = FuzzInputFile::Folder() / ("fuzz_file_chooser_" + std::to_string(getpid()));
    }
    ~Window()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    Subsystems subsystems;
    platform::HeadlessBackend* backend = nullptr;
    Application* app = nullptr;   // kept for the process's life
    fs::path folder;
};

// What one input asks of the chooser, step by step.
struct Script {
    Window* window = nullptr;
    std::span<const uint8_t> steps;
    size_t next = 0;
    int idlePasses = 0;

    void Post(platform::MessageKind kind, platform::Point at, uint8_t code = 0) const
    {
        platform::Message m;
        m.kind = kind;
        m.position = at;
        m.code = code;
        window->backend->Post(m);
    }
    void Click(const Pane* pane, bool twice = false) const
    {
        if (pane == nullptr)
            return;
        const Rect b = pane->GetScreenBounds();
        const platform::Point at{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        Post(platform::MessageKind::kLeftDown, at);
        Post(platform::MessageKind::kLeftUp, at);
        if (twice) {
            Post(platform::MessageKind::kLeftDoubleClick, at);
            Post(platform::MessageKind::kLeftUp, at);
        }
    }
    void ClickRow(const FileChooser& chooser, int32_t row, bool twice) const
    {
        const Rect list = chooser.ListPane()->GetScreenBounds();
        const platform::Point at{list.left + 40, list.top + row * FileChooser::kRowHeight + FileChooser::kRowHeight / 2};
        Post(platform::MessageKind::kLeftDown, at);
        Post(platform::MessageKind::kLeftUp, at);
        if (twice) {
            Post(platform::MessageKind::kLeftDoubleClick, at);
            Post(platform::MessageKind::kLeftUp, at);
        }
    }

    void Pass(FileChooser& chooser)
    {
        CheckListing(chooser);
        if (window->backend->QueuedMessages() > 0)
            return;
        if (next >= steps.size() || next >= kMostSteps) {
            // A step may have opened the question before a file is replaced.
            if (++idlePasses > 1)
                chooser.Cancel();
            else if (chooser.IsAsking())
                Click(chooser.KeepButton());
            return;
        }
        const uint8_t step = steps[next++];
        const int32_t arg = step >> 3;
        switch (step & 7) {
        case 0:
        case 1:
            ClickRow(chooser, arg % FileChooser::kRows, (step & 7) == 1);
            break;
        case 2:
            chooser.MoveSelection(arg % 2 == 0 ? 1 : -1);
            break;
        case 3:
            Click(chooser.UpButton());
            break;
        case 4:
            Click(arg % 2 == 0 ? chooser.PageBackButton() : chooser.PageForwardButton());
            break;
        case 5:
            Click(chooser.IsAsking() ? (arg % 2 == 0 ? chooser.ReplaceButton() : chooser.KeepButton())
                                     : chooser.OkButton());
            break;
        default:
            // A key: the next byte, when there is one.
            if (next < steps.size())
                Post(platform::MessageKind::kCharacter, {0, 0}, steps[next++]);
            break;
        }
    }

    static void CheckListing(const FileChooser& chooser)
    {
        const std::string_view folder = chooser.Folder().View();
        Check(!folder.empty() && folder.back() == '/');
        const int32_t count = chooser.EntryCount();
        Check(count >= 0);
        Check(chooser.SelectedEntry() >= -1 && chooser.SelectedEntry() < count);
        Check(chooser.TopEntry() >= 0 && (chooser.TopEntry() == 0 || chooser.TopEntry() < count));
        // Folders first, then files.
        bool filesBegun = false;
        for (int32_t i = 0; i < count; ++i) {
            Check(chooser.EntryAt(i) != nullptr);
            const bool isFolder = chooser.IsFolderEntry(i);
            Check(!(filesBegun && isFolder));
            filesBegun = filesBegun || !isFolder;
        }
        Check(chooser.EntryAt(count) == nullptr && chooser.EntryAt(-1) == nullptr);
    }
};

// The names before the first blank line, each made a file or a folder.
size_t MakeFolder(const fs::path& folder, std::span<const uint8_t> input)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    size_t at = 0;
    size_t names = 0;
    while (at < input.size()) {
        size_t end = at;
        while (end < input.size() && input[end] != '\n')
            ++end;
        std::string name(reinterpret_cast<const char*>(input.data() + at), end - at);
        at = end < input.size() ? end + 1 : end;
        if (name.empty())
            break;
        const bool isFolder = name.back() == '/';
        if (isFolder)
            name.pop_back();
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos || name.size() > 200 || ++names > kMostNames)
            continue;
        if (isFolder)
            fs::create_directory(folder / name, ignored);
        else
            std::ofstream(folder / name, std::ios::binary) << "x";
    }
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Window* window = new Window;
    const std::span<const uint8_t> input(data, size);
    const fs::path list = window->folder / "list";
    const size_t stepsAt = MakeFolder(list, input);
    Script script{window, input.subspan(stepsAt)};
    FileChooser::SetPassHook([&script](FileChooser& chooser) { script.Pass(chooser); });
    // The first step also chooses the purpose and the filter.
    static const char* const kScenarios[] = {"vhx", "vhy"};
    const bool save = size > 0 && (data[0] & 0x80) != 0;
    const bool everyFile = size > 0 && (data[0] & 0x40) != 0;
    PString255 folder;
    folder.AssignView(list.string() + "/");
    const PString63 defaultName(std::string_view("Nouveau"));
    PString255 path;
    std::span<const char* const> extensions(kScenarios);
    if (everyFile)
        extensions = {};
    if (FileChooser::Run(save ? FileChooser::Purpose::kSave : FileChooser::Purpose::kOpen, folder, extensions,
                         save ? &defaultName : nullptr, path))
        Check(path.Length() > 0);
    FileChooser::SetPassHook({});
    // What the last step left unread goes, as it would with the chooser.
    while (window->backend->QueuedMessages() > 0)
        window->backend->TakeInput(true);
    Check(FileChooser::Current() == nullptr);
    return 0;
}
