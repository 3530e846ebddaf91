// The application's low-level drawing in 2D and 3D, the screen's pixel
// format, the switch between the two displays and the picture list.
#include <algorithm>
#include <bit>

#include "platform/backend.h"
#include "platform/text_renderer.h"
#include "shell/application.h"
#include "shell/display_service.h"
#include "render/texture_service.h"

namespace {

// Bounds are checked for each pixel, so DrawLine and PutPen can walk through points off the
// surface and only the visible part is written.
void PutPixel(platform::Surface16& target, int32_t x, int32_t y, uint16_t colour)
{
    if (x >= 0 && y >= 0 && x < target.width && y < target.height)
        target.Row(y)[x] = colour;
}

// A wide pen is round: a disc of the pen's width around each point.
void PutPen(platform::Surface16& target, int32_t x, int32_t y, uint16_t colour, int32_t width)
{
    // Widths of 1 and below, zero and negatives included, all draw a single pixel.
    if (width <= 1) {
        PutPixel(target, x, y, colour);
        return;
    }
    // An even width cannot be centred, so the extra column and row fall to the right and below:
    // width 4 covers x - 1 to x + 2.
    const int32_t base = (width - 1) / 2;
    for (int32_t j = 0; j < width; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            // Distances are doubled to keep the centre of an even width in whole numbers. For
            // width 4, dx runs -3, -1, 1, 3: a corner gives 9 + 9 = 18, above 16, and is left out,
            // while its neighbour gives 9 + 1 = 10 and is drawn.
            const int32_t dx = 2 * i - (width - 1), dy = 2 * j - (width - 1);
            if (dx * dx + dy * dy <= width * width)
                PutPixel(target, x - base + i, y - base + j, colour);
        }
    }
}

}  // namespace

platform::Surface16* Application::DrawingTarget() const
{
    // Null means there is nothing to draw on yet; the 2D drawing methods test for it and return
    // without drawing.
    platform::Backend* backend = platform::gBackend;
    if (backend == nullptr || !backend->HasDisplay())
        return nullptr;
    return drawToFront_ ? &backend->FrontSurface() : &backend->BackSurface();
}

void Application::FillRect(const Rect& rect, uint16_t colour)
{
    if (threeDMode_) {
        if (FrameRenderer* renderer = ActiveRenderer())
            renderer->FillRect(rect, colour);
        return;
    }
    platform::Surface16* target = DrawingTarget();
    if (target == nullptr)
        return;
    // The copy is widened by one so the right and bottom edges are filled too: left 10 and right
    // 20 fill columns 10 to 20, eleven pixels. An edge already at the surface's limit is not
    // moved.
    Rect r = rect;
    if (r.right < target->width)
        ++r.right;
    if (r.bottom < target->height)
        ++r.bottom;
    int32_t left = std::max(r.left, 0);
    int32_t top = std::max(r.top, 0);
    int32_t right = std::min(r.right, target->width);
    int32_t bottom = std::min(r.bottom, target->height);
    // A rectangle wholly above, below or upside down gives no rows. One wholly to the side gives
    // left beyond right, and the max then makes the filled range empty instead of reversed.
    for (int32_t y = top; y < bottom; ++y)
        std::fill(target->Row(y) + left, target->Row(y) + std::max(left, right), colour);
}

void Application::FrameRect(const Rect& rect, uint16_t colour)
{
    // The lines run head to tail because a thin 2D line omits its last point: each corner is drawn
    // by the line that starts there. Reversing one line would leave a corner open.
    DrawLine(rect.left, rect.top, rect.right, rect.top, colour, 1);
    DrawLine(rect.right, rect.top, rect.right, rect.bottom, colour, 1);
    DrawLine(rect.right, rect.bottom, rect.left, rect.bottom, colour, 1);
    DrawLine(rect.left, rect.bottom, rect.left, rect.top, colour, 1);
}

