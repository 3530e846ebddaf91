#pragma once
#include <cstdint>
#include <span>

#include "foundation/base_object.h"
#include "foundation/file_stream.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"

// One file of a folder listing.
class FolderEntry : public BaseObject {
public:
    int32_t userValue = 0;  // for the caller's use
    PString255 name;
    PString255 path;
};

// How the player chooses a file. The chooser lives above this library and is
// installed by it; without one, every choice is cancelled.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // folder: where to start, ending in '/', or empty to let the chooser
    // pick. extensions: up to four (first three characters each); none shows
    // every file. True with the chosen file's full path; false when cancelled.
    virtual bool ChooseFileToOpen(const PString& folder, std::span<const char* const> extensions, PString& path) = 0;
    // The same for a file to write: the name starts as defaultName, an
    // existing file is only chosen after the player agreed to replace it.
    virtual bool ChooseFileToSave(const PString& folder, const char* extension, const PString& defaultName,
                                  PString& path) = 0;
};

// Null removes the chooser; the caller keeps ownership.
void SetFileDialogService(FileDialogService* service);

// Every file of the game is found, created and opened here, relative to the
// program folder, and handed back as a FileStream in the mode the caller
// asks for, or null. Files created for writing are written beside their
// final name and replace it only when the stream closes successfully.
//
// Extensions are given as text whose first three characters are the
// extension ("vhx0" serves as "vhx").
class FileServices : public BaseObject {
public:
    // The program folder ends in '/'.
    void SetProgramFolder(const PString& folder) { programFolder_.Assign(folder); }
    const PString255& ProgramFolder() const { return programFolder_; }
    // The folder of the data folders "BMP", "WAV" and "MOV". Returns false.
    bool DataPath(PString& folder) const;

    // The open dialog: a file of the subfolder (null: wherever the chooser
    // likes) with one of up to four extensions (none: any file). Null when
    // cancelled (failed false) or when the chosen file could not be opened
    // or decoded (failed true).
    FileStream* FileOpenDialog(const char* subfolder, const char* extension1, const char* extension2,
                               const char* extension3, const char* extension4, int32_t mode, bool& failed) const;
    // The save dialog; null when cancelled or when the file could not be
    // created (with a beep).
    FileStream* FileSaveDialog(const char* subfolder, const char* extension, const PString& defaultName,
                               int32_t mode) const;

    // The file a player chose to open. failed tells a file that could not be
    // opened or decoded (true) from no file at all (false).
    FileStream* OpenChosenFile(const PString& path, int32_t mode, bool& failed) const;
    // The file a player chose to save to.
    FileStream* CreateChosenFile(const PString& path, int32_t mode) const;

    FileStream* OpenListedFile(const FolderEntry& entry, int32_t mode) const;
    // existing: an existing file in mode 0; else a new file in mode 1.
    FileStream* OpenProgramFile(const char* name, bool existing) const;
    // A new temporary file, deleted when the stream closes.
    FileStream* OpenTempFile(bool secondKind) const;
    FileStream* CreateNamedFile(const char* extension, const PString* title, const char* subfolder,
                                int32_t mode) const;
    // The path CreateNamedFile writes; false when it does not fit.
    bool NamedFilePath(const char* extension, const PString& title, const char* subfolder, int32_t mode,
                       PString& path) const;
    bool FileExists(const char* name, const char* subfolder, const char* extension, bool textFile) const;
    bool EnsureFolder(const char* name) const;
    // Removes the staging files that saves cut short left in the subfolder
    // (null: the program folder). Only names the game itself makes for them
    // go, and only once their maker no longer runs; another file that merely
    // looks alike stays.
    void RemoveStaleStagingFiles(const char* subfolder) const;
    bool DeleteListedFile(const FolderEntry& entry) const;
    // The files of the subfolder matching up to four extensions, one pass per
    // extension; with none at all, every file. Folders are never listed.
    // Sorted by name without case.
    OrderedHandleList* ListFolderFiles(const char* subfolder, const char* extension1 = nullptr,
                                       const char* extension2 = nullptr, const char* extension3 = nullptr,
                                       const char* extension4 = nullptr) const;

private:
    void FolderPath(const char* subfolder, PString255& path) const;

    PString255 programFolder_;
};

int CompareFolderEntries(BaseObject* a, BaseObject* b, void* userData);
// The name a file of the given title is written under: each of * , . / < > ?
// \ | becomes a blank.
void CleanFileName(PString& name);
// Removes a "." within the last four characters and what follows it,
// repeatedly.
void StripExtension(PString& text);
