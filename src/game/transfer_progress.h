#pragma once
#include <cstdint>

// The progress of the result file between the two machines, shown by the
// transfer panel as a bar.
class TransferProgress {
public:
    // A size below 1 counts as 1.
    void Start(int32_t size);
    // Bytes transferred; the receiver counts up, the sender is told.
    int32_t progress = 0;
    // The receiver's count; it stops at the largest int32, whatever the peer
    // set it to before.
    void CountReceived(uint32_t bytes);
    int32_t Total() const { return total_; }
    // progress / total, at most 1; 0 when nothing went yet.
    float Fraction() const;
    // The bar's width inside a frame of innerWidth pixels.
    int32_t BarWidth(int32_t innerWidth) const;
    // The sender has sent nearly everything and waits for the last word.
    bool ShowsFinishing(int32_t sessionState) const;

private:
    int32_t total_ = 1;
};
