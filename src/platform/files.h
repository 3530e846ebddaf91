#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Files and folders. Every path and name crossing this boundary is
// Windows-1252 text, the game's own; on disk names are UTF-8. Separators are
// '/'.
namespace platform {

// An open file, closed when destroyed.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Only a regular file opens: anything else (a folder, a FIFO, a device)
    // is refused at once, never waited on.
    static File OpenExisting(std::string_view path, bool writable);
    // A new file, or an existing one emptied; readable and writable.
    static File Create(std::string_view path);
    // A new file; fails when the name exists.
    static File CreateNew(std::string_view path);

    bool IsOpen() const { return fd_ >= 0; }
    // Bytes read, fewer than n only at the end of the file; -1 on error.
    int64_t Read(void* buffer, size_t n);
    bool Write(const void* data, size_t n);
    bool Seek(int64_t position);
    int64_t Position() const;
    int64_t Size() const;  // -1 on error
    // Forces the written data to the disk.
    bool Flush();
    bool Close();

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

bool RemoveFile(std::string_view path);
bool CopyFileTo(std::string_view from, std::string_view to);
// Replaces an existing file of the new name in one step.
bool RenameFile(std::string_view from, std::string_view to);
// Forces the folder holding path to the disk, so that a rename into it
// survives a power cut.
bool SyncFolderOf(std::string_view path);
// Why path cannot be opened as a file, for tools that tell: there is nothing
// there, a folder, or something else that is no regular file; null when it is
// a regular file.
const char* NotAFileReason(std::string_view path);
// Files and folders alike.
bool PathExists(std::string_view path);
bool IsFolder(std::string_view path);
bool MakeFolder(std::string_view path);

struct FolderItem {
    std::string name;
    bool isFolder = false;
};

// The entries of a folder in the order the file system gives them: all of
// them for an empty extension, else those whose name ends in "." and the
// extension, compared without case. Names that have no Windows-1252 form
// cannot be opened by the game and are left out, and so is anything that is
// neither a regular file nor a folder.
std::vector<FolderItem> ListFolder(std::string_view folder, std::string_view extension);

// The system's temporary folder, ending in '/'; empty when there is none.
std::string TemporaryFolder();
// Tests put temporary files in a folder of their own; empty restores the
// system's.
void SetTemporaryFolder(std::string_view folder);
// The folder of the running executable, ending in '/'.
std::string ProgramFolder();
// The game's name for a folder of the disk (UTF-8), ending in '/'. A name
// without a Windows-1252 form gets a stand-in, '?' for each character that
// has none, which the paths given here lead back from; empty when even that
// would be taken for another folder.
std::string GameFolderName(std::string_view folder);

// This process's id, and whether a process of that id is running (one this
// process may not signal counts as running).
int32_t ProcessId();
bool ProcessRuns(int32_t id);

// Tests make every creation of a file fail while this is on, as a full disk
// would.
void SetFileCreationFails(bool on);
// Tests make writes fail once this many more bytes were written, as a disk
// filling up during a save would; -1 writes without limit.
void SetFileWriteBudget(int64_t bytes);

}  // namespace platform
