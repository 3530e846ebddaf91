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

class HandleList;
class PString;

// The first lines of an operation's general briefing: which battle of how
// many, then an empty line.
std::vector<std::string> OperationBriefingHeader(int32_t battleNumber, int32_t battleCount);

// The lines as the page view keeps them: long lines in 127 characters,
// shorter ones in 63, empty ones in 15.
void FillBriefingLineList(const std::vector<std::string>& lines, HandleList& list);

// The page view's position among the pages.
class BriefingPages {
public:
    explicit BriefingPages(int32_t lineCount) : pageCount_(BriefingPageCount(lineCount)) {}
    int32_t Page() const { return page_; }
    int32_t PageCount() const { return pageCount_; }
    // One page on or back; false, and no change, at either end.
    bool TurnPage(bool forward);
    // The shown page number, from 1.
    void PageNumberText(PString& out) const;

private:
    int32_t page_ = 0;
    int32_t pageCount_;
};

// The side's line of the password panel.
void PasswordPanelLine(int32_t side, bool hasPassword, PString& out);
