/*
 * Reads and writes big-endian values through one buffer, and turns packed or armoured files into
 * plain ones and back. Open decodes at once into a scratch file that the stream then reads; Close
 * flushes the buffer, encodes as the mode asks and renames the result over the final name. Both
 * directions share Transcode: a coding function reads file_ whole and writes tempFile_, which then
 * takes its place. A failure sets failed_, which keeps Commit from replacing the old file.
 * Temporary names carry their maker's process id, so that leftovers can be told from files in use.
 */
#include "foundation/file_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_services.h"
#include "foundation/mail_armour.h"
#include "foundation/splay_pack.h"
#include "foundation/fixed_steps.h"

namespace {

// The modes whose Close ends in Commit. Skip lets only these move past the end of the file; the
// temporary modes are not among them.
bool IsWriteMode(int32_t mode)
{
    return mode == kFileModeWritePlain || mode == kFileModeWritePacked || mode == kFileModeWritePackedHeader ||
           mode == kFileModeWriteMail;
}

// Mode 7 is left out: such a stream reads a scratch copy, which DropScratch deletes, and no longer
// the file under name_.
bool IsTemporaryMode(int32_t mode)
{
    return mode == kFileModeTemporary || mode == kFileModeTemporarySecond;
}

}  // namespace

// Searches backwards for the last separator and keeps it: "a/b.txt" stops at i = 1 and keeps two
// characters, "a/". Without a separator i ends at -1 and nothing is kept.
void FolderOfPath(const PString& path, PString255& folder)
{
    folder.Assign(path);
    int i = folder.Length() - 1;
    while (i >= 0 && folder.CharAt(i) != '/' && folder.CharAt(i) != '\\')
        --i;
    folder.Shorten(i + 1, true);
}

void TemporaryFolder(PString255& folder)
{
    std::string path = platform::TemporaryFolder();
    if (path.empty())
        path = platform::ProgramFolder();
    folder.AssignView(path);
}

namespace {

// Leftovers are recognised by this text alone, so files made under another prefix would no longer
// be found and removed.
constexpr std::string_view kTempPrefix = "Fichier corrompu";
// After the prefix: 15 letters, or the maker's id, '-' and letters up to 15.
constexpr size_t kTempLetters = 15;

bool AllLetters(std::string_view text)
{
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

// A name of ours: the prefix, then the maker's id, '-' and letters; or, as
// older programs made them, only letters. The owner is 0 for those.
bool ParseTempFileName(std::string_view name, int32_t& owner)
{
    owner = 0;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix)
        return false;
    std::string_view rest = name.substr(kTempPrefix.size());
    if (rest.size() == kTempLetters && AllLetters(rest))
        return true;
    // Ten digits at most are read, which int64_t holds with room to spare; the range check against
    // INT32_MAX comes after. An id of 4321 needs "4321-" and ten letters to make up the 15
    // characters. A leading zero is refused, so owner 0 can only mean a name without an id.
    size_t digits = 0;
    int64_t id = 0;
    while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
        id = id * 10 + (rest[digits++] - '0');
    if (rest.size() != kTempLetters || digits == 0 || rest[0] == '0' || id > INT32_MAX || digits + 1 >= rest.size() ||
        rest[digits] != '-' || !AllLetters(rest.substr(digits + 1)))
        return false;
    owner = static_cast<int32_t>(id);
    return true;
}

}  // namespace

bool IsTempFileName(std::string_view name)
{
    int32_t owner = 0;
    return ParseTempFileName(name, owner);
}

bool IsLeftoverTempFileName(std::string_view name)
{
    int32_t owner = 0;
    // Owner 0 is settled first, so the system is not asked about a process 0.
    return ParseTempFileName(name, owner) && (owner == 0 || !platform::ProcessRuns(owner));
}

void RemoveLeftoverTempFiles(std::string_view folder)
{
    if (folder.empty())
        return;
    for (const platform::FolderItem& item : platform::ListFolder(folder, {})) {
        if (!item.isFolder && IsLeftoverTempFileName(item.name))
            platform::RemoveFile(std::string(folder) + item.name);
    }
}

