// Feeds arbitrary bytes to the transport's frame parser through an in-memory
// connection, in pieces, with the clock moving, the handler answering and the
// peer closing: the session must neither crash nor hang, deliver only
// messages of legal sizes and keep its buffers in bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "net/net_session.h"
#include "platform/clock.h"
#include "platform/sockets.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckBounds(const NetSession& s)
{
    Check(s.ringGet <= kNetBufferSize && s.ringPut <= kNetBufferSize);
    Check(s.parseEnd <= kNetBufferSize && s.sendEnd <= kNetBufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static platform::MemoryNetwork memory;
    static NetSession session;
    platform::UseVirtualClock(true, 0xFFFF0000u);  // the tick wraps during the run
    session.UseNetwork(&memory);

    const uint32_t receiveLimit = data[0];
    const uint8_t flags = data[2];
    size_t piece = 1 + data[1] % 64 * (data[1] >= 128 ? 97 : 1);
    data += 3;
    size -= 3;
    piece = std::max(piece, size / 4096);  // bounds the polls per input

    int reports = 0;
    auto onMessage = [&](const uint8_t* p, uint32_t n) {
        Check(n >= 1 && n <= kNetMaxPayload);
        Check(p != nullptr);
        if (flags & 1)
            session.Send(p, n > 64 ? 64 : n);
        if ((flags & 2) && p[0] == 0x42)
            session.SendRetry(p, 1, 1);
        if ((flags & 4) && p[0] == 0x43)
            session.Close();
    };
    std::unique_ptr<platform::Socket> listener = memory.Listen(0, kNetGamePort);
    Check(session.Open(false, 0, kNetGamePort, onMessage, [&](bool) { ++reports; }));
    std::unique_ptr<platform::Socket> peer = listener->Accept();
    Check(peer != nullptr);
    auto& raw = static_cast<platform::MemorySocket&>(*peer);
    raw.SetCapacity(1 << 22);
    raw.SetReceiveLimit(receiveLimit);

    uint8_t sink[4096];
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        peer->Send(data + at, static_cast<uint32_t>(n));
        if (flags & 8)
            platform::AdvanceVirtualClock(data[at] * 1000u);
        if ((flags & 16) && (data[at] & 1))
            session.Idle();
        else
            session.Poll();
        CheckBounds(session);
        while (peer->Receive(sink, sizeof sink) > 0) {
        }
    }
    raw.SetReceiveLimit(0);  // so that a few polls read whatever is left
    if (flags & 32)
        peer->Close();
    else if (flags & 64)
        raw.Break();
    for (int i = 0; i < 8; ++i) {
        session.Poll();
        CheckBounds(session);
        while (peer->Receive(sink, sizeof sink) > 0) {
        }
    }
    Check(reports <= 1);
    if (flags & (32 | 64))
        Check(!session.IsConnected());
    session.Close();
    platform::UseVirtualClock(false);
    return 0;
}
