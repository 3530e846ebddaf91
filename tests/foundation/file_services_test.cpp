/*
 * Drives the game's file layer against a scratch folder on the disk: names and folders, saves that
 * replace a file only on success, temporary files, folder listings, and the packed and mail
 * formats. The tests that touch the disk each build their own Services. A typical one gets a
 * stream from FileServices, writes and closes it, then reads the result back, either raw through
 * ScratchFolder or through a second stream. A writer has to be closed before its target is looked
 * at, since the finished file stands there only then.
 */
#include "foundation/file_services.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/mail_armour.h"
#include "foundation/splay_pack.h"
#include "scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ScratchFolder is the base and files a member, so the folder is set up before files exists and is
// still there while files is destroyed. Tests use the base for raw access to the disk and files
// for the calls they check.
struct Services : ScratchFolder {
    Services() { files.SetProgramFolder(PString255(Folder())); }
    FileServices files;
};

std::vector<std::string> EntryNames(OrderedHandleList& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Count(); ++i)
        names.emplace_back(list.GetAs<FolderEntry>(i)->name.View());
    return names;
}

// Fills n bytes with a repeatable pattern. The shifted term keeps it from repeating every 256
// bytes: byte 256 is 8, where i * 31 alone would give 0 as at the start.
Bytes Counting(size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>((i * 31) ^ (i >> 5));
    return bytes;
}

}  // namespace

// Only the last dot counts, and only with at most three characters after it: "x.abc" loses its
// ending, "x.abcd" keeps it. A dot at either end counts too, so "a." becomes "a".
TEST(FileServices, StripExtension)
{
    struct Case {
        const char* text;
        const char* stripped;
    } cases[] = {{"Map.vhx", "Map"},       {"Data.tar.gz", "Data.tar"}, {"Report.b.vhx", "Report"},
                 {"NoDot", "NoDot"},       {"x.abc", "x"},              {"x.abcd", "x.abcd"},
                 {".vhx", ""},             {"a.", "a"},                 {"", ""}};
    for (const auto& c : cases) {
        PString63 s(c.text);
        StripExtension(s);
        EXPECT_EQ(s.View(), c.stripped) << c.text;
    }
}

TEST(FileServices, CreateNamedFileBlanksUnsafeCharacters)
{
    Services s;
    ASSERT_TRUE(s.files.EnsureFolder("Saved Games"));
    PString63 title("Attack on St. Lo?");
    // Only the first three characters of the type reach the disk: "vhx0" gives ".vhx". The dot and
    // the question mark in the title turn into spaces, which leaves two spaces after "St" and one
    // at the end.
    std::unique_ptr<FileStream> stream(s.files.CreateNamedFile("vhx0", &title, "Saved Games", kFileModeWritePlain));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Name().View(), s.Folder() + "Saved Games/Attack on St  Lo .vhx");
    stream->WriteLong(1);
    EXPECT_TRUE(stream->Close());
    EXPECT_TRUE(s.files.FileExists("Attack on St  Lo ", "Saved Games", "vhx0", false));
    EXPECT_EQ(ScratchFolder::Names(s.Folder() + "Saved Games"), std::vector<std::string>{"Attack on St  Lo .vhx"});
    PString255 base;
    stream->GetBaseName(base);
    EXPECT_EQ(base.View(), "Attack on St  Lo ");

    // Path separators are blanked like the rest, so a title cannot lead into another folder. With
    // no type given, no ending is added.
    PString63 odd("a*b,c/d<e>f\\g|h");
    stream.reset(s.files.CreateNamedFile(nullptr, &odd, nullptr, kFileModeWritePlain));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Name().View(), s.Folder() + "a b c d e f g h");

    EXPECT_EQ(s.files.CreateNamedFile("vhx0", nullptr, nullptr, kFileModeWritePlain), nullptr);
    // A path too long for the game's names is refused rather than clipped.
    PString255 huge(std::string(250, 'n'));
    // The 250 letters fit a PString255 by themselves; the folder in front and ".vhx" behind push
    // the path beyond 255.
    EXPECT_EQ(s.files.CreateNamedFile("vhx0", &huge, nullptr, kFileModeWritePlain), nullptr);
}

