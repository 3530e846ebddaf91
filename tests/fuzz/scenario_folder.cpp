// The battle selection screen lists "Saved Games" and "Scenarios", which
// hold whatever the player or anyone else put there: any names and any
// kinds of entries (files, folders, FIFOs, links, links to nothing) must be
// listed or passed by, never waited on. What is listed is a regular file of
// the extension asked for, in the list's order, whose header reads or is
// refused; the clean-up at start-up removes staging files of the game's own
// naming and nothing else.
//
// An input is a list of entries: a kind byte (low three bits: file, folder,
// FIFO, link to the entry before, link to nothing; bit 7: "Scenarios"), a
// name length and the name, then for a file a content length and content.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "fuzz_input_file.h"
#include "game/game_file_header.h"

namespace fs = std::filesystem;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const fs::path& Root()
{
    static const fs::path root =
        FuzzInputFile::Folder() / ("fuzz_scenario_folder_" + std::to_string(static_cast<long>(getpid())));
    return root;
}

struct CleanUp {
    ~CleanUp()
    {
        std::error_code ignored;
        fs::remove_all(Root(), ignored);
    }
};

const char* const kFolders[2] = {"Saved Games", "Scenarios"};

bool EndsWithExtension(const std::string& name, const char* extension)
{
    if (name.size() < 4 || name[name.size() - 4] != '.')
        return false;
    for (int i = 0; i < 3; ++i) {
        char c = name[name.size() - 3 + static_cast<size_t>(i)];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i])
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CleanUp cleanUp;
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    for (const char* folder : kFolders)
        fs::create_directories(Root() / folder);

    std::vector<std::string> made;  // the names made, as on disk
    size_t i = 0;
    while (i + 2 <= size && made.size() < 24) {
        const uint8_t kind = data[i];
        const size_t nameLength = data[i + 1] % 40;
        i += 2;
        if (i + nameLength > size)
            break;
        std::string name(reinterpret_cast<const char*>(data + i), nameLength);
        i += nameLength;
        for (char& c : name) {
            if (c == '/' || c == '\0')
                c = '_';
        }
        if (name.empty() || name == "." || name == "..")
            continue;
        const fs::path path = Root() / kFolders[kind >> 7] / name;
        if (fs::exists(fs::symlink_status(path, ignored)))
            continue;
        switch (kind & 7) {
        case 0:
        default: {
            size_t length = i < size ? data[i++] : 0;
            length = std::min(length, size - i);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + i),
                                                         static_cast<std::streamsize>(length));
            i += length;
            break;
        }
        case 1:
            fs::create_directory(path, ignored);
            break;
        case 2:
            ::mkfifo(path.c_str(), 0600);
            break;
        case 3:
            if (!made.empty())
                fs::create_symlink(made.back(), path, ignored);
            break;
        case 4:
            fs::create_symlink(Root() / "nothing", path, ignored);
            break;
        }
        if (fs::exists(fs::symlink_status(path, ignored)))
            made.push_back(path.string());
    }

    // What the clean-up must remove: regular files (or links to them) named
    // as the game names its staging files, whose maker no longer runs.
    std::vector<bool> staging;
    for (const std::string& path : made)
        staging.push_back(IsLeftoverTempFileName(fs::path(path).filename().string()) &&
                          fs::is_regular_file(fs::status(path, ignored)));

    FileServices files;
    files.SetProgramFolder(PString255(std::string_view(Root().string() + "/")));
    for (const char* folder : kFolders) {
        for (const char* type : {kBattleFileType, kOperationFileType}) {
            OrderedHandleList* list = files.ListFolderFiles(folder, type);
            for (int32_t n = 0; n < list->Count(); ++n) {
                const FolderEntry& entry = *list->GetAs<FolderEntry>(n);
                Check(EndsWithExtension(std::string(entry.name.View()), type));
                if (n > 0)
                    Check(CompareFolderEntries(list->Get(n - 1), list->Get(n), nullptr) <= 0);
                // Only regular files are listed, so the open never waits.
                FileStream* stream = files.OpenListedFile(entry, kFileModeReadPlain);
                Check(stream != nullptr);
                GameFileHeader header;
                if (ReadGameFileHeader(*stream, header) == GameFileCheck::kAccepted)
                    Check(header.turns >= -kMostHeaderTurns && header.turns <= kMostHeaderTurns &&
                          header.unitCount >= 0 && header.unitCount <= kMostHeaderUnits);
                stream->Close();
                delete stream;
            }
            delete list;
        }
        files.RemoveStaleStagingFiles(folder);
    }
    for (size_t n = 0; n < made.size(); ++n) {
        Check(fs::exists(fs::symlink_status(made[n], ignored)) != staging[n]);
    }
    return 0;
}
