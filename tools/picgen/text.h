// Text through FreeType: antialiased labels blended into pictures, and
// monochrome glyphs for the bitmap fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"

namespace picgen {

enum class Face { kSans, kSansBold, kMono, kMonoBold, kNarrowBold };

std::u32string DecodeUtf8(std::string_view text);

struct MonoGlyph {
    int width = 0, rows = 0;  // ink bitmap size
    int left = 0, top = 0;    // ink origin relative to the pen: x right, top above the baseline
    std::vector<std::uint8_t> ink;  // width x rows, 1 = black
};

class Text {
public:
    // fontDir holds the Liberation TrueType files.
    explicit Text(const std::string& fontDir);
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

    int Measure(Face face, int pixelSize, const std::u32string& text);
    // The largest size up to pixelSize whose text fits in maxWidth (at least minSize).
    int FitSize(Face face, int pixelSize, int minSize, const std::u32string& text, int maxWidth);
    // Height of capitals above the baseline at this size.
    int CapHeight(Face face, int pixelSize);
    // align: -1 starts at x, 0 centres on x, 1 ends at x; y is the baseline.
    void Draw(Image& image, Face face, int pixelSize, int x, int y, const std::u32string& text, Rgb colour,
              int align = -1, double alpha = 1.0);
    bool RenderMono(Face face, int pixelSize, char32_t code, MonoGlyph& out);

private:
    void* Handle(Face face);

    void* library_ = nullptr;
    std::vector<void*> faces_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace picgen
