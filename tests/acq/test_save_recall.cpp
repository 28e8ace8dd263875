/*
 * Tests the save and recall commands on an acquisition context whose install folders lie in a
 * temporary folder. The fixture wires in a user and a display service that only record what they
 * are given. It registers the main commands with steps that forward to the library's setup save
 * and recall, enables the undo buffer and turns the reply header off. Each test then drives
 * commands the way a script or the user would and checks the files written, the settings snapshot,
 * the undo step and the exact hint or message text. Setup files, setup kinds, damaged input,
 * memory saves, automatic names, the database file and failed loads are each covered in turn.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acq/AcqTestSupport.h"
#include "acq/MainCommands.h"
#include "acq/SaveRecall.h"
#include "acq/WaveformDatabase.h"
#include "acq/WaveformSaves.h"
#include "core/TextFiles.h"
#include "core/UndoBuffer.h"
#include "core/temp_folder.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Keeps every shown message; the inherited Errors and Dialogs lists are checked alongside it, so a
// test can assert that a script's failure opened no box.
struct TUserScript : test::TUserLog {
    std::vector<std::string> Messages;
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
};

// Records hints and the database name the screen shows, so tests can compare both as plain
// strings.
struct THintLog : TDisplayServices {
    std::vector<std::string> Hints;
    void PushHint(const std::string& text, int) override { Hints.push_back(text); }
    // An empty path is stored as the marker name, so "nothing shown" is one fixed value that the
    // tests and the DataBase command compare against.
    void SetDatabase(const std::string& path) override { Shown = path.empty() ? "NONEDATABASEATTHESCREEN" : path; }
    std::string GetSourceName() const override { return Shown; }
    std::string Shown = "NONEDATABASEATTHESCREEN";
};

// Routes the main commands' setup steps (the default-setup command, RecLast) to the real save and
// recall on this fixture's shell.
struct TSetupSteps : TMainCommandSteps {
    TShell& Shell;
    explicit TSetupSteps(TShell& shell) : Shell(shell) {}
    void RecallSetup(int kind, bool show) override { vt::RecallSetup(Shell, kind, show); }
    bool SaveSetup(int kind, bool show) override { return vt::SaveSetup(Shell, kind, show); }
};

struct SaveRecall : ::testing::Test {
    // Steps binds a reference to C.Shell; this is valid only because C is declared before Steps,
    // so reordering the members would hand it an unbuilt shell.
    SaveRecall() : Steps(C.Shell) {
        // Folders are set first, so every setup, memory, waveform and database path the tests
        // build resolves under the temporary root.
        C.Shell.Folders = InitInstallFolders(Root.Path());
        C.Shell.StartInstrumentName = "Default Demo";
        auto user = std::make_unique<TUserScript>();
        // The raw pointer is taken before ownership moves into the shell; it stays valid for the
        // fixture's life because the shell holds the object.
        User = user.get();
        C.Shell.SetUserServices(std::move(user));
        auto display = std::make_unique<THintLog>();
        Display = display.get();
        C.Shell.SetDisplayServices(std::move(display));
        // Rows are filled before the feature attaches, and the main commands are registered only
        // after C.Register, so they find the settings they act on.
        Feature.FillRows(C.Shell);
        Feature.AttachToProgram(C.Shell);
        C.Register();
        RegisterMainCommands(C.Shell, Window, Steps);
        C.Shell.SetUndoBuffer(std::make_unique<TUndoBuffer>());
        C.Shell.UndoBuffer()->SetEnabled(true);
        // With the header off, query replies carry no header; one test turns it on to check the
        // headed form.
        C.Cmd("Header OFF");
    }
    // Dereferences without a check: the feature attached above is expected to have installed the
    // save/recall state.
    TSaveRecall& State() { return *C.Shell.SaveRecall(); }
    // Snapshot of every setting's saved text; equal snapshots mean a save/recall round trip
    // restored every setting.
    std::vector<std::string> Settings() {
        std::vector<std::string> list;
        C.Tree().Root().SaveAllSettings(list);
        return list;
    }
    // Binary mode keeps CR bytes and high bytes exactly as given, which the damaged-file cases
    // depend on.
    static void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // Runs deferred work such as a user's save, a deferred load or the database write.
    void RunHousekeeping() { C.Shell.IdleHousekeeping.Run(C.Shell); }

    test::TempFolder Root;
    test::TAcqContext C;
    TSaveRecallFeature Feature;
    TMainCommandWindow Window;
    TSetupSteps Steps;
    TUserScript* User = nullptr;
    THintLog* Display = nullptr;
};

}  // namespace

TEST_F(SaveRecall, SetupFileCommandsRoundTripEverySettingAndOneUndoUndoesTheRecall) {
    // A recall before any name is set fails with ERROR.
    EXPECT_EQ(C.Cmd("Save:Setup:Recall"), "ERROR") << "no setup name yet";
    C.Cmd("Save:Setup:FileName abc");
    // The bare name gets the setup folder and the ".set" extension.
    const std::string path = C.Shell.Folders.SetupFilesFolder + "abc.set";
    EXPECT_EQ(C.Cmd("Save:Setup:FileName?"), " " + path);

    // Three settings in one command line, joined by ";:", are changed before the save.
    C.Cmd("Save:Disk:FileFormat Verbose;:Save:Memo:ToMemo M3;:Acq:FileName shots");
    const std::vector<std::string> saved = Settings();
    EXPECT_EQ(C.Cmd("Save:Setup:Save"), "");
    ASSERT_TRUE(fs::exists(path));
    const std::string bytes = ReadFileBytes(path);

    C.Cmd("Save:Disk:FileFormat YOnly;:Save:Memo:ToMemo M1;:Acq:FileName other");
    const std::vector<std::string> changed = Settings();
    ASSERT_NE(changed, saved);
    // The recall replies empty on success and brings back exactly the saved snapshot.
    EXPECT_EQ(C.Cmd("Save:Setup:Recall"), "");
    EXPECT_EQ(Settings(), saved);
    // The automatic saves' name is a setting of the file too.
    EXPECT_EQ(C.Cmd("Acq:FileName?"), C.Shell.Folders.WaveformFilesFolder + "shots*.wfm");

    // A single undo returns to the pre-recall snapshot, so the recall's many setting changes form
    // one step.
    UndoRedoSettings(C.Shell, Steps, false, false);
    EXPECT_EQ(Settings(), changed) << "one undo step holds the whole recall";

    // A folder part that is not absolute lies below the setup folder, made when the file is written;
    // the same name again is the same file.
    for (int run = 0; run < 2; ++run) {
        // ".txt" is replaced by ".set"; the second pass shows that setting the same name again
        // gives the same path.
        C.Cmd("Save:Setup:FileName sub/x.txt");
        EXPECT_EQ(C.Cmd("Save:Setup:FileName?"), " " + C.Shell.Folders.SetupFilesFolder + "sub/x.set");
    }
    EXPECT_EQ(C.Cmd("Save:Setup:Save"), "");
    EXPECT_TRUE(fs::exists(C.Shell.Folders.SetupFilesFolder + "sub/x.set"));
    // A folder that cannot be made: a file stands in its way.
    std::ofstream(C.Shell.Folders.SetupFilesFolder + "file") << "in the way";
    C.Cmd("Save:Setup:FileName file/y");
    EXPECT_EQ(C.Cmd("Save:Setup:Save"), "ERROR");
    EXPECT_TRUE(User->Messages.empty()) << "commands of the setup file never show messages";
}

TEST_F(SaveRecall, SetupKindsAndTheDefaultSetupCommand) {
    // The power-off name is built from the start instrument name "Default Demo" with its blank
    // dropped.
    EXPECT_EQ(PowerOffSetupFileName(C.Shell), C.Shell.Folders.SetupFilesFolder + "~SetpPwrOffForDefaultDemo.set");
    const std::vector<std::string> factory = Settings();
    // The factory setup is saved first, so the later Factory recall has a file to return to.
    ASSERT_TRUE(SaveSetup(C.Shell, SetupKindFactory, true));

    C.Cmd("Save:Disk:NameMode Auto");
    // SaveAsDef writes the default setup file holding the Auto name mode.
    C.Cmd("*DefSetup SaveAsDef");
    EXPECT_TRUE(fs::exists(DefaultSetupFileName(C.Shell)));
    const std::vector<std::string> asDefault = Settings();
    C.Cmd("Save:Disk:FileFormat YOnly");
    // The power-off setup additionally holds the YOnly format, which makes it differ from the
    // default.
    ASSERT_TRUE(SaveSetup(C.Shell, SetupKindPowerOff, true));
    const std::vector<std::string> asPowerOff = Settings();

    // Each kind recalls its own snapshot: Default, then Factory, then RecLast for the power-off
    // file.
    C.Cmd("*DefSetup Default");
    EXPECT_EQ(Settings(), asDefault);
    C.Cmd("*DefSetup Factory");
    EXPECT_EQ(Settings(), factory);
    C.Cmd("Save:Setup:RecLast");
    EXPECT_EQ(Settings(), asPowerOff);

    // A read-only target is never overwritten: a remote save replies "ERROR" and shows nothing, the
    // user's own shows the message.
    const std::string locked = DefaultSetupFileName(C.Shell);
    // The default setup file is made read-only so every later save to it must fail.
    fs::permissions(locked, fs::perms::owner_read);
    const std::string kept = ReadFileBytes(locked);
    // Both remote forms reply ERROR and add no message.
    EXPECT_EQ(C.Cmd("Save:Setup:SvAsDefault"), "ERROR");
    EXPECT_EQ(C.Cmd("*DefSetup SaveAsDef"), "ERROR");
    EXPECT_TRUE(User->Messages.empty());
    // The user's own save, with show set, returns false and names the path in one message.
    EXPECT_FALSE(SaveSetup(C.Shell, SetupKindDefault, true));
    EXPECT_EQ(User->Messages, std::vector<std::string>{"ERROR Saving File " + locked});
    // The file bytes are unchanged after the failed saves.
    EXPECT_EQ(ReadFileBytes(locked), kept);
}

TEST_F(SaveRecall, TheLoaderRefusesDamagedFilesWholeAndSkipsWhatIsNoSetting) {
    const fs::path file = Root.Path() / "t.set";
    C.Cmd("Save:Disk:FileFormat Verbose;:Save:Memo:ToMemo M3");
    std::string good;
    for (const std::string& line : Settings()) good += line + "\n";
    C.Cmd("Save:Disk:FileFormat Binary;:Save:Memo:ToMemo M1");
    const std::vector<std::string> before = Settings();

    // Writes the bytes and recalls them quietly, checking that the failure text is empty exactly
    // when the recall succeeds.
    auto recall = [&](const std::string& bytes) {
        Write(file, bytes);
        std::string failure;
        const bool done = RecallSetupFile(C.Shell, file.string(), false, &failure);
        EXPECT_EQ(done, failure.empty());
        return done;
    };
    // The last line runs with or without its line end: every cut applies as the same text ended.
    for (std::size_t cut = 1; cut < std::min<std::size_t>(good.size(), 400); ++cut) {
        // Cuts that already end in a line end are skipped, since appending another would add an
        // empty line.
        if (good[cut - 1] == '\n') continue;
        const std::string text = good.substr(0, cut);
        const bool ended = recall(text + "\n");
        const std::vector<std::string> endedSettings = Settings();
        // Settings are restored between the two recalls so each starts from the same state.
        C.Tree().Root().LoadAllSettings(before);
        ASSERT_EQ(recall(text), ended) << "cut at " << cut;
        ASSERT_EQ(Settings(), endedSettings) << "cut at " << cut;
        C.Tree().Root().LoadAllSettings(before);
    }
    // CR LF line ends and a last line without an end both apply.
    EXPECT_TRUE(recall("Save:Memo:ToMemo M2\r\nSave:Disk:FileFormat Verbose"));
    EXPECT_EQ(C.Cmd("Save:Disk:FileFormat?"), "VERBOSE");
    C.Tree().Root().LoadAllSettings(before);
    // A bare header with no value on the last line fails the whole file, leaving every setting as
    // before.
    EXPECT_FALSE(recall("Save:Memo:ToMemo M2\nSave:Disk:FileFormat")) << "a last line that does not parse";
    EXPECT_EQ(Settings(), before);
    // A file without a line of text holds no setup: a recall of it is no success.
    for (const char* bad : {"Save:Memo:ToMemo M2\n\x01\n", "Save:Memo:ToMemo\n", "", "\n", "\r\n", " \n\n"})
        EXPECT_FALSE(recall(bad)) << bad;
    // 2u << 20 is 2 MiB of text, over the loader's 1 MiB limit.
    EXPECT_FALSE(recall(std::string(2u << 20, 'a') + "\n")) << "over 1 MiB";
    EXPECT_EQ(Settings(), before);

    // CR LF, an older program's Latin-1 byte, unknown headers and actions: applied or skipped.
    const std::string defaultFile = DefaultSetupFileName(C.Shell);
    // Only the first line is a plain setting; the unknown header, the actions, the shadow line and
    // the line mixing a setting with an action are skipped, and the blank line is not counted.
    Write(file, "Save:Memo:ToMemo M4\r\nOther:Unit 5\xB5s\r\n*DEFSETUP SAVEASDEF\r\nSHADOW:Lang 1\r\n"
                "Save:Setup:Save 1\r\nSave:Memo:Source Ch2;*DefSetup SaveAsDef\r\n\r\n");
    const TSetupFileCheck check = CheckSetupText(C.Shell, ReadFileBytes(file));
    EXPECT_EQ(check.Lines, std::vector<std::string>{"Save:Memo:ToMemo M4"});
    EXPECT_EQ(check.SkippedLines, 5);
    // A file with skipped lines still recalls, applying its one usable line.
    EXPECT_TRUE(RecallSetupFile(C.Shell, file.string(), true));
    EXPECT_EQ(C.Cmd("Save:Memo:ToMemo?"), "M4");
    // The default-setup action in the file did not run, since no default file appeared.
    EXPECT_FALSE(fs::exists(defaultFile)) << "a recall never runs actions";

}

TEST_F(SaveRecall, MemorySaveAndDamagedMemoryFileAtStart) {
    TSignalRecords& records = *C.Shell.Records();
    // Ch1 is switched on so there is a signal to save.
    records.SignalsOn().SetOn(ssCh1, true);
    // The user's save is deferred to the housekeeping; a script's is made before its reply.
    C.Shell.ExecuteCommandString("Save:Memo:Source Ch1;:Save:Memo:ToMemo M2;:Save:Memo:Save");
    // Memory file index 1 belongs to M2; index 0 belongs to M1.
    EXPECT_FALSE(fs::exists(State().MemoryFileName(1))) << "deferred to the housekeeping";
    RunHousekeeping();
    EXPECT_TRUE(fs::exists(State().MemoryFileName(1)));
    fs::remove(State().MemoryFileName(1));
    // A script's save writes the file before replying.
    EXPECT_EQ(C.Cmd("Save:Memo:Save"), "");
    EXPECT_EQ(fs::file_size(C.Shell.Folders.InstallFolder + "~memzona.no2"), 4286u);
    EXPECT_EQ(records.Record(ssM2).Length(), 512);
    EXPECT_TRUE(records.SignalsOn().IsOn(ssM2));
    EXPECT_TRUE(Display->Hints.empty());
    EXPECT_EQ(C.Cmd("Save:Memo:On?"), "M2");

    // XY .. None hold no record.
    State().SaveSignalToMemory(ssXY, 0);
    EXPECT_EQ(User->Errors, std::vector<std::string>{"Signal is absent"});
    // A channel switched off is off although it still acquires, for a memory and a file alike: a
    // script's save replies ERROR, the memory keeps what it held and no file is written.
    records.SignalsOn().SetOn(ssCh2, true);
    records.Record(ssCh2).SetLength(1024);
    // The Ch2:Display switch is added by hand because no channel feature is built in this fixture.
    C.Tree().Root().AddOnOffHandler("Ch2:Display", {.Initial = true});  // the channels are not built here
    C.Cmd("Ch2:Display OFF");
    ASSERT_TRUE(records.SignalsOn().IsOn(ssCh2)) << "still acquired";
    const std::string off = (Root.Path() / "off").string();
    // A memory save, a binary file save and a verbose file save of the switched-off Ch2 each reply
    // ERROR and push one hint.
    for (const std::string& save : std::vector<std::string>{"Save:Memo:Source Ch2;:Save:Memo:ToMemo M2;:Save:Memo:Save",
                                    "Save:Disk:Source Ch2;:Save:Disk:FileFormat Binary;:Save:Disk:FileName " + off +
                                        ";:Save:Disk:Save",
                                    "Save:Disk:FileFormat Verbose;:Save:Disk:Save"}) {
        EXPECT_EQ(C.Cmd(save), "ERROR") << save;
        EXPECT_EQ(Display->Hints, std::vector<std::string>{"Signal is absent"}) << save;
        Display->Hints.clear();
    }
    // M2 keeps its earlier 512-point record.
    EXPECT_EQ(records.Record(ssM2).Length(), 512);
    EXPECT_FALSE(fs::exists(off + ".wfm") || fs::exists(off + ".txt"));

    // At the next start: M2 loads quietly, a damaged M1 stays off without a message.
    records.SignalsOn().SetOn(ssM2, false);
    // M1's file is overwritten with bytes that cannot load.
    Write(State().MemoryFileName(0), "damaged");
    User->Errors.clear();
    C.Shell.StartUpSteps.RunRow(C.Shell, TStartUpRow::LoadMemoriesFromDisk);
    EXPECT_TRUE(records.SignalsOn().IsOn(ssM2));
    EXPECT_FALSE(records.SignalsOn().IsOn(ssM1));
    EXPECT_TRUE(User->Errors.empty());
    EXPECT_TRUE(Display->Hints.empty());
}

TEST_F(SaveRecall, AutoNamesNeverOverwriteAndAYOnlyLoadReadsVerbose) {
    C.Shell.Records()->SignalsOn().SetOn(ssCh1, true);
    const std::string base = (Root.Path() / "run").string();
    C.Cmd("Save:Disk:NameMode Auto;:Save:Disk:FileName " + base);
    // A file already at number 2 must be skipped rather than overwritten.
    Write(base + "_00002.wfm", "kept");
    for (int i = 0; i < 2; ++i) {
        // Each save is deferred, so housekeeping runs after it; the two saves take numbers 1 and
        // 3.
        C.Cmd("Save:Disk:Save");
        RunHousekeeping();
    }
    EXPECT_TRUE(fs::exists(base + "_00001.wfm"));
    EXPECT_EQ(ReadFileBytes(base + "_00002.wfm"), "kept");
    EXPECT_TRUE(fs::exists(base + "_00003.wfm"));
    EXPECT_EQ(C.Cmd("Save:Disk:FileName?"), base + "_00003.wfm");
    // With the header on, the name follows it after one blank, as the setup name does.
    C.Tree().HeaderHandler().SetOn(true);
    EXPECT_EQ(C.Cmd("Save:Disk:FileName?"), "SAVE:DISK:FILENAME " + base + "_00003.wfm");
    EXPECT_EQ(C.Cmd("Save:Setup:FileName?").rfind("SAVE:SETUP:FILENAME /", 0), 0u);
    C.Tree().HeaderHandler().SetOn(false);
    EXPECT_TRUE(User->Dialogs.empty());

    // A values-only format cannot be read back: the load switches to Verbose and reads ".txt".
    ASSERT_TRUE(SaveWaveformText(C.Shell, ssCh1, base + "x.txt", false));
    // Asks for a YOnly load into M3 from a name given without an extension.
    C.Cmd("Save:Disk:FileFormat YOnly;:Save:Disk:ToMemo M3;:Save:Disk:FileName " + base + "x;:Save:Disk:Load");
    RunHousekeeping();
    // The format was switched to Verbose, and the ".txt" file written above loaded into M3.
    EXPECT_EQ(C.Cmd("Save:Disk:FileFormat?"), "VERBOSE");
    EXPECT_TRUE(C.Shell.Records()->SignalsOn().IsOn(ssM3));
    EXPECT_EQ(C.Cmd("Save:Memo:On?"), "M3");
}

TEST_F(SaveRecall, DatabaseGoldenBytesSizesAndRestore) {
    TSignalRecords& records = *C.Shell.Records();
    records.Record(ssCh2).SetVertOffset(0.25);
    records.Record(ssCh2).SetVertScale(0.125);
    records.SignalsOn().SetOn(ssCh2, true);
    // FileType item 1 selects the database type, as the failing-load test also uses it.
    static_cast<TRadioSwHandler*>(C.Tree().Root().FindHandler("Save:Disk:FileType"))->SetItemIndex(1);
    C.Cmd("Save:Disk:DbSource Ch2");
    C.Cmd("Save:Disk:FileName db1");
    // The database name gets the database folder and ".cgs".
    const std::string path = C.Shell.Folders.DatabaseFolder + "db1.cgs";
    EXPECT_EQ(C.Cmd("Save:Disk:FileName?"), path);
    C.Cmd("Save:Disk:Save");
    ASSERT_TRUE(State().DatabaseOpen());
    // The file is created at its full fixed size when the save starts, not when it ends.
    EXPECT_EQ(fs::file_size(path), TWaveDatabase::FileBytes) << "created whole";
    RunHousekeeping();
    EXPECT_TRUE(State().DatabaseOpen()) << "created before Run";
    // While Run is on, housekeeping keeps the database open; it writes and closes it only once Run
    // stops.
    C.Shell.RunOn = true;
    State().AddToDatabase();
    State().AddToDatabase();
    RunHousekeeping();
    EXPECT_TRUE(State().DatabaseOpen()) << "still running";
    C.Shell.RunOn = false;
    RunHousekeeping();
    EXPECT_FALSE(State().DatabaseOpen()) << "written once Run stopped";

    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 16372172u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    double offset = 0, scale = 0;
    std::int32_t count = 0, hit = 0;
    // The test reads the vertical offset and scale as doubles at bytes 60 and 68 and the record
    // count as a 32-bit integer at byte 76.
    std::memcpy(&offset, bytes.data() + 60, 8);
    std::memcpy(&scale, bytes.data() + 68, 8);
    std::memcpy(&count, bytes.data() + 76, 4);
    // Cells start at byte 80, four bytes each; the test addresses the cell at column 500 and row
    // 512, the record length, as 500 * 1023 + 512 - 1.
    std::memcpy(&hit, bytes.data() + 80 + (500 * 1023 + 512 - 1) * 4, 4);
    EXPECT_EQ(offset, 0.25);
    EXPECT_EQ(scale, 0.125);
    // Two AddToDatabase calls give a count of 2 and a hit count of 2 in that cell.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(hit, 2) << "column 500, row = the record length";

    const std::string shortFile = (Root.Path() / "short.cgs").string();
    // One byte short is refused with the damaged-database message naming the file.
    Write(shortFile, bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(State().LoadDatabaseFile(shortFile));
    EXPECT_EQ(User->Messages, std::vector<std::string>{"Database File is Damaged: \"" + shortFile + "\""});
    std::string badSource = bytes;
    // Changing byte 1 alone also makes the load fail, and the shown database name stays as it was.
    badSource[1] = 14;
    Write(shortFile, badSource);
    EXPECT_FALSE(State().LoadDatabaseFile(shortFile));
    EXPECT_EQ(Display->Shown, "NONEDATABASEATTHESCREEN") << "the screen keeps what it showed";
    // One record is read; a byte after it is ignored.
    const std::string longFile = (Root.Path() / "long.cgs").string();
    // One extra trailing byte loads without a message.
    Write(longFile, bytes + "x");
    User->Messages.clear();
    EXPECT_TRUE(State().LoadDatabaseFile(longFile));
    EXPECT_TRUE(User->Messages.empty());

    // The DataBase command shows the file, its query replies the path after one blank, and the
    // marker name clears the screen again.
    C.Tree().ExecuteCommandString("NOGPIB:DataBase " + path, true);
    EXPECT_EQ(Display->Shown, path);
    EXPECT_EQ(C.Tree().ExecuteCommandString("NOGPIB:DataBase?", true), " " + path);
    C.Tree().ExecuteCommandString("NOGPIB:DataBase NONEDATABASEATTHESCREEN", true);
    EXPECT_EQ(Display->Shown, "NONEDATABASEATTHESCREEN");
}

TEST_F(SaveRecall, ALoadThatFailsRepliesErrorAndTheLogSaysWhy) {
    C.Shell.Records()->SignalsOn().SetOn(ssCh1, true);
    const std::string good = (Root.Path() / "good.wfm").string();
    // A sound binary file is kept so its first half can serve as a truncated file.
    ASSERT_TRUE(SaveWaveformBinary(C.Shell, ssCh1, good));
    const std::string sound = ReadFileBytes(good);
    Display->Hints.clear();
    // What stands at the file's name: nothing, a named pipe (whose open would wait for a writer), a
    // folder, or these bytes.
    enum TStands { Nothing, Pipe, Folder, Bytes };
    struct TRow {
        const char* Name;
        const char* Type;  // Wfm, Txt (the verbose text form) or Db
        TStands Stands;
        std::string Content;
        const char* Cause;  // the hint after the path ("" for none)
    };
    const std::string opening = "ERROR Opening File ";
    const std::vector<TRow> rows{
        {"missing", "Wfm", Nothing, {}, ""},
        {"pipe", "Wfm", Pipe, {}, ": not a regular file"},
        {"folder", "Wfm", Folder, {}, ": not a regular file"},
        {"empty", "Wfm", Bytes, "", "damaged!"},
        {"truncated", "Wfm", Bytes, sound.substr(0, sound.size() / 2), "damaged!"},
        {"text", "Wfm", Bytes, "not a waveform\n", "damaged!"},
        {"missing", "Txt", Nothing, {}, ""},
        {"pipe", "Txt", Pipe, {}, ": not a regular file"},
        {"text", "Txt", Bytes, "not a waveform\n", "damaged!"},
        {"missing", "Db", Nothing, {}, ""},
        {"pipe", "Db", Pipe, {}, ": not a regular file"},
        {"short", "Db", Bytes, std::string(1000, '\1'), "Database File is Damaged"},
    };
    for (const TRow& row : rows) {
        const std::string type = row.Type;
        const std::string file =
            (Root.Path() / (type + row.Name)).string() + (type == "Db" ? ".cgs" : type == "Txt" ? ".txt" : ".wfm");
        if (row.Stands == Pipe) {
            // A named pipe exercises the not-a-regular-file refusal; opening it for reading would
            // otherwise wait for a writer.
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        if (row.Stands == Folder) fs::create_directory(file);
        if (row.Stands == Bytes) Write(file, row.Content);
        // Item 1 selects the database type and item 0 waveform files; Verbose picks the text form.
        static_cast<TRadioSwHandler*>(C.Tree().Root().FindHandler("Save:Disk:FileType"))->SetItemIndex(type == "Db" ? 1 : 0);
        // FileName is given without an extension; the load adds the one for the selected type and
        // format.
        C.Cmd(std::string("Save:Disk:FileFormat ") + (type == "Txt" ? "Verbose" : "Binary") +
              ";:Save:Disk:ToMemo M1;:Save:Disk:FileName " + (Root.Path() / (type + row.Name)).string());
        EXPECT_EQ(C.Cmd("Save:Disk:Load"), "ERROR") << type << " " << row.Name;
        ASSERT_EQ(Display->Hints.size(), 1u) << type << " " << row.Name;
        // The file's name in every message; a missing file is never called damaged, nor a damaged one missing.
        const std::string& hint = Display->Hints.back();
        const std::string cause = row.Cause;
        // The expected hint takes one of three forms: the damaged form quoting the file, the
        // database form with the quoted file after a colon, or the opening error with the path and
        // any cause.
        const std::string expected = cause == "damaged!"          ? "File \"" + file + "\" damaged!"
                                     : cause.starts_with("Database") ? cause + ": \"" + file + "\""
                                                                     : opening + file + cause;
        EXPECT_EQ(hint, expected);
        // A failed load leaves M1 switched off.
        EXPECT_FALSE(C.Shell.Records()->SignalsOn().IsOn(ssM1));
        Display->Hints.clear();
    }
    EXPECT_TRUE(User->Messages.empty() && User->Errors.empty()) << "no box for a script";
    // The sound file loads before the reply.
    static_cast<TRadioSwHandler*>(C.Tree().Root().FindHandler("Save:Disk:FileType"))->SetItemIndex(0);
    C.Cmd("Save:Disk:FileFormat Binary;:Save:Disk:FileName " + (Root.Path() / "good").string());
    // The sound file loads before the reply, which is empty, and M1 turns on.
    EXPECT_EQ(C.Cmd("Save:Disk:Load"), "");
    EXPECT_TRUE(C.Shell.Records()->SignalsOn().IsOn(ssM1));
    Display->Hints.clear();

    // A setup, and the power-off setup, missing, damaged, empty or a pipe likewise.
    Write(Root.Path() / "bad.set", "Save:Memo:ToMemo M2\n\x01\n");
    Write(Root.Path() / "empty.set", "\n");
    ASSERT_EQ(::mkfifo((Root.Path() / "pipe.set").c_str(), 0600), 0);
    const std::string powerOff = PowerOffSetupFileName(C.Shell);
    const std::vector<std::pair<std::string, std::string>> setups{
        {"nosuch", opening + (Root.Path() / "nosuch.set").string()},
        {"bad", "File \"" + (Root.Path() / "bad.set").string() + "\" damaged!"},
        {"empty", "File \"" + (Root.Path() / "empty.set").string() + "\" damaged!"},
        {"pipe", opening + (Root.Path() / "pipe.set").string() + ": not a regular file"},
        {"RecLast", opening + powerOff},
        {"RecLast empty", "File \"" + powerOff + "\" damaged!"}};
    for (const auto& [name, cause] : setups) {
        // Until this row the power-off file does not exist, so the plain RecLast row fails at
        // opening; an empty one is called damaged.
        if (name == "RecLast empty") Write(powerOff, "");
        const bool last = name.starts_with("RecLast");
        if (!last) C.Cmd("Save:Setup:FileName " + (Root.Path() / name).string());
        EXPECT_EQ(C.Cmd(last ? "Save:Setup:RecLast" : "Save:Setup:Recall"), "ERROR") << name;
        EXPECT_EQ(Display->Hints, std::vector<std::string>{cause}) << name;
        Display->Hints.clear();
    }
    // Scripts' failures reached only the hints, never a message box.
    EXPECT_TRUE(User->Messages.empty() && User->Errors.empty());
}