TEST(FileServices, SavesReplaceTheOldFileOnlyWhenComplete)
{
    Services s;
    std::string target = s.Path("Battle.vhx");
    ScratchFolder::WriteFile(target, {'o', 'l', 'd'});
    PString63 title("Battle");

    // Written beside the old file: it stays whole until the stream closes.
    std::unique_ptr<FileStream> stream(s.files.CreateNamedFile("vhx0", &title, nullptr, kFileModeWritePlain));
    ASSERT_NE(stream, nullptr);
    stream->WriteBytes("new!", 4);
    // With the four bytes before it this is more than one buffer, so some data has to leave the
    // buffer before Close(), and the old file must not show it.
    stream->WriteZeros(FileStream::kBufferSize);
    EXPECT_EQ(ScratchFolder::ReadFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(ScratchFolder::ReadFile(target).size(), 4 + FileStream::kBufferSize);

    // A failed write keeps the old file and leaves no staging file behind.
    ScratchFolder::WriteFile(target, {'o', 'l', 'd'});
    stream.reset(s.files.CreateNamedFile("vhx0", &title, nullptr, kFileModeWritePlain));
    stream->WriteBytes("new!", 4);
    // Fail() plays the part of a write error: Close() then reports false and leaves the target
    // alone.
    stream->Fail();
    EXPECT_FALSE(stream->Close());
    EXPECT_EQ(ScratchFolder::ReadFile(target), (Bytes{'o', 'l', 'd'}));
    stream.reset();
    EXPECT_EQ(ScratchFolder::Names(s.Folder()), (std::vector<std::string>{"Battle.vhx", "tmp"}));

    // So does a stream dropped without closing it explicitly.
    stream.reset(s.files.CreateNamedFile("vhx0", &title, nullptr, kFileModeWritePlain));
    stream->Fail();
    // Here the destructor has to do what the failed Close() did above.
    stream.reset();
    EXPECT_EQ(ScratchFolder::ReadFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(ScratchFolder::Names(s.Folder()), (std::vector<std::string>{"Battle.vhx", "tmp"}));
}

TEST(FileServices, ProgramFiles)
{
    Services s;
    EXPECT_EQ(s.files.OpenProgramFile("Prefs", true), nullptr);
    std::unique_ptr<FileStream> out(s.files.OpenProgramFile("Prefs", false));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Mode(), kFileModeWritePlain);
    out->WriteByte(0);
    out->WriteLong(64);
    EXPECT_TRUE(out->Close());
    std::unique_ptr<FileStream> in(s.files.OpenProgramFile("Prefs", true));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Mode(), kFileModeReadPlain);
    EXPECT_EQ(in->ReadByte(), 0);
    EXPECT_EQ(in->ReadLong(), 64);

    PString255 data;
    // False does not mean an empty result: the path is filled in with the program folder.
    EXPECT_FALSE(s.files.DataPath(data));
    EXPECT_EQ(data.View(), s.Folder());
}

TEST(FileServices, TempFiles)
{
    Services s;
    // Both kinds follow the same rule: one file in the temporary folder while the stream lives,
    // none once it is destroyed.
    for (bool second : {false, true}) {
        std::unique_ptr<FileStream> t(s.files.OpenTempFile(second));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Mode(), second ? kFileModeTemporarySecond : kFileModeTemporary);
        EXPECT_EQ(t->Name().View().substr(0, s.TempFolder().size() + 16), s.TempFolder() + "Fichier corrompu");
        EXPECT_EQ(s.TempNames().size(), 1u);
        t.reset();
        EXPECT_TRUE(s.TempNames().empty());
    }
    platform::SetFileCreationFails(true);
    EXPECT_EQ(s.files.OpenTempFile(false), nullptr);
}

