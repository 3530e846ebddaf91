// surnamegen INPUT.tsv OUTPUT.cpp: checks the surname and rank table and
// writes it as a C++ source in Windows-1252. Any fault in the table fails the
// build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "surnamegen/surname_source.h"

namespace {

bool ReadWhole(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

// Through a temporary file, so that a failed run leaves no half-written source.
bool WriteWhole(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: surnamegen INPUT.tsv OUTPUT.cpp\n");
        return 2;
    }
    std::filesystem::path output = argv[2];
    std::error_code ec;
    std::filesystem::remove(output, ec);

    std::string source;
    if (!ReadWhole(argv[1], source)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    surnamegen::SurnameTable table;
    std::string error;
    if (!surnamegen::ParseSurnameTable(source, table, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!output.parent_path().empty())
        std::filesystem::create_directories(output.parent_path(), ec);
    if (!WriteWhole(output, surnamegen::GenerateSurnameSource(table))) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
