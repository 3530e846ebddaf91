#include "game/peer_turns.h"

#include <algorithm>

#include "foundation/file_stream.h"
#include "foundation/random.h"

bool ReadTurnFileHead(FileStream& stream, TurnFileHead& head)
{
    stream.Rewind();
    head.seed = stream.ReadShort();
    const uint8_t flag = stream.ReadByte();
    head.password = flag == 1;
    if (head.password)
        stream.Skip(stream.ReadByte());
    stream.Skip(2);  // the end states
    head.speedScore = stream.ReadLong();
    const bool read = !stream.Failed() && flag <= 1;
    stream.Rewind();
    return read;
}

void PeerTurns::Reset()
{
    *this = PeerTurns();
}

void PeerTurns::Sent(int16_t seed)
{
    sentAny_ = true;
    sent_ = seed;
}

void PeerTurns::Played(int16_t seed)
{
    if (!WasPlayed(seed))
        played_.push_back(seed);
}

bool PeerTurns::WasPlayed(int16_t seed) const
{
    return std::find(played_.begin(), played_.end(), seed) != played_.end();
}

int16_t PeerTurns::DrawFreshSeed() const
{
    for (;;) {
        const auto seed = static_cast<int16_t>(RandomInt(65535));
        if (!WasPlayed(seed))
            return seed;
    }
}

bool PeerTurns::Accepts(const TurnFileHead& head, bool isHost, bool setupPhase, bool result, int16_t heldSeed)
{
    // The side: the peer's processor, and the joiner's password in the set-up.
    if (peerKnown_ && head.speedScore != peerScore_)
        return false;
    if (head.password != (isHost && setupPhase))
        return false;
    // The turn: the joiner only ever holds the seed of the host's last file;
    // the host's files of a new turn carry a seed no played turn had, and
    // its result the seed of the exchange just merged.
    if (isHost) {
        if (!sentAny_ || head.seed != sent_)
            return false;
    } else if (result ? head.seed != heldSeed : WasPlayed(head.seed)) {
        return false;
    }
    peerKnown_ = true;
    peerScore_ = head.speedScore;
    return true;
}
