#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Network;
class Socket;
}  // namespace platform

// The two-player link: one TCP stream cut into frames of a tag byte and a
// big-endian 32-bit value. Data frames carry one game message each; the
// credit frames keep either side from sending more than the other can buffer.
constexpr uint8_t kFrameData = 0xFC;
constexpr uint8_t kFrameCreditRequest = 0xFD;
constexpr uint8_t kFrameCredit = 0xFE;
constexpr uint8_t kFrameKeepAlive = 0xFF;
constexpr uint32_t kFrameHeaderSize = 5;

constexpr uint16_t kNetGamePort = 7023;
constexpr uint32_t kNetBufferSize = 262154;  // send and parse buffers, usable ring, first credit
constexpr uint32_t kNetMaxPayload = 262144;
constexpr uint32_t kNetControlReserve = 5;   // credit kept free for one control frame
constexpr uint32_t kNetKeepAliveMs = 15000;  // keep-alive after more than this without sending
constexpr uint32_t kNetTimeOutMs = 180000;   // link dead after more than this without receiving
constexpr uint32_t kNetConnectWaitMs = 10000;
constexpr int kNetLongestWait = 30;          // seconds; also the default wait
constexpr uint32_t kNetStarvedMs = 30000;    // a refused data frame waits at most this
// A host's new peer must answer the handshake within this, as a machine on
// the local network does at once; else it is dropped and the host listens
// again, so that a stranger cannot hold the game.
constexpr uint32_t kNetHandshakeMs = 10000;
// Every frame must arrive whole within this plus its size at the slowest
// rate a real link keeps (32 kbit/s): at most 69 s for the longest frame.
constexpr uint32_t kNetFrameBaseMs = 5000;
constexpr uint32_t kNetSlowestBytesPerSecond = 4096;

constexpr int32_t kNetErrNotConnected = -9999;
constexpr int32_t kNetErrBadArgument = -9998;
constexpr int32_t kNetErrTooLong = -9997;
constexpr int32_t kNetErrNoRoom = -9996;

enum LinkState : int32_t {
    kLinkIdle = 0,       // no connection; a host's endpoint is listening
    kLinkConnected = 1,
    kLinkLost = 2,       // the connection broke, the peer closed it, or it spoke nonsense
    kLinkTimedOut = 3,   // nothing received for too long, or a message could not go out
};

using NetMessageHandler = std::function<void(const uint8_t* payload, uint32_t length)>;
using NetDisconnectHandler = std::function<void(bool closedByPeer)>;
// Run again and again while a send waits for the peer; false gives up.
using NetWaitStep = std::function<bool()>;

// Everything is driven from the run loop: Poll once per pass, Idle now and
// then during long computations. Handlers run inside Poll on the caller's
// thread; the message handler may send.
class NetSession {
public:
    NetSession();
    ~NetSession();
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    // Where sockets come from; null restores the machine's TCP stack.
    void UseNetwork(platform::Network* network);

    // A host listens on address:port (0 = every interface; port 0 = any free
    // port, see LocalPort). A joiner waits for the connection, at most
    // kNetConnectWaitMs, and is connected when this returns true.
    bool Open(bool host, uint32_t address, int port, NetMessageHandler onMessage, NetDisconnectHandler onDisconnect);
    void Close();
    void DrainAndClose(int seconds);
    // 0, or one of the kNetErr values; a refused message is not queued.
    int32_t Send(const void* data, uint32_t n);
    // Send, retried while the credit or the send buffer is short, for the
    // given seconds (1 to 29, else 30), running the wait step between tries.
    // Gives up by dropping the link, which the next Poll reports as timed
    // out; so does a wait step that answers false.
    int32_t SendRetry(const void* data, uint32_t n, int seconds);
    // Null: the wait only sleeps.
    void SetWaitStep(NetWaitStep step) { waitStep_ = std::move(step); }
    // For the wait step: how many waits for the peer have begun, and the
    // milliseconds left before the running one gives up.
    uint32_t WaitsBegun() const { return waitsBegun_; }
    uint32_t WaitMsLeft() const;
    // Sends refused for the peer's credit or a full send buffer, passes
    // apart (file pieces): the link is given up when no data frame has gone
    // for kNetStarvedMs since the first refusal, as a SendRetry gives up.
    // How many such waits have begun, and the milliseconds left of the
    // running one (0 when none runs).
    uint32_t StarvesBegun() const { return starvesBegun_; }
    uint32_t StarvedMsLeft() const;
    // The host's new peer answered the handshake: it keeps the game, and the
    // host stops listening.
    void EndHandshake();
    bool InHandshake() const { return listener_ != nullptr; }
    // How many peers the host has taken: tells the peer the handshake was
    // begun with from one taken since, between two looks of the game.
    uint32_t PeersTaken() const { return peersTaken_; }
    // A host waiting for a peer, at first or after dropping a stranger.
    bool IsListening() const { return endpoint && linkState == kLinkIdle; }
    bool IsConnected() const;
    void Poll();
    void Idle();
    uint16_t LocalPort() const;
    uint32_t NextLocalAddress();

