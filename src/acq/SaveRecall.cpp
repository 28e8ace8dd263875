/*
 * Holds the save and recall state: the memory records and their files in the install folder,
 * waveform and database files on disk, setup files, and the database shown on the screen. It also
 * registers the command-tree handlers for all of them. A panel press only raises a request flag;
 * the idle housekeeping row then runs it through RunFileRequests, where a dialog may open. A
 * remote command does its work at once under a TDepthScope on RemoteWorkDepth, so a failure
 * becomes an ERROR reply. Names given by command are placed by PlaceFileName under the folder of
 * their type, and each accepted name's folder becomes the folder the next dialog opens in.
 * TSaveRecallFeature hooks this state onto the shell's registration, start-up, instrument start,
 * idle and acquisition rows.
 */
#include "acq/SaveRecall.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <system_error>

#include "acq/AcqSettingKeys.h"
#include "acq/DerivedSettingKeys.h"
#include "acq/DerivedSignals.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/WaveformDatabase.h"
#include "acq/WaveformSaves.h"
#include "acq/WaveformTransfer.h"
#include "core/AsciiText.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DisplaySettingKeys.h"
#include "core/FileNamePlacement.h"
#include "core/ScopeGuards.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TextFiles.h"
#include "core/UndoBuffer.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettings.h"
#include "core/ProgramLog.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// How long the hints pushed here stay shown, in ms.
constexpr int HintMs = 3000;
constexpr std::string_view MemoItems = "M1,M2,M3,M4";
constexpr std::string_view MemoryFileMark = "~memzona.no";
constexpr int FileTypeDb = 1;
constexpr int NameModeAuto = 1;
// The indexes of the DiskFileFormat items "Binary,Verbose,YOnly", which are also the filter
// indexes of SaveWaveformFilter.
constexpr int FormatBinary = 0;
constexpr int FormatVerbose = 1;
constexpr int FormatYOnly = 2;
// The text the database setting takes as "no database on the screen".
constexpr const char* NoDatabaseText = "NONEDATABASEATTHESCREEN";

const std::string SetupFilter = "Setup File (*.set)|*.set";
const std::string SaveWaveformFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";
// This filter has no Y-values entry, so a load dialog's filter index is clamped to Verbose.
const std::string LoadWaveformFilter = "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt";

// A text command: a set with a name, or a query (which may be answered with a default name).
class TNameCommandHandler : public THandler {
public:
    using TSet = std::function<void(std::string_view)>;
    using TQuery = std::function<std::string()>;
    TNameCommandHandler(TSet set, TQuery query) : Set_(std::move(set)), Query_(std::move(query)) { SetNoSave(true); }
    // The name a parameter gives: leading blanks dropped, trailing ones kept.
    static std::string_view NameText(std::string_view parameter) {
        const std::size_t first = parameter.find_first_not_of(' ');
        return first == std::string_view::npos ? std::string_view() : parameter.substr(first);
    }
    // A call may both set and query: the name is set first, so a query that carries a name replies
    // with the new one. For example, the parameter "  a.wfm" sets "a.wfm".
    void ExecuteCommand(std::string_view parameter, bool isQuery, std::string& reply, bool) override {
        const std::string_view text = NameText(parameter);
        if (!text.empty()) Set_(text);
        if (isQuery) reply += Query_();
    }

private:
    TSet Set_;
    TQuery Query_;
};

// A name command whose names are placed below folder(): a name the placement refuses replies "ERROR",
// asked with a query too, and changes nothing.
void AddNameCommand(TSpider& root, const char* path, std::function<const std::string&()> folder,
                    const std::string& dataRoot, TNameCommandHandler::TSet set, TNameCommandHandler::TQuery query) {
    // An empty name is never refused. folder() is called on each check, so a disk name is placed
    // under the folder of the file type chosen at that moment.
    const auto refuses = [folder = std::move(folder), &dataRoot](const TNameCommandHandler&, std::string_view value) {
        const std::string_view text = TNameCommandHandler::NameText(value);
        return !text.empty() && !PlaceFileName(text, folder(), dataRoot);
    };
    root.AddRefusing<TNameCommandHandler>(
        path, {.Refuses = refuses, .SetupLinesToo = true, .QueriesToo = true, .Untrimmed = true}, std::move(set),
        std::move(query));
}

// Only a change made by wcvRemote counts as remote; every other source is treated as the user's.
bool FromRemote(THandler& h) { return h.GetWhoChangedRaw() == wcvRemote; }

// The dialogs open in the folder of the last name given.
std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().generic_string() + "/"; }

}  // namespace

