#pragma once
// What a network session knows of the turns its peer sends, so that a turn
// file is taken only when it is the peer's and belongs to the turn being
// played: a machine's own file sent back, or an old one sent again, would
// otherwise be merged as the opponent's orders.
#include <cstdint>
#include <vector>

class FileStream;

// The head of a turn file: who wrote it and for which turn.
struct TurnFileHead {
    int16_t seed = 0;        // the turn's shared seed as the writer held it
    bool password = false;   // only the joiner's files of the set-up turn carry one
    int32_t speedScore = 0;  // the writer's processor, measured once at its start
};

// Reads the head from the start of an unpacked turn file and rewinds it;
// false when the file is too short or the password flag is no flag.
bool ReadTurnFileHead(FileStream& stream, TurnFileHead& head);

// What each turn file of a session carries after its events: whose it is,
// which of a turn's files, and of which turn, so that only the other side's
// expected next file is taken.
enum TurnFileKind : uint8_t {
    kTurnFileOrders = 1,   // the first orders of a turn
    kTurnFileMerged = 2,   // both sides' orders
    kTurnFileResult = 3,   // the computed turn with its events
};

struct TurnStamp {
    uint8_t side = 0;     // the writer's side
    uint8_t kind = 0;
    int32_t turn = 0;     // turns the session had ended when it was written
};

constexpr int64_t kTurnStampSize = 6;

void WriteTurnStamp(FileStream& stream, const TurnStamp& stamp);
// Reads the stamp from the end of an unpacked turn file and rewinds it.
bool ReadTurnStamp(FileStream& stream, TurnStamp& stamp);

class PeerTurns {
public:
    void Reset();
    // A file for the peer went out holding this seed (the host's files).
    void Sent(int16_t seed);
    // A turn was played out with this seed: no later turn uses it again.
    void Played(int16_t seed);
    bool WasPlayed(int16_t seed) const;
    // The host's seed for the next turn, drawn until it is one no turn of
    // this session used.
    int16_t DrawFreshSeed() const;

    // Whether a file from the peer, with this head, follows the session.
    // heldSeed is this machine's turnSeed; result: the file is the action
    // phase computed by the peer for the turn just exchanged. A taken file
    // makes its writer's speed score the peer's.
    bool Accepts(const TurnFileHead& head, bool isHost, bool setupPhase, bool result, int16_t heldSeed);

    // The stamp of this machine's next file of the kind.
    TurnStamp Stamp(int32_t localSide, TurnFileKind kind) const;
    // Whether a file from the peer is the one expected now: the other
    // side's, of the kind and of the turn being played.
    bool ExpectedFromPeer(const TurnStamp& stamp, int32_t localSide, TurnFileKind kind) const;
    // The turn was ended: its result was written or taken, or the set-up ended.
    void EndTurn() { ++turnsEnded_; }
    int32_t TurnsEnded() const { return turnsEnded_; }

private:
    bool sentAny_ = false;
    int16_t sent_ = 0;
    bool peerKnown_ = false;
    int32_t peerScore_ = 0;
    std::vector<int16_t> played_;
    int32_t turnsEnded_ = 0;
};
