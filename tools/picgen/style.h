// The look of the interface: painted steel plates in military colours,
// bevelled buttons with stencil-like labels, insignia and pictograms.
#pragma once

#include <cstdint>
#include <string>

#include "image.h"
#include "text.h"

namespace picgen::style {

constexpr Rgb kOlive{86, 92, 54};
constexpr Rgb kOliveDark{50, 56, 34};
constexpr Rgb kKhaki{166, 150, 104};
constexpr Rgb kKhakiLight{204, 192, 150};
constexpr Rgb kFieldGrey{94, 101, 94};
constexpr Rgb kRust{124, 50, 34};
constexpr Rgb kCream{238, 228, 192};
constexpr Rgb kAmber{255, 208, 96};
constexpr Rgb kInk{22, 24, 16};
constexpr Rgb kListInside{34, 38, 26};

// Button states, one per strip frame.
enum class Look { kNormal, kPressed, kDisabled, kHover, kPressedHover };

// A named base colour ("olive", "rust", "grey", "khaki", "field", "dark"); olive when unknown.
Rgb ToneNamed(const std::string& name);

// Painted steel: gradient, mottling, grain and raised edges.
void Plate(Image& img, int x, int y, int w, int h, Rgb base, std::uint32_t seed, bool rivets = false);
// A sunken area, such as behind a text field or a list.
void Well(Image& img, int x, int y, int w, int h, Rgb inside, std::uint32_t seed);
// A thin engraved line around a rectangle.
void Groove(Image& img, int x, int y, int w, int h, Rgb base);
// Text with a dark shadow below and right.
void ShadowText(Image& img, Text& text, Face face, int size, int x, int baseline, const std::u32string& s,
                Rgb colour, int align);
// A button face with its label centred; the label shrinks to fit.
void ButtonFace(Image& img, Text& text, int x, int y, int w, int h, Look look, const std::u32string& label,
                Rgb base, std::uint32_t seed);

// Insignia and pictograms, drawn in the given box or around the given centre.
void BalkenKreuz(Image& img, double cx, double cy, double size);
void AlliedStar(Image& img, double cx, double cy, double radius, Rgb colour, bool ring);
void TankSilhouette(Image& img, double x, double baseline, double length, Rgb colour, double alpha, bool facingLeft);
void Pictogram(Image& img, const std::string& name, int x, int y, int w, int h, Rgb colour);
// A force's shield as the force lists show it: its field, a stripe across
// the top where the force has one, and its letters ("Am", "SS", ...), inside
// the box from (x0, y0) to (x1, y1). False for letters of no force.
// baseline: where the letters stand; below 0, near the shield's foot.
bool ForceShield(Image& img, Text& text, double x0, double y0, double x1, double y1, const std::u32string& letters,
                 double baseline = -1.0);
// Small control symbols: arrows, turns, raise and lower, playback controls.
// False for an unknown name.
bool Icon(Image& img, const std::string& name, int x, int y, int w, int h, Rgb colour);
// A button face carrying an icon instead of a label.
bool IconFace(Image& img, int x, int y, int w, int h, Look look, const std::string& icon, Rgb base, std::uint32_t seed);

}  // namespace picgen::style