// A format outside the three returns text unchanged.
std::string WaveformFileExt(int format, const std::string& text) {
    switch (format) {
        case FormatBinary: return ".wfm";
        case FormatVerbose: return ".txt";
        case FormatYOnly: return ".txty";
        default: return text;
    }
}

// ------------------------------------------------------------------------------------- the state

TSaveRecall::TSaveRecall(TShell& shell)
    : Shell_(shell),
      DerivedInputs_(std::make_unique<TDerivedInputs>(shell)),
      Derived_(std::make_unique<TDerivedSignals>(shell, *DerivedInputs_)),
      Database_(std::make_unique<TWaveDatabase>()) {
    // The folders start as the shell's data folders and then follow the names chosen later.
    SetupFolder = shell.Folders.SetupFilesFolder;
    WaveformFolder = shell.Folders.WaveformFilesFolder;
    DatabaseFolder = shell.Folders.DatabaseFolder;
}

TSaveRecall::~TSaveRecall() = default;

int TSaveRecall::Choice(const TChoiceKey& key) const { return ReadSetting(Shell_.CommandTree(), key, 0); }
int TSaveRecall::Choice(const TSourceKey& key) const { return ReadSetting(Shell_.CommandTree(), key, 0); }

void TSaveRecall::SetChoice(const TChoiceKey& key, int index) { WriteSetting(Shell_.CommandTree(), key, index); }

std::uint32_t TSaveRecall::MemoMask() const { return ReadSetting(Shell_.CommandTree(), SaveKeys.MemoOn, 0); }

// When the MemoOn handler is missing, nothing happens. The memory index is a bit position in the
// mask.
void TSaveRecall::SetMemoBit(int memory, bool on) {
    if (auto* h = FindSettingAs<TCheckSwHandler>(Shell_.CommandTree(), SaveKeys.MemoOn)) {
        const std::uint32_t bit = 1u << memory;
        h->SetMask(on ? (h->GetMask() | bit) : (h->GetMask() & ~bit));
    }
}

bool TSaveRecall::SourceIsOn(int source) const {
    const TSignalRecords* records = Shell_.Records();
    return records && source >= 0 && source < SourceIndexCount && records->SignalsOn().IsOn(source);
}

// Nothing is done when the signal is already in that state; otherwise the enabled items of the
// memory list are refreshed.
void TSaveRecall::SetMemoryOn(int memory, bool on) {
    const int source = MemorySignalIndex(memory);
    if (SourceIsOn(source) == on) return;
    Shell_.Records()->SignalsOn().SetOn(source, on);
    UpdateMemoryItemsEnabled();
}

// Every memory whose signal is off is disabled in the check list. For example, with four memories
// and only M2 on, the disabled mask is 0b1101.
void TSaveRecall::UpdateMemoryItemsEnabled() {
    auto* h = FindSettingAs<TCheckSwHandler>(Shell_.CommandTree(), SaveKeys.MemoOn);
    if (!h) return;
    std::uint32_t disabled = 0;
    for (int m = 0; m < MemoryCount; ++m)
        if (!SourceIsOn(MemorySignalIndex(m))) disabled |= 1u << m;
    h->SetDisabledMask(disabled);
}

// ------------------------------------------------------------------------------------ commands

// In the tree's order: the memories, the disk files, the setups, the database on the screen.
void TSaveRecall::RegisterSaveCommands() {
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree) return;
    TSpider& root = tree->Root();
    RegisterMemoCommands(root);
    RegisterDiskCommands(*tree);
    RegisterSetupCommands(root);
    RegisterDatabaseObject(*tree);
    // After registration, the memory items and the disk controls are brought in line with the
    // settings as they stand.
    UpdateMemoryItemsEnabled();
    SaveFileTypeChanged();
}

void TSaveRecall::RegisterMemoCommands(TSpider& root) {
    const std::string sources(WfmSourceItems);
    root.AddCheckHandler(SaveKeys.MemoOn, {.Items = std::string(MemoItems)});
    root.AddSignalSourceHandler(SaveKeys.MemoSource, {.Items = sources, .ExcludedMask = WfmSourceDisabledMask});
    root.AddRadioHandler(SaveKeys.MemoToMemo, {.Items = std::string(MemoItems)});
    // A panel press only raises the flag. The save runs from RunFileRequests on the next idle pass
    // and reports true here.
    root.AddFallible("Save:Memo:Save", [this](THandler& h) {
        if (!FromRemote(h)) {
            MemorySaveRequest = true;
            return true;
        }
        // A script's save is made before its reply, from the source it names then; a failure replies
        // ERROR, and its message goes to the log, never to a box.
        const TDepthScope remote(Shell_.RemoteWorkDepth);
        return SaveSignalToMemory(Choice(SaveKeys.MemoSource), Choice(SaveKeys.MemoToMemo));
    });
}

