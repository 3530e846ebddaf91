// Every picture of the picture list, as the build drew it into the program
// folder, loads at its listed size.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "render/picture.h"

// Walks the tab-separated picture list and loads each entry by the kind its use column names,
// comparing the loaded size with the listed one. Failures carry the picture number and do not stop
// the walk.
TEST(PictureList, EveryListedPictureLoadsAtItsSize)
{
    std::ifstream list(std::string(GAME_SOURCE_DIR) + "/data/pictures.tsv");
    ASSERT_TRUE(list.good());
    SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
    TextureCache cache;
    int loaded = 0;
    std::string line;
    while (std::getline(list, line)) {
        // Only lines that begin with a digit are entries; headings and blank lines are passed
        // over.
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;
        std::istringstream fields(line);
        int32_t number = 0, width = 0, height = 0;
        std::string use;
        fields >> number >> width >> height >> use;
        const int32_t kind = use.rfind("texture", 0) == 0 ? kPictureTexture : use == "screen" ? kPictureScreen : kPictureScreenKeyed;
        Picture picture;
        EXPECT_TRUE(picture.Load(kind, number, kTextureDetailNormal)) << number;
        EXPECT_EQ(picture.Width(), width) << number;
        EXPECT_EQ(picture.Height(), height) << number;
        loaded += picture.Record() != nullptr;
    }
    // Without this an empty or unreadable list would pass, having checked nothing.
    EXPECT_GT(loaded, 100);
    SetPictureFolder("");
}
