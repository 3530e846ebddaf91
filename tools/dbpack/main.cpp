// dbpack TABLES_FOLDER SOUND_LIST OUTPUT.cpp: checks the readable database
// tables, and the sound numbers they name against the sound list, and writes
// the packed block as a C++ source. Any broken rule fails the build.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dbpack.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: dbpack TABLES_FOLDER SOUND_LIST OUTPUT.cpp\n");
        return 2;
    }
    dbpack::Database db;
    dbpack::SoundList sounds;
    dbpack::Diagnostics diag;
    bool tables = dbpack::ReadDatabase(argv[1], &db, &diag);
    if (dbpack::ReadSoundList(argv[2], &sounds, &diag) && tables)
        dbpack::ValidateDatabase(db, sounds, &diag);
    if (!diag.Ok()) {
        for (const std::string& e : diag.errors)
            std::fprintf(stderr, "dbpack: %s\n", e.c_str());
        return 1;
    }
    std::filesystem::path out = argv[3];
    std::filesystem::path temp = out;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << dbpack::BlockAsSource(dbpack::PackDatabase(db));
        if (!file) {
            std::fprintf(stderr, "dbpack: cannot write %s\n", temp.string().c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, out, ec);
    if (ec) {
        std::fprintf(stderr, "dbpack: cannot write %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
