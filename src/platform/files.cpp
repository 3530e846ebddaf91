#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string gTemporaryFolderOverride;
bool gCreationFails = false;

// A folder whose name has no Windows-1252 form is known to the game by a
// stand-in; paths under the stand-in lead back to the folder on the disk.
struct FolderStandIn {
    std::string game;    // ends in '/'
    std::string native;  // ends in '/'
};
std::vector<FolderStandIn> gStandIns;

std::string Native(std::string_view path)
{
    // The deepest stand-in holding the path: one may lie inside another.
    const FolderStandIn* found = nullptr;
    for (const FolderStandIn& standIn : gStandIns) {
        if (path.substr(0, standIn.game.size()) == standIn.game &&
            (found == nullptr || standIn.game.size() > found->game.size()))
            found = &standIn;
    }
    if (found != nullptr)
        return found->native + Cp1252ToUtf8(path.substr(found->game.size()));
    return Cp1252ToUtf8(path);
}

// The UTF-8 name with '?' for each character that has no Windows-1252 form.
std::string StandInName(std::string_view utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length of the sequence. A stray or cut-off byte counts as one,
        // so the loop moves on even through broken UTF-8.
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        if (i + n > utf8.size())
            n = 1;
        std::string_view one = utf8.substr(i, n);
        std::string game = Utf8ToCp1252(one);
        // The conversion back has to give the same character, or it becomes '?': "Łódź" turns into
        // "?ód?", where ó has a Windows-1252 form and Ł and ź have none.
        out += game.size() == 1 && Cp1252ToUtf8(game) == one ? game : std::string("?");
        i += n;
    }
    return out;
}

