// Text of 3D frames: glyphs of the bitmap fonts are put together on a
// scratch strip in the text colour and copied onto the back buffer, and the
// mouse cursor is a keyed sprite.
#include <algorithm>

#include "foundation/handle_list.h"
#include "platform/backend.h"
#include "render/bitmap_font.h"
#include "render/renderer.h"
#include "render/render_host.h"

namespace {

constexpr int32_t kScratchHeight = 15;

// A loaded picture is on the application's live list, which deletes it when
// the application goes.
bool OnLiveList(const Picture* picture)
{
    return GetRenderHost().IsPictureLive(picture);
}

// Pictures on the application's live list are its own to delete once it
// quits or is gone (they may be gone already); the others are still ours.
template <class P>
void ReleasePicture(P*& picture, bool listed)
{
    const bool applicationsOwn = GetRenderHost().OwnsLivePictures();
    if (listed && applicationsOwn)
        picture = nullptr;
    else
        DeleteAndNull(picture);
}

}  // namespace

uint16_t Renderer::PackScreenColour(uint8_t red, uint8_t green, uint8_t blue) const
{
    const platform::PixelFormat format = screen_ ? screen_->format : platform::PixelFormat::k565;
    return PackPixel(static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue, format);
}

int32_t Renderer::ScreenWidth() const { return screen_ ? screen_->width : (device_ ? device_->Width() : 0); }

int32_t Renderer::ScreenHeight() const { return screen_ ? screen_->height : (device_ ? device_->Height() : 0); }

void Renderer::LoadFont(int n)
{
    if (n < 0 || n >= kFontCount || fonts_[n] != nullptr)
        return;
    fonts_[n] = new FontPicture(n);
    // A font that fails to load stays without a surface and draws nothing.
    fonts_[n]->Load(kPictureScreenKeyed, kFirstFontPicture + n, 0);
    fontListed_[n] = OnLiveList(fonts_[n]);
}

int32_t Renderer::TextWidth(std::string_view text, int font) const
{
    if (font == 2)
        return kFixedGlyphWidth * static_cast<int32_t>(text.size());
    int32_t width = 0;
    for (char c : text)
        width += GlyphWidth(font, static_cast<uint8_t>(c));
    return width;
}

void Renderer::DrawText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
                        uint8_t blue)
{
    if (pickMode_ != 0 || font < 0 || font >= kFontCount)
        return;
    // Tested before alignment: right-aligned text at the screen's width is
    // not drawn either.
    if (x < 0 || x >= ScreenWidth() || y < kBitmapFontMetrics[font].ascent || y >= ScreenHeight())
        return;
    QueuedText item;
    item.text.AssignView(text);
    item.x = x;
    item.y = y;
    item.alignment = alignment;
    item.font = font;
    item.red = red;
    item.green = green;
    item.blue = blue;
    if (drawingText_) {
        DrawTextNow(item);
        return;
    }
    if (!textQueue_) {
        textQueue_ = new HandleList;
        textQueue_->Init();
    }
    textQueue_->Append(new QueuedText(item));
}

