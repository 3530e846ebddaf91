#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Game text is Windows-1252; the outside world (file names, text input) is
// UTF-8. Characters that have no Windows-1252 form are dropped.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view text);
// The Unicode code point of one Windows-1252 byte; the five unassigned bytes
// keep their C1 control point.
char32_t Cp1252CodePoint(uint8_t byte);

}  // namespace platform