void TSaveRecall::RegisterDiskCommands(TCommandTree& tree) {
    TSpider& root = tree.Root();
    const std::string sources(WfmSourceItems);
    // The last given name is taken over first, then the controls are enabled or disabled for the
    // new type.
    root.AddRadioHandler(SaveKeys.DiskFileType, {.Items = "Wfm,Db", .AfterChange = [this](THandler&) {
                             TakeLastDiskFileName();
                             SaveFileTypeChanged();
                         }})
        .SetDisabled(true);
    root.AddSignalSourceHandler(SaveKeys.DiskSource, {.Items = sources, .ExcludedMask = WfmSourceDisabledMask});
    root.AddSignalSourceHandler(SaveKeys.DiskDbSource, {.Items = sources, .ExcludedMask = WfmSourceDisabledMask});
    root.AddRadioHandler(SaveKeys.DiskNameMode, {.Items = "Manual,Auto"});
    root.AddRadioHandler(SaveKeys.DiskFileFormat, {.Items = "Binary,Verbose,YOnly"});
    AddNameCommand(
        root, "Save:Disk:FileName", [this]() -> const std::string& { return DiskNameFolder(DiskTypeIsDb()); },
        Shell_.Folders.InstallFolder, [this](std::string_view text) { SetDiskFileName(text); },
        [this, &tree] {
            // One blank after the header, as every reply; the name alone without the header.
            return (tree.HeaderOn() ? " " : "") + DiskFileNameReply();
        });
    root.AddFallible("Save:Disk:Save", [this](THandler& h) { return DiskSaveCommand(h); });
    root.AddRadioHandler(SaveKeys.DiskToMemo, {.Items = std::string(MemoItems)});
    // A script's load is made before its reply, like its save: a file that cannot be loaded replies
    // ERROR, and its message goes to the log, never to a box.
    root.AddFallible("Save:Disk:Load", [this](THandler& h) {
        std::optional<TDepthScope> remote;
        if (FromRemote(h)) remote.emplace(Shell_.RemoteWorkDepth);
        // A database load runs here for both a panel press and a script.
        if (Choice(SaveKeys.DiskFileType) == FileTypeDb) return DatabaseLoadAction(false);
        if (!remote) {
            DiskLoadRequest = DiskLoadByCommand = true;
            return true;
        }
        int format = Choice(SaveKeys.DiskFileFormat);
        // A Y-values file cannot be read back, so the choice is switched to Verbose and stored.
        if (format == FormatYOnly) {
            format = FormatVerbose;
            SetChoice(SaveKeys.DiskFileFormat, format);
        }
        // With no name given yet, the load uses Noname in the waveform folder.
        if (WaveformBase.empty()) WaveformBase = WaveformFolder + "Noname";
        return LoadWaveformFile(format, WaveformBase + (format == FormatVerbose ? ".txt" : ".wfm"));
    });
}

bool TSaveRecall::DiskSaveCommand(THandler& h) {
    // Without a name given the file is the one the name's query answers.
    if (Choice(SaveKeys.DiskFileType) == FileTypeDb) {
        if (DatabaseBase.empty()) DatabaseBase = DatabaseFolder + "Noname";
        std::optional<TDepthScope> remote;
        if (FromRemote(h)) remote.emplace(Shell_.RemoteWorkDepth);
        return DatabaseSaveAction(false);
    }
    if (WaveformBase.empty()) {
        // A panel save with no name yet does nothing and still reports success.
        if (!FromRemote(h)) return true;
        WaveformBase = WaveformFolder + "Noname";
    }
    if (!FromRemote(h)) {
        DiskSaveRequest = DiskSaveByCommand = true;
        return true;
    }
    // A script's save is written before its reply, under the name current when it was sent: a name
    // sent next cannot rename it, nor a second save merge with it; a failure replies ERROR.
    const TDepthScope remote(Shell_.RemoteWorkDepth);
    return SaveWaveformFile(Choice(SaveKeys.DiskFileFormat), Choice(SaveKeys.DiskNameMode) == NameModeAuto);
}

