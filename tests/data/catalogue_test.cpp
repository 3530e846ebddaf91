// The picture list reader refuses a damaged list and names the bad line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue.h"

namespace {

// Eight tab-separated names, which must be the first line that is neither blank nor a comment: an
// entry in their place is refused with ":1: the first line".
const char* const kHeader = "number\twidth\theight\tuse\trecipe\tlabel\tlayout\tpurpose\n";

// Hands back what ReadCatalogue returns and fills in, and removes the file whether the list was
// accepted or not. The process id keeps processes apart, but each call within one process uses the
// same path, so calls must not overlap.
bool Read(const std::string& body, std::vector<picgen::Entry>& entries, std::string& error) {
    // Tests run side by side, in this build and in others: a name of its own.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("picgen_catalogue_test_" + std::to_string(getpid()) + ".tsv");
    {
        // The inner block closes the stream, so the whole body is on disk before ReadCatalogue
        // opens it. Binary mode keeps the \r\n of the first test as written on any platform.
        std::ofstream out(path, std::ios::binary);
        out << body;
    }
    bool ok = picgen::ReadCatalogue(path.string(), entries, error);
    std::filesystem::remove(path);
    return ok;
}

TEST(Catalogue, ReadsEntriesSkippingCommentsAndBlankLines) {
    std::vector<picgen::Entry> entries;
    std::string error;
    std::string body = std::string("# pictures\n\n") + kHeader +
                       "11101\t100\t60\tscreen\tstrip:0\tOK\t\tOK button\r\n"
                       "# textures\n"
                       "672\t64\t64\ttexture-keyed\ttexture:rubble\t\t\tRubble\n";
    ASSERT_TRUE(Read(body, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].number, 11101);
    EXPECT_EQ(entries[0].label, "OK");
    EXPECT_EQ(entries[0].purpose, "OK button");  // the carriage return is not part of it
    EXPECT_EQ(entries[0].line, 4);
    EXPECT_EQ(entries[1].use, picgen::Use::kTextureKeyed);
    EXPECT_TRUE(picgen::UseAllowsKey(entries[1].use));
    EXPECT_FALSE(picgen::UseAllowsKey(entries[0].use));
}

TEST(Catalogue, RefusesADamagedListNamingTheLine) {
    struct Case {
        const char* what;
        std::string body;
        const char* message;
    };
    const std::string good = "1\t2\t2\tscreen\tface\t\t\tx\n";
    const Case cases[] = {
        {"no header", good, ":1: the first line"},
        {"empty", "# nothing\n", "empty list"},
        {"missing field", std::string(kHeader) + "1\t2\t2\tscreen\tface\t\tx\n", ":2: expected 8"},
        {"extra field", std::string(kHeader) + "1\t2\t2\tscreen\tface\t\t\tx\ty\n", ":2: expected 8"},
        {"number not a number", std::string(kHeader) + "1a\t2\t2\tscreen\tface\t\t\tx\n", ":2: bad picture number"},
        {"zero number", std::string(kHeader) + "0\t2\t2\tscreen\tface\t\t\tx\n", ":2: bad picture number"},
        {"zero width", std::string(kHeader) + "1\t0\t2\tscreen\tface\t\t\tx\n", ":2: bad size"},
        {"huge height", std::string(kHeader) + "1\t2\t99999\tscreen\tface\t\t\tx\n", ":2: bad size"},
        {"unknown use", std::string(kHeader) + "1\t2\t2\tsprite\tface\t\t\tx\n", ":2: unknown use"},
        {"no recipe", std::string(kHeader) + "1\t2\t2\tscreen\t\t\t\tx\n", ":2: no recipe"},
        {"listed twice", std::string(kHeader) + good + good, ":3: picture 1 listed twice"},
    };
    for (const Case& c : cases) {
        std::vector<picgen::Entry> entries;
        std::string error;
        EXPECT_FALSE(Read(c.body, entries, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
