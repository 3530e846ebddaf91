/*
 * Runs a text-to-C++ generator as a command line tool and supplies the helpers its parser and
 * writer share. RunGenerator reads the input whole, hands it to the caller's function and stores
 * the text that comes back. A failure to read, generate or write prints a message and gives status
 * 1; a wrong argument count gives 2.
 */
#include "gen_common/gen_common.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace gencommon {

namespace {

bool ReadWhole(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // An empty file sets the fail bit on buffer, not on in, so it is read as empty text and counts
    // as success.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

bool WriteWhole(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing by hand flushes the text, so a full disk shows in the test below and the rename
        // is never reached.
        out.close();
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace

bool Fail(std::string& error, int line, std::string_view what)
{
    error = "line " + std::to_string(line) + ": " + std::string(what);
    return false;
}

void AppendLiteral(std::string& out, std::string_view bytes)
{
    static const char kOctal[] = "01234567";
    out += '"';
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && ch != '"' && ch != '\\' && ch != '?') {
            out += ch;
        } else {
            // Byte 0xE9 becomes \351 and '?' becomes \077. The shifts need the unsigned b, since a
            // negative char would index outside kOctal.
            out += '\\';
            out += kOctal[b >> 6];
            out += kOctal[(b >> 3) & 7];
            out += kOctal[b & 7];
        }
    }
    out += '"';
}

int RunGenerator(int argc, char** argv, const char* usage, const Generator& generate)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    const std::filesystem::path output = argv[2];
    std::error_code ec;
    std::filesystem::remove(output, ec);

    std::string source;
    if (!ReadWhole(argv[1], source)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    std::string generated;
    std::string error;
    if (!generate(source, generated, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!output.parent_path().empty())
        std::filesystem::create_directories(output.parent_path(), ec);
    if (!WriteWhole(output, generated)) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace gencommon
