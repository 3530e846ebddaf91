#include "net/net_session.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/sockets.h"

NetSession gNetSession;

namespace {

constexpr uint32_t kRingSize = kNetBufferSize + 1;  // one byte always stays free
constexpr uint32_t kCreditSlack = 64;                // room for control frames beyond the credit

uint32_t ReadBig32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void WriteBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t WaitMs(int seconds)
{
    int s = seconds >= 1 && seconds < kNetLongestWait ? seconds : kNetLongestWait;
    return uint32_t(s) * 1000;
}

bool BadPayloadLength(uint32_t n)
{
    return n == 0 || n > kNetMaxPayload;
}

}  // namespace

NetSession::NetSession()
    : network_(&platform::SystemNetwork())
{
}

NetSession::~NetSession() = default;

void NetSession::UseNetwork(platform::Network* network)
{
    network_ = network ? network : &platform::SystemNetwork();
}

bool NetSession::Open(bool host, uint32_t address, int port, NetMessageHandler onMessage, NetDisconnectHandler onDisconnect)
{
    if (endpoint || !onMessage || port < 0 || port > 0xFFFF)
        return false;
    uint16_t p = static_cast<uint16_t>(port);
    endpoint = host ? network_->Listen(address, p) : network_->Connect(address, p, kNetConnectWaitMs);
    if (!endpoint)
        return false;
    ++generation_;
    // The buffers are made at the first connection: most programs never
    // open one, and the start-up need not clear them.
    if (sendBuffer.empty()) {
        sendBuffer.resize(kNetBufferSize);
        receiveRing.resize(kRingSize);
        parseBuffer.resize(kNetBufferSize);
    }
    ResetBuffers();
    peerCredit = kNetBufferSize;
    linkState = host ? kLinkIdle : kLinkConnected;
    creditRequested = false;
    creditAnswerOwed = false;
    lastSendTime = lastReceiveTime = platform::TickCount();
    messageHandler = std::move(onMessage);
    disconnectHandler = std::move(onDisconnect);
    return true;
}

void NetSession::ResetBuffers()
{
    sendEnd = 0;
    ringGet = ringPut = 0;
    parseEnd = 0;
    scanned_ = 0;
    protocolFault_ = false;
    frameWaiting_ = false;
    starved_ = false;
}

void NetSession::Close()
{
    if (!endpoint)
        return;
    ++generation_;
    endpoint->Close();
    endpoint.reset();
    if (listener_) {
        listener_->Close();
        listener_.reset();
    }
    if (linkState == kLinkConnected)
        linkState = kLinkIdle;
    ResetBuffers();
}

void NetSession::DrainAndClose(int seconds)
{
    if (endpoint && sendEnd > 0) {
        uint32_t start = platform::TickCount();
        uint32_t wait = WaitMs(seconds);
        for (;;) {
            Flush();
            if (sendEnd == 0 || !IsConnected() || platform::TickCount() - start > wait)
                break;
            platform::Delay(1);
        }
    }
    Close();
}

bool NetSession::IsConnected() const
{
    return endpoint && linkState == kLinkConnected;
}

uint16_t NetSession::LocalPort() const
{
    return endpoint ? endpoint->LocalPort() : 0;
}

uint32_t NetSession::NextLocalAddress()
{
    std::vector<uint32_t> addresses = network_->LocalAddresses();
    uint32_t result = localAddressCursor < addresses.size() ? addresses[localAddressCursor++] : 0;
    if (result == 0)
        localAddressCursor = 0;
    return result;
}

// Credit only limits data: control frames are small, rare and never wait for
// it, so two peers that run out of credit at the same time can still ask each
// other for more and answer.
bool NetSession::PushControl(uint8_t tag, uint32_t value)
{
    if (!IsConnected() || kNetBufferSize - sendEnd < kFrameHeaderSize)
        return false;
    sendBuffer[sendEnd] = tag;
    WriteBig32(&sendBuffer[sendEnd + 1], value);
    sendEnd += kFrameHeaderSize;
    Flush();
    return true;
}

