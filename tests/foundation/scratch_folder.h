#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"

// A fresh folder for one test under the build folder, with a temporary
// folder of its own inside, so that a test can see every file it leaves.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "foundation" /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "tmp");
        platform::SetTemporaryFolder((root_ / "tmp").string());
    }
    ~ScratchFolder()
    {
        platform::SetTemporaryFolder("");
        platform::SetFileCreationFails(false);
        std::filesystem::remove_all(root_);
    }

    // Paths as the game writes them (ASCII here), ending in '/' for folders.
    std::string Folder() const { return root_.string() + "/"; }
    std::string TempFolder() const { return root_.string() + "/tmp/"; }
    std::string Path(const std::string& name) const { return Folder() + name; }

    static std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Names in a folder, sorted, for comparing with what a test expects.
    static std::vector<std::string> Names(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> TempNames() const { return Names(root_ / "tmp"); }

private:
    std::filesystem::path root_;
};
