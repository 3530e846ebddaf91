// Developer utility over the game's own file routines: packing, the e-mail
// armour, the password digest, the random generator and the header of game
// files. Files are read and written through the game's file stream, packing
// through its packed modes.
#include "foundation/file_services.h"
#include "foundation/file_stream.h"
#include "foundation/haval.h"
#include "foundation/mail_armour.h"
#include "foundation/random.h"
#include "game/game_file_header.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Prints to stderr and returns 2, the exit status for a wrong command line. A command that fails
// at its work returns 1, so a calling script can tell the two apart.
int Usage()
{
    std::fputs("usage: filetool pack [--plain-header] IN OUT\n"
               "       filetool unpack [--plain-header] IN OUT\n"
               "       filetool armour IN OUT\n"
               "       filetool unarmour IN OUT\n"
               "       filetool digest TEXT\n"
               "       filetool random SEED N\n"
               "       filetool header FILE\n",
               stderr);
    return 2;
}

// Command-line paths are UTF-8; the game's file layer takes Windows-1252.
bool GamePath(const char* argument, PString255& path)
{
    std::string text = platform::Utf8ToCp1252(argument);
    // A character with no place in Windows-1252 does not survive the trip there and back, so
    // comparing with the argument catches a path that would otherwise name another file. The
    // length is tested before AssignView because PString255 has a fixed capacity.
    if (platform::Cp1252ToUtf8(text) != argument || text.size() > static_cast<size_t>(path.Capacity())) {
        std::fprintf(stderr, "filetool: unusable path %s\n", argument);
        return false;
    }
    path.AssignView(text);
    return true;
}

// A stream reading the file in the given mode, or null after saying why not.
std::unique_ptr<FileStream> OpenFile(const char* argument, int32_t mode)
{
    PString255 path;
    if (!GamePath(argument, path))
        return nullptr;
    if (const char* reason = platform::NotAFileReason(path.View())) {
        std::fprintf(stderr, "filetool: cannot open %s: %s\n", argument, reason);
        return nullptr;
    }
    auto in = std::make_unique<FileStream>();
    if (!in->Open(platform::File::OpenExisting(path.View(), false), path.CStr(), mode)) {
        // An empty CodingFault means the stream has nothing particular to say, so the general
        // wording stands in.
        const char* reason = *in->CodingFault() != 0 ? in->CodingFault() : "cannot be opened";
        std::fprintf(stderr, "filetool: cannot read %s: %s\n", argument, reason);
        return nullptr;
    }
    return in;
}

// The whole content of a file as a stream in the given mode reads it.
bool ReadFile(const char* argument, std::vector<uint8_t>& bytes, int32_t mode = kFileModeReadPlain)
{
    std::unique_ptr<FileStream> in = OpenFile(argument, mode);
    if (in == nullptr)
        return false;
    // A negative size counts as failure: nothing is read and the stream is released without a call
    // to Close. Otherwise the result of ReadBytes is not looked at here; Close answers for the
    // whole read.
    int64_t size = in->Size();
    if (size >= 0) {
        bytes.resize(static_cast<size_t>(size));
        in->ReadBytes(bytes.data(), bytes.size());
    }
    if (size < 0 || !in->Close()) {
        std::fprintf(stderr, "filetool: cannot read %s\n", argument);
        return false;
    }
    return true;
}

// Replaces the file with bytes written through a stream in the given mode.
bool WriteFile(const char* argument, const std::vector<uint8_t>& bytes, int32_t mode = kFileModeWritePlain)
{
    PString255 path;
    if (!GamePath(argument, path))
        return false;
    FileServices files;
    std::unique_ptr<FileStream> out(files.CreateChosenFile(path, mode));
    if (out != nullptr)
        out->WriteBytes(bytes.data(), bytes.size());
    // Close belongs to the write: its result decides whether the file counts as written, so
    // letting the stream merely go out of scope would lose a late failure.
    if (out == nullptr || !out->Close()) {
        std::fprintf(stderr, "filetool: cannot write %s\n", argument);
        return false;
    }
    return true;
}

