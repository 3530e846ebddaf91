#pragma once
// Text outputs checked against files under tests/fixtures; run a test with
// GAME_UPDATE_GOLDEN=1 to rewrite its file after a change made on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Compares with tests/fixtures/FOLDER/NAME, naming the first line that differs.
inline void ExpectMatchesTextGolden(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::filesystem::path dir = std::filesystem::path(GAME_FIXTURES_DIR) / folder;
    const std::string path = (dir / name).string();
    const char* update = std::getenv("GAME_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(dir);
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden " << path << " (run with GAME_UPDATE_GOLDEN=1)";
    std::ostringstream expected;
    expected << in.rdbuf();
    if (expected.str() == text)
        return;
    std::istringstream a(expected.str()), b(text);
    std::string lineA, lineB;
    int line = 1;
    while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB)
        ++line;
    ADD_FAILURE() << path << " differs first at line " << line << ":\n  golden: " << lineA << "\n  now:    " << lineB;
}
