#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Addresses are IPv4 with the first number of the dotted form in the lowest
// byte; ports are in host order.

// Results of Socket::Receive and Socket::Send besides a byte count.
constexpr int32_t kSocketClosed = -1;  // the peer closed its end; everything it sent was read
constexpr int32_t kSocketFailed = -2;  // the connection broke

// One non-blocking TCP stream, or a listening socket. Nothing ever waits:
// the run loop polls. Destroying a socket closes it.
class Socket {
public:
    virtual ~Socket() = default;
    Socket() = default;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Bytes taken (0 when the socket cannot take more now), or kSocketFailed.
    virtual int32_t Send(const void* data, uint32_t size) = 0;
    // Bytes read (0 when nothing is waiting), kSocketClosed or kSocketFailed.
    virtual int32_t Receive(void* buffer, uint32_t size) = 0;
    // A listening socket's next waiting connection, or null.
    virtual std::unique_ptr<Socket> Accept() = 0;
    // The port the socket is bound to on this machine.
    virtual uint16_t LocalPort() const = 0;
    virtual void Close() = 0;
};

// Where sockets come from: the machine's TCP stack, or memory for tests.
class Network {
public:
    virtual ~Network() = default;
    // A listening socket on address:port (address 0 = every interface, port 0
    // = any free port), or null.
    virtual std::unique_ptr<Socket> Listen(uint32_t address, uint16_t port) = 0;
    // A connected socket, or null when the connection is refused or not made
    // within waitMs.
    virtual std::unique_ptr<Socket> Connect(uint32_t address, uint16_t port, uint32_t waitMs) = 0;
    // This machine's IPv4 addresses other than loopback, in a stable order.
    virtual std::vector<uint32_t> LocalAddresses() = 0;
};

// The TCP stack: TCP_NODELAY, SO_REUSEADDR on listening sockets, no SIGPIPE.
Network& SystemNetwork();

// A connection held in memory: the two ends share their byte queues.
struct MemoryLink;

class MemorySocket final : public Socket {
public:
    MemorySocket(std::shared_ptr<MemoryLink> link, int side);
    ~MemorySocket() override;

    int32_t Send(const void* data, uint32_t size) override;
    int32_t Receive(void* buffer, uint32_t size) override;
    std::unique_ptr<Socket> Accept() override { return nullptr; }
    uint16_t LocalPort() const override { return 0; }
    void Close() override;

    // Test controls, acting on the whole connection.
    void SetCapacity(size_t bytes);       // bytes each direction can hold unread
    void SetReceiveLimit(uint32_t bytes); // most bytes one Receive returns (0 = no limit)
    void Break();                         // both ends fail from now on
    size_t Unread() const;                // bytes waiting for this end

private:
    std::shared_ptr<MemoryLink> link_;
    int side_;
    bool closed_ = false;
};

// Two connected ends; each direction holds at most capacity unread bytes.
std::pair<std::unique_ptr<MemorySocket>, std::unique_ptr<MemorySocket>> MemorySocketPair(size_t capacity = 1 << 20);

// Listening and connecting in memory, by port; the address is ignored.
// Connections are made at once when a socket listens on the port.
struct MemoryPorts;

class MemoryNetwork final : public Network {
public:
    MemoryNetwork();
    ~MemoryNetwork() override;

    std::unique_ptr<Socket> Listen(uint32_t address, uint16_t port) override;
    std::unique_ptr<Socket> Connect(uint32_t address, uint16_t port, uint32_t waitMs) override;
    std::vector<uint32_t> LocalAddresses() override { return localAddresses; }

    std::vector<uint32_t> localAddresses;
    size_t capacity = 1 << 20;  // of each new connection

private:
    std::shared_ptr<MemoryPorts> ports_;
};

}  // namespace platform
