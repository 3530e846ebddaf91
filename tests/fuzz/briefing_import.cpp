// A scenario's briefings are text files its author imports in the editor,
// and any player then reads them paged on the briefing screen. Each input
// holds the three texts the import asks for (general, German, Allied),
// parted by 0x1E bytes; its first byte says, two bits a text, whether the
// text is given, its dialog cancelled, or its file cannot be opened. The
// import must keep what it is given up to its limit, and the briefing of
// either side, with the general text first or not, must be laid out and
// drawn page by page, whatever the bytes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/scenario_editor.h"
#include "fuzz_editor.h"
#include "game/briefing_layout.h"
#include "controller/briefing_screen.h"
#include "game/current_game.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBriefingLimit = 32768;
// The order the import asks in, as indices of the briefings.
constexpr int32_t kImportOrder[3] = {2, 0, 1};
constexpr uint8_t kSeparator = 0x1E;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The first shipped scenario, opened once: its briefings are replaced by
// each input.
std::string ShippedScenario()
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(std::string(GAME_PROGRAM_DIR) + "/Scenarios", ignored))
        if (entry.path().extension() == ".vhx")
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}

void CheckLayout(const std::vector<std::string>& lines, size_t headerLines)
{
    Check(lines.size() <= headerLines + kBriefingMaxLines + kBriefingPageLines);
    for (size_t i = headerLines; i < lines.size(); ++i) {
        Check(static_cast<int32_t>(lines[i].size()) <= kBriefingLineWidth + 2);
        for (char c : lines[i])
            Check(static_cast<unsigned char>(c) >= 32);
    }
}

// The page view as the briefing screen shows it: its first and last pages
// are drawn, and every page holds the lines that fall on it.
void ShowPages(Application& app, const std::vector<std::string>& lines)
{
    auto* view = new BriefingView;
    view->Init(app.RootPane(), lines, nullptr);
    Check(view->LineCount() == static_cast<int32_t>(lines.size()));
    Check(view->PageCount() == BriefingPageCount(view->LineCount()));
    app.DrawFrame();
    for (int32_t page = 0; page < view->PageCount(); ++page) {
        Check(view->Page() == page);
        for (int32_t row = 0; row < kBriefingPageLines; ++row) {
            const size_t index = static_cast<size_t>(page * kBriefingPageLines + row);
            const PString* line = view->LineOnPage(row);
            Check((line != nullptr) == (index < lines.size()));
        }
        view->TurnPage(true);
    }
    app.DrawFrame();
    app.DeletePane(view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto* game = new fuzzeditor::EditorGame("fuzz_briefing_import");
    static const std::string scenario = ShippedScenario();
    if (size == 0)
        return 0;
    ScenarioEditor* editor = gBattle != nullptr ? game->Editor() : game->Open(scenario);
    if (editor == nullptr || gBattle == nullptr)
        return 0;

    // The three texts of the input, each in a file of its own.
    std::string texts[3];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t at = 0;
    for (int32_t i = 0; i < 3; ++i) {
        size_t end = i < 2 ? rest.find(static_cast<char>(kSeparator), at) : std::string_view::npos;
        if (end == std::string_view::npos)
            end = rest.size();
        texts[i] = std::string(rest.substr(std::min(at, rest.size()), end - std::min(at, end)));
        at = end + 1;
    }
    std::vector<std::string> answers;
    std::string expected[3];
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t how = (data[0] >> (2 * i)) & 3;
        const fs::path path = game->folder / ("briefing" + std::to_string(i) + ".txt");
        if (how == 1)
            break;   // this dialog and the ones after it are cancelled
        if (how == 3) {
            answers.push_back((game->folder / "missing.txt").string());
            continue;
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << texts[i];
        answers.push_back(path.string());
        expected[kImportOrder[i]] = texts[i].substr(0, kBriefingLimit);
    }
    // Every dialog cancelled empties the three, so that no input's texts
    // stay for the next; then the input's import.
    game->dialogs.Answer({});
    editor->ImportBriefings();
    game->dialogs.Answer(answers);
    editor->ImportBriefings();

    std::vector<uint8_t> briefings[3];
    for (int32_t index = 0; index < 3; ++index) {
        gBattle->GetBriefing(index, briefings[index]);
        Check(std::string_view(reinterpret_cast<const char*>(briefings[index].data()), briefings[index].size()) ==
              expected[index]);
    }
    const auto text = [&](int32_t index) {
        return std::string_view(reinterpret_cast<const char*>(briefings[index].data()), briefings[index].size());
    };
    const std::vector<std::string> header = OperationBriefingHeader(2, 5);
    for (int32_t side = 0; side < 2; ++side) {
        const std::vector<std::string> alone = LayOutBriefing({}, text(side), false, {});
        CheckLayout(alone, 0);
        const std::vector<std::string> both = LayOutBriefing(header, text(2), true, text(side));
        CheckLayout(both, header.size());
        ShowPages(*game->app, side == 0 ? both : alone);
    }
    return 0;
}