platform::File CreateTempFileIn(const PString& folder, PString255& name)
{
    // Names come from a generator of their own: creating a file must not
    // move the game's random sequence, which two machines share.
    static std::mt19937 generator{std::random_device{}()};
    const std::string owner = std::to_string(platform::ProcessId()) + "-";
    name.AssignView("");
    // Tested before a name is built, so a folder that is too long gives a closed file and an empty
    // name.
    if (folder.Length() + kTempPrefix.size() + kTempLetters > static_cast<size_t>(name.Capacity()))
        return {};
    for (int attempt = 0; attempt < 99; ++attempt) {
        name.Assign(folder);
        name.AppendView(kTempPrefix);
        name.AppendView(owner);
        // Letters fill what the id leaves of the 15 places, so the length is the same for each
        // maker and ParseTempFileName can insist on it. The longest id it accepts, ten digits,
        // still leaves four letters.
        for (size_t i = owner.size(); i < kTempLetters; ++i) {
            uint32_t r = generator() % 52;
            name.AppendChar(static_cast<char>(r < 26 ? 'a' + r : 'A' + (r - 26)));
        }
        platform::File file = platform::File::CreateNew(name.View());
        if (file.IsOpen())
            return file;
    }
    name.AssignView("");
    return {};
}

// The result of Close is lost here, so a writer that must know whether its file was saved calls
// Close itself first. The second call then finds nothing open and does nothing.
FileStream::~FileStream()
{
    Close();
}

bool FileStream::Open(platform::File file, const char* name, int32_t mode)
{
    file_ = std::move(file);
    if (name != nullptr)
        name_.AssignCString(name);
    mode_ = mode;
    readPosition_ = readEnd_ = 0;
    writePosition_ = 0;
    switch (mode) {
    case kFileModeReadPacked:
        return Decode(Coding::kUnpack);
    case kFileModeReadPackedHeader:
        return Decode(Coding::kUnpackHeader);
    case kFileModeReadMail:
        // The second Decode works on the file the first one made. The first also sets armoured_,
        // which lets SplayUnpack accept the padding.
        return Decode(Coding::kUnarmour) && Decode(Coding::kUnpack);
    default:
        return true;
    }
}

bool FileStream::OpenStaged(platform::File staging, const char* stagingName, const char* name, int32_t mode)
{
    // Must be set before the stream is used: a scratch name is what makes Commit rename the file
    // over name, and what makes a failed Close delete it.
    scratchName_.AssignCString(stagingName);
    return Open(std::move(staging), name, mode);
}

bool FileStream::Close()
{
    // The scratch name is tested too, since a stream without an open file may still have a staging
    // file to delete.
    if (!file_.IsOpen() && !tempFile_.IsOpen() && scratchName_.Length() == 0)
        return !failed_;
    // Comes before the encoding, which reads the file itself and would miss bytes still in the
    // buffer.
    WritePending();
    bool ok = true;
    switch (mode_) {
    case kFileModeWritePlain:
        ok = Commit();
        break;
    case kFileModeTemporary:
    case kFileModeTemporarySecond:
        file_.Close();
        if (name_.Length() > 0)
            platform::RemoveFile(name_.View());
        break;
    case kFileModeWritePacked:
        mode_ = kFileModeReadPlain;
        ok = Encode(Coding::kPack) && Commit();
        break;
    case kFileModeWritePackedHeader:
        ok = Encode(Coding::kPackHeader) && Commit();
        break;
    case kFileModeWriteMail:
        mode_ = kFileModeReadPlain;
        // The chain stops at the first failure, so Commit never sees a half-coded file. On success
        // the staging file is packed into a second file, that one armoured into a third, and only
        // the third is renamed over name_.
        ok = Encode(Coding::kPack) && Encode(Coding::kArmour) && Commit();
        break;
    default:
        break;
    }
    file_.Close();
    // Does nothing after a successful Commit, which empties the scratch name; after a failure it
    // deletes the unfinished copy and the old file stays.
    DropScratch();
    if (tempFile_.IsOpen()) {
        tempFile_.Close();
        platform::RemoveFile(tempName_.View());
    }
    if (!ok)
        failed_ = true;
    return !failed_;
}

void FileStream::WritePending()
{
    if (writePosition_ == 0)
        return;
    if (!file_.Write(buffer_, writePosition_))
        failed_ = true;
    // Reset even when the write failed. The bytes are lost and failed_ records it; a buffer left
    // full would make WriteBytes loop forever with nothing to take.
    writePosition_ = 0;
}

// The file's own position is ahead of the reader's by the unread bytes. With 16,384 bytes buffered
// and 100 used, it seeks back 16,284, so that the next write lands at byte 100.
void FileStream::DropReadBuffer()
{
    size_t unread = readEnd_ - readPosition_;
    if (unread > 0)
        file_.Seek(file_.Position() - static_cast<int64_t>(unread));
    readPosition_ = readEnd_ = 0;
}

