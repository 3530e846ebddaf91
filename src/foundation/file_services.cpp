/*
 * Builds paths below the program folder and opens, creates, lists and deletes files there, in the
 * temporary folder or where a dialog points. Existing files are opened directly through NewStream,
 * while saved files go through NewStagedStream, which writes to a temporary file first. Paths put
 * together from parts go through AppendPath, and one that does not fit makes the operation fail.
 * Functions that return a stream hand it to the caller, with null for failure or a cancelled
 * dialog.
 */
#include "foundation/file_services.h"

#include <string_view>
#include <utility>

#include "platform/backend.h"

namespace {

// Set by SetFileDialogService and not deleted here. While it is null, both dialog functions return
// null without asking.
FileDialogService* gFileDialogService = nullptr;

// The first three characters of an extension argument.
std::string_view Extension(const char* extension)
{
    // The argument must not be null, so callers test for an absent extension first. "save" becomes
    // "sav".
    std::string_view text(extension);
    return text.substr(0, 3);
}

// Appends to a path; false when it would not fit, as a clipped path would
// name another file.
bool AppendPath(PString& path, std::string_view part)
{
    // The path is left unchanged on refusal: with a capacity of 255, a path of 250 characters
    // takes a part of 5 but not one of 6.
    if (path.Length() + static_cast<int>(part.size()) > path.Capacity())
        return false;
    path.AppendView(part);
    return true;
}

// Takes over the file handle. A stream that fails to open is deleted at once, so the caller gets
// either a usable stream or null.
FileStream* NewStream(platform::File file, const PString& name, int32_t mode)
{
    if (!file.IsOpen())
        return nullptr;
    auto* stream = new FileStream;
    if (!stream->Open(std::move(file), name.CStr(), mode))
        DeleteAndNull(stream);
    return stream;
}

// A stream that writes beside path and replaces it when closed successfully.
FileStream* NewStagedStream(const PString& path, int32_t mode)
{
    // The temporary file is created in the target's own folder. The file already at path is not
    // touched at this point, so a failure here leaves the earlier save as it was.
    PString255 folder;
    FolderOfPath(path, folder);
    PString255 stagingName;
    platform::File staging = CreateTempFileIn(folder, stagingName);
    if (!staging.IsOpen())
        return nullptr;
    auto* stream = new FileStream;
    if (!stream->OpenStaged(std::move(staging), stagingName.CStr(), path.CStr(), mode))
        DeleteAndNull(stream);
    return stream;
}

}  // namespace

void SetFileDialogService(FileDialogService* service)
{
    gFileDialogService = service;
}

int CompareFolderEntries(BaseObject* a, BaseObject* b, void*)
{
    // The casts are unchecked, so the function may only sort lists that hold nothing but
    // FolderEntry objects.
    return static_cast<FolderEntry*>(a)->name.Compare(static_cast<FolderEntry*>(b)->name, false);
}

void CleanFileName(PString& name)
{
    // Each listed character is replaced by one space, so the length stays the same: "a/b" becomes
    // "a b".
    for (int i = 0; i < name.Length(); ++i) {
        char c = name.CharAt(i);
        if (std::string_view("*,./<>?\\|").find(c) != std::string_view::npos)
            name.SetCharAt(i, ' ');
    }
}

void StripExtension(PString& text)
{
    // Looks for a dot in front of the last three, two, one and then no characters. "map.txt" is
    // cut at index 3, while "page.html" keeps its longer ending.
    for (int i = 3; i >= 0; --i) {
        int length = text.Length();
        if (length > i && text.CharAt(length - 1 - i) == '.')
            text.Shorten(length - 1 - i, true);
    }
}

bool FileServices::DataPath(PString& folder) const
{
    folder.Assign(programFolder_);
    return false;
}

void FileServices::FolderPath(const char* subfolder, PString255& path) const
{
    // The subfolder is appended without a separator, so programFolder_ has to end with one. The
    // result ends with '/' after a subfolder as well, since callers append file names directly. A
    // null or empty subfolder gives the program folder.
    path.Assign(programFolder_);
    if (subfolder != nullptr && *subfolder != 0) {
        path.AppendCString(subfolder);
        path.AppendChar('/');
    }
}

FileStream* FileServices::FileOpenDialog(const char* subfolder, const char* extension1, const char* extension2,
                                         const char* extension3, const char* extension4, int32_t mode,
                                         bool& failed) const
{
    // Lets the caller tell two null results apart: a cancelled dialog leaves it false, a file that
    // could not be opened sets it.
    failed = false;
    if (gFileDialogService == nullptr)
        return nullptr;
    // The extensions given, in order, up to the first absent one.
    const char* given[] = {extension1, extension2, extension3, extension4};
    size_t count = 0;
    // Counting stops at the first null, so an extension after a gap is ignored.
    while (count < 4 && given[count] != nullptr)
        ++count;
    PString255 folder;
    if (subfolder != nullptr)
        FolderPath(subfolder, folder);
    PString255 path;
    if (!gFileDialogService->ChooseFileToOpen(folder, std::span<const char* const>(given, count), path))
        return nullptr;
    return OpenChosenFile(path, mode, failed);
}

FileStream* FileServices::FileSaveDialog(const char* subfolder, const char* extension, const PString& defaultName,
                                         int32_t mode) const
{
    if (gFileDialogService == nullptr)
        return nullptr;
    PString255 folder;
    if (subfolder != nullptr)
        FolderPath(subfolder, folder);
    PString255 path;
    if (!gFileDialogService->ChooseFileToSave(folder, extension, defaultName, path))
        return nullptr;
    FileStream* stream = CreateChosenFile(path, mode);
    // A cancelled dialog has already returned silently; the beep reports only a chosen file that
    // could not be created.
    if (stream == nullptr && platform::gBackend != nullptr)
        platform::gBackend->Beep();
    return stream;
}