void TSaveRecall::RegisterSetupCommands(TSpider& root) {
    // A user's action shows its messages; a remote command learns of a failure from its reply.
    root.AddFallible("Save:Setup:RecFact",
             [this](THandler& h) { return RecallSetup(Shell_, SetupKindFactory, !FromRemote(h)); });
    root.AddFallible("Save:Setup:RecLast", [this](THandler& h) {
        std::string failure;
        // For a script the failure text is shown as a program message; the reply itself says
        // ERROR.
        if (RecallSetup(Shell_, SetupKindPowerOff, !FromRemote(h), &failure)) return true;
        if (FromRemote(h)) Shell_.ShowProgramMessage(failure, false);
        return false;
    });
    root.AddFallible("Save:Setup:SvAsDefault",
             [this](THandler& h) { return SaveSetup(Shell_, SetupKindDefault, !FromRemote(h)); });
    AddNameCommand(
        root, "Save:Setup:FileName", [this]() -> const std::string& { return Shell_.Folders.SetupFilesFolder; },
        Shell_.Folders.InstallFolder, [this](std::string_view text) { SetSetupFileName(text); },
        [this] {
            // A query with no name yet sets Noname.set in the setup folder, so a Save or Recall
            // sent after it has a name to use.
            if (SetupName.empty()) SetupName = SetupFolder + "Noname.set";
            return " " + SetupName;
        });
    // A save with no setup name fails instead of making one up.
    root.AddFallible("Save:Setup:Save",
             [this](THandler&) { return !SetupName.empty() && SaveSetupFile(Shell_, SetupName, false); });
    root.AddFallible("Save:Setup:Recall", [this](THandler& h) {
        if (SetupName.empty()) return false;
        std::string failure;
        if (RecallSetupFile(Shell_, SetupName, false, &failure)) return true;
        // The reply says ERROR; the hint and the log say why, as for a waveform or database load.
        if (FromRemote(h)) Shell_.ShowProgramMessage(failure, false);
        return false;
    });
}

void TSaveRecall::RegisterDatabaseObject(TCommandTree& tree) {
    TSpider& root = tree.Root();
    // The database on the screen, restored with setups and undo.
    root.Add(DisplayKeys.Database, std::make_unique<TComplexObjectHandler>([this](TComplexObjectHandler&, bool isQuery, std::string& text) {
        TDisplayServices& display = Shell_.Display();
        if (isQuery) {
            text = display.GetSourceName();
            return;
        }
        if (text == display.GetSourceName()) return;
        if (text == NoDatabaseText) {
            DatabaseLoaded_ = false;
            display.SetDatabase({});
            return;
        }
        // A setup applies its lines twice: a database it names that is refused is said once.
        const bool loading = Shell_.CommandTree() && Shell_.CommandTree()->SettingsLoading();
        if (loading && text == RefusedDatabase_) return;
        // A refused name is remembered only while settings are loading, so the second pass over
        // the setup lines skips it.
        if (!LoadDatabaseFile(text) && loading) RefusedDatabase_ = text;
    }));
    // The hook is chained onto any earlier OnAfterSettingsLoad. The weak pointer to Alive_ stops
    // the chained hook from touching this object once it is gone.
    const auto previous = tree.OnAfterSettingsLoad;
    tree.OnAfterSettingsLoad = [this, previous, alive = std::weak_ptr<bool>(Alive_)] {
        if (previous) previous();
        if (!alive.expired()) RefusedDatabase_.clear();
    };
}

void TSaveRecall::SaveFileTypeChanged() {
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree) return;
    const bool db = Choice(SaveKeys.DiskFileType) == FileTypeDb;
    const auto disable = [](THandler* h, bool off) {
        if (h) h->SetDisabled(off);
    };
    // Under Db the waveform-only controls are disabled; under Wfm the database source is disabled.
    disable(FindSettingAs<THandler>(tree, SaveKeys.DiskSource), db);
    disable(FindSettingAs<THandler>(tree, SaveKeys.DiskToMemo), db);
    disable(FindSettingAs<THandler>(tree, SaveKeys.DiskNameMode), db);
    disable(FindSettingAs<THandler>(tree, SaveKeys.DiskDbSource), !db);
}

bool TSaveRecall::SetSetupFileName(std::string_view text) {
    const TDataFolders& folders = Shell_.Folders;
    const std::optional<std::string> placed = PlaceFileName(text, folders.SetupFilesFolder, folders.InstallFolder);
    if (!placed) return false;
    // The setup name always gets the .set extension: "a.txt" becomes "a.set".
    SetupName = fs::path(*placed).replace_extension(".set").string();
    SetupFolder = FolderOf(SetupName);
    return true;
}

bool TSaveRecall::SetDiskFileName(std::string_view text) {
    if (!PlaceDiskFileName(text, DiskTypeIsDb())) return false;
    // The raw text is kept so that TakeLastDiskFileName can place it under the other type's folder
    // later.
    LastDiskFileName_ = text;
    return true;
}

void TSaveRecall::TakeLastDiskFileName() {
    // A type that has no name of its own yet takes the name given last, in its own folder.
    const bool db = Choice(SaveKeys.DiskFileType) == FileTypeDb;
    // Only a type whose base name is still empty takes the name.
    if ((db ? DatabaseBase : WaveformBase).empty() && !LastDiskFileName_.empty())
        PlaceDiskFileName(LastDiskFileName_, db);
}

