/*
 * Drives a session over an in-memory network on a virtual clock, so that full buffers, spent
 * credit, broken links and long silences can be staged exactly. The fixture's session either joins
 * a listener held by the test or plays the host itself, and RawPeer is the bare other end, which
 * writes hand-built frames and parses what comes back. A test writes bytes, moves the clock and
 * polls, then compares the events and messages its handlers logged with the frames the peer
 * received. The peer learns of a close only by reading, so Frames() or Tags() has to run before
 * its closed flag is checked. Tests that reuse the session in a loop need the previous link gone,
 * because an open session refuses another Open.
 */
#include "net/net_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sockets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the five-byte header, a tag and then the value with its high byte first, and appends the
// payload. The value is not checked against the payload, which lets tests announce lengths that
// are false or never filled.
Bytes Frame(uint8_t tag, uint32_t value, const Bytes& payload = {})
{
    Bytes b{tag, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The bytes depend on n and seed alone, so a test can call it again to get the expected content
// instead of keeping a copy. The shift binds tighter than the xor, and the cast keeps the low
// byte.
Bytes Payload(uint32_t n, uint32_t seed)
{
    Bytes b(n);
    for (uint32_t i = 0; i < n; ++i)
        b[i] = uint8_t((i * 131 + seed * 7919) >> 3 ^ seed);
    return b;
}

Bytes DataFrame(const Bytes& payload)
{
    return Frame(kFrameData, static_cast<uint32_t>(payload.size()), payload);
}

// The left operand is taken by value and grown, so chains such as a + b + c build one stream of
// bytes and leave the named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A frame as the peer parsed it. For a data frame the value is the payload's length; for other
// tags it is a plain number and the payload stays empty.
struct WireFrame {
    uint8_t tag;
    uint32_t value;
    Bytes payload;
};

// The test's end of a connection: raw bytes in, frames out.
class RawPeer {
public:
    std::unique_ptr<platform::Socket> socket;
    // Bytes received but not yet parsed; the start of an unfinished frame stays here until a later
    // Frames() call completes it.
    Bytes unparsed;

    // Needs a socket already set by Join or Connect. The cast is to a reference, so a socket of
    // another kind throws instead of giving null.
    platform::MemorySocket& Memory() { return dynamic_cast<platform::MemorySocket&>(*socket); }

    // The whole buffer has to be taken by one Send, so tests with long streams raise the capacity
    // first. A failed assertion here returns from Write only; the calling test goes on.
    void Write(const Bytes& bytes)
    {
        ASSERT_EQ(socket->Send(bytes.data(), static_cast<uint32_t>(bytes.size())), int32_t(bytes.size()));
    }

    // Every complete frame that arrived since the last call.
    std::vector<WireFrame> Frames()
    {
        uint8_t buffer[65536];
        int32_t n;
        // Zero ends the loop because nothing more is waiting for now; a negative result means that
        // the connection is over.
        while ((n = socket->Receive(buffer, sizeof buffer)) > 0)
            unparsed.insert(unparsed.end(), buffer, buffer + n);
        // Once set it stays set, whatever later reads return.
        closed = closed || n < 0;
        std::vector<WireFrame> frames;
        size_t pos = 0;
        while (unparsed.size() - pos >= 5) {
            // Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more
            // shifted by 24 would not fit a signed int.
            WireFrame f{unparsed[pos], uint32_t(unparsed[pos + 1]) << 24 | uint32_t(unparsed[pos + 2]) << 16 |
                                           uint32_t(unparsed[pos + 3]) << 8 | unparsed[pos + 4], {}};
            // Only data frames have bytes behind the header. Reading a credit frame's value as a
            // length would swallow the frames after it.
            size_t size = 5 + (f.tag == kFrameData ? f.value : 0);
            if (unparsed.size() - pos < size)
                break;
            f.payload.assign(unparsed.begin() + long(pos) + 5, unparsed.begin() + long(pos + size));
            frames.push_back(std::move(f));
            pos += size;
        }
        // Drops the parsed frames in one go; with none complete, pos is 0 and nothing is erased.
        unparsed.erase(unparsed.begin(), unparsed.begin() + long(pos));
        return frames;
    }

    // Takes the frames off the connection as Frames() does, so their values and payloads are gone
    // and a later call sees only what arrived since.
    std::vector<uint8_t> Tags()
    {
        std::vector<uint8_t> tags;
        for (const WireFrame& f : Frames())
            tags.push_back(f.tag);
        return tags;
    }

    bool closed = false;
};

class NetSessionTest : public ::testing::Test {
protected:
    // The clock stands still unless it is advanced, which lets the tests probe limits to the
    // millisecond. The network has to be set before any Open.
    void SetUp() override
    {
        platform::UseVirtualClock(true, 5000000);
        session.UseNetwork(&memory);
    }
    // The clock mode is not part of the fixture, so it is put back for tests that need real time.
    void TearDown() override { platform::UseVirtualClock(false); }

    // Logs the message before running the hook, so anything delivered later is logged behind it.
    // The hook gets a reference into messages, which is good only until that vector grows; a hook
    // that can cause more deliveries should read it first.
    NetMessageHandler OnMessage()
    {
        return [this](const uint8_t* p, uint32_t n) {
            messages.emplace_back(p, p + n);
            events.push_back("message " + std::to_string(n));
            if (onMessage)
                onMessage(messages.back());
        };
    }
    NetDisconnectHandler OnDisconnect()
    {
        return [this](bool byPeer) { events.push_back(byPeer ? "lost" : "timed out"); };
    }

    // The session joins; the test plays the host.
    void Join(RawPeer& peer)
    {
        // The listener has to exist before Open, which fails when nobody listens. It lives only
        // until Join returns, which frees the port for the next Join; the accepted socket lives on
        // in the peer.
        std::unique_ptr<platform::Socket> listener = memory.Listen(0, kNetGamePort);
        ASSERT_TRUE(listener);
        ASSERT_TRUE(session.Open(false, PackAddress(127, 0, 0, 1), kNetGamePort, OnMessage(), OnDisconnect()));
        EXPECT_TRUE(session.IsConnected());
        peer.socket = listener->Accept();
        ASSERT_TRUE(peer.socket);
    }

    // Uses up the first credit exactly, leaving the reserve.
    void ExhaustCredit(RawPeer& peer)
    {
        // The frame is 5 + 262144 = 262149 bytes. The refused one-byte send then puts a credit
        // request on the wire, paid from the reserve, so the credit ends at 0. Both frames are
        // read off here and the caller starts with an empty connection.
        Bytes big = Payload(kNetMaxPayload, 1);
        ASSERT_EQ(session.Send(big.data(), kNetMaxPayload), 0);
        ASSERT_EQ(session.peerCredit, kNetControlReserve);
        EXPECT_EQ(session.Send("x", 1), kNetErrNoRoom);
        std::vector<WireFrame> frames = peer.Frames();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[1].tag, kFrameCreditRequest);
    }

    static void Advance(uint32_t ms) { platform::AdvanceVirtualClock(ms); }

    // Declared before the session, which holds a pointer to it, so it is destroyed after the
    // session.
    platform::MemoryNetwork memory;
    NetSession session;
    // Messages and disconnects in one list, so that tests can check their order against each
    // other.
    std::vector<std::string> events;
    std::vector<Bytes> messages;
    // Optional extra step for a test that has to act from inside a delivery; empty unless the test
    // sets it.
    std::function<void(const Bytes&)> onMessage;
};

// One byte longer than the largest payload, the same buffer serves both the refused and the
// accepted length. The accepted send comes last because it uses up the credit, which would hide
// the reason for a later refusal.
TEST_F(NetSessionTest, SendChecksItsArgumentsAndTheLargestPayloadGoesOut)
{
    Bytes big = Payload(kNetMaxPayload + 1, 3);
    EXPECT_EQ(session.Send(big.data(), 1), kNetErrNotConnected);
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    struct Case {
        const void* data;
        uint32_t n;
        int32_t result;
    } cases[] = {
        {big.data(), 0, kNetErrBadArgument},
        {nullptr, 5, kNetErrBadArgument},
        {big.data(), kNetMaxPayload + 1, kNetErrTooLong},
        {big.data(), kNetMaxPayload, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session.Send(c.data, c.n), c.result) << c.n;
    std::vector<WireFrame> frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u) << "refused sends queue nothing";
    EXPECT_EQ(frames[0].tag, kFrameData);
    EXPECT_EQ(frames[0].value, kNetMaxPayload);
    EXPECT_TRUE(frames[0].payload == Bytes(big.begin(), big.end() - 1));
}

// Each stream holds a good frame, a header with a bad length and another good frame. The first
// must arrive and the last must not, since after a bad length the start of the next frame cannot
// be known. The lengths cover zero, one above the limit and the largest 32-bit value.
TEST_F(NetSessionTest, LargestIncomingFrameIsDeliveredAndBadLengthsDropTheLink)
{
    for (uint32_t bad : {0u, kNetMaxPayload + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        events.clear();
        messages.clear();
        RawPeer peer;
        ASSERT_NO_FATAL_FAILURE(Join(peer));
        Bytes big = Payload(kNetMaxPayload, 9);
        peer.Write(DataFrame(big) + Frame(kFrameData, bad) + DataFrame(Payload(10, 1)));
        for (int i = 0; i < 3; ++i)
            session.Poll();
        EXPECT_EQ(events, (std::vector<std::string>{"message 262144", "lost"}));
        EXPECT_TRUE(messages.size() == 1 && messages[0] == big);
        EXPECT_FALSE(session.endpoint);
        peer.Frames();
        EXPECT_TRUE(peer.closed);
    }
}

// The three frames take 100005 + 100005 + 62139 = 262149 bytes, as much as one largest frame. Two
// sends are then refused, yet only one request may appear: while one is outstanding, no other is
// sent.
TEST_F(NetSessionTest, CreditIsRequestedOnceAndReplacedByTheAnswer)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    // Frames of 262,149 bytes in all fit in the first credit.
    for (uint32_t n : {100000u, 100000u, 62134u}) {
        Bytes p = Payload(n, n);
        ASSERT_EQ(session.Send(p.data(), n), 0) << n;
    }
    EXPECT_EQ(session.Send("a", 1), kNetErrNoRoom);
    EXPECT_EQ(session.Send("a", 1), kNetErrNoRoom);
    EXPECT_EQ(peer.Tags(), (std::vector<uint8_t>{kFrameData, kFrameData, kFrameData, kFrameCreditRequest}));

    // An answer lower than what is left still replaces it: 20 bytes carry two
    // one-byte messages with the reserve kept, not a third.
    peer.Write(Frame(kFrameCredit, 20));
    session.Poll();
    EXPECT_FALSE(session.creditRequested);
    EXPECT_EQ(session.Send("b", 1), 0);
    EXPECT_EQ(session.Send("c", 1), 0);
    EXPECT_EQ(session.Send("d", 1), kNetErrNoRoom);
    std::vector<WireFrame> frames = peer.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].payload, Bytes{'b'});
    EXPECT_EQ(frames[1].payload, Bytes{'c'});
    EXPECT_EQ(frames[2].tag, kFrameCreditRequest);

    peer.Write(Frame(kFrameCredit, 1000000));
    session.Poll();
    EXPECT_EQ(session.Send("d", 1), 0);
}