void FileStream::ReadBytes(void* destination, size_t n)
{
    WritePending();
    auto* out = static_cast<uint8_t*>(destination);
    while (n > 0) {
        if (readPosition_ == readEnd_) {
            int64_t got = file_.Read(buffer_, kBufferSize);
            readPosition_ = 0;
            readEnd_ = got > 0 ? static_cast<size_t>(got) : 0;
            // End of file and a read error are treated alike. Bytes already copied stay and the
            // rest become zero: a 4-byte read with 2 bytes left keeps those 2 and clears the
            // others.
            if (readEnd_ == 0) {
                std::memset(out, 0, n);
                failed_ = true;
                return;
            }
        }
        size_t take = readEnd_ - readPosition_ < n ? readEnd_ - readPosition_ : n;
        std::memcpy(out, buffer_ + readPosition_, take);
        readPosition_ += take;
        out += take;
        n -= take;
    }
}

void FileStream::WriteBytes(const void* source, size_t n)
{
    // Reading and writing share buffer_, so unread bytes must go before new ones are stored over
    // them.
    if (readPosition_ != readEnd_)
        DropReadBuffer();
    const auto* in = static_cast<const uint8_t*>(source);
    while (n > 0) {
        size_t take = kBufferSize - writePosition_ < n ? kBufferSize - writePosition_ : n;
        std::memcpy(buffer_ + writePosition_, in, take);
        writePosition_ += take;
        in += take;
        n -= take;
        // Flushing as soon as the buffer is full keeps room for at least one byte at the top of
        // the loop.
        if (writePosition_ == kBufferSize)
            WritePending();
    }
}

uint8_t FileStream::ReadByte()
{
    uint8_t b = 0;
    ReadBytes(&b, 1);
    return b;
}

int16_t FileStream::ReadShort()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<int16_t>((b[0] << 8) | b[1]);
}

int32_t FileStream::ReadLong()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    // The bytes are widened to unsigned first, as shifting a byte of 0x80 or more by 24 would
    // overflow an int.
    return static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                                (static_cast<uint32_t>(b[2]) << 8) | b[3]);
}

float FileStream::ReadFloat()
{
    uint32_t bits = static_cast<uint32_t>(ReadLong());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void FileStream::ReadShorts(int16_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = ReadShort();
}

float FileStream::ReadFixed(float scale)
{
    // The inverse of WriteFixed when given the same scale: a stored 150 with scale 100 gives 1.5.
    return static_cast<float>(ReadShort()) / scale;
}

void FileStream::WriteByte(uint8_t value)
{
    WriteBytes(&value, 1);
}

void FileStream::WriteShort(int16_t value)
{
    uint8_t b[2];
    StoreBigEndian16(b, static_cast<uint16_t>(value));
    WriteBytes(b, 2);
}

void FileStream::WriteLong(int32_t value)
{
    uint8_t b[4];
    StoreBigEndian32(b, static_cast<uint32_t>(value));
    WriteBytes(b, 4);
}

void FileStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteLong(static_cast<int32_t>(bits));
}

void FileStream::WriteShorts(const int16_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        WriteShort(values[i]);
}

void FileStream::WriteFixed(float value, float scale)
{
    int32_t n = FixedSteps(value, scale);
    // Only the low 16 bits are stored. A step count of 40,000 is written as 0x9C40 and read back
    // as -25,536, so values must fit a signed 16-bit number of steps.
    WriteShort(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(n) & 0xFFFF)));
}

void FileStream::WriteZeros(size_t n)
{
    static const uint8_t kZeros[64] = {};
    while (n > 0) {
        size_t take = n < sizeof kZeros ? n : sizeof kZeros;
        WriteBytes(kZeros, take);
        n -= take;
    }
}

int32_t FileStream::ReadCount(size_t minBytesEach)
{
    int32_t count = ReadLong();
    if (failed_)
        return 0;
    // The product is taken in 64 bits, so a huge count cannot wrap to a small one. With 100 bytes
    // left and 8 per element, 12 is accepted and 13, needing 104, fails.
    if (count < 0 || !CanRead(static_cast<uint64_t>(count) * minBytesEach)) {
        failed_ = true;
        return 0;
    }
    return count;
}

bool FileStream::CanRead(uint64_t n)
{
    int64_t size = Size();
    int64_t position = Position();
    // When the size or position is unknown, or the position lies past the end, only a request for
    // zero bytes succeeds.
    if (size < 0 || position < 0 || position > size)
        return n == 0;
    return n <= static_cast<uint64_t>(size - position);
}

void FileStream::Rewind()
{
    // Written before the seek, or the pending bytes would land at the start of the file.
    WritePending();
    readPosition_ = readEnd_ = 0;
    file_.Seek(0);
}

