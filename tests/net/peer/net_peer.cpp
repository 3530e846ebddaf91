// The far end of the two-process test: joins 127.0.0.1:PORT and sends every
// message back with each byte complemented, until the message "bye".
// Exit status 0 when all went well.
#include <chrono>
#include <cstdlib>
#include <vector>

#include "net/net_session.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    int port = std::atoi(argv[1]);
    bool bye = false, lost = false;
    std::vector<std::vector<uint8_t>> replies;
    auto onMessage = [&](const uint8_t* p, uint32_t n) {
        if (n == 3 && p[0] == 'b' && p[1] == 'y' && p[2] == 'e') {
            bye = true;
            return;
        }
        std::vector<uint8_t> reply(p, p + n);
        for (uint8_t& b : reply)
            b = static_cast<uint8_t>(~b);
        replies.push_back(std::move(reply));
    };
    if (!NetOpen(false, PackAddress(127, 0, 0, 1), port, onMessage, [&](bool) { lost = true; }))
        return 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t next = 0;
    while (!bye) {
        if (lost || std::chrono::steady_clock::now() > deadline)
            return 3;
        NetPoll();
        while (next < replies.size()) {
            int32_t r = NetSendRetry(replies[next].data(), static_cast<uint32_t>(replies[next].size()), 10);
            if (r != 0)
                return 4;
            replies[next++].clear();
        }
    }
    NetDrainAndClose(10);
    return 0;
}
