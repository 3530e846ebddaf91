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

void WriteTurnStamp(FileStream& stream, const TurnStamp& stamp)
{
    stream.WriteByte(stamp.side);
    stream.WriteByte(stamp.kind);
    stream.WriteLong(stamp.turn);
}

bool ReadTurnStamp(FileStream& stream, TurnStamp& stamp)
{
    const int64_t size = stream.Size();
    if (size < kTurnStampSize)
        return false;
    stream.Rewind();
    stream.Skip(static_cast<int32_t>(size - kTurnStampSize));
    stamp.side = stream.ReadByte();
    stamp.kind = stream.ReadByte();
    stamp.turn = stream.ReadLong();
    const bool read = !stream.Failed();
    stream.Rewind();
    return read;
}

TurnStamp PeerTurns::Stamp(int32_t localSide, TurnFileKind kind) const
{
    return TurnStamp{static_cast<uint8_t>(localSide), kind, turnsEnded_};
}

bool PeerTurns::ExpectedFromPeer(const TurnStamp& stamp, int32_t localSide, TurnFileKind kind) const
{
    return stamp.side == 1 - localSide && stamp.kind == kind && stamp.turn == turnsEnded_;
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