// The answer must not wait for credit. If it did, two sides that had both run out would each wait
// for the other for ever.
TEST_F(NetSessionTest, CreditRequestsAreAnsweredEvenWithoutCreditOfOurOwn)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    ASSERT_NO_FATAL_FAILURE(ExhaustCredit(peer));
    EXPECT_EQ(session.peerCredit, 0u);
    peer.Write(Frame(kFrameCreditRequest, 0));
    session.Poll();
    std::vector<WireFrame> frames = peer.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].tag, kFrameCredit);
    EXPECT_EQ(frames[0].value, kNetBufferSize);  // the ring is empty
}

// The answer is the ring's free space, whatever the parse buffer held before
// the request: a largest message must fit in the credit given.
TEST_F(NetSessionTest, CreditAnswerIsTheFreeRingSpace)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    // The frames before the request take 0, 262149, 262089 and 5 + 262148 = 262153 bytes, so the
    // request falls at different places in the buffers. The answer must be the full ring size each
    // time, as everything before it has been consumed.
    Bytes before[] = {{}, DataFrame(Payload(kNetMaxPayload, 1)), DataFrame(Payload(kNetMaxPayload - 60, 2)),
                      Frame(kFrameKeepAlive, 0) + DataFrame(Payload(kNetMaxPayload - 1, 3))};
    for (const Bytes& b : before) {
        SCOPED_TRACE(b.size());
        peer.Write(b + Frame(kFrameCreditRequest, 0));
        session.Poll();
        session.Poll();  // more than the ring holds takes two
        std::vector<WireFrame> frames = peer.Frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].tag, kFrameCredit);
        EXPECT_EQ(frames[0].value, kNetBufferSize);
    }
}

