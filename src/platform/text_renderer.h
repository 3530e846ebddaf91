#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/surface.h"

namespace platform {

enum class FontFace : uint8_t { kSans, kSansBold, kFixed };

// A font of the 2D screens, drawn with FreeType from the metric-compatible
// free faces: no antialiasing, transparent background, text placed by its
// baseline. Text is Windows-1252; control characters take no room.
class Font {
public:
    // height below 0 is the em size in pixels; above 0 the cell height
    // (ascent and descent), the two ways a font size is asked for. Null when
    // the face cannot be loaded.
    static std::unique_ptr<Font> Create(FontFace face, int height);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int TextWidth(std::string_view text) const;
    // The baseline is at y; pixels outside the target are left out.
    void DrawText(Surface16& target, std::string_view text, int x, int y, uint16_t colour) const;
    int PixelSize() const;
    // Above and below the baseline.
    int Ascent() const;
    int Descent() const;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The folder of the font files, ending in '/'.
std::string FontFolder();

}  // namespace platform