const std::string& TSaveRecall::DiskNameFolder(bool db) const {
    return db ? Shell_.Folders.DatabaseFolder : Shell_.Folders.WaveformFilesFolder;
}

bool TSaveRecall::DiskTypeIsDb() const { return Choice(SaveKeys.DiskFileType) == FileTypeDb; }

// The base is stored without extension, and AutoCounter restarts numbering. For example, "run.wfm"
// gives the base ".../run", and its folder becomes the dialog folder.
bool TSaveRecall::PlaceDiskFileName(std::string_view text, bool db) {
    const std::optional<std::string> placed = PlaceFileName(text, DiskNameFolder(db), Shell_.Folders.InstallFolder);
    if (!placed) return false;
    AutoCounter = 0;
    (db ? DatabaseBase : WaveformBase) = fs::path(*placed).replace_extension().string();
    (db ? DatabaseFolder : WaveformFolder) = FolderOf(*placed);
    return true;
}

// A database reply is the base plus ".cgs". A waveform reply is the base, plus "_%05d" when
// AutoCounter > 0, plus the format extension. For example, base "/d/run" with counter 7 in binary
// gives "/d/run_00007.wfm".
std::string TSaveRecall::DiskFileNameReply() const {
    if (Choice(SaveKeys.DiskFileType) == FileTypeDb)
        return (DatabaseBase.empty() ? DatabaseFolder + "Noname" : DatabaseBase) + ".cgs";
    std::string reply = WaveformBase.empty() ? WaveformFolder + "Noname" : WaveformBase;
    if (AutoCounter > 0) {
        char number[16];
        std::snprintf(number, sizeof number, "_%.5d", AutoCounter);
        reply += number;
    }
    return reply + WaveformFileExt(Choice(SaveKeys.DiskFileFormat));
}

// ------------------------------------------------------------------------------------ memories

bool TSaveRecall::SourceSaveable(int source) const {
    // A channel switched off is off, although it may still be acquired for the other.
    bool shown = SourceIsOn(source);
    TCommandTree* tree = Shell_.CommandTree();
    // The second-record variants of each channel follow that channel's Display setting too.
    if (source == ssCh1 || source == ssCh1B2) shown = shown && ReadSetting(tree, ChannelKeySet[0].Display, true);
    if (source == ssCh2 || source == ssCh2B2) shown = shown && ReadSetting(tree, ChannelKeySet[1].Display, true);
    return shown;
}

std::string TSaveRecall::MemoryFileName(int memory) const {
    // Built from the install folder, MemoryFileMark and the 1-based memory number.
    return Shell_.Folders.InstallFolder + std::string(MemoryFileMark) + std::to_string(memory + 1);
}

bool TSaveRecall::SaveSignalToMemory(int source, int memory) {
    // Only the sources that hold a record can be copied; the choices may name XY .. None.
    if (source < 0 || source >= SignalRecordCount || !SourceSaveable(source) || memory < 0 || memory >= MemoryCount) {
        Shell_.ReportError(Shell_.LangStr("SignalIsAbsent"));
        return false;
    }
    // The source is copied into the memory's own record unless it already is that record.
    const int target = MemorySignalIndex(memory);
    if (source != target) Derived_->CopySignalValues(target, source, true);
    SetMemoryOn(memory, true);
    SetMemoBit(memory, true);
    const bool written = SaveWaveformBinary(Shell_, target, MemoryFileName(memory));
    // Freeing the layer of a shown memory makes UpdateMemorySignals draw its trace again on the
    // next idle pass.
    if (MemoMask() & (1u << memory)) Shell_.Display().FreeSignalLayer(target);
    return written;
}

void TSaveRecall::SaveMemoCommand() {
    SaveSignalToMemory(Choice(SaveKeys.MemoSource), Choice(SaveKeys.MemoToMemo));
}

void TSaveRecall::LoadMemoriesFromDisk() {
    for (int m = 0; m < MemoryCount; ++m) {
        const std::string path = MemoryFileName(m);
        std::error_code ec;
        // A missing or unreadable path is skipped; the error code keeps it from throwing.
        if (!fs::is_regular_file(path, ec)) continue;
        LoadWaveformBinary(m, path, true);
    }
    UpdateMemoryItemsEnabled();
}

void TSaveRecall::ShowLoadedHint(int memory, const std::string& path) {
    Shell_.Display().PushHint(
        FormatLangText(Shell_.LangStr("Mn"), std::to_string(memory + 1)) + Shell_.LangStr("LoadFromFile") + path,
        HintMs);
}