TEST(FileServices, ExistsAndFolders)
{
    Services s;
    EXPECT_TRUE(s.files.EnsureFolder("PBEM"));
    EXPECT_TRUE(s.files.EnsureFolder("PBEM"));  // already there
    // One level is made at a time, so a folder below a missing parent is refused.
    EXPECT_FALSE(s.files.EnsureFolder("Missing/Deeper"));
    ScratchFolder::WriteFile(s.Path("Scenarios"), {1});
    EXPECT_FALSE(s.files.EnsureFolder("Scenarios"));  // a file stands where the folder should be
    ScratchFolder::WriteFile(s.Path("PBEM/Turn 3.txt"), {1});
    ScratchFolder::WriteFile(s.Path("PBEM/Turn 3.vhx"), {1});
    // With textFile set, ".txt" is looked for and the extension is ignored, which is why "vhy0"
    // finds Turn 3.txt. Without either, the name is taken literally: "Turn 3" is missing, "Turn
    // 3.txt" is found.
    struct Case {
        const char* name;
        const char* subfolder;
        const char* extension;
        bool textFile, exists;
    } cases[] = {
        {"Turn 3", "PBEM", nullptr, true, true},     {"Turn 3", "PBEM", "vhx0", false, true},
        {"Turn 3", "PBEM", "vhy0", false, false},    {"Turn 3", "PBEM", "vhy0", true, true},
        {"Turn 3", "PBEM", nullptr, false, false},   {"PBEM", nullptr, nullptr, false, true},  // folders count
        {"Turn 3.txt", "PBEM", nullptr, false, true}, {"Turn 3", "", "txt", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.files.FileExists(c.name, c.subfolder, c.extension, c.textFile), c.exists)
            << c.name << " " << (c.extension ? c.extension : "-") << c.textFile;
}

TEST(FileServices, ListFolderFiles)
{
    Services s;
    ASSERT_TRUE(s.files.EnsureFolder("Scenarios"));
    for (const char* name : {"b.VHX", "a.vhx", "C.vhx", "c.vhy", "d.txt", "noext", "x.vhxz"})
        ScratchFolder::WriteFile(s.Path(std::string("Scenarios/") + name), {0});
    std::filesystem::create_directory(s.Path("Scenarios/folder.vhx"));  // skipped, the pass goes on
    std::filesystem::create_directory(s.Path("Scenarios/0.vhx"));

    // Slots not given are null. A null slot beside a used one is skipped, but four nulls list
    // every file. Matching ignores case and the type's fourth character, so "vhy" and "vhy0" work
    // alike, while "x.vhxz" is no match for "vhx0". Asking for the same type twice lists its files
    // twice.
    struct Case {
        const char* extensions[4];
        std::vector<std::string> names;
    } cases[] = {
        {{"vhx0"}, {"a.vhx", "b.VHX", "C.vhx"}},
        {{"vhx0", "vhy0"}, {"a.vhx", "b.VHX", "C.vhx", "c.vhy"}},
        {{"vhx0", "vhx0"}, {"a.vhx", "a.vhx", "b.VHX", "b.VHX", "C.vhx", "C.vhx"}},
        {{nullptr}, {"a.vhx", "b.VHX", "C.vhx", "c.vhy", "d.txt", "noext", "x.vhxz"}},
        {{"txt", nullptr, "vhy"}, {"c.vhy", "d.txt"}},
        {{"bmp"}, {}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<OrderedHandleList> list(
            s.files.ListFolderFiles("Scenarios", c.extensions[0], c.extensions[1], c.extensions[2], c.extensions[3]));
        std::vector<std::string> names = EntryNames(*list);
        // Equal names without case may come in either order.
        ASSERT_EQ(names.size(), c.names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            PString255 a(names[i]), b(c.names[i]);
            EXPECT_EQ(a.Compare(b, false), 0) << names[i] << " / " << c.names[i];
        }
        if (!names.empty()) {
            auto* first = list->GetAs<FolderEntry>(0);
            EXPECT_EQ(first->path.View(), s.Folder() + "Scenarios/" + std::string(first->name.View()));
            EXPECT_EQ(first->userValue, 0);
        }
    }

    // A missing folder gives an empty list rather than null, so the result can be walked without a
    // check.
    std::unique_ptr<OrderedHandleList> empty(s.files.ListFolderFiles("Missing", "vhx0"));
    EXPECT_EQ(empty->Count(), 0);

    std::unique_ptr<OrderedHandleList> list(s.files.ListFolderFiles("Scenarios", "vhy0"));
    ASSERT_EQ(list->Count(), 1);
    std::unique_ptr<FileStream> in(s.files.OpenListedFile(*list->GetAs<FolderEntry>(0), kFileModeReadPlain));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadByte(), 0);
    // The entry outlives its file: after the first delete, a second one reports false and opening
    // gives null.
    EXPECT_TRUE(s.files.DeleteListedFile(*list->GetAs<FolderEntry>(0)));
    EXPECT_FALSE(s.files.DeleteListedFile(*list->GetAs<FolderEntry>(0)));
    EXPECT_EQ(s.files.OpenListedFile(*list->GetAs<FolderEntry>(0), kFileModeReadPlain), nullptr);
}

// Names inside the game take one byte per character in Windows-1252, while the disk holds UTF-8:
// E9 becomes C3 A9, and 80, the euro sign, becomes E2 82 AC. The test covers both directions,
// creating and listing, and converts the folder name as well.
TEST(FileServices, Windows1252NamesOnDisk)
{
    Services s;
    ASSERT_TRUE(s.files.EnsureFolder("Sc\xE9narios"));
    PString63 title("\xC9t\xE9 \x80 Caen");  // Été € Caen
    std::unique_ptr<FileStream> out(s.files.CreateNamedFile("vhx0", &title, "Sc\xE9narios", kFileModeWritePlain));
    ASSERT_NE(out, nullptr);
    out->WriteLong(1944);
    EXPECT_TRUE(out->Close());
    // UTF-8 on the disk.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(s.Folder() + "Sc\xC3\xA9narios/\xC3\x89t\xC3\xA9 "
                                                                           "\xE2\x82\xAC Caen.vhx")));
    std::unique_ptr<OrderedHandleList> list(s.files.ListFolderFiles("Sc\xE9narios", "vhx0"));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetAs<FolderEntry>(0)->name.View(), "\xC9t\xE9 \x80 Caen.vhx");
    std::unique_ptr<FileStream> in(s.files.OpenListedFile(*list->GetAs<FolderEntry>(0), kFileModeReadPlain));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->ReadLong(), 1944);
    EXPECT_TRUE(s.files.FileExists("\xC9t\xE9 \x80 Caen", "Sc\xE9narios", "vhx0", false));
}

