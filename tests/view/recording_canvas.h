#pragma once
// A command-line canvas that keeps what is drawn on it.
#include <map>
#include <string>
#include <vector>

#include "foundation/pstring.h"
#include "view/orders_view.h"

namespace viewtest {

// Lines and texts as they are drawn; the screen is the ground seen from
// straight above at one pixel a unit.
class RecordingCanvas : public CommandLineCanvas {
public:
    struct Line {
        int32_t style;  // -1: untextured
        float red, green, blue;
        bool wide;
        WorldPoint from, to;
    };
    struct DrawnText {
        std::string text;
        int32_t x, y;
        int32_t red, green, blue;
    };

    void StyledLine(const WorldPoint& from, const WorldPoint& to, int32_t style, bool wide) override
    {
        lines.push_back({style, 0.0f, 0.0f, 0.0f, wide, from, to});
    }
    void ColouredLine(const WorldPoint& from, const WorldPoint& to, float red, float green, float blue,
                      bool wide) override
    {
        lines.push_back({-1, red, green, blue, wide, from, to});
    }
    bool Project(const WorldPoint& point, int32_t& x, int32_t& y) override
    {
        x = static_cast<int32_t>(point.x);
        y = static_cast<int32_t>(point.y);
        return true;
    }
    void Text(const PString& text, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) override
    {
        texts.push_back({std::string(text.View()), x, y, red, green, blue});
    }

    // The read-out's lines by number, below a point at screen row y.
    std::map<int32_t, std::string> LinesBelow(int32_t y) const
    {
        std::map<int32_t, std::string> out;
        for (const auto& t : texts) {
            if ((t.y - y - 4) % 13 == 0 && t.y >= y + 4)
                out[(t.y - y - 4) / 13] = t.text;
        }
        return out;
    }
    std::vector<int32_t> Styles() const
    {
        std::vector<int32_t> styles;
        for (const Line& line : lines)
            styles.push_back(line.style);
        return styles;
    }
    void Clear()
    {
        lines.clear();
        texts.clear();
    }

    std::vector<Line> lines;
    std::vector<DrawnText> texts;
};

}  // namespace viewtest