// Only EFileError is caught. A quiet read fails without a message.
std::optional<std::string> TSaveRecall::ReadWaveformFile(const std::string& path, bool quiet) {
    try {
        return ReadFileBytes(path);
    } catch (const EFileError& e) {
        if (!quiet) Shell_.ReportError(FileOpenFailure(Shell_, path, e));
        return std::nullopt;
    }
}

bool TSaveRecall::LoadWaveformBinary(int memory, const std::string& path, bool quiet) {
    const int source = MemorySignalIndex(memory);
    TSignalRecords& records = *Shell_.Records();
    // The load reads into a copy: a damaged file keeps the record and its zoom.
    const std::optional<std::string> bytes = ReadWaveformFile(path, quiet);
    if (!bytes || !records.Record(source).LoadBinaryImage(*bytes)) {
        // A failed load switches the memory off and marks its record srcOff. The "damaged" message
        // comes only when the file was read but its image was refused, and not for a quiet load.
        SetMemoryOn(memory, false);
        records.SetState(source, srcOff);
        if (bytes && !quiet) Shell_.ReportError(FileDamagedText(Shell_, path));
        return false;
    }
    TCommandTree* tree = Shell_.CommandTree();
    const TViewKeys& zoom = ViewKeys(source);
    WriteSetting(tree, zoom.HorScale, 1);
    WriteSetting(tree, zoom.HorPosition, 0);
    // The memory files themselves are loaded without a hint.
    if (path.find(MemoryFileMark) == std::string::npos) ShowLoadedHint(memory, path);
    SetMemoryOn(memory, true);
    records.SetState(source, srcUpToDate);
    // A quiet load, as at start-up, leaves the memo bits as they were saved.
    if (!quiet) SetMemoBit(memory, true);
    if (MemoMask() & (1u << memory)) Shell_.Display().FreeSignalLayer(source);
    return true;
}

bool TSaveRecall::LoadWaveformText(int memory, const std::string& path) {
    const int source = MemorySignalIndex(memory);
    TSignalObj& record = Shell_.Records()->Record(source);
    const std::optional<std::string> bytes = ReadWaveformFile(path, false);
    if (!bytes || !record.LoadTextImage(DecodeText(*bytes))) {
        SetMemoryOn(memory, false);
        if (bytes) Shell_.ReportError(FileDamagedText(Shell_, path));
        return false;
    }
    TCommandTree* tree = Shell_.CommandTree();
    const TViewKeys& zoom = ViewKeys(source);
    double factor = 1;
    double position = 0;
    if (record.IsSpectrum()) {
        // A spectrum shows its first half: the zoom stays inside it.
        factor = 0.5;
        position = std::max(0.0, std::min(position, record.Length() / 2.0 - record.Length() * factor));
    }
    WriteSetting(tree, zoom.HorScale, factor);
    WriteSetting(tree, zoom.HorPosition, position);
    ShowLoadedHint(memory, path);
    SetMemoryOn(memory, true);
    SetMemoBit(memory, true);
    if (MemoMask() & (1u << memory)) Shell_.Display().FreeSignalLayer(source);
    return true;
}

void TSaveRecall::UpdateMemorySignals() {
    TDisplayServices& display = Shell_.Display();
    const std::uint32_t shown = MemoMask();
    for (int m = 0; m < MemoryCount; ++m) {
        const int source = MemorySignalIndex(m);
        if (!(shown & (1u << m))) {
            display.FreeSignalLayer(source);
            continue;
        }
        // The trace is drawn again when its signature is not yet known or has changed, when it has
        // no layer in its current style, or when its layer is not drawn yet.
        const std::int32_t signature = Derived_->SignalSettingsSignature(source);
        // A layer freed or made anew in another style is not drawn yet: its trace is drawn again.
        if (SignatureKnown_[static_cast<std::size_t>(m)] && signature == Signatures_[static_cast<std::size_t>(m)] &&
            display.HasSignalLayer(source, display.SourceDisplayStyle(source)) && display.SignalLayerDrawn(source))
            continue;
        Derived_->RedrawSignalLayer(source);
        Signatures_[static_cast<std::size_t>(m)] = signature;
        SignatureKnown_[static_cast<std::size_t>(m)] = true;
        // After the redraw the record is marked srcStale.
        Shell_.Records()->SetState(source, srcStale);
    }
}

// ------------------------------------------------------------------------------ waveform files

void TSaveRecall::RunFileRequests() {
    // Each flag is cleared before its action runs, so a request raised during the action is kept
    // for the next pass.
    if (MemorySaveRequest) {
        MemorySaveRequest = false;
        SaveMemoCommand();
    }
    if (DiskSaveRequest) {
        DiskSaveRequest = false;
        SaveWaveformDialog();
    }
    if (DiskLoadRequest) {
        DiskLoadRequest = false;
        LoadWaveformDialog();
    }
}