// An answer that found no room in the send buffer goes out before any more
// data, even when the game sends after every poll.
TEST_F(NetSessionTest, OwedCreditAnswerGoesBeforeMoreData)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    // So much credit that it cannot be the limit; what holds the session back in this test is its
    // send buffer.
    peer.Write(Frame(kFrameCredit, 1u << 30));
    session.Poll();
    peer.Write(Frame(kFrameCreditRequest, 0) + Frame(kFrameCreditRequest, 0));
    // Set after the peer's own writes. The largest frame then stays in the send buffer and leaves
    // space for a single five-byte answer.
    peer.Memory().SetCapacity(0);  // nothing leaves the session for now
    Bytes big = Payload(kNetMaxPayload, 1);
    ASSERT_EQ(session.Send(big.data(), kNetMaxPayload), 0);
    session.Poll();  // room for one answer; the other is owed
    EXPECT_TRUE(session.creditAnswerOwed);
    Bytes small = Payload(995, 2);  // a frame of exactly what leaves each step
    int credits = 0;
    // Each step lets 1000 bytes leave, and the small frame of 5 + 995 bytes would take exactly
    // that space again. If data could go first, the owed answer would never find room. The first
    // answer sits behind 262149 bytes, about 263 steps, so 400 are enough for both.
    for (int step = 0; step < 400 && credits < 2; ++step) {
        peer.Memory().SetCapacity(1000);
        for (const WireFrame& f : peer.Frames())
            credits += f.tag == kFrameCredit;
        session.Poll();
        // The result is ignored on purpose: a refusal while the answer is owed is part of what is
        // being tested.
        session.Send(small.data(), 995);
    }
    EXPECT_EQ(credits, 2);
}