TEST(FileServices, ChosenFiles)
{
    Services s;
    // Starts as true so that the check after the cancelled choice proves the call cleared it. The
    // null result alone does not tell the two cases apart: a cancelled choice gives false, a file
    // that cannot be opened gives true.
    bool failed = true;
    EXPECT_EQ(s.files.OpenChosenFile(PString255(""), kFileModeReadPlain, failed), nullptr);  // cancelled
    EXPECT_FALSE(failed);
    EXPECT_EQ(s.files.OpenChosenFile(PString255(s.Path("absent")), kFileModeReadPlain, failed), nullptr);
    EXPECT_TRUE(failed);

    std::unique_ptr<FileStream> out(s.files.CreateChosenFile(PString255(s.Path("chosen.vhx")), kFileModeWritePlain));
    ASSERT_NE(out, nullptr);
    out->WriteShort(7);
    EXPECT_TRUE(out->Close());
    // failed is still true from the absent file, so a successful open has to reset it.
    std::unique_ptr<FileStream> in(s.files.OpenChosenFile(PString255(s.Path("chosen.vhx")), kFileModeReadPlain, failed));
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(in->ReadShort(), 7);
}

// The packed and armoured modes, end to end through the files.
TEST(FileModes, PackedWithPlainHeaderRoundTrips)
{
    Services s;
    // 1025 is one byte past the 1024-byte header and leaves a single byte to pack; the last size
    // is one byte more than the stream's buffer.
    for (size_t n : {size_t{1025}, size_t{5000}, FileStream::kBufferSize + 1}) {
        Bytes data = Counting(n);
        PString63 title("Packed");
        std::unique_ptr<FileStream> out(s.files.CreateNamedFile("vhx0", &title, nullptr, kFileModeWritePackedHeader));
        ASSERT_NE(out, nullptr);
        out->WriteBytes(data.data(), data.size());
        ASSERT_TRUE(out->Close());
        Bytes onDisk = ScratchFolder::ReadFile(s.Path("Packed.vhx"));
        ASSERT_GE(onDisk.size(), 1024u);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1024, onDisk.begin()));  // the header stays readable
        EXPECT_NE(onDisk, data);

        bool failed = false;
        std::unique_ptr<FileStream> in(
            s.files.OpenChosenFile(PString255(s.Path("Packed.vhx")), kFileModeReadPackedHeader, failed));
        ASSERT_NE(in, nullptr);
        Bytes back(n);
        in->ReadBytes(back.data(), n);
        // Checked before the extra byte is read: taking exactly n bytes must not count as running
        // off the end.
        EXPECT_FALSE(in->Failed());
        EXPECT_EQ(back, data);
        in->ReadByte();
        EXPECT_TRUE(in->Failed());  // nothing after the data
        EXPECT_EQ(s.TempNames().size(), 1u);  // the unpacked copy
        in.reset();
        EXPECT_TRUE(s.TempNames().empty());
    }
    EXPECT_EQ(ScratchFolder::Names(s.Folder()), (std::vector<std::string>{"Packed.vhx", "tmp"}));
}