void Application::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t width)
{
    if (threeDMode_) {
        if (FrameRenderer* renderer = ActiveRenderer())
            renderer->DrawLine(x1, y1, x2, y2, colour, width);
        return;
    }
    platform::Surface16* target = DrawingTarget();
    if (target == nullptr)
        return;
    // The pen takes an 8-bit colour, which lands on the same 16-bit value.
    const uint32_t rgb = UnpackColour16(colour);
    // For a five-bit channel, 30 unpacks to 30 * 255 / 31 = 246, and 246 >> 3 is 30 again.
    const uint16_t pen = PackColour16(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    // Bresenham's algorithm, with dy kept negative so one error term serves every direction. From
    // (0,0) to (4,2) the error starts at 4 - 2 = 2 and a thin line draws (0,0), (1,1), (2,1) and
    // (3,2).
    const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int32_t error = dx + dy;
    int32_t x = x1, y = y1;
    while (true) {
        // When both ends are the same point, a thin line draws nothing and a wide one draws a
        // single disc.
        const bool last = x == x2 && y == y2;
        // A thin line leaves its end point out; a wide one has round ends.
        if (last && width <= 1)
            break;
        PutPen(*target, x, y, pen, width);
        if (last)
            break;
        // Taken once before either step, so both tests see the same error and a diagonal move can
        // change x and y together.
        const int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// Does not look at the display mode: pixels go straight to the surface DrawingTarget returns, and
// the source is never scaled.
void Application::BlitPicture(const platform::Surface16* surface, int32_t x, int32_t y, const Rect& source,
                              const uint16_t* key)
{
    platform::Surface16* target = DrawingTarget();
    if (surface == nullptr || target == nullptr)
        return;
    Rect s = source;
    // Whatever lies outside either surface is left out.
    if (s.left < 0) {
        // The destination moves by the amount cut off, so this must come before the zeroing: left
        // -5 with x 10 becomes left 0 with x 15.
        x -= s.left;
        s.left = 0;
    }
    if (s.top < 0) {
        y -= s.top;
        s.top = 0;
    }
    if (x < 0) {
        // Columns off the target's left side are skipped in the source: x -8 moves left on by 8.
        s.left -= x;
        x = 0;
    }
    if (y < 0) {
        s.top -= y;
        y = 0;
    }
    // Relies on the final left and x from the steps above. With a target 640 wide, x 600 and left
    // 8, right is at most 48.
    s.right = std::min({s.right, surface->width, s.left + (target->width - x)});
    s.bottom = std::min({s.bottom, surface->height, s.top + (target->height - y)});
    // Clipping can leave nothing or even a negative size, which must not reach the pointer
    // arithmetic and copy below.
    if (s.right <= s.left || s.bottom <= s.top)
        return;
    for (int32_t row = s.top; row < s.bottom; ++row) {
        const uint16_t* from = surface->Row(row) + s.left;
        uint16_t* to = target->Row(y + row - s.top) + x;
        if (key == nullptr) {
            std::copy(from, from + (s.right - s.left), to);
            continue;
        }
        // The key is compared with the raw 16-bit pixel, so it has to be packed in the same format
        // as the surface.
        for (int32_t i = 0; i < s.right - s.left; ++i) {
            if (from[i] != *key)
                to[i] = from[i];
        }
    }
}

const platform::Font* Application::FontAt(int32_t index) const
{
    // A bad index gives the same null as a font that could not be made, so callers need one test
    // for both.
    return index >= 0 && index < kFontCount ? fonts_[index] : nullptr;
}

void Application::DrawText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                           uint8_t green, uint8_t blue)
{
    if (threeDMode_) {
        if (FrameRenderer* renderer = ActiveRenderer())
            renderer->DrawText(text, x, y, alignment, font, red, green, blue);
        return;
    }
    DrawPlatformText(text, x, y, alignment, font, red, green, blue);
}

void Application::DrawPlatformText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font,
                                   uint8_t red, uint8_t green, uint8_t blue)
{
    platform::Surface16* target = DrawingTarget();
    const platform::Font* face = FontAt(font);
    if (target == nullptr || face == nullptr)
        return;
    // Alignment works by moving x left: a text 101 wide moves 50 when centred and 101 when it ends
    // at x. Other values leave x alone.
    const int32_t width = face->TextWidth(text);
    if (alignment == 0)
        x -= width / 2;
    else if (alignment == 1)
        x -= width;
    face->DrawText(*target, text, x, y, PackColour16(red, green, blue));
}

int32_t Application::TextWidthOf(std::string_view text, int32_t font) const
{
    // Measures with whatever DrawText would draw with in this mode, so widths from one mode should
    // not be kept for the other.
    if (threeDMode_) {
        FrameRenderer* renderer = ActiveRenderer();
        return renderer != nullptr ? renderer->TextWidth(text, font) : 0;
    }
    const platform::Font* face = FontAt(font);
    return face != nullptr ? face->TextWidth(text) : 0;
}

int32_t TextWidth(const PString* text, int32_t font)
{
    if (text == nullptr || gApplication == nullptr)
        return 0;
    return gApplication->TextWidthOf(text->View(), font);
}

void Application::CopyToFront(const Rect& rect)
{
    if (!active_)
        return;
    platform::gBackend->CopyToFront({rect.left, rect.top, rect.right, rect.bottom});
}

void Application::SetCursorVisible(bool show)
{
    // Falls back to the system cursor when 3D mode is on but no renderer exists.
    FrameRenderer* renderer = ActiveRenderer();
    if (threeDMode_ && renderer != nullptr)
        renderer->SetCursorVisible(show);
    else
        SetSystemCursorVisible(show);
}

void Application::SetSystemCursorVisible(bool show)
{
    platform::gBackend->ShowCursor(show);
}

void Application::SetShownArea(const Rect& area)
{
    // Stored even in 3D mode, where it has no effect, so that a return to 2D can apply it again.
    shownArea_ = area;
    ApplyShownArea();
}

void Application::ApplyShownArea()
{
    if (platform::gBackend == nullptr)
        return;
    if (threeDMode_)
        platform::gBackend->SetShownArea({});
    else
        platform::gBackend->SetShownArea({shownArea_.left, shownArea_.top, shownArea_.right, shownArea_.bottom});
}

void Application::ToggleDisplayMode(bool threeD)
{
    if (threeDMode_ == threeD)
        return;
    // Set before ApplyShownArea, which reads it to choose between the whole screen and the stored
    // area.
    threeDMode_ = threeD;
    ApplyShownArea();
    // One display serves both modes.
    if (!separate3DDevice_)
        return;
    // Textures are released while the old display still exists and reloaded only once the new one
    // is up and the root pane resized.
    if (textureCache_ != nullptr)
        textureCache_->ReleaseTextures();
    if (threeD) {
        display_->ReleaseDisplay(true);
        SelectDisplayDevice();
        display_->ReportVideoMemory();
    } else {
        display_->DeleteRenderer();
        display_->ReleaseDisplay(false);
        display_->SetUp2DDisplay();
        SetSystemCursorVisible(true);
    }
    rootPane_->ResizeToScreen();
    if (textureCache_ != nullptr)
        textureCache_->ReloadTextures();
}

// --- Pixel format

void Application::ReadPixelFormat()
{
    const platform::PixelMasks masks = platform::gBackend->Masks();
    // An empty mask counts 32 zeros, limited to 16: packing then shifts that channel out of the
    // 16-bit result, and unpacking reads it as 0.
    auto shiftOf = [](uint32_t mask) { return std::min(std::countr_zero(mask), 16); };
    // The loss is how many low bits of an 8-bit channel are dropped. Mask 0x07E0 has six bits,
    // giving loss 2 and shift 5; 0xF800 has five, giving loss 3 and shift 11.
    auto lossOf = [](uint32_t mask) { return std::popcount(mask) >= 6 ? 2 : 3; };
    redShift_ = shiftOf(masks.red);
    redLoss_ = lossOf(masks.red);
    greenShift_ = shiftOf(masks.green);
    greenLoss_ = lossOf(masks.green);
    blueShift_ = shiftOf(masks.blue);
    blueLoss_ = lossOf(masks.blue);
    // Must follow the shifts and losses, which PackColour16 uses. With 5-6-5 masks the key becomes
    // 0xF81F.
    colourKey_[0] = colourKey_[1] = PackColour16(255, 0, 255);
    gColourBlack = PackColour16(0, 0, 0);
    gColourWhite = PackColour16(255, 255, 255);
    if (rootPane_ != nullptr)
        rootPane_->ResizeToScreen();
}

uint16_t Application::PackColour16(uint8_t red, uint8_t green, uint8_t blue) const
{
    // In 5-6-5, (255, 128, 0) gives 31 << 11 plus 32 << 5, which is 0xFC00.
    return static_cast<uint16_t>((red >> redLoss_) << redShift_ | (green >> greenLoss_) << greenShift_ |
                                 (blue >> blueLoss_) << blueShift_);
}

uint32_t Application::UnpackColour16(uint16_t pixel) const
{
    auto channel = [pixel](int32_t shift, int32_t loss) {
        // Scaling by the channel's largest value makes a full channel 255, where a plain shift
        // back would give only 248 for five bits.
        const uint32_t most = (1u << (8 - loss)) - 1;
        return ((static_cast<uint32_t>(pixel) >> shift) & most) * 255 / most;
    };
    return 0xFF000000u | channel(redShift_, redLoss_) << 16 | channel(greenShift_, greenLoss_) << 8 |
           channel(blueShift_, blueLoss_);
}

uint16_t Application::PackTextColour16(uint8_t red, uint8_t green, uint8_t blue) const
{
    // The packed value decides: near-white colours that pack to white would
    // vanish with the key as surely as white itself.
    const uint16_t packed = PackColour16(red, green, blue);
    // In 5-6-5, 244 >> 3 is 30 rather than 31, so white text becomes 0xFFFE, one step of blue away
    // from 0xFFFF.
    return packed == PackColour16(255, 255, 255) ? PackColour16(red, green, 244) : packed;
}

// --- Pictures

void Application::RegisterPicture(BaseObject* picture, bool add)
{
    if (livePictures_ == nullptr || picture == nullptr)
        return;
    if (add) {
        // Registering a picture twice keeps one entry, so a single removal is enough.
        if (!livePictures_->Contains(picture))
            livePictures_->Append(picture);
    } else if (!tearingDownPictures_) {
        // Skipped while tearingDownPictures_ is set, so pictures reporting their removal then do
        // not change the list.
        livePictures_->Remove(picture, false);
    }
}

bool Application::IsPictureMissing(int32_t) const
{
    // Nothing marks a picture missing: a failed load is tried again the
    // next time it is asked for.
    return false;
}