// Two sessions that each fill the other's buffer to the last byte at the same
// time must still trade credit.
TEST_F(NetSessionTest, BothPeersOutOfCreditAtOnceRecover)
{
    // Both ends are real sessions here, so each must answer the other's request while its own
    // credit is 0.
    NetSession other;
    other.UseNetwork(&memory);
    std::vector<Bytes> otherMessages;
    ASSERT_TRUE(other.Open(true, 0, kNetGamePort, [&](const uint8_t* p, uint32_t n) { otherMessages.emplace_back(p, p + n); },
                           [&](bool) { ADD_FAILURE() << "host lost the link"; }));
    ASSERT_TRUE(session.Open(false, 0, kNetGamePort, OnMessage(), OnDisconnect()));
    other.Poll();
    ASSERT_TRUE(other.IsConnected());

    Bytes big = Payload(kNetMaxPayload, 4);
    for (NetSession* s : {&session, &other}) {
        ASSERT_EQ(s->Send(big.data(), kNetMaxPayload), 0);
        EXPECT_EQ(s->Send("z", 1), kNetErrNoRoom);
        EXPECT_EQ(s->peerCredit, 0u);
    }
    int32_t sessionResult = kNetErrNoRoom, otherResult = kNetErrNoRoom;
    for (int i = 0; i < 4; ++i) {
        session.Poll();
        other.Poll();
        // Tries again only until the send is accepted, so exactly one message of one byte goes
        // each way and the count of two below holds.
        if (sessionResult)
            sessionResult = session.Send("z", 1);
        if (otherResult)
            otherResult = other.Send("z", 1);
    }
    EXPECT_EQ(sessionResult, 0);
    EXPECT_EQ(otherResult, 0);
    session.Poll();
    other.Poll();
    EXPECT_TRUE(messages.size() == 2 && messages[0] == big && messages[1] == Bytes{'z'});
    EXPECT_TRUE(otherMessages.size() == 2 && otherMessages[0] == big && otherMessages[1] == Bytes{'z'});
}

// Silence of exactly the limit sends nothing and one millisecond more sends one frame, even over
// two polls. The second round shows that the keep-alive itself starts the quiet time again.
TEST_F(NetSessionTest, KeepAliveAfterFifteenQuietSeconds)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    for (int round = 0; round < 2; ++round) {
        Advance(kNetKeepAliveMs);
        session.Poll();
        EXPECT_TRUE(peer.Tags().empty()) << round;
        Advance(1);
        session.Poll();
        session.Poll();
        EXPECT_EQ(peer.Tags(), std::vector<uint8_t>{kFrameKeepAlive}) << round;
    }
    // A message counts as sending.
    Advance(10000);
    ASSERT_EQ(session.Send("m", 1), 0);
    // By now 20000 ms have passed since the last keep-alive but only 10000 since the message, so
    // nothing is due. The 5001 ms that follow make 15001.
    Advance(10000);
    session.Poll();
    EXPECT_EQ(peer.Tags(), std::vector<uint8_t>{kFrameData});
    Advance(5001);
    session.Poll();
    EXPECT_EQ(peer.Tags(), std::vector<uint8_t>{kFrameKeepAlive});
}

// Silence counts from the last bytes received, not from the start of the link. At exactly the
// limit the link holds; one millisecond later the poll drops the endpoint, the next poll reports
// it, and further polls must not report it again.
TEST_F(NetSessionTest, SilentPeerTimesOutOnceAndTalkingPeerNever)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    // A peer that only sends keep-alives lives on.
    for (int i = 0; i < 10; ++i) {
        Advance(100000);
        peer.Write(Frame(kFrameKeepAlive, 0));
        session.Poll();
    }
    EXPECT_TRUE(session.IsConnected());

    Advance(kNetTimeOutMs);
    session.Poll();
    EXPECT_TRUE(session.IsConnected());
    Advance(1);
    session.Poll();
    EXPECT_FALSE(session.endpoint);
    EXPECT_EQ(session.linkState, kLinkTimedOut);
    EXPECT_TRUE(events.empty()) << "reported on the next poll";
    for (int i = 0; i < 3; ++i)
        session.Poll();
    EXPECT_EQ(events, std::vector<std::string>{"timed out"});
    EXPECT_EQ(session.linkState, kLinkIdle);
    peer.Frames();
    EXPECT_TRUE(peer.closed);
}

TEST_F(NetSessionTest, IdleHidesSilenceAndTakesInOnlyControlFrames)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    ASSERT_NO_FATAL_FAILURE(ExhaustCredit(peer));
    peer.Write(DataFrame(Payload(3, 1)) + Frame(kFrameCredit, 5000) + Frame(kFrameCreditRequest, 0) + DataFrame(Payload(4, 2)));
    // The peer stays silent for 850000 ms in all after its first bytes. Idle must keep the link up
    // through that, and the Poll below must not count the silence afterwards.
    for (int i = 0; i < 5; ++i) {
        Advance(170000);
        session.Idle();
    }
    EXPECT_TRUE(messages.empty());
    // Six frames go out but only five are charged to the new credit. The first keep-alive leaves
    // before the credit frame is read, and the answer and four more keep-alives then take 25 bytes
    // from 5000.
    EXPECT_EQ(session.peerCredit, 5000u - 5 * 5);  // less the keep-alives and the answer
    std::vector<WireFrame> frames = peer.Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].tag, kFrameKeepAlive);
    EXPECT_EQ(frames[1].tag, kFrameCredit);
    EXPECT_EQ(frames[1].value, kNetBufferSize);
    EXPECT_EQ(frames.size(), 6u);  // five keep-alives and the answer
    session.Poll();
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(events, (std::vector<std::string>{"message 3", "message 4"}));
}

