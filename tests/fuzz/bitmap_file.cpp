// Pictures are read from files in the program folder: the file reader
// refuses or decodes any bytes exactly as the decoder does in memory.
#include <cstddef>
#include <cstdint>

#include "fuzz_input_file.h"
#include "render/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile file("fuzz_bitmap_file");
    if (!file.Write(data, size))
        return 0;
    Bitmap fromFile, fromMemory;
    const bool read = ReadBitmapFile(file.Path(), fromFile);
    const bool decoded = size > 0 && DecodeBitmap(data, size, fromMemory);
    if (read != decoded || fromFile.width != fromMemory.width || fromFile.height != fromMemory.height ||
        fromFile.pixels != fromMemory.pixels)
        __builtin_trap();
    return 0;
}
