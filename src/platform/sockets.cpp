/*
 * Implements the Socket and Network interfaces twice, over non-blocking TCP sockets and over byte
 * queues in memory, with the same result codes. In the TCP half, Listen, Connect and Accept hand
 * out a TcpSocket that owns its descriptor until Close. In the memory half the two ends of a
 * connection share one MemoryLink, and listeners enter themselves in a port table through which
 * Connect finds them and leaves the server end for Accept. The memory half takes no locks, so its
 * sockets and network belong on one thread.
 */
#include "platform/sockets.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <map>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

// ---------------------------------------------------------------------------
// TCP

namespace {

uint32_t ToHostOrder(uint32_t address)
{
    return (address & 0xFFu) << 24 | (address >> 8 & 0xFFu) << 16 | (address >> 16 & 0xFFu) << 8 | address >> 24;
}

sockaddr_in MakeSocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(ToHostOrder(address));
    return sa;
}

// Small writes go out at once instead of being held back to be joined with later ones. The socket
// works without the option too, so the result is not checked.
void SetNoDelay(int fd)
{
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

class TcpSocket final : public Socket {
public:
    explicit TcpSocket(int fd) : fd_(fd) {}
    ~TcpSocket() override { Close(); }

    int32_t Send(const void* data, uint32_t size) override
    {
        if (fd_ < 0)
            return kSocketFailed;
        // Keeps the count within the int32_t result, whose negative values are the status codes. A
        // caller must cope with a partial send in any case.
        size = std::min<uint32_t>(size, INT32_MAX);
        for (;;) {
            // MSG_NOSIGNAL makes writing to a closed connection an ordinary error, where the
            // default would be a SIGPIPE that ends the process.
            ssize_t n = send(fd_, data, size, MSG_NOSIGNAL);
            if (n >= 0)
                return static_cast<int32_t>(n);
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : kSocketFailed;
        }
    }

    int32_t Receive(void* buffer, uint32_t size) override
    {
        if (fd_ < 0)
            return kSocketFailed;
        // recv may return 0 for an empty buffer, which would be taken below for a closed peer.
        if (size == 0)
            return 0;
        size = std::min<uint32_t>(size, INT32_MAX);
        for (;;) {
            ssize_t n = recv(fd_, buffer, size, 0);
            if (n > 0)
                return static_cast<int32_t>(n);
            // TCP reports the end of the stream after the data before it has been read, so nothing
            // is lost here.
            if (n == 0)
                return kSocketClosed;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : kSocketFailed;
        }
    }

    std::unique_ptr<Socket> Accept() override
    {
        if (fd_ < 0)
            return nullptr;
        for (;;) {
            // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it
            // is asked for again.
            int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                SetNoDelay(fd);
                return std::make_unique<TcpSocket>(fd);
            }
            // A connection that was reset while it waited is skipped.
            if (errno != EINTR && errno != ECONNABORTED)
                return nullptr;
        }
    }

    uint16_t LocalPort() const override
    {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // After a Listen on port 0 this gives the port the system chose.
        if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return 0;
        return ntohs(sa.sin_port);
    }

    void Close() override
    {
        if (fd_ < 0)
            return;
        // Unread input would make the close a reset, which can cost the peer
        // the last bytes sent to it.
        char sink[4096];
        // The limit of 64 rounds, at most 262144 bytes, keeps a peer that goes on sending from
        // holding up the close.
        for (int i = 0; i < 64 && recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
        }
        close(fd_);
        // Marks the socket as closed, so that a second Close, or the destructor, does not close a
        // descriptor number the system has since given to something else.
        fd_ = -1;
    }

private:
    int fd_;
};