void Renderer::DrawTextNow(const QueuedText& item)
{
    const int font = item.font;
    const FontPicture* picture = fonts_[font];
    const platform::Surface16* glyphs = picture ? picture->Surface() : nullptr;
    if (!glyphs || !screen_)
        return;
    const std::string_view text = item.text.View();
    const int32_t width = TextWidth(text, font);
    if (width == 0)
        return;
    int32_t x = item.x;
    if (item.alignment == 0)
        x -= width / 2;
    else if (item.alignment == 1)
        x -= width;
    const int32_t screenWidth = ScreenWidth();
    const int32_t drawn = std::min(width, screenWidth);

    // White is the scratch strip's key, so white text is moved off it.
    const uint16_t white = PackScreenColour(255, 255, 255);
    uint8_t blue = item.blue;
    if (item.red > 250 && item.green > 250 && blue > 250)
        blue = 244;
    uint16_t colour = PackScreenColour(item.red, item.green, blue);
    if (colour == white)
        colour = PackScreenColour(item.red, item.green, 244);

    if (textScratch_.width != screenWidth || textScratch_.format != screen_->format) {
        textScratch_.Resize(screenWidth, kScratchHeight);
        textScratch_.format = screen_->format;
    }
    for (int32_t row = 0; row < kScratchHeight; ++row)
        std::fill(textScratch_.Row(row), textScratch_.Row(row) + drawn, colour);

    // The glyphs' black pixels are left out, so the text colour stays there;
    // their background covers the rest.
    const int32_t rowHeight = kBitmapFontMetrics[font].rowHeight;
    const uint16_t* glyphKey = picture->ColourKey();
    int32_t s = 0;
    for (char ch : text) {
        uint8_t code = static_cast<uint8_t>(ch);
        if (s >= drawn)
            break;
        if (code < 32) {
            // The fixed font counts every character: an empty cell keeps the
            // strip from showing a bar of text colour there.
            if (font != 2)
                continue;
            code = ' ';
        }
        const int32_t glyphWidth = GlyphWidth(font, code);
        const int32_t index = GlyphIndex(code);
        const int32_t gx = picture->GlyphX(code);
        const int32_t top = index / kGlyphsPerRow * rowHeight;
        const Rect glyph{gx, top, gx + std::min(glyphWidth, drawn - s), top + rowHeight};
        BlitSurface(*glyphs, glyph, textScratch_, s, 0, glyphKey);
        s += glyphWidth;
    }

    Rect strip{0, 0, drawn, rowHeight};
    if (x < 0) {
        strip.left = -x;
        x = 0;
        if (strip.left >= drawn)
            return;
    }
    if (x + strip.Width() > screenWidth)
        strip.right = strip.left + (screenWidth - x);
    // A strip that would pass the bottom of the screen is not copied.
    BlitSurface(textScratch_, strip, *screen_, x, item.y - kBitmapFontMetrics[font].ascent, &white);
}

void Renderer::DrawQueuedText()
{
    if (!textQueue_)
        return;
    drawingText_ = true;
    for (int32_t i = 0; i < textQueue_->Count(); ++i)
        DrawTextNow(*textQueue_->GetAs<QueuedText>(i));
    textQueue_->Clear(true);
    drawingText_ = false;
}

int32_t Renderer::QueuedTextCount() const { return textQueue_ ? textQueue_->Count() : 0; }

void Renderer::LoadFontsAndCursor()
{
    for (int n = 0; n < kFontCount; ++n)
        LoadFont(n);
    LoadCursorPicture(GetRenderHost().HasSeparate3DDevice());
}

void Renderer::LoadCursorPicture(bool ownCursor)
{
    ReleasePicture(cursorPicture_, cursorListed_);
    cursorHidden_ = false;
    if (ownCursor)
        cursorPicture_ = LoadPicture(kPictureScreenKeyed, kCursorPicture);
    cursorListed_ = OnLiveList(cursorPicture_);
}

void Renderer::DrawCursor(int32_t x, int32_t y)
{
    if (!cursorPicture_ || cursorHidden_ || !screen_)
        return;
    platform::Surface16* sprite = cursorPicture_->Surface();
    if (!sprite)
        return;
    const uint16_t key = PackScreenColour(255, 0, 255);
    cursorPicture_->SetColourKey(key);
    // The cursor stops short of the right and bottom edges.
    const int32_t screenWidth = ScreenWidth(), screenHeight = ScreenHeight();
    const bool limited = x > screenWidth - 2 || y > screenHeight - 3;
    x = std::min(x, screenWidth - 2);
    y = std::min(y, screenHeight - 3);
    const int32_t width = std::min(sprite->width, screenWidth - x);
    const int32_t height = std::min(sprite->height, screenHeight - y);
    if (width > 0 && height > 0)
        BlitSurface(*sprite, Rect{0, 0, width, height}, *screen_, x, y, &key);
    if (limited && platform::gBackend)
        platform::gBackend->SetCursorPosition({x, y});
}

void Renderer::ShowCursor(bool show)
{
    if (cursorPicture_) {
        cursorHidden_ = !show;
        return;
    }
    GetRenderHost().SetSystemCursorVisible(show);
}

void Renderer::ReleaseTextAndCursor()
{
    DeleteAndNull(textQueue_);
    ReleasePicture(cursorPicture_, cursorListed_);
    for (int n = 0; n < kFontCount; ++n)
        ReleasePicture(fonts_[n], fontListed_[n]);
}
