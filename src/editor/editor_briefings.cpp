// The briefing screen with its import and hidden export, and the landmark
// name dialog of the map view.
#include <vector>

#include "editor/editor_widgets.h"
#include "editor/scenario_editor.h"
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"
#include "ui/text_field.h"

using namespace editorui;

namespace {

// Builds the briefing screen, moves the three briefing texts between the edited scenario and plain
// files, and runs the dialog that names one map cell. Import and export walk the texts through the
// same index table, so files exported one after another can be imported again in that sequence.
// The landmark dialog keeps its cell and its text field in members while it is open; applying the
// name reads both, so it has to happen before the dialog is closed.
constexpr int32_t kStringFirstBriefingLine = 650;
constexpr int32_t kBriefingLines = 6;
constexpr int32_t kStringFirstExportName = 1650;
constexpr int32_t kStringEraseHint = 1600;
constexpr int32_t kBriefingOk = 119, kBriefingCancel = 120;
constexpr int32_t kLandmarkOk = 156, kLandmarkCancel = 157;
constexpr int32_t kLandmarkPicture = 11270;
constexpr int32_t kLandmarkOkPicture = 11251, kLandmarkCancelPicture = 11252;
// Matches the PString31 into which ApplyLandmarkName reads the field; change both together.
constexpr int32_t kLandmarkColumns = 31;
// A briefing keeps at most this many bytes of its file.
constexpr int64_t kBriefingLimit = 32768;
// Overall, German, Allied.
constexpr int32_t kBriefingOrder[3] = {2, 0, 1};

void Beep()
{
    if (gApplication != nullptr)
        gApplication->Beep();
}

// The hint under the name field, shadowed: only over a cell that has a name.
class LandmarkHint : public Pane {
public:
    void Draw() override
    {
        PString255 text;
        text.LoadResourceString(kStringEraseHint);
        // The black copy goes first, one further along both coordinates, so that the white text
        // drawn next lies on top of it.
        DrawText(&text, 1, 12, -1, 1, 0, 0, 0);
        DrawText(&text, 0, 11, -1, 1, 255, 255, 255);
    }
};

}  // namespace

void ScenarioEditor::OpenBriefingDialog()
{
    if (rootPane == nullptr)
        return;
    if (mainPanel != nullptr)
        mainPanel->SetVisible(false);
    dialogPanel = NewPanel(rootPane, -1, -1, 640, 240);
    // With steps of 17 the last line starts at 15 + 17 * 5 = 100, clear of the buttons at 240 - 60
    // = 180.
    for (int32_t i = 0; i < kBriefingLines; ++i) {
        StaticText* line = NewLabel(dialogPanel, 0, 15 + 17 * i, dialogPanel->Width(), kStringFirstBriefingLine + i);
        line->SetAlignment(0);
    }
    const int32_t y = dialogPanel->Height() - 60;
    NewButton(dialogPanel, 163, y, kBriefingOk, kOkPicture, 0, kDialogSound);
    NewButton(dialogPanel, 362, y, kBriefingCancel, kCancelPicture, 0, kDialogSound);
}

void ScenarioEditor::ImportBriefings()
{
    WithEditedData([&](auto& data) {
        for (int32_t index : kBriefingOrder) {
            bool failed = false;
            FileStream* stream =
                host_.Files().FileOpenDialog(nullptr, nullptr, nullptr, nullptr, nullptr, kFileModeReadPlain, failed);
            // A null stream has two meanings. With failed set, the old text is kept and a beep
            // sounds; without it, this briefing is emptied. Either way the loop goes on to the
            // next text.
            if (stream == nullptr) {
                if (failed)
                    Beep();  // the text stays
                else
                    data.briefings[index].clear();
                continue;
            }
            int64_t size = stream->Size();
            // A longer file is cut, not refused: of 40000 bytes the first 32768 are read.
            if (size > kBriefingLimit)
                size = kBriefingLimit;
            // A size of zero or less becomes an empty vector, since a negative value cast to
            // size_t would ask for a huge buffer.
            std::vector<uint8_t> text(static_cast<size_t>(size > 0 ? size : 0));
            if (!text.empty())
                stream->ReadBytes(text.data(), text.size());
            // After a failed read the buffer may be partly filled, so it is dropped whole; the
            // briefing then ends up empty.
            if (stream->Failed())
                text.clear();
            data.briefings[index] = std::move(text);
            stream->Close();
            delete stream;
        }
    });
}

void ScenarioEditor::ExportBriefings()
{
    WithEditedData([&](auto& data) {
        for (int32_t i = 0; i < 3; ++i) {
            PString255 name;
            name.LoadResourceString(kStringFirstExportName + i);
            FileStream* stream = host_.Files().FileSaveDialog(nullptr, nullptr, name, kFileModeWritePlain);
            if (stream == nullptr)
                continue;
            const std::vector<uint8_t>& text = data.briefings[kBriefingOrder[i]];
            if (!text.empty())
                stream->WriteBytes(text.data(), text.size());
            // A false result from Close only sounds a beep; the texts that remain are still
            // offered for saving.
            if (!stream->Close())
                Beep();
            delete stream;
        }
    });
}

void ScenarioEditor::OpenLandmarkDialog(int32_t column, int32_t row)
{
    BattleMap* map = EditedMap();
    if (map == nullptr || rootPane == nullptr)
        return;
    // landmarkDialog can hold one pane, so a dialog still open is closed before its pointer is
    // overwritten.
    CloseLandmarkDialog();
    auto* dialog = new PicturePane;
    dialog->Init(rootPane, -1, -1, kLandmarkPicture);
    landmarkDialog = dialog;
    NewButton(dialog, 518, 15, kLandmarkOk, kLandmarkOkPicture, 6)->MakeDefault();
    NewButton(dialog, 518, 53, kLandmarkCancel, kLandmarkCancelPicture, 6);
    landmarkField = new TextField;
    landmarkField->Init(dialog, 224, 41, kLandmarkColumns, 1, true, false);
    PString255 label;
    map->GetMapLabel(column, row, label);
    landmarkField->AppendText(label);
    dialog->MakeModal();
    landmarkColumn = column;
    landmarkRow = row;
    if (label.Length() > 0) {
        auto* hint = new LandmarkHint;
        hint->Init(dialog, 224, 57, 251, 14);
        hint->SetTransparent(true);
    }
    if (gApplication != nullptr)
        gApplication->FocusField(landmarkField);
}

void ScenarioEditor::ApplyLandmarkName()
{
    BattleMap* map = EditedMap();
    if (map == nullptr || landmarkField == nullptr)
        return;
    PString31 name;
    landmarkField->GetText(name);
    map->SetMapLabel(landmarkColumn, landmarkRow, name);
}

void ScenarioEditor::CloseLandmarkDialog()
{
    DeletePaneAndNull(landmarkDialog);
    // The field was made inside the dialog, so its pointer is dropped together with it.
    // ApplyLandmarkName tests this pointer and does nothing once the dialog is gone.
    landmarkField = nullptr;
}