std::string WithSlash(std::string folder)
{
    // An empty name stays empty, since adding a slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The Windows-1252 form of a name from the disk, or nothing when it has none.
bool GameName(const std::string& utf8, std::string& out)
{
    // Converting there and back shows whether anything was lost. The output is overwritten even
    // when the answer is false.
    out = Utf8ToCp1252(utf8);
    return Cp1252ToUtf8(out) == utf8;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithExtension(std::string_view name, std::string_view extension)
{
    // The extension comes without its dot, and the name needs room for both: "SAVE.TXT" matches
    // "txt", while a file called just "txt" does not.
    if (name.size() < extension.size() + 1)
        return false;
    size_t start = name.size() - extension.size();
    if (name[start - 1] != '.')
        return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (LowerAscii(name[start + i]) != LowerAscii(extension[i]))
            return false;
    return true;
}

int OpenFd(std::string_view path, int flags)
{
    std::string native = Native(path);
    int fd;
    // A signal can interrupt an open before it succeeds, which is no real failure, so it is tried
    // again. The mode 0666 matters only when a file is created, and the umask narrows it.
    do {
        fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsRegular(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Only a regular file: opening a FIFO waits for a writer, a device may never
// answer, and a folder reads as an error. The name is looked at before the
// open, the open itself never waits, and the descriptor is looked at again in
// case the name changed between the two.
int OpenRegularFd(std::string_view path, int flags)
{
    struct stat st;
    if (::stat(Native(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    int fd = OpenFd(path, flags | O_NONBLOCK);
    if (fd < 0)
        return -1;
    // The non-blocking flag was wanted for the open alone and is taken off again, with the other
    // flags kept.
    int mode = ::fcntl(fd, F_GETFL);
    if (!IsRegular(fd) || mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Bytes that may still be written, counted over all files together; a negative value means no
// limit.
int64_t gWriteBudget = -1;

}  // namespace

File::~File()
{
    // The result of closing is lost here, so whoever needs to know of a failure calls Close first.
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_)
{
    // Only one File may hold the descriptor, or the second destructor would close a number that
    // may by then belong to another file.
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept
{
    // Without this test, assigning a File to itself would close its descriptor and then keep the
    // dead number.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File File::OpenExisting(std::string_view path, bool writable)
{
    return File(OpenRegularFd(path, writable ? O_RDWR : O_RDONLY));
}

File File::Create(std::string_view path)
{
    return gCreationFails ? File() : File(OpenFd(path, O_RDWR | O_CREAT | O_TRUNC));
}

File File::CreateNew(std::string_view path)
{
    // O_EXCL makes the check for an existing name and the creation a single step, so of two
    // processes trying the same name only one succeeds.
    return gCreationFails ? File() : File(OpenFd(path, O_RDWR | O_CREAT | O_EXCL));
}

int64_t File::Read(void* buffer, size_t n)
{
    if (fd_ < 0)
        return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // One read may return less than asked, so it goes on until the buffer is full or the file
    // ends. A result below n therefore means the end of the file. An error gives -1 even when some
    // bytes have arrived, and the position has then moved.
    while (done < n) {
        ssize_t got = ::read(fd_, out + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool File::Write(const void* data, size_t n)
{
    if (fd_ < 0)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    if (gWriteBudget >= 0) {
        // A write that does not fit fails whole and uses up the budget. With 100 bytes left,
        // writing 60 leaves 40; writing 50 next puts nothing in the file, reports a full disk and
        // sets the budget to 0.
        if (static_cast<uint64_t>(gWriteBudget) < n) {
            gWriteBudget = 0;
            errno = ENOSPC;
            return false;
        }
        gWriteBudget -= static_cast<int64_t>(n);
    }
    size_t done = 0;
    // The system may take only part of the data at a time. If a later part fails, the earlier
    // parts stay in the file.
    while (done < n) {
        ssize_t put = ::write(fd_, in + done, n - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool File::Seek(int64_t position)
{
    // A position past the end is accepted; the file grows only when something is written there.
    return fd_ >= 0 && position >= 0 && ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

int64_t File::Position() const
{
    return fd_ >= 0 ? static_cast<int64_t>(::lseek(fd_, 0, SEEK_CUR)) : -1;
}

int64_t File::Size() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool File::Flush()
{
    return fd_ >= 0 && ::fsync(fd_) == 0;
}

bool File::Close()
{
    if (fd_ < 0)
        return true;
    int fd = fd_;
    // Forgotten before the close, whatever its result, so a second Close does nothing and returns
    // true, and the destructor cannot close the number again.
    fd_ = -1;
    return ::close(fd) == 0;
}

bool RemoveFile(std::string_view path)
{
    return ::unlink(Native(path).c_str()) == 0;
}

bool CopyFileTo(std::string_view from, std::string_view to)
{
    std::error_code ec;
    return fs::copy_file(Native(from), Native(to), fs::copy_options::overwrite_existing, ec) && !ec;
}

bool RenameFile(std::string_view from, std::string_view to)
{
    return ::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

// Syncs the folder that holds the path, not the file itself: a new or renamed entry is sure to
// survive a power cut only once its folder is synced too. File::Flush sees to the contents.
bool SyncFolderOf(std::string_view path)
{
    std::string native = Native(path);
    size_t slash = native.find_last_of('/');
    // "save/a.dat" gives "save", "a.dat" the current folder, and "/a.dat" the root, which would
    // otherwise be cut to nothing.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Returns null for a regular file, or a link to one; otherwise a fixed text that the caller must
// not free.
const char* NotAFileReason(std::string_view path)
{
    struct stat st;
    if (::stat(Native(path).c_str(), &st) != 0)
        return errno == ENOENT ? "no such file" : "cannot be looked at";
    if (S_ISDIR(st.st_mode))
        return "a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    return nullptr;
}

bool PathExists(std::string_view path)
{
    std::error_code ec;
    return fs::exists(Native(path), ec);
}

bool IsFolder(std::string_view path)
{
    std::error_code ec;
    return fs::is_directory(Native(path), ec);
}

bool MakeFolder(std::string_view path)
{
    std::error_code ec;
    // Also false when the folder is already there, and when its parent is missing, as only the
    // last level is made.
    return fs::create_directory(Native(path), ec) && !ec;
}

std::vector<FolderItem> ListFolder(std::string_view folder, std::string_view extension)
{
    std::vector<FolderItem> items;
    std::error_code ec;
    fs::directory_iterator it(Native(folder), ec);
    // A folder that cannot be opened gives an empty list, and an error on the way ends the list
    // with what was found so far. The order is whatever the file system gives.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        FolderItem item;
        // A name with no Windows-1252 form is left out, since the game could not pass back a path
        // that leads to it.
        if (!GameName(it->path().filename().string(), item.name))
            continue;
        if (!extension.empty() && !EndsWithExtension(item.name, extension))
            continue;
        // Only files and folders: a FIFO, socket or device named like a game
        // file would hang or fail whoever opens it.
        std::error_code typeError;
        fs::file_status status = it->status(typeError);
        if (typeError || (!fs::is_regular_file(status) && !fs::is_directory(status)))
            continue;
        item.isFolder = fs::is_directory(status);
        items.push_back(std::move(item));
    }
    return items;
}

std::string TemporaryFolder()
{
    if (!gTemporaryFolderOverride.empty())
        return gTemporaryFolderOverride;
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec)
        return {};
    return GameFolderName(folder.string());
}

void SetTemporaryFolder(std::string_view folder)
{
    gTemporaryFolderOverride = WithSlash(std::string(folder));
}

int32_t ProcessId()
{
    return static_cast<int32_t>(::getpid());
}

bool ProcessRuns(int32_t id)
{
    // Zero and negative numbers mean groups of processes to kill, not a single one.
    if (id <= 0)
        return false;
    // Signal 0 sends nothing and only checks the process. EPERM means that it exists but belongs
    // to someone else.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::string GameFolderName(std::string_view folder)
{
    std::string native = WithSlash(std::string(folder));
    std::string game;
    if (GameName(native, game))
        return game;
    game = StandInName(native);
    // Two folders can come out with the same '?' name. The first keeps it, asking again for that
    // one gives the same name, and the other gets an empty result.
    for (const FolderStandIn& standIn : gStandIns) {
        if (standIn.game == game)
            return standIn.native == native ? game : std::string();
    }
    // A folder really named so would be hidden behind the stand-in.
    if (PathExists(game))
        return {};
    // Registered only after the check above: once it is in the list, Native leads the name to the
    // real folder, and the check would find that one instead.
    gStandIns.push_back({game, native});
    return game;
}

std::string ProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link or a usable name, the current folder stands in.
    if (ec)
        return "./";
    std::string folder = GameFolderName(exe.parent_path().string());
    return folder.empty() ? "./" : folder;
}

void SetFileCreationFails(bool on)
{
    gCreationFails = on;
}

void SetFileWriteBudget(int64_t bytes)
{
    gWriteBudget = bytes;
}

}  // namespace platform