// Frames of every kind, cut after every byte: each message comes whole, once,
// on the poll after its last byte.
TEST_F(NetSessionTest, FramesSplitAtEveryByte)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    std::vector<Bytes> sent = {Payload(1, 1), Payload(300, 2), Payload(5, 3), Payload(2000, 4)};
    // Frames with the tags 0x42 and 0x00 must be skipped as bare headers. If 0xDEADBEEF were taken
    // for a length, the rest of the stream would be swallowed.
    std::vector<Bytes> others = {Frame(0x42, 0xDEADBEEF) + Frame(kFrameKeepAlive, 0), Frame(kFrameCredit, 123456),
                                 Frame(0x00, 7), {}};
    Bytes stream;
    std::vector<size_t> lastBytes;
    for (size_t i = 0; i < sent.size(); ++i) {
        stream = stream + DataFrame(sent[i]);
        // Index of the byte that completes the message. The first frame has 6 bytes, so it ends at
        // index 5; ten bytes of other frames follow, and the second, of 305 bytes, ends at 320.
        lastBytes.push_back(stream.size() - 1);
        stream = stream + others[i];
    }
    std::vector<size_t> deliveredAfter;
    for (size_t i = 0; i < stream.size(); ++i) {
        peer.Write(Bytes{stream[i]});
        size_t before = messages.size();
        session.Poll();
        if (messages.size() != before)
            deliveredAfter.push_back(i);
        ASSERT_LE(messages.size(), before + 1);
    }
    EXPECT_EQ(messages, sent);
    EXPECT_EQ(deliveredAfter, lastBytes);
    // Unchanged to the byte because the clock stands still: no keep-alive falls due, and nothing
    // else is sent.
    EXPECT_EQ(session.peerCredit, 123456u);
    EXPECT_TRUE(session.IsConnected());
}

// Large frames that wrap the ring, read in pieces of several sizes.
TEST_F(NetSessionTest, LargeFramesInPiecesOfAnySize)
{
    std::vector<Bytes> sent;
    Bytes stream;
    for (uint32_t n : {kNetMaxPayload, 7u, kNetMaxPayload - 1, 1u, 100000u, kNetMaxPayload, 3u}) {
        sent.push_back(Payload(n, uint32_t(sent.size())));
        stream = stream + DataFrame(sent.back()) + Frame(kFrameKeepAlive, 0);
    }
    for (uint32_t piece : {3u, 4999u, 65536u, 0u}) {
        SCOPED_TRACE(piece);
        messages.clear();
        RawPeer peer;
        ASSERT_NO_FATAL_FAILURE(Join(peer));
        // Raised before the write, which has to go in whole.
        peer.Memory().SetCapacity(stream.size());
        peer.Memory().SetReceiveLimit(piece);
        peer.Write(stream);
        // The stream is 886512 bytes, or 295504 reads of 3 bytes, so the bound is ample even at
        // one read per poll and only stops a test that hangs.
        for (int i = 0; i < 2000000 && messages.size() < sent.size(); ++i)
            session.Poll();
        EXPECT_TRUE(messages == sent);
        // The next round joins again, which an open session would refuse.
        session.Close();
    }
}

// The end of the connection may be noticed while messages still wait in the buffers, and they must
// all be delivered before the loss is reported. Five largest frames are 1310745 bytes, so part of
// them is still in the connection when the peer closes.
TEST_F(NetSessionTest, DeathAfterDataDeliversTheDataFirst)
{
    struct Case {
        const char* name;
        uint32_t frames;  // of the largest size, more than the ring and parse buffer hold
        bool partial;     // a frame cut short at the end
    } cases[] = {{"few", 2, false}, {"many", 5, false}, {"mid-frame", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        RawPeer peer;
        ASSERT_NO_FATAL_FAILURE(Join(peer));
        peer.Memory().SetCapacity(8 << 20);
        for (uint32_t i = 0; i < c.frames; ++i)
            peer.Write(DataFrame(Payload(kNetMaxPayload, i)));
        if (c.partial)
            peer.Write(Bytes(Frame(kFrameData, 1000) + Payload(999, 0)));
        peer.socket->Close();
        for (int i = 0; i < 20; ++i)
            session.Poll();
        std::vector<std::string> expected(c.frames, "message 262144");
        expected.push_back("lost");
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(session.endpoint);
    }
}

TEST_F(NetSessionTest, BrokenConnectionIsReportedAsLost)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    peer.Memory().Break();
    EXPECT_EQ(session.Send("x", 1), 0);  // queued; the failure shows when it goes out
    session.Poll();
    session.Poll();
    EXPECT_EQ(events, std::vector<std::string>{"lost"});
    EXPECT_EQ(session.Send("x", 1), kNetErrNotConnected);
}