// The credit given is the ring's free space, but never more than the ring
// and the parse buffer can take while data frames wait in them undelivered
// (a send waiting for credit), with room left for the control frames behind
// that data, among them the credit being waited for. parseFree counts the
// bytes a running parse has already consumed as free.
uint32_t NetSession::CreditToGive(uint32_t parseFree) const
{
    uint32_t ringFree = kNetBufferSize - RingHeld();
    if (parseFree >= kCreditSlack)
        return ringFree;
    uint32_t shortfall = kCreditSlack - parseFree;
    return ringFree > shortfall ? ringFree - shortfall : 0;
}

void NetSession::AnswerCredit(uint32_t parseFree)
{
    if (PushControl(kFrameCredit, CreditToGive(parseFree)))
        creditAnswerOwed = false;
}

int32_t NetSession::Send(const void* data, uint32_t n)
{
    if (!IsConnected())
        return kNetErrNotConnected;
    if (n == 0 || !data)
        return kNetErrBadArgument;
    if (n > kNetMaxPayload)
        return kNetErrTooLong;
    if (creditAnswerOwed)
        AnswerCredit(kNetBufferSize - parseEnd);  // the peer may be waiting for it to send at all
    uint64_t needed = uint64_t(sendEnd) + n + kFrameHeaderSize + kNetControlReserve;
    if (!creditRequested && needed <= peerCredit) {
        // Data leaves room in the send buffer for one control frame.
        uint32_t size = n + 2 * kFrameHeaderSize;
        if (size > kNetBufferSize - sendEnd) {
            Flush();
            if (size > kNetBufferSize - sendEnd) {
                Starve();
                return kNetErrNoRoom;
            }
        }
        sendBuffer[sendEnd] = kFrameData;
        WriteBig32(&sendBuffer[sendEnd + 1], n);
        std::memcpy(&sendBuffer[sendEnd + kFrameHeaderSize], data, n);
        sendEnd += n + kFrameHeaderSize;
        starved_ = false;
        Flush();
        return 0;
    }
    if (!creditRequested && PushControl(kFrameCreditRequest, 0))
        creditRequested = true;
    Starve();
    return kNetErrNoRoom;
}

void NetSession::Starve()
{
    if (starved_)
        return;
    starved_ = true;
    starvedSince_ = platform::TickCount();
    ++starvesBegun_;
}

uint32_t NetSession::StarvedMsLeft() const
{
    if (!starved_ || !IsConnected())
        return 0;
    const uint32_t waited = platform::TickCount() - starvedSince_;
    return waited >= kNetStarvedMs ? 0 : kNetStarvedMs - waited;
}

int32_t NetSession::SendRetry(const void* data, uint32_t n, int seconds)
{
    uint32_t start = platform::TickCount();
    uint32_t wait = WaitMs(seconds);
    for (;;) {
        int32_t r = Send(data, n);
        if (r != kNetErrNoRoom) {
            waiting_ = false;
            return r;
        }
        Flush();
        TakeInControlFrames();
        if (platform::TickCount() - start > wait)
            break;
        // The step may draw and read the keyboard, never poll the link.
        uint32_t generation = generation_;
        if (!waiting_) {
            waiting_ = true;
            ++waitsBegun_;
            waitEnd_ = start + wait;
        }
        const bool goOn = !waitStep_ || waitStep_();
        if (!goOn)
            break;
        if (generation != generation_) {
            waiting_ = false;
            return kNetErrNotConnected;
        }
        platform::Delay(1);
    }
    waiting_ = false;
    // The peer takes nothing: the game cannot go on without this message, so
    // the link is given up and reported instead of the message being dropped.
    if (IsConnected()) {
        linkState = kLinkTimedOut;
        Close();
    }
    return kNetErrNoRoom;
}

uint32_t NetSession::WaitMsLeft() const
{
    if (!waiting_)
        return 0;
    const uint32_t left = waitEnd_ - platform::TickCount();
    return left > WaitMs(0) ? 0 : left;
}

