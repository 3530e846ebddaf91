// picgen: draws every picture of the picture list into <out>/<number>.bmp.
//   picgen LIST.tsv FONT_FOLDER OUT_FOLDER [NUMBER...] [--sheet DIR [--mosaic MAP]]
// With numbers, only those pictures are drawn. --sheet also writes contact
// sheets of the picture groups into DIR, to look at (and, with --mosaic, the
// cells of that small map laid out as the scene lays them), and reports the
// time the drawing took.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bmp.h"
#include "catalogue.h"
#include "figures_sheet.h"
#include "recipes.h"
#include "sheet.h"
#include "text.h"

int main(int argc, char** argv) {
    using namespace picgen;
    std::vector<std::string> args;
    std::string sheetDir, mosaic;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--sheet" || a == "--mosaic") && i + 1 < argc) (a == "--sheet" ? sheetDir : mosaic) = argv[++i];
        else args.push_back(a);
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s LIST.tsv FONT_FOLDER OUT_FOLDER [NUMBER...] [--sheet DIR [--mosaic MAP]]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<Entry> entries;
    std::string error;
    if (!ReadCatalogue(args[0], entries, error)) {
        std::fprintf(stderr, "picgen: %s\n", error.c_str());
        return 1;
    }
    Text text(args[1]);
    if (!text.Ok()) {
        std::fprintf(stderr, "picgen: %s\n", text.Error().c_str());
        return 1;
    }
    std::set<int> only;
    for (std::size_t i = 3; i < args.size(); ++i) only.insert(std::atoi(args[i].c_str()));
    std::error_code ec;
    std::filesystem::create_directories(args[2], ec);
    std::vector<const Entry*> todo;
    for (const Entry& e : entries)
        if (only.empty() || only.count(e.number)) todo.push_back(&e);
    std::vector<std::string> problems(todo.size());
    std::vector<Image> kept(sheetDir.empty() ? 0 : todo.size(), Image(1, 1));
    auto draw = [&](std::size_t i) {
        const Entry& e = *todo[i];
        Image img(e.width, e.height);
        std::string why;
        if (!DrawPicture(e, text, img, why)) {
            problems[i] = args[0] + ":" + std::to_string(e.line) + ": picture " + std::to_string(e.number) + ": " + why;
            return;
        }
        std::string path = args[2] + "/" + std::to_string(e.number) + ".bmp";
        if (!WriteBmp(path, img)) problems[i] = "picgen: cannot write " + path;
        if (!kept.empty()) kept[i] = std::move(img);
    };
    // Pictures drawn without text depend on nothing shared: they are drawn on
    // every core, each one whole by one thread, so the files do not change.
    std::vector<std::size_t> parallel;
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (DrawsWithoutText(*todo[i])) parallel.push_back(i);
        else draw(i);
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t k = next++; k < parallel.size(); k = next++) draw(parallel[k]);
        });
    for (std::thread& w : workers) w.join();
    int failures = 0;
    for (const std::string& p : problems)
        if (!p.empty()) {
            std::fprintf(stderr, "%s\n", p.c_str());
            ++failures;
        }
    if (!sheetDir.empty()) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("picgen: %zu pictures drawn in %.2f s on %u threads\n", todo.size(), seconds, threads);
        std::map<int, Image> pictures;
        for (std::size_t i = 0; i < todo.size(); ++i) pictures.emplace(todo[i]->number, std::move(kept[i]));
        std::filesystem::create_directories(sheetDir, ec);
        std::string why;
        if (!WriteSheets(sheetDir, pictures, text, mosaic, why)) {
            std::fprintf(stderr, "picgen: %s\n", why.c_str());
            ++failures;
        }
        if (!WriteFigureSheets(entries, text, sheetDir, error)) {
            std::fprintf(stderr, "picgen: %s\n", error.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
