// The vehicle builder writer on small contracts of its own: the features
// that only some builders use, proved where they are easy to see.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "contract.h"
#include "emit.h"

namespace modelgen {
namespace {

// Reads a contract written out from text, as the build reads data/models.
bool ReadText(const std::string& text, Contract* c, std::string* error)
{
    const std::string path = testing::TempDir() + "/emit_test.shape";
    std::ofstream(path) << text;
    const bool ok = ReadContract(path, c, error);
    std::filesystem::remove(path);
    return ok;
}

const char* const kHead =
    "builder BuildVehicleModel70\nfeatures T-A--MS\nshadow -0.01 -0.01 0.01 0.01\nturret none\n"
    "extent -0.01 0.01 -0.01 0.01 0 0.01\n";

// One quad per group, each its own fan of two.
Model Quads(const Contract& c)
{
    Model m;
    for (const Block& b : c.blocks)
        for (const Group& g : b.groups) {
            ModelGroup mg;
            mg.block = b.kind;
            mg.entry = g.entry;
            mg.variant = g.variant;
            Face f = Polygon({{0, 0, 0}, {0.01, 0, 0}, {0.01, 0.01, 0}, {0, 0.01, 0}});
            mg.faces.push_back(f);
            m.groups.push_back(mg);
        }
    return m;
}

TEST(ModelgenEmit, VariantGroupsBindAndDrawOnlyWithTheFlag)
{
    Contract c;
    std::string error;
    ASSERT_TRUE(ReadText(std::string(kHead) +
                             "total vertices 12 triangles 6 inline 0\nblock hull\ngroup 1 fans 1 2 2 2\n"
                             "group 9 variant fans 1 2 2 2\ngroup 2 fans 1 2 2 2\n",
                         &c, &error))
        << error;
    EXPECT_TRUE(c.HasVariant());
    const std::string code = EmitVehicleBuilder(c, Quads(c), "test.shape");
    EXPECT_NE(code.find("void BuildVehicleModel70(bool clip, bool variant)\n"), std::string::npos) << code;
    const size_t test = code.find("    if (variant) {\n        r.SetTexture(set.entries[9]);\n"
                                  "        r.DrawTriangleFan(clip, 2, kPositions + 12, kUvs + 8);\n    }\n");
    EXPECT_NE(test, std::string::npos) << code;
    // The faces after it read on from where the variant's tables end.
    EXPECT_NE(code.find("r.DrawTriangleFan(clip, 2, kPositions + 24, kUvs + 16);", test), std::string::npos) << code;

    // Without a variant group the builder keeps its one argument.
    Contract plain;
    ASSERT_TRUE(ReadText(std::string(kHead) + "total vertices 4 triangles 2 inline 0\nblock hull\ngroup 1 fans 1 2 2 2\n",
                         &plain, &error))
        << error;
    EXPECT_FALSE(plain.HasVariant());
    EXPECT_NE(EmitVehicleBuilder(plain, Quads(plain), "t").find("(bool clip)\n"), std::string::npos);
}

TEST(ModelgenEmit, VariantGroupOutsideTheHullOrEmptyIsRefused)
{
    const char* const cases[] = {
        "total vertices 4 triangles 2 inline 0\nblock turret\ngroup 1 variant fans 1 2 2 2\n",
        "total vertices 0 triangles 0 inline 0\nblock hull\ngroup 1 variant\n",
    };
    for (const char* body : cases) {
        Contract c;
        std::string error;
        EXPECT_FALSE(ReadText(std::string(kHead) + body, &c, &error)) << body;
        EXPECT_NE(error.find("emit_test.shape:"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace modelgen