void NetSession::Flush()
{
    if (!IsConnected() || sendEnd == 0)
        return;
    int32_t r = endpoint->Send(sendBuffer.data(), sendEnd);
    if (r == platform::kSocketFailed) {
        linkState = kLinkLost;
        return;
    }
    if (r <= 0)
        return;
    uint32_t sent = static_cast<uint32_t>(r);
    std::memmove(sendBuffer.data(), sendBuffer.data() + sent, sendEnd - sent);
    sendEnd -= sent;
    peerCredit = peerCredit > sent ? peerCredit - sent : 0;
    lastSendTime = platform::TickCount();
}

uint32_t NetSession::RingHeld() const
{
    return ringPut >= ringGet ? ringPut - ringGet : kRingSize - ringGet + ringPut;
}

void NetSession::Receive()
{
    if (!IsConnected())
        return;
    for (int reads = 0; reads < 2; ++reads) {
        uint32_t end = ringPut >= ringGet ? (ringGet == 0 ? kRingSize - 1 : kRingSize) : ringGet - 1;
        if (end <= ringPut)
            return;
        uint32_t room = end - ringPut;
        int32_t r = endpoint->Receive(&receiveRing[ringPut], room);
        if (r < 0) {
            linkState = kLinkLost;
            return;
        }
        if (r == 0)
            return;
        lastReceiveTime = platform::TickCount();
        ringPut += static_cast<uint32_t>(r);
        if (ringPut == kRingSize)
            ringPut = 0;
        if (static_cast<uint32_t>(r) < room)
            return;
    }
}

uint32_t NetSession::DrainRing()
{
    uint32_t moved = 0;
    while (ringGet != ringPut && parseEnd < kNetBufferSize) {
        uint32_t piece = ringPut > ringGet ? ringPut - ringGet : kRingSize - ringGet;
        piece = std::min(piece, kNetBufferSize - parseEnd);
        std::memcpy(&parseBuffer[parseEnd], &receiveRing[ringGet], piece);
        parseEnd += piece;
        moved += piece;
        ringGet += piece;
        if (ringGet == kRingSize)
            ringGet = 0;
    }
    return moved;
}

void NetSession::HandleControl(uint8_t tag, uint32_t value, uint32_t parseFree)
{
    if (tag == kFrameCreditRequest) {
        creditAnswerOwed = true;
        AnswerCredit(parseFree);
    } else if (tag == kFrameCredit) {
        creditRequested = false;
        peerCredit = value;
    }
    // Keep-alives and unknown tags are passed over.
}

void NetSession::ParseFrames()
{
    if (parsing_)
        return;
    parsing_ = true;
    uint32_t generation = generation_;
    uint32_t pos = 0;
    while (parseEnd - pos >= kFrameHeaderSize) {
        uint8_t tag = parseBuffer[pos];
        uint32_t value = ReadBig32(&parseBuffer[pos + 1]);
        if (tag != kFrameData) {
            pos += kFrameHeaderSize;
            HandleControl(tag, value, kNetBufferSize - (parseEnd - pos));
            continue;
        }
        if (BadPayloadLength(value)) {
            // A peer that sends this is broken; nothing after it can be trusted.
            protocolFault_ = true;
            linkState = kLinkLost;
            ringGet = ringPut;
            pos = parseEnd;
            break;
        }
        if (parseEnd - pos - kFrameHeaderSize < value)
            break;
        parseResume_ = pos + kFrameHeaderSize + value;
        messageHandler(&parseBuffer[pos + kFrameHeaderSize], value);
        if (generation_ != generation) {
            // The handler closed or reopened the link; its buffers were reset.
            parsing_ = false;
            return;
        }
        pos = parseResume_;
    }
    if (pos > 0)
        frameWaiting_ = false;  // what is left begins a new frame
    std::memmove(parseBuffer.data(), parseBuffer.data() + pos, parseEnd - pos);
    parseEnd -= pos;
    parseResume_ = 0;
    scanned_ = 0;
    parsing_ = false;
}

