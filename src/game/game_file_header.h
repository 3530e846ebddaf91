#pragma once
// The plain start of every game file, which the selection screen and the
// file tool read without unpacking the rest.
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/pstring.h"

class FileStream;

constexpr uint8_t kGameFileFamily = 2;
constexpr uint8_t kGameFileVersion = 4;
// Zero bytes after the header; the header and they are the plain part of a
// packed game file, which keeps its first 1,024 bytes plain.
constexpr int32_t kGameFileReservedBytes = 1024;
// Type codes; their first three characters are the file's extension.
constexpr char kBattleFileType[] = "vhx0";
constexpr char kOperationFileType[] = "vhy0";

// What the header says of a file.
class GameFileHeader : public BaseObject {
public:
    uint8_t family = kGameFileFamily;
    uint8_t version = kGameFileVersion;
    bool inProgress = false;   // a saved game, not a scenario from the editor
    int32_t turns = 0;         // turns (battles of an operation) left, or all of them
    int32_t unitCount = 0;
    int32_t forceCodes[2] = {0, 0};  // the dominant force code of each side
    PString127 title;
};

// What the game can write in a header: the turns left are a one-byte last
// turn less a one-byte current turn, plus one; the units are those of the
// battle's list and of its 45 reinforcement groups, 9,999 at most each.
constexpr int32_t kMostHeaderTurns = 256;
constexpr int32_t kMostHeaderUnits = 46 * 9999;
// The force codes a header can name, and the oldest version of the format.
constexpr int32_t kHeaderForceCodes = 19;
constexpr uint8_t kOldestGameFileVersion = 1;

enum class GameFileCheck {
    kAccepted,
    kOtherFamily,       // family byte other than ours
    kNewerVersion,      // version byte above ours
    kDamaged,           // the header is cut short
    kImpossibleCounts,  // turns or units the game cannot write
    kBodyDamaged,       // the rest of the file cannot be read
    kBytesAfterEnd,     // more bytes after a complete game
    kReservedBytesSet,  // the zero bytes after the header are not all zero
    kHeaderAgainstBody, // turns or units in the header that the game read has not
    kImpossibleFields,  // an in-progress byte, version or force code no game writes
};

// Reads the header up to the title, without the zero bytes after it.
GameFileCheck ReadGameFileHeader(FileStream& stream, GameFileHeader& header);
// A short English reason for tools.
const char* GameFileCheckText(GameFileCheck check);
// Writes the header and the zero bytes after it.
void WriteGameFileHeader(FileStream& stream, const GameFileHeader& header);