TEST(FileModes, PackedAndMailRoundTrip)
{
    Services s;
    ASSERT_TRUE(s.files.EnsureFolder("PBEM"));
    Bytes data = Counting(3000);
    struct Case {
        int32_t writeMode, readMode;
    } cases[] = {{kFileModeWritePacked, kFileModeReadPacked}, {kFileModeWriteMail, kFileModeReadMail}};
    for (const auto& c : cases) {
        PString63 title("Turn");
        std::unique_ptr<FileStream> out(s.files.CreateNamedFile(nullptr, &title, "PBEM", c.writeMode));
        ASSERT_NE(out, nullptr);
        out->WriteBytes(data.data(), data.size());
        ASSERT_TRUE(out->Close());
        // Mail mode adds ".txt" by itself although no type is given, so both passes can use the
        // title "Turn" without overwriting each other.
        std::string path = c.writeMode == kFileModeWriteMail ? s.Path("PBEM/Turn.txt") : s.Path("PBEM/Turn");
        Bytes onDisk = ScratchFolder::ReadFile(path);
        ASSERT_FALSE(onDisk.empty()) << path;
        if (c.writeMode == kFileModeWriteMail) {
            EXPECT_EQ(std::string(onDisk.begin(), onDisk.begin() + 17), "-----------------");
        }

        bool failed = false;
        std::unique_ptr<FileStream> in(s.files.OpenChosenFile(PString255(path), c.readMode, failed));
        ASSERT_NE(in, nullptr);
        Bytes back(data.size());
        in->ReadBytes(back.data(), back.size());
        EXPECT_FALSE(in->Failed());
        EXPECT_EQ(back, data);
        if (c.readMode == kFileModeReadMail) {
            EXPECT_NE(in->MailChecksum(), 0u);
        }
        in.reset();
        EXPECT_TRUE(s.TempNames().empty());
    }
    EXPECT_EQ(ScratchFolder::Names(s.Path("PBEM")), (std::vector<std::string>{"Turn", "Turn.txt"}));
}

TEST(FileModes, DamagedMailFailsToOpen)
{
    Services s;
    std::string path = s.Path("mail.txt");
    ScratchFolder::WriteFile(path, Bytes{'n', 'o', ' ', 'm', 'a', 'r', 'k', 'e', 'r'});
    bool failed = false;
    // The damage is found while opening, not at the first read, and the attempt must leave no
    // temporary copy behind.
    EXPECT_EQ(s.files.OpenChosenFile(PString255(path), kFileModeReadMail, failed), nullptr);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(s.TempNames().empty());
    EXPECT_EQ(ScratchFolder::ReadFile(path).size(), 9u);  // the file itself is left alone
}

