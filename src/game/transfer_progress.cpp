/*
 * Turns a byte count into the fraction, bar width and finishing state of a transfer; Start keeps
 * the total at 1 or more, so Fraction never divides by zero.
 */
#include "game/transfer_progress.h"

#include <algorithm>
#include <limits>

#include "foundation/truncate.h"
#include "game/net_protocol.h"

namespace {

constexpr float kFinishingFraction = 0.98f;

}  // namespace

void TransferProgress::Start(int32_t size)
{
    progress = 0;
    total_ = size < 1 ? 1 : size;
}

void TransferProgress::CountReceived(uint32_t bytes)
{
    // Summed in 64 bits and then capped, so a count near the int32 limit cannot wrap negative.
    int64_t count = int64_t(progress) + bytes;
    progress = static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

float TransferProgress::Fraction() const
{
    float fraction = static_cast<float>(progress) / static_cast<float>(total_);
    if (!(fraction > 0.0f))
        return 0.0f;
    return fraction > 1.0f ? 1.0f : fraction;
}

int32_t TransferProgress::BarWidth(int32_t innerWidth) const
{
    return TruncateToInt32(static_cast<double>(innerWidth) * Fraction());
}

bool TransferProgress::ShowsFinishing(int32_t sessionState) const
{
    return sessionState == kNetStateResultSent && Fraction() > kFinishingFraction;
}
