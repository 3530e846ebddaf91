// picgen: draws every picture of the picture list into <out>/<number>.bmp.
//   picgen LIST.tsv FONT_FOLDER OUT_FOLDER [--sheet DIR] [NUMBER...]
// With numbers, only those pictures are drawn. --sheet also writes contact
// sheets of the picture groups into DIR, to look at.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bmp.h"
#include "catalogue.h"
#include "figures_sheet.h"
#include "recipes.h"
#include "text.h"

int main(int argc, char** argv) {
    using namespace picgen;
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LIST.tsv FONT_FOLDER OUT_FOLDER [--sheet DIR] [NUMBER...]\n", argv[0]);
        return 2;
    }
    std::vector<Entry> entries;
    std::string error;
    if (!ReadCatalogue(argv[1], entries, error)) {
        std::fprintf(stderr, "picgen: %s\n", error.c_str());
        return 1;
    }
    Text text(argv[2]);
    if (!text.Ok()) {
        std::fprintf(stderr, "picgen: %s\n", text.Error().c_str());
        return 1;
    }
    std::set<int> only;
    std::string sheetDir;
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) == "--sheet" && i + 1 < argc)
            sheetDir = argv[++i];
        else
            only.insert(std::atoi(argv[i]));
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[3], ec);
    int failures = 0;
    for (const Entry& e : entries) {
        if (!only.empty() && !only.count(e.number)) continue;
        Image img(e.width, e.height);
        std::string why;
        if (!DrawPicture(e, text, img, why)) {
            std::fprintf(stderr, "%s:%d: picture %d: %s\n", argv[1], e.line, e.number, why.c_str());
            ++failures;
            continue;
        }
        std::string path = std::string(argv[3]) + "/" + std::to_string(e.number) + ".bmp";
        if (!WriteBmp(path, img)) {
            std::fprintf(stderr, "picgen: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    if (!sheetDir.empty()) {
        std::filesystem::create_directories(sheetDir, ec);
        if (!WriteFigureSheets(entries, text, sheetDir, error)) {
            std::fprintf(stderr, "picgen: %s\n", error.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