void TSaveRecall::SaveWaveformDialog() {
    // While a dialog is open, a request that reaches here is dropped, because its flag was already
    // cleared.
    if (FileDialogOpen) return;
    int format = Choice(SaveKeys.DiskFileFormat);
    const bool autoName = Choice(SaveKeys.DiskNameMode) == NameModeAuto;
    // A save a command asked for is remote work: its messages never wait on a person.
    std::optional<TDepthScope> remote;
    // A save by command opens no dialog and uses the current base name.
    if (DiskSaveByCommand) {
        remote.emplace(Shell_.RemoteWorkDepth);
        DiskSaveByCommand = false;
    } else if (!autoName || WaveformBase.empty()) {
        TSaveDialogRequest request{.Title = Shell_.LangStr("SaveWaveformAs"),
                                   .Filter = SaveWaveformFilter,
                                   .FilterIndex = format,
                                   .Name = WaveformBase,
                                   .Folder = WaveformFolder};
        FileDialogOpen = true;
        const bool chosen = Shell_.User().ExecSaveDialog(request);
        FileDialogOpen = false;
        if (!chosen) return;
        AutoCounter = 0;
        WaveformBase = request.Name;
        WaveformFolder = request.Folder;
        // The filter index is clamped into Binary..YOnly before it is stored as the format.
        format = std::clamp(request.FilterIndex, FormatBinary, FormatYOnly);
        SetChoice(SaveKeys.DiskFileFormat, format);
    }
    SaveWaveformFile(format, autoName);
}

bool TSaveRecall::SaveWaveformFile(int format, bool autoName) {
    const int source = Choice(SaveKeys.DiskSource);
    // The same source is off for a file as for a memory.
    if (!SourceSaveable(source)) {
        Shell_.ReportError(Shell_.LangStr("SignalIsAbsent"));
        return false;
    }
    const std::string ext = WaveformFileExt(format);
    std::string name = WaveformBase;
    if (autoName) {
        // The next number whose file does not exist yet: an automatic name never overwrites.
        std::error_code ec;
        // The counter is increased before each test, so after a reset the first automatic name is
        // _00001. At INT32_MAX the save fails. An error from exists counts as "no file".
        do {
            if (AutoCounter == std::numeric_limits<std::int32_t>::max()) return false;
            ++AutoCounter;
            char number[16];
            std::snprintf(number, sizeof number, "_%.5d", AutoCounter);
            name = WaveformBase + number;
        } while (fs::exists(name + ext, ec));
    }
    if (format == FormatBinary) return SaveWaveformBinary(Shell_, source, name + ext);
    return SaveWaveformText(Shell_, source, name + ext, format == FormatYOnly);
}

void TSaveRecall::LoadWaveformDialog() {
    if (FileDialogOpen) return;
    int format = Choice(SaveKeys.DiskFileFormat);
    // A file of Y values only cannot be read back.
    if (format == FormatYOnly) {
        format = FormatVerbose;
        SetChoice(SaveKeys.DiskFileFormat, format);
    }
    std::string name = WaveformBase + (format == FormatVerbose ? ".txt" : ".wfm");
    std::optional<TDepthScope> remote;
    if (DiskLoadByCommand) {
        remote.emplace(Shell_.RemoteWorkDepth);
        DiskLoadByCommand = false;
    } else {
        TSaveDialogRequest request{.Title = Shell_.LangStr("LoadWaveform"),
                                   .Filter = LoadWaveformFilter,
                                   .FilterIndex = format,
                                   .Name = name,
                                   .Folder = WaveformFolder};
        FileDialogOpen = true;
        const bool chosen = Shell_.User().ExecOpenDialog(request);
        FileDialogOpen = false;
        if (!chosen) return;
        name = request.Name;
        // The base is stored without extension, so the next save or load by command reuses it.
        WaveformBase = fs::path(name).replace_extension().string();
        WaveformFolder = request.Folder;
        // Only Binary and Verbose can be loaded, so the index is clamped to them.
        format = std::clamp(request.FilterIndex, FormatBinary, FormatVerbose);
        SetChoice(SaveKeys.DiskFileFormat, format);
    }
    LoadWaveformFile(format, name);
}

bool TSaveRecall::LoadWaveformFile(int format, const std::string& name) {
    const int memory = Choice(SaveKeys.DiskToMemo);
    // Any format other than Verbose is loaded as binary.
    return format == FormatVerbose ? LoadWaveformText(memory, name) : LoadWaveformBinary(memory, name, false);
}

void TSaveRecall::DiskSaveAction() {
    // A database is saved at once; a waveform save waits for the idle pass, where it may open a
    // dialog.
    if (Choice(SaveKeys.DiskFileType) == FileTypeDb) DatabaseSaveAction(true);
    else DiskSaveRequest = true;
}

