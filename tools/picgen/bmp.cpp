/*
 * Builds the complete bitmap in memory, headers first and then the pixel rows, and writes it to
 * disk in one go. WriteBmp returns false on any file error and gives no further detail.
 */
#include "bmp.h"

#include <cstdio>
#include <vector>

namespace picgen {

namespace {

// Low byte first, as the format requires whatever the machine's own byte order: 0x1234 becomes 34
// 12. Put32 relies on this for its two halves.
void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, unsigned long v) {
    Put16(out, static_cast<unsigned>(v & 0xFFFF));
    Put16(out, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

}  // namespace

bool WriteBmp(const std::string& path, const Image& image) {
    // Rows are padded to a multiple of four bytes. A width of 365 needs 1095 bytes and is rounded
    // up to 1096, so one zero byte follows each row.
    const unsigned long rowBytes = (static_cast<unsigned long>(image.Width()) * 3 + 3) & ~3ul;
    const unsigned long imageBytes = rowBytes * image.Height();
    const unsigned long offset = 14 + 40;
    std::vector<unsigned char> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<unsigned long>(image.Width()));
    Put32(out, static_cast<unsigned long>(image.Height()));  // positive: bottom row first
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width(); ++x) {
            Rgb p = image.Get(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        for (unsigned long pad = static_cast<unsigned long>(image.Width()) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    // Written beside the target and renamed, so a failed run leaves no half file.
    std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The file is closed even after a short write, and the close counts too, since buffered data
    // may only fail to reach the disk at that point.
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace picgen
