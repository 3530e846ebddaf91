// The status display under the battle view: its two backgrounds, the small
// state plaques and marks drawn over them, and the nationality flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "text.h"

namespace picgen {

// args: "unit" or "overview" (the overview's button face reads label).
bool DrawBattlePanel(const std::vector<std::string>& args, const std::u32string& label, Text& text, std::uint32_t seed,
                     Image& img, std::string& error);
// A state plaque: args tone, then an optional mark drawn at its left
// ("chevrons3", "pips2of5", "gauge4of8", or a symbol such as "clock").
bool DrawStateTag(const std::vector<std::string>& args, const std::u32string& label, Text& text, std::uint32_t seed,
                  Image& img, std::string& error);
// A small keyed symbol: args its name ("casualty", "gammon", "panzerfaust", ...).
bool DrawPanelMark(const std::vector<std::string>& args, Text& text, std::uint32_t seed, Image& img, std::string& error);
// args: the nation, as DrawNationalFlag knows it; framed for the panel.
bool DrawPanelFlag(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error);

}  // namespace picgen
