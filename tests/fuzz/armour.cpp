// E-mail turn files are outside data: reading the armour must neither crash
// nor hang, and whatever it accepts armours again to the same bytes and checksum.
#include "foundation/mail_armour.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    uint32_t checksum = 0;
    const char* reason = nullptr;
    if (!MailUnarmourBytes(data, size, out, checksum, &reason)) {
        if (!reason || !out.empty())
            __builtin_trap();
        return 0;
    }
    if (out.size() % 3 != 0 || out.size() > size)
        __builtin_trap();
    std::vector<uint8_t> text = MailArmourBytes(out.data(), out.size());
    std::vector<uint8_t> again;
    uint32_t checksumAgain = 0;
    if (!out.empty()) {
        if (!MailUnarmourBytes(text.data(), text.size(), again, checksumAgain) || again != out ||
            checksumAgain != checksum)
            __builtin_trap();
    }
    return 0;
}