FileStream* FileServices::OpenChosenFile(const PString& path, int32_t mode, bool& failed) const
{
    failed = false;
    // An empty path counts as no choice rather than as a failure.
    if (path.Length() == 0)
        return nullptr;
    FileStream* stream = NewStream(platform::File::OpenExisting(path.View(), false), path, mode);
    failed = stream == nullptr;
    return stream;
}

FileStream* FileServices::CreateChosenFile(const PString& path, int32_t mode) const
{
    if (path.Length() == 0)
        return nullptr;
    return NewStagedStream(path, mode);
}

FileStream* FileServices::OpenListedFile(const FolderEntry& entry, int32_t mode) const
{
    return NewStream(platform::File::OpenExisting(entry.path.View(), false), entry.path, mode);
}

FileStream* FileServices::OpenProgramFile(const char* name, bool existing) const
{
    PString255 path(programFolder_);
    if (!AppendPath(path, name))
        return nullptr;
    // Reading opens the file itself; writing goes through a staged stream in a plain write mode.
    if (existing)
        return NewStream(platform::File::OpenExisting(path.View(), false), path, kFileModeReadPlain);
    return NewStagedStream(path, kFileModeWritePlain);
}

FileStream* FileServices::OpenTempFile(bool secondKind) const
{
    PString255 folder;
    TemporaryFolder(folder);
    PString255 name;
    platform::File file = CreateTempFileIn(folder, name);
    // Both kinds are created in the same way and differ only in the mode given to the stream.
    return NewStream(std::move(file), name, secondKind ? kFileModeTemporarySecond : kFileModeTemporary);
}

bool FileServices::NamedFilePath(const char* extension, const PString& title, const char* subfolder, int32_t mode,
                                 PString& path) const
{
    PString255 name(title);
    // Only the title is cleaned. Cleaning the whole path would also replace the slashes between
    // its folders.
    CleanFileName(name);
    PString255 folder;
    FolderPath(subfolder, folder);
    path.Assign(folder);
    // Once a part does not fit, the following ones are skipped and the result is false; path then
    // holds an incomplete name and must not be used. The title "a/b" with the extension "save"
    // ends in "a b.sav".
    bool fits = AppendPath(path, name.View());
    if (extension != nullptr)
        fits = fits && AppendPath(path, ".") && AppendPath(path, Extension(extension));
    else if (mode == kFileModeWriteMail)
        fits = fits && AppendPath(path, ".txt");
    return fits;
}

FileStream* FileServices::CreateNamedFile(const char* extension, const PString* title, const char* subfolder,
                                          int32_t mode) const
{
    PString255 path;
    if (title == nullptr || !NamedFilePath(extension, *title, subfolder, mode, path))
        return nullptr;
    return NewStagedStream(path, mode);
}

bool FileServices::FileExists(const char* name, const char* subfolder, const char* extension, bool textFile) const
{
    PString255 path;
    FolderPath(subfolder, path);
    bool fits = AppendPath(path, name);
    // textFile takes precedence over an extension. The name is used as given, without
    // CleanFileName.
    if (textFile)
        fits = fits && AppendPath(path, ".txt");
    else if (extension != nullptr)
        fits = fits && AppendPath(path, ".") && AppendPath(path, Extension(extension));
    // A path too long to build is reported as not existing.
    return fits && platform::PathExists(path.View());
}

bool FileServices::EnsureFolder(const char* name) const
{
    PString255 path(programFolder_);
    if (!AppendPath(path, name))
        return false;
    // A plain file in the folder's place is no folder: saving into it would fail later.
    if (platform::PathExists(path.View()))
        return platform::IsFolder(path.View());
    return platform::MakeFolder(path.View());
}

void FileServices::RemoveStaleStagingFiles(const char* subfolder) const
{
    PString255 folder;
    FolderPath(subfolder, folder);
    RemoveLeftoverTempFiles(folder.View());
}

bool FileServices::DeleteListedFile(const FolderEntry& entry) const
{
    return platform::RemoveFile(entry.path.View());
}

// Makes one pass over the folder for each extension given, or a single unfiltered pass when all
// four are null. The caller receives the list, which is empty if nothing matches.
OrderedHandleList* FileServices::ListFolderFiles(const char* subfolder, const char* extension1,
                                                 const char* extension2, const char* extension3,
                                                 const char* extension4) const
{
    auto* list = new OrderedHandleList;
    list->Init();
    PString255 folder;
    FolderPath(subfolder, folder);
    const char* extensions[] = {extension1, extension2, extension3, extension4};
    bool passRun = false;
    for (const char* extension : extensions) {
        // A pass without an extension lists everything, and only runs when
        // no pass has run before it.
        if (extension == nullptr && passRun)
            continue;
        passRun = true;
        std::string_view pattern = extension != nullptr ? Extension(extension) : std::string_view();
        for (const platform::FolderItem& item : platform::ListFolder(folder.View(), pattern)) {
            if (item.isFolder)
                continue;
            auto* entry = new FolderEntry;
            entry->name.AssignView(item.name);
            entry->path.Assign(folder);
            if (!AppendPath(entry->path, item.name)) {
                delete entry;  // a clipped path would open another file
                continue;
            }
            list->Append(entry);
        }
    }
    // Entries arrive grouped by extension, so sorting comes after the last pass to merge the
    // groups by name.
    list->Sort(CompareFolderEntries, nullptr);
    return list;
}