void FileStream::Skip(int32_t n)
{
    if (n <= 0)
        return;
    size_t buffered = readEnd_ - readPosition_;
    if (buffered >= static_cast<size_t>(n)) {
        readPosition_ += static_cast<size_t>(n);
        return;
    }
    // The file already stands behind the buffered bytes, so only the remainder is sought: skipping
    // 300 with 100 buffered moves it 200.
    int64_t rest = n - static_cast<int64_t>(buffered);
    readPosition_ = readEnd_ = 0;
    WritePending();
    int64_t target = file_.Position() + rest;
    // A seek past the end may itself succeed, so readers are checked against the size. Landing
    // exactly on the end is allowed.
    if (!file_.Seek(target) || (!IsWriteMode(mode_) && target > file_.Size()))
        failed_ = true;
}

int64_t FileStream::Size()
{
    WritePending();
    return file_.Size();
}

int64_t FileStream::Position() const
{
    int64_t position = file_.Position();
    if (position < 0)
        return -1;
    // Unread bytes count back from the file's position and pending ones forward. At most one of
    // the two is non-zero, because reads flush pending writes and writes drop the read buffer.
    return position - static_cast<int64_t>(readEnd_ - readPosition_) + static_cast<int64_t>(writePosition_);
}

void FileStream::GetName(bool withoutExtension, PString& out) const
{
    out.Assign(name_);
    if (withoutExtension)
        StripExtension(out);
}

void FileStream::GetBaseName(PString& out) const
{
    std::string_view name = name_.View();
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // Only the last extension goes: "save/a.b.vhx" gives "a.b".
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    out.AssignView(name);
}

bool FileStream::UnpackNow()
{
    // Both facts are taken before Decode, since the mode changes and the stream is on a scratch
    // file afterwards.
    bool temporary = IsTemporaryMode(mode_);
    bool onOwnName = scratchName_.Length() == 0;
    mode_ = mode_ == kFileModeTemporary ? kFileModeTemporaryUnpacked : kFileModeReadPacked;
    Rewind();
    bool ok = Decode(Coding::kUnpack);
    // The packed copy is only deleted when it was a temporary file: a plain
    // read stream never deletes the player's file.
    if (temporary && onOwnName && name_.Length() > 0)
        platform::RemoveFile(name_.View());
    return ok;
}

bool FileStream::PackNow()
{
    WritePending();
    // A stream on a temporary file stays one (deleted when closed); any other
    // becomes a plain read stream on its packed file.
    mode_ = IsTemporaryMode(mode_) ? kFileModeTemporary : kFileModeReadPlain;
    bool ok = Encode(Coding::kPack) && Commit();
    Rewind();
    return ok;
}

bool FileStream::RunCoding(Coding coding)
{
    switch (coding) {
    case Coding::kPack:
        return SplayPack(*this, false);
    case Coding::kPackHeader:
        return SplayPack(*this, true);
    case Coding::kUnpack:
        return SplayUnpack(*this, false);
    case Coding::kUnpackHeader:
        return SplayUnpack(*this, true);
    case Coding::kArmour:
        return WriteMailArmour(*this);
    case Coding::kUnarmour:
        return ReadMailArmour(*this);
    }
    return false;
}

void FileStream::DropScratch()
{
    if (scratchName_.Length() == 0)
        return;
    platform::RemoveFile(scratchName_.View());
    scratchName_.AssignView("");
}

// Codes the stream's file into a new temporary file in folder, which then
// becomes the stream's file; the file coded from is closed, and deleted when
// it was a scratch file.
bool FileStream::Transcode(Coding coding, const PString& folder)
{
    tempFile_ = CreateTempFileIn(folder, tempName_);
    bool ok = tempFile_.IsOpen() && RunCoding(coding);
    // Closed on failure as well, so a stream whose coding failed has no file left to read.
    file_.Close();
    DropScratch();
    readPosition_ = readEnd_ = 0;
    if (!ok) {
        if (tempFile_.IsOpen()) {
            tempFile_.Close();
            platform::RemoveFile(tempName_.View());
        }
        failed_ = true;
        return false;
    }
    file_ = std::move(tempFile_);
    // Marks the new file as scratch, so that the next Transcode or Close deletes it or Commit
    // renames it.
    scratchName_.Assign(tempName_);
    return true;
}

bool FileStream::Decode(Coding coding)
{
    WritePending();
    PString255 folder;
    TemporaryFolder(folder);
    if (!Transcode(coding, folder))
        return false;
    // The decoded file was just written and stands at its end.
    Rewind();
    return true;
}

