#pragma once
#include <cstdint>
#include <functional>

#include "foundation/pstring.h"

// The chat lines of a network game, shown over the battle view: what either
// player typed and the system's hints, each fading after a while. Long texts
// are wrapped to the width the view gives the chat.
class ChatLog {
public:
    static constexpr int kLines = 14;
    static constexpr uint32_t kLineLifeMs = 90000;
    static constexpr int kIndent = 6;            // blanks before a continuation line
    static constexpr int32_t kSystemSide = 2;    // a hint of the game itself
    static constexpr int32_t kLineHeight = 12;

    // The width of a text in pixels, as the chat draws it.
    using Measure = std::function<int32_t(const PString&)>;

    // From the battle view's size: a quarter of its width for one line, and
    // the number of lines shown.
    void SetLayout(int32_t viewWidth, int32_t viewHeight);
    // Adds a text, wrapped into as many lines as it needs. A text that does
    // not fit and has fewer than two characters is dropped.
    void AddText(const PString& text, int32_t side, uint32_t now, const Measure& measure);
    // Drops the lines that are at least kLineLifeMs old, oldest first.
    void Expire(uint32_t now);
    void Clear();

    // Lines held, oldest first.
    int32_t Count() const;
    const PString255& Text(int32_t line) const { return texts_[line]; }
    int32_t Side(int32_t line) const { return sides_[line]; }
    uint32_t Time(int32_t line) const { return times_[line]; }
    int32_t Width() const { return width_; }
    int32_t LinesShown() const { return linesShown_; }

private:
    void AddLine(const PString& text, int32_t side, uint32_t now);

    PString255 texts_[kLines];   // an empty text is a free slot
    int32_t sides_[kLines] = {};
    uint32_t times_[kLines] = {};
    int32_t width_ = 0;
    int32_t linesShown_ = 0;
};