class TcpNetwork final : public Network {
public:
    std::unique_ptr<Socket> Listen(uint32_t address, uint16_t port) override
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        int on = 1;
        // Lets the port be bound again while old connections on it are still in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sa = MakeSocketAddress(address, port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 4) != 0) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<TcpSocket>(fd);
    }

    std::unique_ptr<Socket> Connect(uint32_t address, uint16_t port, uint32_t waitMs) override
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        SetNoDelay(fd);
        sockaddr_in sa = MakeSocketAddress(address, port);
        int r = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        // In both cases the connection attempt goes on in the background. It is waited for with
        // poll, as a second connect call would only report that one is under way.
        if (r != 0 && (errno == EINPROGRESS || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            // poll takes a negative timeout as no limit; without the clamp a waitMs of 0xFFFFFFFF
            // would turn into -1.
            int timeout = static_cast<int>(std::min<uint32_t>(waitMs, INT_MAX));
            do
                r = poll(&p, 1, timeout);
            while (r < 0 && errno == EINTR);
            // A writable socket only means the attempt has ended; SO_ERROR tells whether it
            // succeeded. On a timeout poll returns 0, and r becomes -1 like any failure.
            int error = 0;
            socklen_t len = sizeof error;
            r = r == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0 ? 0 : -1;
        }
        if (r != 0) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<TcpSocket>(fd);
    }

    std::vector<uint32_t> LocalAddresses() override
    {
        std::vector<uint32_t> result;
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
            return result;
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            // An interface without an address has a null ifa_addr, so that is tested before the
            // family.
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
                continue;
            if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
                continue;
            uint32_t hostOrder = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
            // Leaves out 127.x.x.x addresses given to an interface that is not flagged as
            // loopback.
            if (hostOrder >> 24 == 127)
                continue;
            result.push_back(ToHostOrder(hostOrder));  // the swap is its own inverse
        }
        freeifaddrs(list);
        return result;
    }
};

}  // namespace

Network& SystemNetwork()
{
    // Built on the first call and kept until the program exits, so the reference stays valid.
    static TcpNetwork network;
    return network;
}

// ---------------------------------------------------------------------------
// Memory