void TSaveRecall::DiskLoadAction() {
    if (Choice(SaveKeys.DiskFileType) == FileTypeDb) DatabaseLoadAction(true);
    else DiskLoadRequest = true;
}

void TSaveRecall::RecallSetupDialog() {
    TSaveDialogRequest request{.Title = Shell_.LangStr("RecallSetup"),
                               .Filter = SetupFilter,
                               .FilterIndex = 0,
                               .Name = SetupName,
                               .Folder = SetupFolder};
    if (!Shell_.User().ExecOpenDialog(request)) return;
    // A chosen file whose extension is not .set, in any case, is ignored.
    if (UpperCase(fs::path(request.Name).extension().string()) != ".SET") return;
    SetupName = request.Name;
    SetupFolder = request.Folder;
    RecallSetupFile(Shell_, SetupName, true);
}

void TSaveRecall::SaveSetupDialog() {
    TSaveDialogRequest request{.Title = Shell_.LangStr("SaveSetupAs"),
                               .Filter = SetupFilter,
                               .FilterIndex = 0,
                               .Name = SetupName,
                               .Folder = SetupFolder};
    if (!Shell_.User().ExecSaveDialog(request)) return;
    // The setup is always saved with the .set extension, whatever extension was typed.
    SetupName = fs::path(request.Name).replace_extension(".set").string();
    SetupFolder = request.Folder;
    SaveSetupFile(Shell_, SetupName, true);
}

// -------------------------------------------------------------------------------------- feature

void TSaveRecallFeature::FillRows(TShell& shell) {
    shell.Registration.Add(TRegistrationRow::RegisterSaveCommands, [](TShell& s) {
        // The folders are known by now; the state lives for the run.
        if (!s.SaveRecall()) s.SetSaveRecall(MakeOwnedPart(std::make_unique<TSaveRecall>(s)));
        // Commands are registered only when the shell has signal records.
        if (s.Records()) s.SaveRecall()->RegisterSaveCommands();
    });
    shell.Refresh.Add(TRefreshRow::UpdateSaveFileTypeControls, [](TShell& s) {
        if (TSaveRecall* state = s.SaveRecall()) state->SaveFileTypeChanged();
    });
    shell.StartUpSteps.Add(TStartUpRow::LoadMemoriesFromDisk, [](TShell& s) {
        if (TSaveRecall* state = s.SaveRecall(); state && s.Records()) state->LoadMemoriesFromDisk();
    });
    shell.InstrumentStartSteps.Add(TInstrumentStartRow::RecallDefaultSetup, [](TShell& s) {
        // Quiet: a missing file is the normal case; a refused one is named in a hint and the log.
        const std::string path = DefaultSetupFileName(s);
        std::error_code ec;
        // A missing default setup is passed over without a message; only a file that exists and is
        // refused is reported.
        if (!fs::exists(path, ec)) return;
        std::string text;
        if (RecallSetupFile(s, path, false, &text)) return;
        s.Display().PushHint(text, HintMs);
        LogProgramLine("default setup not recalled: " + text);
    });
    shell.IdleHousekeeping.Add(TIdleHousekeepingRow::UpdateMemorySignals, [](TShell& s) {
        if (TSaveRecall* state = s.SaveRecall(); state && s.Records()) state->UpdateMemorySignals();
        return false;
    });
    shell.IdleHousekeeping.Add(TIdleHousekeepingRow::FileRequests, [](TShell& s) {
        TSaveRecall* state = s.SaveRecall();
        if (!state || !s.Records()) return false;
        // Run and Single stopped: the database is complete.
        state->FollowRunState(s.RunOn || s.SingleOn);
        state->RunFileRequests();
        return false;
    });
    shell.AcqCycle.Add(TAcqCycleRow::AddToDatabase, [](TShell& s) {
        TSaveRecall* state = s.SaveRecall();
        if (!state || !state->DatabaseOpen()) return false;
        // The last cycle of a Single counts too: the cycle's end cleared Single before this hook.
        state->AddToDatabase();
        // Once neither Run nor Single is on, the database file is written after the cycle's
        // records are added.
        if (!s.RunOn && !s.SingleOn) state->SaveDatabaseFile();
        return false;
    });
}

void TSaveRecallFeature::BreakAcquisition(bool closing) {
    // Only a closing break closes the database.
    if (!closing || !Shell_) return;
    if (TSaveRecall* state = Shell_->SaveRecall()) state->CloseDatabase();
}

void TSaveRecallFeature::SavePowerOffSetup() {
    if (Shell_) SaveSetup(*Shell_, SetupKindPowerOff, true);
}

}  // namespace vt