uint8_t& NetSession::UnparsedByte(uint32_t offset)
{
    if (offset < parseEnd)
        return parseBuffer[offset];
    return receiveRing[(ringGet + (offset - parseEnd)) % kRingSize];
}

// Credit frames are acted on at once, wherever they wait in the parse buffer
// or the ring, and then turned into keep-alives so that the parse passes over
// them later; data frames stay where they are, in order, for the parse. Runs
// while a send waits for credit, possibly inside a message handler, and
// during long computations.
void NetSession::TakeInControlFrames()
{
    if (!IsConnected() || protocolFault_)
        return;
    Receive();
    DrainRing();
    uint32_t total = parseEnd + RingHeld();
    uint32_t pos = parsing_ ? std::max(scanned_, parseResume_) : scanned_;
    while (total - pos >= kFrameHeaderSize) {
        uint8_t tag = UnparsedByte(pos);
        uint32_t value = uint32_t(UnparsedByte(pos + 1)) << 24 | uint32_t(UnparsedByte(pos + 2)) << 16 |
                         uint32_t(UnparsedByte(pos + 3)) << 8 | UnparsedByte(pos + 4);
        if (tag == kFrameData) {
            // A bad length is left for the parse, after the frames before it.
            if (BadPayloadLength(value) || total - pos - kFrameHeaderSize < value)
                break;
            pos += kFrameHeaderSize + value;
            continue;
        }
        if (tag == kFrameCreditRequest || tag == kFrameCredit) {
            UnparsedByte(pos) = kFrameKeepAlive;
            HandleControl(tag, value, kNetBufferSize - parseEnd);
        }
        pos += kFrameHeaderSize;
    }
    scanned_ = pos;
    if (creditAnswerOwed)
        AnswerCredit(kNetBufferSize - parseEnd);
}

void NetSession::KeepAlive(uint32_t now)
{
    if (IsConnected() && now - lastSendTime > kNetKeepAliveMs && PushControl(kFrameKeepAlive, 0))
        lastSendTime = now;
}

void NetSession::ParseEverything()
{
    do {
        DrainRing();
        ParseFrames();
    } while (!protocolFault_ && ringGet != ringPut && parseEnd < kNetBufferSize && endpoint);
}

// Reports a lost or timed-out link once, after what arrived before the loss
// was delivered. False when the poll has nothing more to do.
bool NetSession::CheckPeer()
{
    if (listener_ && (linkState == kLinkLost || linkState == kLinkTimedOut)) {
        // A peer lost before it answered the handshake was nobody's game;
        // the next is taken on the next poll, after the game saw this one go.
        DropStranger();
        return false;
    }
    if (linkState == kLinkLost && endpoint) {
        ParseEverything();
        Close();
    }
    if (linkState == kLinkLost || linkState == kLinkTimedOut) {
        bool closedByPeer = linkState == kLinkLost;
        linkState = kLinkIdle;
        if (disconnectHandler)
            disconnectHandler(closedByPeer);
        return false;
    }
    return endpoint != nullptr;
}

// A host takes the first peer that knocks, and keeps listening until that
// peer has answered the handshake; others wait their turn meanwhile.
void NetSession::AcceptPeer()
{
    std::unique_ptr<platform::Socket> peer = endpoint->Accept();
    if (!peer)
        return;
    listener_ = std::move(endpoint);
    endpoint = std::move(peer);
    ++peersTaken_;
    linkState = kLinkConnected;
    lastSendTime = lastReceiveTime = handshakeStart_ = platform::TickCount();
}

void NetSession::EndHandshake()
{
    if (!listener_)
        return;
    while (std::unique_ptr<platform::Socket> other = listener_->Accept())
        other->Close();
    listener_->Close();
    listener_.reset();
}