namespace {

// Bytes in order, taken from the front in blocks.
class ByteQueue {
public:
    size_t size() const { return bytes_.size() - head_; }
    void Append(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
    // n must not exceed size(), as nothing is checked here; MemorySocket::Receive limits it
    // beforehand.
    void Take(uint8_t* out, size_t n)
    {
        std::memcpy(out, bytes_.data() + head_, n);
        head_ += n;
        if (head_ == bytes_.size())
            clear();
        else if (head_ > 65536 && head_ * 2 > bytes_.size()) {
            // The read part is dropped only when it is large and more than half of the buffer, so
            // fewer bytes are moved than were read. With 70000 read of 100000 the last 30000 move
            // to the front; with 70000 read of 200000 nothing moves yet.
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    void clear()
    {
        bytes_.clear();
        head_ = 0;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t head_ = 0;
};

}  // namespace

// The queues are indexed by the side that reads, closed by the side that closed. The link lives
// until both ends are destroyed.
struct MemoryLink {
    ByteQueue waiting[2];  // bytes waiting to be read by side 0, side 1
    bool closed[2] = {false, false};
    bool broken = false;
    size_t capacity = 0;
    uint32_t receiveLimit = 0;
};

MemorySocket::MemorySocket(std::shared_ptr<MemoryLink> link, int side) : link_(std::move(link)), side_(side) {}

MemorySocket::~MemorySocket()
{
    Close();
}

int32_t MemorySocket::Send(const void* data, uint32_t size)
{
    ByteQueue& out = link_->waiting[1 - side_];
    if (closed_ || link_->broken || link_->closed[1 - side_])
        return kSocketFailed;
    // SetCapacity may go below what is already waiting. With a capacity of 10 and 16 bytes queued
    // the room is 0, where a plain subtraction would wrap to a huge number.
    size_t room = link_->capacity > out.size() ? link_->capacity - out.size() : 0;
    uint32_t n = static_cast<uint32_t>(std::min<size_t>({size, room, INT32_MAX}));
    out.Append(static_cast<const uint8_t*>(data), n);
    return static_cast<int32_t>(n);
}

int32_t MemorySocket::Receive(void* buffer, uint32_t size)
{
    ByteQueue& in = link_->waiting[side_];
    if (closed_ || link_->broken)
        return kSocketFailed;
    if (size == 0)
        return 0;
    // The peer's close is looked at only once the queue is empty, so bytes sent before it can
    // still be read. A broken link fails at once, whatever is waiting.
    if (in.size() == 0)
        return link_->closed[1 - side_] ? kSocketClosed : 0;
    size_t n = std::min<size_t>({size, in.size(), INT32_MAX});
    // With a limit of 3, ten waiting bytes take four calls: 3, 3, 3 and 1.
    if (link_->receiveLimit)
        n = std::min<size_t>(n, link_->receiveLimit);
    in.Take(static_cast<uint8_t*>(buffer), n);
    return static_cast<int32_t>(n);
}

void MemorySocket::Close()
{
    if (closed_)
        return;
    closed_ = true;
    link_->closed[side_] = true;
    // Only this end's own incoming bytes are thrown away; what it sent stays for the peer to read.
    link_->waiting[side_].clear();
}

void MemorySocket::SetCapacity(size_t bytes)
{
    link_->capacity = bytes;
}

void MemorySocket::SetReceiveLimit(uint32_t bytes)
{
    link_->receiveLimit = bytes;
}

void MemorySocket::Break()
{
    link_->broken = true;
}

size_t MemorySocket::Unread() const
{
    return link_->waiting[side_].size();
}

std::pair<std::unique_ptr<MemorySocket>, std::unique_ptr<MemorySocket>> MemorySocketPair(size_t capacity)
{
    auto link = std::make_shared<MemoryLink>();
    link->capacity = capacity;
    return {std::make_unique<MemorySocket>(link, 0), std::make_unique<MemorySocket>(link, 1)};
}

namespace {
class MemoryListener;
}

// The pointers do not own the listeners. Each entry is removed by MemoryListener::Close, which the
// destructor also calls, so none outlives its object.
struct MemoryPorts {
    std::map<uint16_t, MemoryListener*> listeners;
    uint16_t nextPort = 40000;
};

namespace {

class MemoryListener final : public Socket {
public:
    // Takes over the port's entry without a check, so the port must be free, as Listen makes sure.
    MemoryListener(std::shared_ptr<MemoryPorts> ports, uint16_t port) : ports_(std::move(ports)), port_(port)
    {
        ports_->listeners[port_] = this;
    }
    ~MemoryListener() override { Close(); }

    int32_t Send(const void*, uint32_t) override { return kSocketFailed; }
    int32_t Receive(void*, uint32_t) override { return kSocketFailed; }

    std::unique_ptr<Socket> Accept() override
    {
        if (backlog.empty())
            return nullptr;
        std::unique_ptr<Socket> s = std::move(backlog.front());
        backlog.pop_front();
        return s;
    }

    uint16_t LocalPort() const override { return port_; }

    void Close() override
    {
        // A null ports_ marks a closed listener. Without this test a second Close could remove a
        // newer listener on the same port.
        if (!ports_)
            return;
        ports_->listeners.erase(port_);
        ports_.reset();
        backlog.clear();  // connections never accepted see their peer close
    }

    std::deque<std::unique_ptr<Socket>> backlog;

private:
    std::shared_ptr<MemoryPorts> ports_;
    uint16_t port_;
};

}  // namespace

// Shared with the listeners, so one that outlives the network can still remove its entry.
MemoryNetwork::MemoryNetwork() : ports_(std::make_shared<MemoryPorts>()) {}

MemoryNetwork::~MemoryNetwork() = default;

std::unique_ptr<Socket> MemoryNetwork::Listen(uint32_t, uint16_t port)
{
    if (port == 0) {
        // The first free port tried is 40000, then 40001 and so on. The 16-bit counter wraps from
        // 65535 to 0, which is skipped because 0 means no port yet. The loop may also run out of
        // tries, hence the second test after it.
        for (int tries = 0; tries < 65535 && (port == 0 || ports_->listeners.count(port)); ++tries)
            port = ports_->nextPort++;
        if (port == 0 || ports_->listeners.count(port))
            return nullptr;
    } else if (ports_->listeners.count(port)) {
        return nullptr;
    }
    return std::make_unique<MemoryListener>(ports_, port);
}

std::unique_ptr<Socket> MemoryNetwork::Connect(uint32_t, uint16_t port, uint32_t)
{
    auto it = ports_->listeners.find(port);
    if (it == ports_->listeners.end())
        return nullptr;
    // The capacity is copied into the link here, so changing it later affects new connections
    // only.
    auto [client, server] = MemorySocketPair(capacity);
    // The client can send before the server end is accepted; the bytes wait in the link.
    it->second->backlog.push_back(std::move(server));
    // A structured binding is not moved from by a plain return, so the move is written out.
    return std::move(client);
}

}  // namespace platform