    std::unique_ptr<platform::Socket> endpoint;  // listening or connected; null when none
    int32_t linkState = kLinkIdle;
    bool creditRequested = false;
    bool creditAnswerOwed = false;  // a credit request waits for room in the send buffer
    uint32_t peerCredit = 0;
    uint32_t lastSendTime = 0;      // milliseconds ticks
    uint32_t lastReceiveTime = 0;
    std::vector<uint8_t> sendBuffer;
    uint32_t sendEnd = 0;
    std::vector<uint8_t> receiveRing;
    uint32_t ringGet = 0;
    uint32_t ringPut = 0;
    std::vector<uint8_t> parseBuffer;
    uint32_t parseEnd = 0;
    NetMessageHandler messageHandler;
    NetDisconnectHandler disconnectHandler;
    uint32_t localAddressCursor = 0;

private:
    bool PushControl(uint8_t tag, uint32_t value);
    uint32_t CreditToGive(uint32_t parseFree) const;
    void AnswerCredit(uint32_t parseFree);
    void Flush();
    void Receive();
    uint32_t DrainRing();
    void ParseFrames();
    void TakeInControlFrames();
    void HandleControl(uint8_t tag, uint32_t value, uint32_t parseFree);
    uint8_t& UnparsedByte(uint32_t offset);  // parse buffer, then ring
    void KeepAlive(uint32_t now);
    bool CheckPeer();
    void AcceptPeer();
    void DropStranger();
    bool FrameOverdue(uint32_t now);
    void ParseEverything();
    uint32_t RingHeld() const;
    void ResetBuffers();
    void Starve();

    platform::Network* network_;
    bool parsing_ = false;
    uint32_t parseResume_ = 0;  // where the parse goes on after the running message handler
    uint32_t scanned_ = 0;      // unparsed bytes already looked through by TakeInControlFrames
    bool protocolFault_ = false;
    uint32_t generation_ = 0;   // changes when the endpoint is opened or closed
    NetWaitStep waitStep_;
    uint32_t waitsBegun_ = 0;
    bool waiting_ = false;
    uint32_t waitEnd_ = 0;
    // Kept while a host's new peer has not answered the handshake.
    std::unique_ptr<platform::Socket> listener_;
    uint32_t handshakeStart_ = 0;
    uint32_t peersTaken_ = 0;
    bool starved_ = false;       // a data frame was refused and none has gone since
    uint32_t starvedSince_ = 0;
    uint32_t starvesBegun_ = 0;
    bool frameWaiting_ = false;  // part of a frame has arrived, since frameStart_
    uint32_t frameStart_ = 0;
};

extern NetSession gNetSession;

bool NetOpen(bool host, uint32_t address, int port, NetMessageHandler onMessage, NetDisconnectHandler onDisconnect);
void NetClose();
void NetDrainAndClose(int seconds);
int32_t NetSend(const void* data, uint32_t n);
int32_t NetSendRetry(const void* data, uint32_t n, int seconds = kNetLongestWait);
bool NetIsConnected();
void NetPoll();
void NetIdle();
// This machine's IPv4 addresses one by one, then 0, then from the first again.
uint32_t GetLocalAddress();

// The first number of the dotted form goes in the lowest byte.
uint32_t PackAddress(int a, int b, int c, int d);
std::array<uint8_t, 4> UnpackAddress(uint32_t address);