// Packed files are taken only as the packer wrote them: bytes added after
// the end code or a file cut before it are refused, and so is a mail whose
// packed content was added to. The mail armour itself may sit in any text.
TEST(FileModes, PackedFilesWithBytesAfterTheEndOrCutShortFailToOpen)
{
    Services s;
    const Bytes data = Counting(3000);
    // The last argument chooses the form: true keeps the plain header that
    // kFileModeReadPackedHeader expects, false gives the form that goes inside the mail armour.
    const Bytes packed = SplayPackBytes(data.data(), data.size(), true);
    Bytes extended = packed;
    extended.insert(extended.end(), 1024, 'x');
    // One byte less is enough to lose the end code.
    Bytes cut(packed.begin(), packed.end() - 1);
    // The armour pads to whole groups of three with zeros; a byte of
    // anything else after the packed data is no padding.
    Bytes packedPlus = SplayPackBytes(data.data(), data.size(), false);
    packedPlus.push_back(0x55);
    Bytes mail = MailArmourBytes(packedPlus.data(), packedPlus.size());
    Bytes wrappedMail = SplayPackBytes(data.data(), data.size(), false);
    wrappedMail = MailArmourBytes(wrappedMail.data(), wrappedMail.size());
    const std::string note = "Bonne chance!\r\n";
    // The text goes around the finished armour, so the reader has to find where the armour starts
    // and ends.
    wrappedMail.insert(wrappedMail.begin(), note.begin(), note.end());
    wrappedMail.insert(wrappedMail.end(), note.begin(), note.end());
    struct Case {
        const char* what;
        const Bytes* bytes;
        int32_t mode;
        const char* fault;  // null: opens
    } cases[] = {
        {"whole", &packed, kFileModeReadPackedHeader, nullptr},
        {"bytes after the end", &extended, kFileModeReadPackedHeader, "bytes after the end of the packed data"},
        {"cut short", &cut, kFileModeReadPackedHeader, "packed data cut short or not packed (no end code)"},
        {"mail with a byte after its packed data", &mail, kFileModeReadMail, "bytes after the end of the packed data"},
        {"mail inside a letter", &wrappedMail, kFileModeReadMail, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = s.Path("game.vhx");
        ScratchFolder::WriteFile(path, *c.bytes);
        FileStream in;
        // The mode decides how the bytes are read, not the name: the mails are stored as game.vhx
        // too. The stream is opened directly because FileServices returns null on failure, which
        // would leave no stream to ask for its fault text.
        EXPECT_EQ(in.Open(platform::File::OpenExisting(path, false), path.c_str(), c.mode), c.fault == nullptr);
        EXPECT_STREQ(in.CodingFault(), c.fault == nullptr ? "" : c.fault);
        if (c.fault == nullptr) {
            Bytes back(data.size());
            in.ReadBytes(back.data(), back.size());
            EXPECT_EQ(back, data);
        }
        in.Close();
        EXPECT_TRUE(s.TempNames().empty());
    }
}

// A save cut short leaves its staging file; the game removes such files of
// its own naming, and nothing else.
TEST(FileServices, StaleStagingFilesGoAndLookalikesStay)
{
    Services s;
    ASSERT_TRUE(s.files.EnsureFolder("Saved Games"));
    // Of these names only the first goes: "Fichier corrompu" followed by 15 letters. The second
    // has other text after the prefix, and the third has the right length but ends in a digit.
    const std::vector<std::string> names = {"Fichier corrompuAbcdefghijklmNo", "Fichier corrompu notes.txt",
                                            "Fichier corrompuAbcdefghijklmN1", "Partie.vhx"};
    for (const std::string& name : names)
        ScratchFolder::WriteFile(s.Path("Saved Games/" + name), {1});
    // This name fits as well, but it belongs to a folder, and folders stay.
    std::filesystem::create_directory(s.Path("Saved Games/Fichier corrompuAbcdefghijklmNp"));
    s.files.RemoveStaleStagingFiles("Saved Games");
    EXPECT_EQ(ScratchFolder::Names(s.Path("Saved Games")),
              (std::vector<std::string>{"Fichier corrompu notes.txt", "Fichier corrompuAbcdefghijklmN1",
                                        "Fichier corrompuAbcdefghijklmNp", "Partie.vhx"}));
}

TEST(FileModes, EncodingFailureKeepsTheOldFile)
{
    Services s;
    std::string target = s.Path("Save.vhx");
    ScratchFolder::WriteFile(target, {'o', 'l', 'd'});
    for (int32_t mode : {kFileModeWritePacked, kFileModeWritePackedHeader, kFileModeWriteMail}) {
        PString63 title("Save");
        std::unique_ptr<FileStream> out(s.files.CreateNamedFile("vhx0", &title, nullptr, mode));
        ASSERT_NE(out, nullptr);
        Bytes data = Counting(2000);
        out->WriteBytes(data.data(), data.size());
        // Switched on only once the stream exists, so the failure falls on the encoding step in
        // Close() and not on CreateNamedFile. It has to be off again before the next pass creates
        // its stream.
        platform::SetFileCreationFails(true);  // no room for the encoded file
        EXPECT_FALSE(out->Close()) << mode;
        platform::SetFileCreationFails(false);
        EXPECT_EQ(ScratchFolder::ReadFile(target), (Bytes{'o', 'l', 'd'})) << mode;
        // Checked while the stream is still alive: the failed Close() has to clear up by itself,
        // without waiting for the destructor.
        EXPECT_EQ(ScratchFolder::Names(s.Folder()), (std::vector<std::string>{"Save.vhx", "tmp"})) << mode;
    }
}

TEST(FileModes, UnpackNowAndPackNow)
{
    Services s;
    Bytes data(20000);
    // The phrase has 27 characters, so the index stays within 0 to 26 and does not reach the
    // terminating zero. Such repetitive text also packs well, which the size check below relies
    // on.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>("orders for the 2nd platoon "[i % 27]);

    // Pack a temporary file in place, then read the packed bytes.
    std::unique_ptr<FileStream> t(s.files.OpenTempFile(false));
    ASSERT_NE(t, nullptr);
    t->WriteBytes(data.data(), data.size());
    // PackNow() swaps the contents for their packed form and leaves the stream at the start, so
    // ReadBytes() needs no rewind. Size() then counts packed bytes.
    ASSERT_TRUE(t->PackNow());
    EXPECT_EQ(t->Mode(), kFileModeTemporary);
    int64_t packedSize = t->Size();
    EXPECT_GT(packedSize, 0);
    EXPECT_LT(packedSize, static_cast<int64_t>(data.size()));
    Bytes packed(static_cast<size_t>(packedSize));
    t->ReadBytes(packed.data(), packed.size());
    EXPECT_FALSE(t->Failed());
    t.reset();
    EXPECT_TRUE(s.TempNames().empty());

    // A temporary file that received packed bytes reads them unpacked.
    std::unique_ptr<FileStream> r(s.files.OpenTempFile(false));
    ASSERT_NE(r, nullptr);
    r->WriteBytes(packed.data(), packed.size());
    ASSERT_TRUE(r->UnpackNow());
    EXPECT_EQ(r->Mode(), kFileModeTemporaryUnpacked);
    EXPECT_EQ(s.TempNames().size(), 1u);  // the packed copy is gone
    Bytes back(data.size());
    r->ReadBytes(back.data(), back.size());
    EXPECT_EQ(back, data);
    r.reset();
    EXPECT_TRUE(s.TempNames().empty());

    // A packed save written plainly and packed before closing stays a save.
    PString63 title("Now");
    std::unique_ptr<FileStream> w(s.files.CreateNamedFile("vhx0", &title, nullptr, kFileModeWritePacked));
    w->WriteBytes(data.data(), data.size());
    ASSERT_TRUE(w->PackNow());
    // The mode has moved from writing packed to reading plain, so Close() does not pack the bytes
    // a second time. The comparison below shows it: the file equals what the temporary file gave
    // after one packing.
    EXPECT_EQ(w->Mode(), kFileModeReadPlain);
    EXPECT_TRUE(w->Close());
    EXPECT_EQ(ScratchFolder::ReadFile(s.Path("Now.vhx")), packed);
}
