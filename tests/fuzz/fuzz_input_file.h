#pragma once
// The readers under test take a file: each input goes to a file of this
// process's own, so that fuzzers running at once never read each other's
// inputs. The file goes when the process ends. Shared memory is used where
// the system has it: a save forces its file to the disk, which on a real
// disk costs far more than the reading being tested.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

class FuzzInputFile {
public:
    explicit FuzzInputFile(const char* name)
        : path_((Folder() / (std::string(name) + "_" + std::to_string(static_cast<long>(getpid())) + ".bin")).string())
    {
    }
    // Where the inputs go: shared memory, else the temporary folder.
    static std::filesystem::path Folder()
    {
        std::error_code ignored;
        if (std::filesystem::is_directory("/dev/shm", ignored))
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }
    ~FuzzInputFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    // False when the file could not be written.
    bool Write(const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr)
            return false;
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && written;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