// The peer did not answer the handshake in time, or sent nonsense, or left:
// it is dropped, unreported, and the host listens for the next one.
void NetSession::DropStranger()
{
    ++generation_;
    endpoint->Close();
    endpoint = std::move(listener_);
    ResetBuffers();
    peerCredit = kNetBufferSize;
    linkState = kLinkIdle;
    creditRequested = false;
    creditAnswerOwed = false;
    lastSendTime = lastReceiveTime = platform::TickCount();
}

// Whether the frame that has begun to arrive is late: a peer that trickles
// a frame byte by byte must not hold the link open.
bool NetSession::FrameOverdue(uint32_t now)
{
    const uint32_t unparsed = parseEnd + RingHeld();
    if (unparsed == 0 || !IsConnected()) {
        frameWaiting_ = false;
        return false;
    }
    if (!frameWaiting_) {
        frameWaiting_ = true;
        frameStart_ = now;
        return false;
    }
    uint64_t size = kFrameHeaderSize;
    if (unparsed >= kFrameHeaderSize && UnparsedByte(0) == kFrameData) {
        uint32_t length = uint32_t(UnparsedByte(1)) << 24 | uint32_t(UnparsedByte(2)) << 16 |
                          uint32_t(UnparsedByte(3)) << 8 | UnparsedByte(4);
        size += std::min(length, kNetMaxPayload);
    }
    const uint64_t allowed = kNetFrameBaseMs + size * 1000 / kNetSlowestBytesPerSecond;
    return now - frameStart_ > allowed;
}

void NetSession::Poll()
{
    if (!CheckPeer())
        return;
    uint32_t generation = generation_;
    if (linkState == kLinkIdle)
        AcceptPeer();
    Receive();
    ParseEverything();
    if (generation_ != generation || !endpoint)
        return;
    Flush();
    if (creditAnswerOwed)
        AnswerCredit(kNetBufferSize - parseEnd);
    uint32_t now = platform::TickCount();
    KeepAlive(now);
    const bool overdue = FrameOverdue(now);
    if (listener_ && (overdue || now - handshakeStart_ > kNetHandshakeMs)) {
        DropStranger();
        return;
    }
    // A peer that keeps the link alive but takes nothing would hold a file
    // in the send forever.
    const bool starvedOut = starved_ && now - starvedSince_ > kNetStarvedMs;
    if (IsConnected() && (overdue || starvedOut || now - lastReceiveTime > kNetTimeOutMs)) {
        linkState = kLinkTimedOut;
        Close();
    }
}

void NetSession::Idle()
{
    if (!IsConnected())
        return;
    KeepAlive(platform::TickCount());
    TakeInControlFrames();
    Flush();
    // The machine was busy: the peer's time counts from now, for what it
    // sends and for what it takes.
    lastReceiveTime = platform::TickCount();
    starvedSince_ = lastReceiveTime;
    frameWaiting_ = false;
}

bool NetOpen(bool host, uint32_t address, int port, NetMessageHandler onMessage, NetDisconnectHandler onDisconnect)
{
    return gNetSession.Open(host, address, port, std::move(onMessage), std::move(onDisconnect));
}

void NetClose()
{
    gNetSession.Close();
}

void NetDrainAndClose(int seconds)
{
    gNetSession.DrainAndClose(seconds);
}

int32_t NetSend(const void* data, uint32_t n)
{
    return gNetSession.Send(data, n);
}

int32_t NetSendRetry(const void* data, uint32_t n, int seconds)
{
    return gNetSession.SendRetry(data, n, seconds);
}

bool NetIsConnected()
{
    return gNetSession.IsConnected();
}

void NetPoll()
{
    gNetSession.Poll();
}

void NetIdle()
{
    gNetSession.Idle();
}

uint32_t GetLocalAddress()
{
    return gNetSession.NextLocalAddress();
}

uint32_t PackAddress(int a, int b, int c, int d)
{
    return uint32_t(a & 0xFF) | uint32_t(b & 0xFF) << 8 | uint32_t(c & 0xFF) << 16 | uint32_t(d & 0xFF) << 24;
}

std::array<uint8_t, 4> UnpackAddress(uint32_t address)
{
    return {uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24)};
}
