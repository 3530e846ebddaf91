// Developer utility over the game's own file routines: packing, the e-mail
// armour, the password digest and the random generator.
#include "foundation/haval.h"
#include "foundation/mail_armour.h"
#include "foundation/random.h"
#include "foundation/splay_pack.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: filetool pack [--plain-header] IN OUT\n"
               "       filetool unpack [--plain-header] IN OUT\n"
               "       filetool armour IN OUT\n"
               "       filetool unarmour IN OUT\n"
               "       filetool digest TEXT\n"
               "       filetool random SEED N\n",
               stderr);
    return 2;
}

bool ReadFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "filetool: cannot open %s\n", path);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "filetool: cannot read %s\n", path);
        return false;
    }
    return true;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "filetool: cannot write %s\n", path);
        return false;
    }
    return true;
}

bool ParseNumber(const char* text, unsigned long long limit, unsigned long long& value)
{
    if (*text == '\0' || *text == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && value <= limit;
}

int Pack(int argc, char** argv, bool unpack)
{
    bool plainHeader = argc == 5 && std::strcmp(argv[2], "--plain-header") == 0;
    if (argc != (plainHeader ? 5 : 4))
        return Usage();
    const char* inPath = argv[argc - 2];
    const char* outPath = argv[argc - 1];
    std::vector<uint8_t> in;
    if (!ReadFile(inPath, in))
        return 1;
    std::vector<uint8_t> out = unpack ? SplayUnpackBytes(in.data(), in.size(), plainHeader)
                                      : SplayPackBytes(in.data(), in.size(), plainHeader);
    return WriteFile(outPath, out) ? 0 : 1;
}

int Armour(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    std::vector<uint8_t> in;
    if (!ReadFile(argv[2], in))
        return 1;
    return WriteFile(argv[3], MailArmourBytes(in.data(), in.size())) ? 0 : 1;
}

int Unarmour(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    std::vector<uint8_t> in;
    if (!ReadFile(argv[2], in))
        return 1;
    std::vector<uint8_t> out;
    uint32_t checksum = 0;
    const char* reason = "";
    if (!MailUnarmourBytes(in.data(), in.size(), out, checksum, &reason)) {
        std::fprintf(stderr, "filetool: %s: %s\n", argv[2], reason);
        return 1;
    }
    return WriteFile(argv[3], out) ? 0 : 1;
}

int Digest(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    uint8_t digest[32];
    HavalDigest(reinterpret_cast<const uint8_t*>(argv[2]), std::strlen(argv[2]), digest);
    for (uint8_t b : digest)
        std::printf("%02x", b);
    std::printf("\n");
    return 0;
}

int Random(int argc, char** argv)
{
    unsigned long long seed = 0;
    unsigned long long count = 0;
    if (argc != 4 || !ParseNumber(argv[2], UINT32_MAX, seed) || !ParseNumber(argv[3], UINT32_MAX, count))
        return Usage();
    SetRandomSeed(static_cast<uint32_t>(seed));
    for (unsigned long long i = 0; i < count; ++i)
        std::printf("%d\n", RawRandom());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "pack")
        return Pack(argc, argv, false);
    if (command == "unpack")
        return Pack(argc, argv, true);
    if (command == "armour")
        return Armour(argc, argv);
    if (command == "unarmour")
        return Unarmour(argc, argv);
    if (command == "digest")
        return Digest(argc, argv);
    if (command == "random")
        return Random(argc, argv);
    return Usage();
}