bool FileStream::Encode(Coding coding)
{
    WritePending();
    if (failed_)
        return false;  // what was written is incomplete: keep the old file
    // Made beside the target, so that the finished file can be renamed over it.
    PString255 folder;
    FolderOfPath(name_, folder);
    return Transcode(coding, folder);
}

bool FileStream::Commit()
{
    WritePending();
    if (failed_)
        return false;
    // Flushed before the rename, so that a failed flush still leaves the old file in place.
    if (!file_.Flush()) {
        failed_ = true;
        return false;
    }
    if (scratchName_.Length() == 0)
        return true;  // the stream is on its own file already
    file_.Close();
    if (!platform::RenameFile(scratchName_.View(), name_.View())) {
        DropScratch();
        failed_ = true;
        return false;
    }
    scratchName_.AssignView("");
    // The rename itself is only safe once the folder is on the disk; a
    // folder that cannot be synced (some file systems) does not fail a save.
    platform::SyncFolderOf(name_.View());
    // Opened again under its final name, so that PackNow can go on reading.
    file_ = platform::File::OpenExisting(name_.View(), false);
    readPosition_ = readEnd_ = 0;
    return file_.IsOpen();
}

bool FileStream::ReadWholeFile(std::vector<uint8_t>& out)
{
    // Goes straight to file_, past the buffer, so callers flush with WritePending first. The size
    // is checked before memory is taken for it.
    int64_t size = file_.Size();
    if (size > kMaxCodedFileSize) {
        codingFault_ = "larger than any game file";
        return false;
    }
    codingFault_ = "cannot be read";
    if (size < 0 || !file_.Seek(0))
        return false;
    out.resize(static_cast<size_t>(size));
    if (file_.Read(out.data(), out.size()) != size)
        return false;
    codingFault_ = "";
    return true;
}

bool FileStream::WriteTemp(const std::vector<uint8_t>& data)
{
    return tempFile_.Write(data.data(), data.size());
}

bool SplayPack(FileStream& stream, bool plainHeader)
{
    std::vector<uint8_t> source;
    if (!stream.ReadWholeFile(source))
        return false;
    return stream.WriteTemp(SplayPackBytes(source.data(), source.size(), plainHeader));
}

// Every packed file the game writes ends in the end code: one without it was
// cut short, one with bytes after it was added to, and neither is taken.
bool SplayUnpack(FileStream& stream, bool plainHeader)
{
    std::vector<uint8_t> source, data;
    if (!stream.ReadWholeFile(source))
        return false;
    // Receives where the packed data ended. For example, 100 packed bytes come out of the armour
    // as 102, and the 2 extra are accepted if zero.
    size_t packedEnd = 0;
    UnpackResult result = SplayUnpackBytesWithin(source.data(), source.size(), plainHeader,
                                                 static_cast<size_t>(FileStream::kMaxGameFileSize), data, &packedEnd);
    // The armour carries whole groups of three bytes: up to two zero bytes
    // after the packed data are its padding.
    if (result == UnpackResult::kBytesAfterEnd && stream.armoured_ && source.size() - packedEnd < 3 &&
        std::all_of(source.begin() + static_cast<std::ptrdiff_t>(packedEnd), source.end(), [](uint8_t b) { return b == 0; }))
        result = UnpackResult::kComplete;
    // Cleared after one use, so that a later unpacking without armour is strict about trailing
    // bytes.
    stream.armoured_ = false;
    if (result != UnpackResult::kComplete) {
        stream.codingFault_ = UnpackResultText(result);
        return false;
    }
    return stream.WriteTemp(data);
}

bool WriteMailArmour(FileStream& stream)
{
    std::vector<uint8_t> source;
    if (!stream.ReadWholeFile(source))
        return false;
    return stream.WriteTemp(MailArmourBytes(source.data(), source.size()));
}

// The armour is found anywhere in the text and ends with its own marker:
// lines a mail program adds before or after it are no part of the file and
// are passed over; the data inside is checked by its checksum, and is then
// unpacked as strictly as any packed file.
bool ReadMailArmour(FileStream& stream)
{
    std::vector<uint8_t> source, data;
    uint32_t checksum = 0;
    if (!stream.ReadWholeFile(source))
        return false;
    if (!MailUnarmourBytes(source.data(), source.size(), data, checksum, &stream.codingFault_))
        return false;
    if (!stream.WriteTemp(data))
        return false;
    // Set only once the decoded data is written, so a failed decoding leaves the earlier checksum
    // and flag.
    stream.mailChecksum_ = checksum;
    stream.armoured_ = true;
    return true;
}