// Both requests are queued before the poll, which accepts only the first. The listener stays open
// through the handshake so that another peer could still be taken; ending the handshake closes it,
// which rejects the second request and refuses new ones.
TEST_F(NetSessionTest, HostTakesOnePeerOnly)
{
    ASSERT_TRUE(session.Open(true, 0, kNetGamePort, OnMessage(), OnDisconnect()));
    EXPECT_FALSE(session.Open(true, 0, kNetGamePort, OnMessage(), OnDisconnect())) << "already open";
    EXPECT_EQ(session.LocalPort(), kNetGamePort);
    session.Poll();
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.Send("x", 1), kNetErrNotConnected);
    Advance(kNetTimeOutMs * 2);  // waiting for a peer is not a time-out
    session.Poll();
    EXPECT_TRUE(events.empty());

    RawPeer first, second;
    first.socket = memory.Connect(0, kNetGamePort, 0);
    second.socket = memory.Connect(0, kNetGamePort, 0);
    ASSERT_TRUE(first.socket && second.socket);
    session.Poll();
    ASSERT_TRUE(session.IsConnected());
    EXPECT_EQ(session.Send("hi", 2), 0);
    std::vector<WireFrame> frames = first.Frames();  // a keep-alive may come first: the host waited long
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().payload, (Bytes{'h', 'i'}));
    // The second waits while the first has not answered the handshake.
    EXPECT_TRUE(session.InHandshake());
    second.Frames();
    EXPECT_FALSE(second.closed);
    session.EndHandshake();
    EXPECT_FALSE(session.InHandshake());
    second.Frames();
    EXPECT_TRUE(second.closed) << "the second request is rejected";
    EXPECT_FALSE(memory.Connect(0, kNetGamePort, 0)) << "nobody listens any more";

    session.Close();
    session.Poll();
    EXPECT_EQ(session.linkState, kLinkIdle);
    EXPECT_TRUE(events.empty()) << "a close of our own is not reported";
}

// A host's peer that is late with the handshake, or breaks the link before
// it, is dropped without a report and the next one is taken; once the
// handshake is done the peer has the usual time.
TEST_F(NetSessionTest, APeerLateWithTheHandshakeIsDroppedAndTheNextTaken)
{
    // All three wait in the listener's queue, and the polls take them in order as the slot becomes
    // free. Time spent in the queue does not count against a peer, or the last one would be late
    // when it is accepted.
    ASSERT_TRUE(session.Open(true, 0, kNetGamePort, OnMessage(), OnDisconnect()));
    RawPeer silent, broken, real;
    silent.socket = memory.Connect(0, kNetGamePort, 0);
    broken.socket = memory.Connect(0, kNetGamePort, 0);
    real.socket = memory.Connect(0, kNetGamePort, 0);
    session.Poll();
    ASSERT_TRUE(session.IsConnected());
    // Exactly the limit is still in time; the millisecond after it is not.
    Advance(kNetHandshakeMs);
    session.Poll();
    EXPECT_TRUE(session.IsConnected());
    Advance(1);
    session.Poll();
    EXPECT_TRUE(session.IsListening());
    silent.Frames();
    EXPECT_TRUE(silent.closed);

    session.Poll();
    ASSERT_TRUE(session.IsConnected());
    broken.Write(Frame(kFrameData, kNetMaxPayload + 1));
    session.Poll();
    session.Poll();
    EXPECT_TRUE(session.IsListening());
    broken.Frames();
    EXPECT_TRUE(broken.closed);
    session.Poll();
    ASSERT_TRUE(session.IsConnected());
    real.Write(DataFrame(Payload(3, 1)));
    session.Poll();
    session.EndHandshake();
    Advance(kNetHandshakeMs * 3);
    real.Write(Frame(kFrameKeepAlive, 0));
    session.Poll();
    EXPECT_TRUE(session.IsConnected());
    // Neither of the dropped peers leaves an entry; only the third one's message is logged.
    EXPECT_EQ(events, std::vector<std::string>{"message 3"});
}

// The handshake's time counts from the accept, not from the last byte: a
// peer that keeps the link busy but never answers the version still loses
// the listening slot.
TEST_F(NetSessionTest, APeerThatTalksButNeverAnswersTheHandshakeIsDropped)
{
    ASSERT_TRUE(session.Open(true, 0, kNetGamePort, OnMessage(), OnDisconnect()));
    RawPeer chatty;
    chatty.socket = memory.Connect(0, kNetGamePort, 0);
    session.Poll();
    ASSERT_TRUE(session.IsConnected());
    const uint32_t step = kNetHandshakeMs / 4;
    // Runs five times with a quarter of the limit each. After four the wait is at the limit and
    // the peer is still held; the fifth passes it. The drop therefore comes in the last round,
    // after its write, and no write goes to a closed link.
    for (uint32_t waited = 0; waited <= kNetHandshakeMs; waited += step) {
        Advance(step);
        chatty.Write(Frame(kFrameKeepAlive, 0));
        session.Poll();
    }
    EXPECT_TRUE(session.IsListening());
    chatty.Frames();
    EXPECT_TRUE(chatty.closed);
    EXPECT_TRUE(events.empty()) << "a stranger's loss is not reported";
}

