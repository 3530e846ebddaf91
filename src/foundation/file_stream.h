#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/base_object.h"
#include "foundation/pstring.h"
#include "platform/files.h"

// How a stream treats its file when it is opened and closed.
enum FileMode : int32_t {
    kFileModeReadPlain = 0,
    kFileModeWritePlain = 1,
    kFileModeTemporary = 2,           // deleted when closed
    kFileModeReadPacked = 3,          // unpacked into a temporary file when opened
    kFileModeWritePacked = 4,         // packed in place when closed
    kFileModeReadPackedHeader = 5,    // as 3, the first 1,024 bytes plain
    kFileModeWritePackedHeader = 6,   // as 4, the first 1,024 bytes left plain
    kFileModeTemporaryUnpacked = 7,   // a temporary file switched to packed reading
    kFileModeTemporarySecond = 8,     // deleted when closed
    kFileModeReadMail = 9,            // de-armoured, then unpacked, when opened
    kFileModeWriteMail = 10,          // packed, then armoured, when closed
};

// The stream's byte order for a 16- and a 32-bit value, for writers that
// gather bytes before they hand them to a stream.
inline void StoreBigEndian16(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
}
inline void StoreBigEndian32(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

// The one file abstraction: buffered, big-endian typed reads and writes over
// a file in one of the modes above. A stream either reads or writes.
//
// Reading past the end of the file or a failed read gives zeros and sets a
// sticky error flag; so does a failed write. Readers check Failed() after
// reading a whole object instead of after every field.
class FileStream : public BaseObject {
public:
    static constexpr size_t kBufferSize = 16384;
    // Nothing unpacks to more than this. The largest battle the game can
    // hold is a 250 x 250 map (cells, features and ground objects: about
    // 2 MiB at most) with the 9,999 units a list takes (a unit with its
    // waypoints, weapons and memory stays under 2 KiB: about 20 MiB), then
    // its events; an operation adds less than one battle. 32 MiB leaves room
    // and stops a few packed bytes from unpacking into hundreds of MiB.
    static constexpr int64_t kMaxGameFileSize = 32 << 20;
    // A packed or armoured file larger than this is not decoded: packing
    // real data makes it smaller, armour adds a third.
    static constexpr int64_t kMaxCodedFileSize = 48 << 20;

    FileStream() = default;
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Takes over an open file. Decoding modes decode at once; false when
    // decoding failed, and the caller then deletes the stream.
    bool Open(platform::File file, const char* name, int32_t mode);
    // For writing: the stream writes into a staging file beside name, and a
    // successful Close replaces name with the finished content, so that a
    // failure anywhere leaves the old file as it was.
    bool OpenStaged(platform::File staging, const char* stagingName, const char* name, int32_t mode);
    // Writes what is pending, finishes the file as its mode says and closes
    // it. False when anything the stream did failed: a read, a write, the
    // encoding or the replacement of the old file.
    bool Close();
    bool IsOpen() const { return file_.IsOpen(); }

    void ReadBytes(void* destination, size_t n);
    void WriteBytes(const void* source, size_t n);
    uint8_t ReadByte();
    int16_t ReadShort();
    int32_t ReadLong();
    float ReadFloat();
    void ReadShorts(int16_t* values, size_t count);
    float ReadFixed(float scale);
    void WriteByte(uint8_t value);
    void WriteShort(int16_t value);
    void WriteLong(int32_t value);
    void WriteFloat(float value);
    void WriteShorts(const int16_t* values, size_t count);
    void WriteFixed(float value, float scale);
    void WriteZeros(size_t n);

    // A 32-bit count of stored elements of at least minBytesEach bytes. A
    // negative count, or one the rest of the file cannot hold, fails the
    // stream and gives 0, so that nothing is allocated for it.
    int32_t ReadCount(size_t minBytesEach);
    // Whether the rest of the file holds at least n bytes.
    bool CanRead(uint64_t n);

    void Rewind();
    void Skip(int32_t n);
    int64_t Size();
    int64_t Position() const;

    void GetName(bool withoutExtension, PString& out) const;
    void GetBaseName(PString& out) const;
    const PString255& Name() const { return name_; }

    // A plain stream on a packed file reads the unpacked data from now on.
    bool UnpackNow();
    // A stream being written packs its file and reads it from now on.
    bool PackNow();

    bool Failed() const { return failed_; }
    // A reader that finds data it cannot accept fails the stream.
    void Fail() { failed_ = true; }
    void ClearError() { failed_ = false; }
    int32_t Mode() const { return mode_; }
    uint32_t MailChecksum() const { return mailChecksum_; }
    // Why the last decoding failed, for tools that tell; empty when none did.
    const char* CodingFault() const { return codingFault_; }

private:
    friend bool SplayPack(FileStream& stream, bool plainHeader);
    friend bool SplayUnpack(FileStream& stream, bool plainHeader);
    friend bool WriteMailArmour(FileStream& stream);
    friend bool ReadMailArmour(FileStream& stream);

    enum class Coding { kPack, kPackHeader, kUnpack, kUnpackHeader, kArmour, kUnarmour };

    void WritePending();
    void DropReadBuffer();
    bool Decode(Coding coding);
    bool Encode(Coding coding);
    bool Transcode(Coding coding, const PString& folder);
    bool Commit();
    bool RunCoding(Coding coding);
    void DropScratch();
    bool ReadWholeFile(std::vector<uint8_t>& out);
    bool WriteTemp(const std::vector<uint8_t>& data);

    platform::File file_;
    PString255 name_;
    int32_t mode_ = kFileModeReadPlain;
    platform::File tempFile_;
    uint8_t buffer_[kBufferSize];
    size_t readPosition_ = 0;  // next byte to read; == readEnd_ when nothing is buffered
    size_t readEnd_ = 0;
    size_t writePosition_ = 0;  // bytes pending
    uint32_t mailChecksum_ = 0;
    const char* codingFault_ = "";
    bool armoured_ = false;  // the file being unpacked came out of the mail armour
    PString255 tempName_;
    // The file the stream is on when it is a scratch file of its own (a
    // staging or decoded copy), deleted or renamed over name_ when done.
    PString255 scratchName_;
    bool failed_ = false;
};

// The codings between the stream's file and its temporary file.
bool SplayPack(FileStream& stream, bool plainHeader);
bool SplayUnpack(FileStream& stream, bool plainHeader);
bool WriteMailArmour(FileStream& stream);
bool ReadMailArmour(FileStream& stream);

// A new file with a unique name beginning with "Fichier corrompu" in folder;
// up to 99 names are tried. The name drawn does not touch the game's random
// generator. It holds the id of the process that made it.
platform::File CreateTempFileIn(const PString& folder, PString255& name);
// Whether a file name is one CreateTempFileIn makes, or made before names
// held their maker.
bool IsTempFileName(std::string_view name);
// The file's name is one of ours and no running process owns it: a crash, a
// kill or a power cut left it. Names without their maker are older than any
// program running now.
bool IsLeftoverTempFileName(std::string_view name);
// Removes the leftovers of the folder (ending in '/'); a running program's
// own files stay.
void RemoveLeftoverTempFiles(std::string_view folder);
// The system's temporary folder, or the program folder when there is none.
void TemporaryFolder(PString255& folder);
// The folder part of a path, with its separator; empty when there is none.
void FolderOfPath(const PString& path, PString255& folder);
