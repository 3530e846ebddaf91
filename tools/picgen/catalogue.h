// The picture list: one line per picture number with its size, how it is
// used, how it is drawn and what it is for.
#pragma once

#include <string>
#include <vector>

namespace picgen {

enum class Use {
    kScreen,        // screen picture, opaque
    kScreenKeyed,   // screen picture with magenta transparent pixels
    kFont,          // bitmap font: black glyphs on white only
    kTexture,       // texture, opaque
    kTextureKeyed,  // texture with magenta transparent texels
};

struct Entry {
    int number = 0;
    int width = 0;
    int height = 0;
    Use use = Use::kScreen;
    std::string recipe;  // drawing recipe, "name" or "name:argument"
    std::string label;   // text shown in the picture, UTF-8
    std::string layout;  // extra drawing steps, "op args; op args"
    std::string purpose;
    int line = 0;
};

bool ParseUse(const std::string& text, Use& use);
// Whole-field parsing shared by the list and the tables beside it.
bool ParseInt(const std::string& text, int& value);
std::vector<std::string> Split(const std::string& text, char separator);
bool UseAllowsKey(Use use);

// Reads and checks the whole list; false with a message naming the line.
bool ReadCatalogue(const std::string& path, std::vector<Entry>& entries, std::string& error);

}  // namespace picgen