// A frame must arrive whole within its deadline: a peer that sends one
// byte a second of the largest frame keeps the link busy but never idle.
TEST_F(NetSessionTest, AFrameTrickledInIsDroppedAtItsDeadline)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    // The time allowed grows with the announced length: a fixed base plus the whole frame, header
    // included, at the slowest accepted rate. The product is 262149000, which fits in 32 bits.
    const uint32_t allowed = kNetFrameBaseMs + (kFrameHeaderSize + kNetMaxPayload) * 1000 / kNetSlowestBytesPerSecond;
    peer.Write(Frame(kFrameData, kNetMaxPayload));
    session.Poll();
    uint32_t waited = 0;
    // The bound only ends the loop if the link is never dropped.
    while (session.IsConnected() && waited < 10 * allowed) {
        Advance(1000);
        waited += 1000;
        peer.Write(Bytes{1});
        session.Poll();
    }
    EXPECT_FALSE(session.IsConnected());
    // Time moves in steps of 1000 ms, so the drop can be seen up to one step away from the exact
    // deadline.
    EXPECT_GT(waited, allowed - 1000);
    EXPECT_LE(waited, allowed + 1000);
    session.Poll();
    EXPECT_EQ(events, std::vector<std::string>{"timed out"});
}

// The wait for credit runs the wait step between tries; a step that
// answers false gives up at once, as the end of the wait does.
TEST_F(NetSessionTest, SendRetryRunsTheWaitStepWhichCanGiveUp)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    ASSERT_NO_FATAL_FAILURE(ExhaustCredit(peer));
    int steps = 0;
    // Answers true 49 times and false on the fiftieth call, which has to end the wait. The tick
    // check below shows that the longest wait was not run through.
    session.SetWaitStep([&] { return ++steps < 50; });
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(session.SendRetry("x", 1, kNetLongestWait), kNetErrNoRoom);
    EXPECT_EQ(steps, 50);
    EXPECT_LT(platform::TickCount() - start, 100u);
    // Giving up also ends the link, because the message could not be sent; the handler hears of it
    // on the next poll.
    EXPECT_FALSE(session.IsConnected());
    session.Poll();
    EXPECT_EQ(events, std::vector<std::string>{"timed out"});
    // The step refers to the local counter, and the session outlives this test body.
    session.SetWaitStep(nullptr);
}

// The same session is tried each time, so a failed Open must leave nothing open behind it. 70000
// is above 65535, the highest port number.
TEST_F(NetSessionTest, OpenFailures)
{
    EXPECT_FALSE(session.Open(false, 0, kNetGamePort, OnMessage(), OnDisconnect())) << "nobody listens";
    EXPECT_FALSE(session.Open(true, 0, kNetGamePort, nullptr, OnDisconnect())) << "no message handler";
    EXPECT_FALSE(session.Open(true, 0, 70000, OnMessage(), OnDisconnect())) << "no such port";
    std::unique_ptr<platform::Socket> squatter = memory.Listen(0, kNetGamePort);
    EXPECT_FALSE(session.Open(true, 0, kNetGamePort, OnMessage(), OnDisconnect())) << "port taken";
    EXPECT_FALSE(session.endpoint);
}

TEST_F(NetSessionTest, SendRetryTakesInCreditAndKeepsMessagesInOrder)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    ASSERT_NO_FATAL_FAILURE(ExhaustCredit(peer));
    // The credit lies behind a data frame, so the retry has to read past a message it may not
    // deliver yet. Both messages are held back and must still come before the one written later.
    peer.Write(DataFrame(Payload(10, 1)) + Frame(kFrameKeepAlive, 0) + Frame(kFrameCredit, 100000) + DataFrame(Payload(20, 2)));
    uint32_t start = platform::TickCount();
    EXPECT_EQ(session.SendRetry("late", 4, kNetLongestWait), 0);
    EXPECT_LT(platform::TickCount() - start, 100u);
    EXPECT_TRUE(messages.empty()) << "data frames wait for the poll";
    std::vector<WireFrame> frames = peer.Frames();
    // Only the message itself: the request sent while the credit was used up is still outstanding,
    // so the retry does not ask again.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, (Bytes{'l', 'a', 't', 'e'}));
    peer.Write(DataFrame(Payload(30, 3)));
    session.Poll();
    EXPECT_EQ(events, (std::vector<std::string>{"message 10", "message 20", "message 30"}));
}

