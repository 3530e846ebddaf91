#pragma once
#include <functional>
#include <string>

class FileStream;

// The HAVAL digest, as hex, of what write puts in a file.
std::string StreamDigest(const std::function<void(FileStream&)>& write);