// Accepts a whole decimal number from 0 to limit. By itself strtoull would turn "-1" into a huge
// value and an empty text into 0, hence the first test. It sets errno on overflow but never clears
// it, so that is done beforehand, and the end test refuses "12x", where parsing stops at the x.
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
    // The flag counts only as argv[2] of a five-word command. "filetool pack a b" has argc 4 and
    // "filetool pack --plain-header a b" has 5, so taking the paths from the end finds them in
    // both forms.
    bool plainHeader = argc == 5 && std::strcmp(argv[2], "--plain-header") == 0;
    if (argc != (plainHeader ? 5 : 4))
        return Usage();
    const char* inPath = argv[argc - 2];
    const char* outPath = argv[argc - 1];
    std::vector<uint8_t> data;
    // The packed mode goes to the side that holds packed data: the reader when unpacking, the
    // writer when packing. The other side is plain.
    if (unpack) {
        int32_t mode = plainHeader ? kFileModeReadPackedHeader : kFileModeReadPacked;
        if (!ReadFile(inPath, data, mode))
            return 1;
        // Only an empty file packs to nothing, and no file of the game is
        // empty: there was nothing to unpack.
        if (data.empty()) {
            std::fprintf(stderr, "filetool: cannot read %s: empty, no packed data\n", inPath);
            return 1;
        }
        return WriteFile(outPath, data) ? 0 : 1;
    }
    int32_t mode = plainHeader ? kFileModeWritePackedHeader : kFileModeWritePacked;
    // The && stops at a failed read, so OUT is not touched when IN cannot be read.
    return ReadFile(inPath, data) && WriteFile(outPath, data, mode) ? 0 : 1;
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
    // OUT is written only after the whole input has decoded, so a refused input leaves an existing
    // OUT as it was. The checksum is received but not printed.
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
    // Covers the argument's bytes as they arrive, without the terminating zero. The 32 digest
    // bytes print as 64 hex digits.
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
    // Seeded once, before the first draw; seeding inside the loop would restart the generator for
    // each line.
    SetRandomSeed(static_cast<uint32_t>(seed));
    for (unsigned long long i = 0; i < count; ++i)
        std::printf("%d\n", RawRandom());
    return 0;
}

// The plain header of a game file, read as the selection screen reads it.
int Header(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    std::unique_ptr<FileStream> in = OpenFile(argv[2], kFileModeReadPlain);
    if (in == nullptr)
        return 1;
    GameFileHeader header;
    // Only kAccepted leaves the switch. The other results print their reason and return 1, so the
    // fields below are printed from an accepted header alone.
    switch (GameFileCheck check = ReadGameFileHeader(*in, header)) {
    case GameFileCheck::kAccepted:
        break;
    case GameFileCheck::kOtherFamily:
        std::fprintf(stderr, "filetool: %s: family %u, not a game file of ours\n", argv[2], header.family);
        return 1;
    case GameFileCheck::kNewerVersion:
        std::fprintf(stderr, "filetool: %s: version %u, newer than ours\n", argv[2], header.version);
        return 1;
    case GameFileCheck::kImpossibleCounts:
        std::fprintf(stderr, "filetool: %s: %s (turns %d, units %d)\n", argv[2], GameFileCheckText(check),
                     header.turns, header.unitCount);
        return 1;
    default:
        std::fprintf(stderr, "filetool: %s: %s\n", argv[2], GameFileCheckText(check));
        return 1;
    }
    std::printf("family %u\nversion %u\n", header.family, header.version);
    std::printf("kind %s\n", header.inProgress ? "saved game" : "scenario");
    std::printf("turns %d\nunits %d\n", header.turns, header.unitCount);
    std::printf("force codes %d %d\n", header.forceCodes[0], header.forceCodes[1]);
    std::printf("title %s\n", platform::Cp1252ToUtf8(std::string(header.title.View())).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // The commands get the full argv, so their own arguments begin at argv[2].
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
    if (command == "header")
        return Header(argc, argv);
    return Usage();
}
