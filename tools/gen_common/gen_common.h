#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace gencommon {

// Sets error to "line N: what" and returns false, for parsers' early exits.
bool Fail(std::string& error, int line, std::string_view what);

// Appends bytes as a C string literal: printable ASCII as it is, anything
// else (and the quote, the backslash and '?', which could start a trigraph)
// as a three-digit octal escape, so that no following character can join it.
void AppendLiteral(std::string& out, std::string_view bytes);

// Turns a checked source text into generated C++ text; false with an error
// ("line N: what") when the source breaks a rule.
using Generator = std::function<bool(std::string_view source, std::string& generated, std::string& error)>;

// The whole of a generator tool "NAME INPUT OUTPUT": removes the old output
// first and writes the new one through a temporary file, so that a failed run
// leaves no stale or half-written source behind. Returns the exit status.
int RunGenerator(int argc, char** argv, const char* usage, const Generator& generate);

}  // namespace gencommon
