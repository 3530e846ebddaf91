#pragma once
#include <string>
#include <string_view>

namespace platform {

// Game text is Windows-1252; the outside world (file names, text input) is
// UTF-8. Characters that have no Windows-1252 form are dropped.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace platform
