#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a briefing text becomes the lines and pages of the briefing screen.
inline constexpr int32_t kBriefingLineWidth = 70;
inline constexpr int32_t kBriefingPageLines = 32;
inline constexpr int32_t kBriefingMaxLines = 2000;

// Wraps one text into lines of about 70 columns and appends them. A carriage
// return ends a line, a tab is three blanks, other control characters are
// dropped. Wrapping stops once the list holds the maximum number of lines.
void WrapBriefingText(std::string_view text, std::vector<std::string>& lines);

// Empty lines up to the end of the current page.
void PadBriefingToPage(std::vector<std::string>& lines);

int32_t BriefingPageCount(int32_t lineCount);

// The whole briefing: the optional header lines, the first text, and when the
// general text came first the side's text from the start of a new page.
// sideText is only used when generalShown is set.
std::vector<std::string> LayOutBriefing(const std::vector<std::string>& header, std::string_view firstText,
                                        bool generalShown, std::string_view sideText);
