#pragma once
#include <cstdint>

class FrontEndScreens;

// The briefing screen: the author's texts as pages with buttons to turn them
// and to continue. Its panes live under the screens' screen root.
class BriefingScreen {
public:
    explicit BriefingScreen(FrontEndScreens& owner) : owner_(owner) {}
    BriefingScreen(const BriefingScreen&) = delete;
    BriefingScreen& operator=(const BriefingScreen&) = delete;

    void Show(int32_t side, bool generalFirst, bool keepPanes, int32_t continueCommand, bool blank);
    void TurnPage(bool forward);
    // The page view goes with the screen root.
    void Close();
    // The screen root went: its panes went with it.
    void RootGone();

private:
    FrontEndScreens& owner_;
};
