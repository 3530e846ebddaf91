/*
 * Holds the system's TCP network and the in-memory one to the same behaviour by running each
 * parameterised test on both. A test gets a connected pair from Connect, then sends on one end and
 * polls the other through WaitFor or ReceiveAll, since data and closing may take a moment to
 * arrive. Two plain tests follow: one for controls found on memory sockets, one for the list of
 * local addresses.
 */
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/clock.h"

namespace {

using platform::Network;
using platform::Socket;

constexpr uint32_t kLoopback = 127 | 1u << 24;  // 127.0.0.1, first number lowest

// The network is reached through a function, so it is looked up when a test asks for it and not
// while the cases are being registered.
struct NetworkCase {
    const char* name;
    std::function<Network&()> network;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes.
void PrintTo(const NetworkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SocketsTest : public ::testing::TestWithParam<NetworkCase> {
protected:
    // WaitFor polls with platform::Delay, so the virtual clock is switched off before each test.
    void SetUp() override { platform::UseVirtualClock(false); }

    Network& Net() { return GetParam().network(); }

    // Polls until the condition holds; real sockets need a moment on loopback.
    static bool WaitFor(const std::function<bool()>& done)
    {
        // The condition is called again and again until it holds, so it may have side effects,
        // such as accepting a connection, as long as failed tries do no harm. One last check
        // follows the final delay.
        for (int i = 0; i < 5000; ++i) {
            if (done())
                return true;
            platform::Delay(1);
        }
        return done();
    }

    // Listens on a free loopback port and connects to it.
    void Connect(std::unique_ptr<Socket>& client, std::unique_ptr<Socket>& server)
    {
        // Port 0 asks for any free port, which is then read back from the listener. A failed
        // assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        listener = Net().Listen(kLoopback, 0);
        ASSERT_TRUE(listener);
        ASSERT_NE(listener->LocalPort(), 0);
        client = Net().Connect(kLoopback, listener->LocalPort(), 5000);
        ASSERT_TRUE(client);
        ASSERT_TRUE(WaitFor([&] { return (server = listener->Accept()) != nullptr; }));
    }

    // Drains the socket on each poll until enough bytes have come or an error ends it. On a
    // timeout it returns what it has, and the caller's comparison shows the gap.
    static std::string ReceiveAll(Socket& s, size_t expected)
    {
        std::string got;
        char buffer[4096];
        WaitFor([&] {
            int32_t n;
            while ((n = s.Receive(buffer, sizeof buffer)) > 0)
                got.append(buffer, static_cast<size_t>(n));
            return got.size() >= expected || n < 0;
        });
        return got;
    }

    std::unique_ptr<Socket> listener;
};

// Shared by all the Memory tests, so a port left open by one would be seen by the next.
platform::MemoryNetwork gMemory;

INSTANTIATE_TEST_SUITE_P(Both, SocketsTest,
                         ::testing::Values(NetworkCase{"Tcp", [] () -> Network& { return platform::SystemNetwork(); }},
                                           NetworkCase{"Memory", [] () -> Network& { return gMemory; }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SocketsTest, BytesGoBothWaysAndCloseIsSeenAfterTheData)
{
    std::unique_ptr<Socket> client, server;
    ASSERT_NO_FATAL_FAILURE(Connect(client, server));
    char buffer[16];
    EXPECT_EQ(server->Receive(buffer, sizeof buffer), 0);  // nothing waits: no blocking
    EXPECT_EQ(client->Send("hello", 5), 5);
    EXPECT_EQ(server->Send("world!", 6), 6);
    EXPECT_EQ(ReceiveAll(*server, 5), "hello");
    EXPECT_EQ(ReceiveAll(*client, 6), "world!");

    EXPECT_EQ(client->Send("bye", 3), 3);
    client->Close();
    EXPECT_EQ(ReceiveAll(*server, 3), "bye");
    // Zero means that nothing has arrived yet, so the wait goes on until Receive gives bytes or a
    // negative code.
    int32_t r = 0;
    EXPECT_TRUE(WaitFor([&] { return (r = server->Receive(buffer, sizeof buffer)) != 0; }));
    EXPECT_EQ(r, platform::kSocketClosed);

    // Writing to a closed peer fails instead of raising a signal.
    EXPECT_TRUE(WaitFor([&] { return server->Send("x", 1) == platform::kSocketFailed; }));
}

TEST_P(SocketsTest, AFullSocketTakesNothingMoreAndLosesNothing)
{
    std::unique_ptr<Socket> client, server;
    ASSERT_NO_FATAL_FAILURE(Connect(client, server));
    std::string sent;
    char chunk[8192];
    bool filled = false;
    // Nobody reads during this loop, so Send must at some point take nothing and return 0.
    for (int round = 0; round < 64 * 1024; ++round) {  // bounded: at most 512 MB
        // Each byte follows from its position in the stream: 3, 10, 17 and so on. After a partial
        // send the next chunk starts at the first byte not taken, so lost or repeated data shows
        // in the comparison.
        for (size_t i = 0; i < sizeof chunk; ++i)
            chunk[i] = static_cast<char>((sent.size() + i) * 7 + 3);
        int32_t n = client->Send(chunk, sizeof chunk);
        ASSERT_GE(n, 0);
        sent.append(chunk, static_cast<size_t>(n));
        if (n == 0) {
            filled = true;
            break;
        }
    }
    ASSERT_TRUE(filled);
    EXPECT_EQ(ReceiveAll(*server, sent.size()), sent);
}

TEST_P(SocketsTest, RefusedAndBusyPorts)
{
    listener = Net().Listen(kLoopback, 0);
    ASSERT_TRUE(listener);
    // Noted before Close, as the same number is used twice afterwards.
    uint16_t port = listener->LocalPort();
    EXPECT_FALSE(Net().Listen(kLoopback, port)) << "two listeners on one port";
    listener->Close();
    EXPECT_FALSE(Net().Connect(kLoopback, port, 2000)) << "nobody listens any more";
    // The port can be listened on again at once.
    EXPECT_TRUE(Net().Listen(kLoopback, port));
}

TEST_P(SocketsTest, ConnectionsNeverAcceptedAreClosedWithTheListener)
{
    listener = Net().Listen(kLoopback, 0);
    ASSERT_TRUE(listener);
    // Connecting succeeds although Accept is never called; the connection waits at the listener.
    std::unique_ptr<Socket> client = Net().Connect(kLoopback, listener->LocalPort(), 5000);
    ASSERT_TRUE(client);
    listener->Close();
    char buffer[4];
    int32_t r = 0;
    EXPECT_TRUE(WaitFor([&] { return (r = client->Receive(buffer, sizeof buffer)) != 0; }));
    // Either negative code will do here: an orderly close or a failure.
    EXPECT_LT(r, 0);
    EXPECT_FALSE(listener->Accept());
}

TEST(MemorySockets, ControlsForTests)
{
    // Each direction holds at most 10 unread bytes, so 10 of the 13 are taken and the next byte is
    // refused.
    auto [a, b] = platform::MemorySocketPair(10);
    EXPECT_EQ(a->Send("0123456789abc", 13), 10);  // capacity
    EXPECT_EQ(a->Send("x", 1), 0);
    EXPECT_EQ(b->Unread(), 10u);
    b->SetReceiveLimit(3);
    char buffer[16];
    EXPECT_EQ(b->Receive(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    // Three bytes were read, so 7 are left; 7 + 13 fills the new capacity of 20 exactly.
    a->SetCapacity(20);
    EXPECT_EQ(a->Send("defghijklmnop", 13), 13);
    // Breaking one end fails both at once, and the 20 unread bytes are no longer delivered.
    a->Break();
    EXPECT_EQ(b->Receive(buffer, sizeof buffer), platform::kSocketFailed);
    EXPECT_EQ(a->Send("x", 1), platform::kSocketFailed);
    EXPECT_EQ(a->Receive(buffer, sizeof buffer), platform::kSocketFailed);
}

TEST(LocalAddresses, NoLoopback)
{
    // The first number of an address is in the lowest byte, so this covers all of 127.x.x.x. An
    // empty list passes.
    for (uint32_t address : platform::SystemNetwork().LocalAddresses()) {
        EXPECT_NE(address & 0xFF, 127u) << "loopback listed";
        EXPECT_NE(address, 0u);
    }
}

}  // namespace
