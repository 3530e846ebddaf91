/*
 * Turns briefing text into screen lines, groups them into pages and builds the small texts shown
 * around them. WrapBriefingText collects characters in a buffer that EmitLine empties into the
 * list, sometimes leaving a remainder for the next line. LayOutBriefing wraps into a list that
 * already holds the header, so header lines count toward both the first page and the line limit.
 */
#include "game/briefing_layout.h"

#include "foundation/handle_list.h"
#include "foundation/pstring.h"

namespace {

void EmitLine(std::string& buffer, std::vector<std::string>& lines)
{
    if (static_cast<int32_t>(buffer.size()) >= kBriefingLineWidth) {
        // Split at the last blank after the first character; the rest starts
        // the next line. A single long word goes out whole.
        for (size_t i = buffer.size() - 1; i > 0; --i) {
            // With 70 characters and the last blank at index 64, the first 64 go out, the blank is
            // dropped and 5 stay in the buffer.
            if (buffer[i] == ' ') {
                lines.push_back(buffer.substr(0, i));
                buffer.erase(0, i + 1);
                return;
            }
        }
    }
    lines.push_back(buffer);
    buffer.clear();
}

bool Full(const std::vector<std::string>& lines)
{
    return static_cast<int32_t>(lines.size()) >= kBriefingMaxLines;
}

}  // namespace

void WrapBriefingText(std::string_view text, std::vector<std::string>& lines)
{
    std::string buffer;
    for (size_t i = 0; i < text.size() && !Full(lines); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        bool lineEnd = c == '\r';
        if (c == '\t')
            buffer.append(3, ' ');
        else if (c >= 32)
            buffer.push_back(static_cast<char>(c));
        bool last = i + 1 == text.size();
        // A carriage return on an empty buffer still emits, which keeps blank lines in the text.
        if (lineEnd || static_cast<int32_t>(buffer.size()) >= kBriefingLineWidth || last)
            EmitLine(buffer, lines);
    }
    // What a split carried past the end of the text is not lost.
    while (!buffer.empty() && !Full(lines))
        EmitLine(buffer, lines);
}

void PadBriefingToPage(std::vector<std::string>& lines)
{
    // 33 lines grow to 64; an empty list or a full last page gains nothing.
    while (lines.size() % kBriefingPageLines != 0)
        lines.emplace_back();
}

int32_t BriefingPageCount(int32_t lineCount)
{
    // Rounds up: 32 lines make one page, 33 make two and 0 make none.
    return (lineCount + kBriefingPageLines - 1) / kBriefingPageLines;
}

std::vector<std::string> LayOutBriefing(const std::vector<std::string>& header, std::string_view firstText,
                                        bool generalShown, std::string_view sideText)
{
    std::vector<std::string> lines = header;
    WrapBriefingText(firstText, lines);
    if (generalShown) {
        PadBriefingToPage(lines);
        WrapBriefingText(sideText, lines);
    }
    return lines;
}

std::vector<std::string> OperationBriefingHeader(int32_t battleNumber, int32_t battleCount)
{
    PString127 line;
    line.LoadResourceString(1610);
    line.AppendNumber(battleNumber);
    line.AppendResourceString(1611);
    line.AppendNumber(battleCount);
    return {std::string(line.View()), std::string()};
}

void FillBriefingLineList(const std::vector<std::string>& lines, HandleList& list)
{
    for (const std::string& text : lines) {
        PString* line = nullptr;
        if (text.empty())
            line = new PString15;
        else if (text.size() >= 64)
            line = new PString127;
        else
            line = new PString63;
        line->AssignView(text);
        list.Append(line);
    }
}

bool BriefingPages::TurnPage(bool forward)
{
    // Without pages the last index is -1, so turning forward is refused too.
    if (forward ? page_ >= pageCount_ - 1 : page_ <= 0)
        return false;
    page_ += forward ? 1 : -1;
    return true;
}

void BriefingPages::PageNumberText(PString& out) const
{
    out.AssignNumber(page_ + 1);
}

void PasswordPanelLine(int32_t side, bool hasPassword, PString& out)
{
    out.AssignCString("(");
    // Side 0 has its own text; every other value shares the second one.
    out.AppendResourceString(side == 0 ? 130 : 131);
    out.AppendResourceString(370);
    out.AppendResourceString(hasPassword ? 371 : 372);
}
