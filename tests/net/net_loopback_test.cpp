// The transport over the machine's TCP stack, on 127.0.0.1 only.
#include "net/net_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

using Clock = std::chrono::steady_clock;

const uint32_t kLoopback = PackAddress(127, 0, 0, 1);

// Message i of a stream: sizes from one byte to the largest payload.
uint32_t MessageSize(uint32_t i)
{
    static const uint32_t sizes[] = {1, 8192, 262144, 5, 100000, 8192, 37, 262143, 8192, 1000};
    return sizes[i % 10];
}

void FillMessage(uint32_t stream, uint32_t i, std::vector<uint8_t>& out)
{
    out.resize(MessageSize(i));
    uint32_t x = stream * 2654435761u ^ i * 40503u;
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
}

// One direction of the exchange: what went out and what came in intact.
struct Stream {
    explicit Stream(uint32_t streamId) : id(streamId) {}
    uint32_t id;
    uint32_t sent = 0;      // messages
    uint64_t sentBytes = 0;
    uint32_t received = 0;
    uint64_t receivedBytes = 0;
    uint32_t corrupt = 0;
    std::vector<uint8_t> outgoing, expected;
    uint32_t filled = UINT32_MAX;  // the message in outgoing

    void Receive(const uint8_t* p, uint32_t n)
    {
        FillMessage(id, received++, expected);
        if (n != expected.size() || !std::equal(p, p + n, expected.begin()))
            ++corrupt;
        receivedBytes += n;
    }

    // Sends until the credit or the send buffer runs out.
    bool SendSome(NetSession& session, uint64_t total)
    {
        while (sentBytes < total) {
            if (filled != sent)
                FillMessage(id, filled = sent, outgoing);
            int32_t r = session.Send(outgoing.data(), static_cast<uint32_t>(outgoing.size()));
            if (r == kNetErrNoRoom)
                return true;
            if (r != 0)
                return false;
            ++sent;
            sentBytes += outgoing.size();
        }
        return true;
    }
};

class NetLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { platform::UseVirtualClock(false); }

    // Opens host and joiner on a free loopback port; false when that fails.
    void Connect(NetSession& host, NetSession& joiner, NetMessageHandler toHost, NetMessageHandler toJoiner)
    {
        auto lost = [](bool byPeer) { ADD_FAILURE() << "link lost, by peer " << byPeer; };
        ASSERT_TRUE(host.Open(true, kLoopback, 0, std::move(toHost), lost));
        ASSERT_NE(host.LocalPort(), 0);
        ASSERT_TRUE(joiner.Open(false, kLoopback, host.LocalPort(), std::move(toJoiner), lost));
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (!host.IsConnected() && Clock::now() < deadline)
            host.Poll();
        ASSERT_TRUE(host.IsConnected());
        // The joiner is known here; the game ends the handshake on the answer
        // to its version.
        host.EndHandshake();
    }
};

TEST_F(NetLoopbackTest, TenMegabytesEachWayWithFlowControlAndNoLoss)
{
    constexpr uint64_t kTotal = 10u << 20;
    NetSession host, joiner;
    Stream hostToJoiner(1), joinerToHost(2);
    ASSERT_NO_FATAL_FAILURE(Connect(host, joiner,
                                    [&](const uint8_t* p, uint32_t n) { joinerToHost.Receive(p, n); },
                                    [&](const uint8_t* p, uint32_t n) { hostToJoiner.Receive(p, n); }));

    Clock::time_point start = Clock::now();
    Clock::time_point deadline = start + std::chrono::seconds(120);
    uint32_t creditRequests = 0;
    while ((hostToJoiner.receivedBytes < kTotal || joinerToHost.receivedBytes < kTotal) && Clock::now() < deadline) {
        ASSERT_TRUE(hostToJoiner.SendSome(host, kTotal));
        ASSERT_TRUE(joinerToHost.SendSome(joiner, kTotal));
        creditRequests += host.creditRequested + joiner.creditRequested;
        host.Poll();
        joiner.Poll();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    for (const Stream* s : {&hostToJoiner, &joinerToHost}) {
        SCOPED_TRACE(s->id);
        EXPECT_EQ(s->corrupt, 0u);
        EXPECT_EQ(s->received, s->sent);
        EXPECT_EQ(s->receivedBytes, s->sentBytes);
        EXPECT_GE(s->receivedBytes, kTotal);
    }
    EXPECT_GT(creditRequests, 0u) << "the credit never ran out: flow control untested";
    EXPECT_TRUE(host.IsConnected() && joiner.IsConnected());
    double megabytes = double(hostToJoiner.receivedBytes + joinerToHost.receivedBytes) / (1 << 20);
    std::printf("[ throughput ] %.1f MB both ways over 127.0.0.1 in %.3f s: %.1f MB/s\n", megabytes, seconds,
                megabytes / seconds);
    RecordProperty("throughput_mb_per_s", std::to_string(megabytes / seconds));
}

// A second program joins and echoes every message complemented; the host
// then says goodbye and sees the peer close.
TEST_F(NetLoopbackTest, TwoProcessesExchangeMessages)
{
    NetSession host;
    std::vector<std::vector<uint8_t>> echoes;
    std::vector<std::string> disconnects;
    ASSERT_TRUE(host.Open(true, kLoopback, 0, [&](const uint8_t* p, uint32_t n) { echoes.emplace_back(p, p + n); },
                          [&](bool byPeer) { disconnects.push_back(byPeer ? "lost" : "timed out"); }));
    std::string command = std::string(NET_PEER_PROGRAM) + " " + std::to_string(host.LocalPort());
    int status = -1;
    std::atomic<bool> childDone = false;
    std::thread child([&] {
        status = std::system(command.c_str());
        childDone = true;
    });

    // The peer ends by itself within its own time limit, whatever happens here.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    Clock::time_point afterChild = Clock::time_point::max();
    const uint32_t kMessages = 40;
    Stream out(7);
    bool byeSent = false;
    while (disconnects.empty() && Clock::now() < std::min(deadline, afterChild)) {
        if (childDone && afterChild == Clock::time_point::max())
            afterChild = Clock::now() + std::chrono::seconds(2);
        host.Poll();
        if (!host.IsConnected())
            continue;
        // The first echo is the peer's answer: the game ends its handshake
        // on the version's answer the same way.
        if (!echoes.empty())
            host.EndHandshake();
        if (out.sent < kMessages) {
            if (out.filled != out.sent)
                FillMessage(out.id, out.filled = out.sent, out.outgoing);
            if (host.Send(out.outgoing.data(), static_cast<uint32_t>(out.outgoing.size())) == 0)
                ++out.sent;
        } else if (echoes.size() == kMessages && !byeSent) {
            byeSent = host.SendRetry("bye", 3, 10) == 0;
        }
    }
    child.join();

    EXPECT_EQ(status, 0) << "the peer program failed";
    EXPECT_TRUE(byeSent);
    EXPECT_EQ(disconnects, std::vector<std::string>{"lost"}) << "the peer closes when told";
    ASSERT_EQ(echoes.size(), kMessages);
    for (uint32_t i = 0; i < kMessages; ++i) {
        FillMessage(out.id, i, out.expected);
        for (uint8_t& b : out.expected)
            b = static_cast<uint8_t>(~b);
        EXPECT_TRUE(echoes[i] == out.expected) << i;
    }
}

}  // namespace