// Waits from 1 to 30 seconds are taken as given; zero, negative and longer ones all become 30
// seconds. Waiting moves the virtual clock, so no real time passes. Each failure ends the link,
// which lets the next case join again.
TEST_F(NetSessionTest, SendRetryGivesUpAfterItsWaitAndReportsTheLink)
{
    struct Case {
        int seconds;
        uint32_t waitMs;
    } cases[] = {{1, 1000}, {29, 29000}, {30, 30000}, {0, 30000}, {-2, 30000}, {1000, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        events.clear();
        RawPeer peer;
        ASSERT_NO_FATAL_FAILURE(Join(peer));
        ASSERT_NO_FATAL_FAILURE(ExhaustCredit(peer));
        uint32_t start = platform::TickCount();
        EXPECT_EQ(session.SendRetry("x", 1, c.seconds), kNetErrNoRoom);
        uint32_t waited = platform::TickCount() - start;
        // The wait must run out completely before it gives up, with at most two milliseconds on
        // top.
        EXPECT_GT(waited, c.waitMs);
        EXPECT_LE(waited, c.waitMs + 2);
        EXPECT_FALSE(session.IsConnected());
        session.Poll();
        EXPECT_EQ(events, std::vector<std::string>{"timed out"});
    }
}

// A handler that answers from inside the poll, with no credit left: the
// credit behind its message is taken in and the messages after it still come,
// in order, in the same poll.
TEST_F(NetSessionTest, HandlerSendRetryInsideThePoll)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    ASSERT_NO_FATAL_FAILURE(ExhaustCredit(peer));
    std::vector<int32_t> results;
    // Only one-byte messages are answered. The first answer has to read ahead for its credit and
    // so takes in the messages behind it; these must wait until the handler returns instead of
    // being delivered inside it. The logged order 1, 50, 60, 1 shows this.
    onMessage = [&](const Bytes& m) {
        if (m.size() == 1)
            results.push_back(session.SendRetry("answer", 6, kNetLongestWait));
    };
    peer.Write(DataFrame({'?'}) + DataFrame(Payload(50, 1)) + Frame(kFrameCredit, 100000) + DataFrame(Payload(60, 2)) +
               DataFrame({'!'}));
    session.Poll();
    EXPECT_EQ(events, (std::vector<std::string>{"message 1", "message 50", "message 60", "message 1"}));
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(messages[1], Payload(50, 1));
    EXPECT_EQ(messages[2], Payload(60, 2));
    // The two answers and nothing else: one grant of 100000 covers both, and no second request is
    // sent.
    EXPECT_EQ(peer.Frames().size(), 2u);
}

// After the handler returns, the poll must notice that the link is gone. The second message,
// already received, is not delivered, and the close is not reported because the session made it
// itself.
TEST_F(NetSessionTest, HandlerThatClosesStopsTheDelivery)
{
    RawPeer peer;
    ASSERT_NO_FATAL_FAILURE(Join(peer));
    onMessage = [&](const Bytes&) { session.Close(); };
    peer.Write(DataFrame({1}) + DataFrame({2}) + Frame(kFrameCreditRequest, 0));
    session.Poll();
    session.Poll();
    EXPECT_EQ(events, std::vector<std::string>{"message 1"});
    EXPECT_FALSE(session.endpoint);
}

TEST_F(NetSessionTest, DrainAndCloseWaitsForThePendingBytesAtMostItsWait)
{
    for (bool peerReads : {true, false}) {
        SCOPED_TRACE(peerReads);
        RawPeer peer;
        ASSERT_NO_FATAL_FAILURE(Join(peer));
        // The capacity decides the case, as the peer reads nothing during the drain in either one.
        // The frame is 1005 bytes: it goes out at once in the first case and gets stuck after at
        // most 100 bytes in the second.
        peer.Memory().SetCapacity(peerReads ? 1 << 20 : 100);
        Bytes p = Payload(1000, 5);
        ASSERT_EQ(session.Send(p.data(), 1000), 0);
        uint32_t start = platform::TickCount();
        session.DrainAndClose(5);
        uint32_t waited = platform::TickCount() - start;
        EXPECT_FALSE(session.endpoint);
        std::vector<WireFrame> frames = peer.Frames();
        EXPECT_TRUE(peer.closed);
        if (peerReads) {
            EXPECT_EQ(waited, 0u);
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0].payload, p);
        } else {
            EXPECT_GT(waited, 5000u);
            EXPECT_LE(waited, 5002u);
            // What did arrive is only part of a frame, so it parses to nothing.
            EXPECT_TRUE(frames.empty());
        }
    }
}

TEST(NetAddresses, PackUnpackAndTheLocalList)
{
    // The first part goes in the lowest byte: 192, 168, 1 and 20 are 0xC0, 0xA8, 0x01 and 0x14,
    // read from the right. Parts out of range are cut to eight bits, so 266 becomes 10 and -255
    // becomes 1.
    EXPECT_EQ(PackAddress(192, 168, 1, 20), 0x1401A8C0u);
    EXPECT_EQ(PackAddress(256 + 10, 0, 0, -255), 0x0100000Au) << "low bytes only";
    EXPECT_EQ(UnpackAddress(0x1401A8C0u), (std::array<uint8_t, 4>{192, 168, 1, 20}));

    platform::MemoryNetwork memory;
    memory.localAddresses = {PackAddress(10, 0, 0, 2), PackAddress(192, 168, 1, 20)};
    gNetSession.UseNetwork(&memory);
    std::vector<uint32_t> got;
    // Each call gives the next address, then 0 at the end of the list, and then starts again, so
    // five calls stop after the second address of the second round.
    for (int i = 0; i < 5; ++i)
        got.push_back(GetLocalAddress());
    memory.localAddresses.clear();
    got.push_back(GetLocalAddress());
    // The global session must let go of the local network before it is destroyed, so this comes
    // ahead of the check.
    gNetSession.UseNetwork(nullptr);
    EXPECT_EQ(got, (std::vector<uint32_t>{PackAddress(10, 0, 0, 2), PackAddress(192, 168, 1, 20), 0,
                                          PackAddress(10, 0, 0, 2), PackAddress(192, 168, 1, 20), 0}));
}

}  // namespace
