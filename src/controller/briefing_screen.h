#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/handle_list.h"
#include "game/briefing_layout.h"
#include "shell/pane.h"

class FrontEndScreens;
class PString;
class StaticText;

// One page of the briefing's lines on white, and the page-number text beside
// it that follows the page.
class BriefingView : public Pane {
public:
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 480;

    BriefingView() { lines_.Init(); }

    // At (0, 0) of the parent, on the first page; pageNumber shows it.
    void Init(Pane* parent, const std::vector<std::string>& lines, StaticText* pageNumber);
    // Nothing at either end.
    void TurnPage(bool forward);
    int32_t Page() const { return pages_.Page(); }
    int32_t PageCount() const { return pages_.PageCount(); }
    int32_t LineCount() const { return lines_.Count(); }
    // The line drawn in row 0..31 of the current page; null past the last.
    const PString* LineOnPage(int32_t row) const;

    void Draw() override;

private:
    void ShowPageNumber();

    HandleList lines_;
    StaticText* pageNumber_ = nullptr;
    BriefingPages pages_{0};
};

// The briefing screen: the author's texts as pages with buttons to turn them
// and to continue. Its panes live under the screens' screen root.
class BriefingScreen {
public:
    explicit BriefingScreen(FrontEndScreens& owner) : owner_(owner) {}
    BriefingScreen(const BriefingScreen&) = delete;
    BriefingScreen& operator=(const BriefingScreen&) = delete;

    // side: whose text follows the general one, or is shown alone; only 0
    // and 1 have one. blank: the screen goes black first, and unless
    // keepPanes, every pane with it.
    void Show(int32_t side, bool generalFirst, bool keepPanes, int32_t continueCommand, bool blank);
    void TurnPage(bool forward);
    // The page view goes now; the rest goes with the screen root.
    void Close();
    // The screen root went: its panes went with it.
    void RootGone();

    // Null while no briefing is up.
    BriefingView* View() const { return view_; }

private:
    FrontEndScreens& owner_;
    BriefingView* view_ = nullptr;
};
