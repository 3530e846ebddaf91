// What the checks of the program folder's pictures share: the picture list,
// looked up by number, and the files picgen wrote from it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue.h"

namespace picture_list {

inline const std::vector<picgen::Entry>& Catalogue() {
    static std::vector<picgen::Entry> entries = [] {
        std::vector<picgen::Entry> e;
        std::string error;
        if (!picgen::ReadCatalogue(std::string(GAME_SOURCE_DIR) + "/data/pictures.tsv", e, error)) ADD_FAILURE() << error;
        return e;
    }();
    return entries;
}

inline const picgen::Entry* Find(int number) {
    for (const picgen::Entry& e : Catalogue())
        if (e.number == number) return &e;
    return nullptr;
}

inline std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string PicturePath(int number) {
    return std::string(GAME_PROGRAM_DIR) + "/BMP/" + std::to_string(number) + ".bmp";
}

}  // namespace picture_list
