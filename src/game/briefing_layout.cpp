#include "game/briefing_layout.h"

namespace {

void EmitLine(std::string& buffer, std::vector<std::string>& lines)
{
    if (static_cast<int32_t>(buffer.size()) >= kBriefingLineWidth) {
        // Split at the last blank after the first character; the rest starts
        // the next line. A single long word goes out whole.
        for (size_t i = buffer.size() - 1; i > 0; --i) {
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
        if (lineEnd || static_cast<int32_t>(buffer.size()) >= kBriefingLineWidth || last)
            EmitLine(buffer, lines);
    }
    // What a split carried past the end of the text is not lost.
    while (!buffer.empty() && !Full(lines))
        EmitLine(buffer, lines);
}

void PadBriefingToPage(std::vector<std::string>& lines)
{
    while (lines.size() % kBriefingPageLines != 0)
        lines.emplace_back();
}

int32_t BriefingPageCount(int32_t lineCount)
{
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
