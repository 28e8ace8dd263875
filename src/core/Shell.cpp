/*
 * Implements the process-wide context declared in Shell.h. It holds the name tables of the fixed
 * procedure orders and works out and creates the data folders. It runs the filled rows of each
 * order and keeps the context's services, command tree and undo buffer consistent as they are
 * replaced. The context builds its own command tree through the first registration row, and
 * RegisterCommandHandlers runs the whole registration pass once. UpdateUiForInstrument then skips
 * the refresh rows whose option is missing, and MainIdleStep decides, on each idle call, whether
 * to step the acquisition and whether to wait for the next event.
 */
#include "core/Shell.h"

#include <system_error>
#include <utility>

#include "core/InternalError.h"
#include "core/ProgramLog.h"
#include "core/CommandTree.h"
#include "core/TextFiles.h"
#include "core/UndoBuffer.h"

namespace vt {

namespace {

// One name per row, in the enum's order; RowName indexes this table with the row's value. The
// static_assert below checks only the count, so an inserted or reordered row must be mirrored here
// by hand.
constexpr std::string_view RegistrationNames[] = {
    "CreateCommandTree",      "RegisterMaskObjectCommand", "CreateColorHandlers",     "RegisterMainCommands",
    "CreateChannelHandlers",  "CreateOEConvHandlers",      "CreateTimebaseHandlers",  "CreateTrigHandlers",
    "CreateAcqHandlers",      "CreateDisplayHandlers",     "RegisterSaveCommands",    "RegisterMarkerCommands",
    "CreateMeasHandlers",     "CreateLimitHandlers",       "CreateMathHandlers",      "CreateFFTHandlers",
    "CreateZoomHandlers",     "CreateHistHandlers",        "RegisterMaskCommands",    "RegisterEyeCommands",
    "CreateGeneratorHandlers", "CreateTDRHandlers",        "CreateJitterHandlers",    "RegisterWaveformCommands",
    "CreateUtilHandlers",     "RegisterAdjustCommands",    "CreateCalcPadHandlers",   "CreateRampTestHandlers",
    "CreateRampDACHandlers",  "CreateGuiHandler",          "RegisterInstrCommands",
};
static_assert(std::size(RegistrationNames) == static_cast<std::size_t>(TRegistrationRow::Count));

constexpr std::string_view RefreshNames[] = {
    "RefreshChannelHandlers", "RefreshOEConvHandlers",      "RefreshTimebaseHandlers", "ApplyTrigSettings",
    "RefreshAcqHandlers",     "RefreshDisplayHandlers",     "UpdateSaveFileTypeControls",
    "RefreshMarkerHandlers",  "RefreshMeasHandlers",        "RefreshLimitHandlers",    "UpdateAllMathControls",
    "ApplyZoomToAllSources",  "UpdateHistControls",         "DefaultMaskFileName",     "RefreshEyeHandlers",
    "UpdateGeneratorControls", "RefreshTDRHandlers",        "RefreshUtilHandlers",     "ClearTimebaseCalMode",
};
static_assert(std::size(RefreshNames) == static_cast<std::size_t>(TRefreshRow::Count));

constexpr std::string_view LateNames[] = {
    "ApplyTimebaseModelLimits",
    "CreateRampDACSelectHandler",
    "SetModelAdjustLimits",
};
static_assert(std::size(LateNames) == static_cast<std::size_t>(TLateRegistrationRow::Count));

constexpr std::string_view StartUpNames[] = {
    "BindSwitchersOfStrips", "CreateEnglishLanguageFile", "InitSourceSwitcherItems",
    "LoadMemoriesFromDisk",  "LoadPatternLengthList",     "SetInstrGuiReady",
};
static_assert(std::size(StartUpNames) == static_cast<std::size_t>(TStartUpRow::Count));

constexpr std::string_view InstrumentStartNames[] = {
    "RefreshHelpCaptionAndCalibration",
    "RecallDefaultSetup",
    "ApplyGssDefaultsForLink",
    "UpdateHoldoffTracking",
    "ResendInstrumentSettings",
};
static_assert(std::size(InstrumentStartNames) == static_cast<std::size_t>(TInstrumentStartRow::Count));

constexpr std::string_view AcqCycleNames[] = {
    "SaveAcqWaveforms",   "AutoScaleStep",         "MeasureChannelsResidualSignal", "TdrCalibrationSteps",
    "OEConvCalibrationStep", "PatternSearchSteps", "JitterAnalysisStep",            "MarkAcquiredSignals",
    "DrawXYDisplay",      "MarkRecordsShown",      "UpdateScaleChangeFlags",        "UpdateMarkerLayers",
    "TdrExcessReadout",   "UpdateHistogram",       "EyeAndMaskSteps",               "AddToDatabase",
    "ApplyMarkerMode",    "ScaleChangeRefreshes",  "StopAfterAcqCount",             "StepPatternScanDelay",
    "AfterCycleWhenStopped", "EndCycle",
};
static_assert(std::size(AcqCycleNames) == static_cast<std::size_t>(TAcqCycleRow::Count));

constexpr std::string_view HousekeepingNames[] = {
    "LanguageSwitch",     "RedrawMaskLayer",    "UpdateMarkerLayers",   "UpdateMemorySignals",  "RedrawStaleSignals",
    "FileRequests",       "MeasureAcquisition", "RecalcTdrReflections", "AutoCalibrationDue",   "RefreshMarkerReadouts",
};
static_assert(std::size(HousekeepingNames) == static_cast<std::size_t>(TIdleHousekeepingRow::Count));

// generic_string uses '/' between parts, so "/data/vt" gives "/data/vt/" and "/data/vt/" stays as
// it is; an empty path gives "/".
std::string WithSlash(const std::filesystem::path& p) {
    std::string s = p.generic_string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// create_directories with an error code does not throw and reports no error for a folder that
// already exists. The is_directory check also fails when a plain file already has that name.
void CreateFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw EFileError("Cannot create the folder \"" + folder + "\": " + ec.message());
}

}  // namespace

// The row must be below Count; Count itself would index past the table.
std::string_view RowName(TRegistrationRow row) { return RegistrationNames[static_cast<int>(row)]; }
std::string_view RowName(TRefreshRow row) { return RefreshNames[static_cast<int>(row)]; }
std::string_view RowName(TLateRegistrationRow row) { return LateNames[static_cast<int>(row)]; }
std::string_view RowName(TStartUpRow row) { return StartUpNames[static_cast<int>(row)]; }
std::string_view RowName(TInstrumentStartRow row) { return InstrumentStartNames[static_cast<int>(row)]; }
std::string_view RowName(TAcqCycleRow row) { return AcqCycleNames[static_cast<int>(row)]; }
std::string_view RowName(TIdleHousekeepingRow row) { return HousekeepingNames[static_cast<int>(row)]; }

// Only the first "--home" counts. With {"prog","--home","/x","-v"} the root is "/x" and args
// become {"prog","-v"}. A trailing "--home" with no value is removed and the search falls through
// to the environment, as does `--home ""`, whose empty root fails the check below.
std::filesystem::path ResolveDataRoot(std::vector<std::string>& args,
                                      const std::function<const char*(const char*)>& getEnv) {
    std::filesystem::path root;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--home") continue;
        if (i + 1 < args.size()) {
            root = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else {
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    if (!root.empty()) return root;
    // An environment variable that is set but empty is treated as unset, so the next source is
    // tried.
    auto nonEmpty = [&](const char* name) -> const char* {
        const char* v = getEnv(name);
        return (v && *v) ? v : nullptr;
    };
    if (const char* v = nonEmpty("VELTRANE_HOME")) return v;
    if (const char* v = nonEmpty("XDG_DATA_HOME")) return std::filesystem::path(v) / "veltrane";
    if (const char* v = nonEmpty("HOME")) return std::filesystem::path(v) / ".local/share/veltrane";
    // Relative to the working directory when no other source gives a root.
    return std::filesystem::path(".veltrane");
}

// Every text is built from InstallFolder, so each one ends in "/" except HelpFile, which names a
// file and is not created. The folders are created in list order; the first one that fails raises
// and leaves the earlier ones in place.
TDataFolders InitInstallFolders(const std::filesystem::path& root) {
    TDataFolders f;
    f.InstallFolder = WithSlash(root);
    f.SetupFilesFolder = f.InstallFolder + "Setup Files/";
    f.StdMaskFolder = f.InstallFolder + "Masks/Standard/";
    f.UserMaskFolder = f.InstallFolder + "Masks/User/";
    f.AcqLimitFolder = f.InstallFolder + "Waveforms/Acquisition Limit Files/";
    f.WaveformFilesFolder = f.InstallFolder + "Waveforms/Waveform Files/";
    f.LimitTestFolder = f.InstallFolder + "Waveforms/Limit Test Files/";
    f.MaskTestFolder = f.InstallFolder + "Waveforms/Mask Test Files/";
    f.DatabaseFolder = f.InstallFolder + "Database/";
    f.HelpFile = f.InstallFolder + "Help/index.html";
    for (const std::string* folder : {&f.SetupFilesFolder, &f.StdMaskFolder, &f.UserMaskFolder, &f.AcqLimitFolder,
                                      &f.WaveformFilesFolder, &f.LimitTestFolder, &f.MaskTestFolder,
                                      &f.DatabaseFolder})
        CreateFolder(*folder);
    // A program killed half-way through a save left its temporary file beside the file it wrote.
    RemoveStaleTemporaryFiles(root);
    return f;
}

template <class Row>
void TOrderedProcedures<Row>::Add(Row row, TProc proc) {
    auto& slot = Rows_[static_cast<int>(row)];
    if (slot) VT_INTERNAL_ERROR("Shell", "Procedure row filled twice");
    slot = std::move(proc);
}

template <class Row>
void TOrderedProcedures<Row>::Run(TShell& shell, const std::function<bool(Row)>& take) const {
    // Rows run in enum order, and `take` is asked only about rows that are filled.
    for (int i = 0; i < Size; ++i) {
        const Row row = static_cast<Row>(i);
        if (!Rows_[i]) continue;
        if (take && !take(row)) continue;
        Rows_[i](shell);
    }
}

template <class Row>
void TOrderedProcedures<Row>::RunRow(TShell& shell, Row row) const {
    // An empty row does nothing.
    if (const TProc& proc = Rows_[static_cast<int>(row)]) proc(shell);
}

// The member definitions live in this file, so each Row type in use needs an explicit
// instantiation here, or its calls fail to link.
template class TOrderedProcedures<TRegistrationRow>;
template class TOrderedProcedures<TRefreshRow>;
template class TOrderedProcedures<TLateRegistrationRow>;
template class TOrderedProcedures<TStartUpRow>;
template class TOrderedProcedures<TInstrumentStartRow>;

template <class Row>
void TStoppableProcedures<Row>::Add(Row row, TProc proc) {
    auto& slot = Rows_[static_cast<int>(row)];
    if (slot) VT_INTERNAL_ERROR("Shell", "Procedure row filled twice");
    slot = std::move(proc);
}

// Stops at the first hook that answers true. If AutoScaleStep answers true, every later row
// through EndCycle is skipped for that cycle.
template <class Row>
bool TStoppableProcedures<Row>::Run(TShell& shell) const {
    for (const TProc& proc : Rows_)
        if (proc && proc(shell)) return true;
    return false;
}

template class TStoppableProcedures<TAcqCycleRow>;
template class TStoppableProcedures<TIdleHousekeepingRow>;

// Every service starts as a default object, so the accessors can dereference without null checks.
// The only row filled here is CreateCommandTree, so a feature that adds that row again raises an
// internal error.
TShell::TShell()
    : Language_(std::make_unique<TLanguageState>(TLanguageSetup{})),
      Display_(std::make_unique<TDisplayServices>()),
      Serial_(std::make_unique<TSerialServices>()),
      Analysis_(std::make_unique<TAnalysisServices>()),
      User_(std::make_unique<TUserServices>()) {
    Registration.Add(TRegistrationRow::CreateCommandTree,
                     [](TShell& shell) { shell.SetCommandTree(CreateCommandTree()); });
}

TShell::~TShell() = default;

// A null argument puts back a default object, which keeps Display() and the other accessors from
// ever dereferencing null.
void TShell::SetDisplayServices(std::unique_ptr<TDisplayServices> s) {
    Display_ = s ? std::move(s) : std::make_unique<TDisplayServices>();
}
void TShell::SetSerialServices(std::unique_ptr<TSerialServices> s) {
    Serial_ = s ? std::move(s) : std::make_unique<TSerialServices>();
}
void TShell::SetAnalysisServices(std::unique_ptr<TAnalysisServices> s) {
    Analysis_ = s ? std::move(s) : std::make_unique<TAnalysisServices>();
}
void TShell::SetUserServices(std::unique_ptr<TUserServices> s) {
    User_ = s ? std::move(s) : std::make_unique<TUserServices>();
}
void TShell::SetLanguage(std::unique_ptr<TLanguageState> language) {
    Language_ = language ? std::move(language) : std::make_unique<TLanguageState>(TLanguageSetup{});
}
// If the old buffer's StepStamp is 40 and UndoStampsUsed_ is 25, UndoStampsUsed_ becomes 40 and
// the new buffer continues after 40. A null buffer still records the old stamp and detaches the
// tree.
void TShell::SetUndoBuffer(std::unique_ptr<TUndoBuffer> buffer) {
    // Each setting remembers the stamp it last recorded under; a fresh buffer of the next instrument
    // start must not begin below it, or those settings would record nothing.
    if (UndoBuffer_) UndoStampsUsed_ = std::max(UndoStampsUsed_, UndoBuffer_->StepStamp());
    if (buffer) buffer->ContinueStampsAfter(UndoStampsUsed_);
    UndoBuffer_ = std::move(buffer);
    // The tree gets a raw pointer only; the shell owns the buffer.
    if (CommandTree_) CommandTree_->SetUndoBuffer(UndoBuffer_.get());
}

// The replaced tree is destroyed here. A new tree takes the stored ApplyUnchangedValues flag and
// the current undo buffer; a null tree just clears it.
void TShell::SetCommandTree(std::unique_ptr<TCommandTree> tree) {
    CommandTree_ = std::move(tree);
    if (!CommandTree_) return;
    CommandTree_->ApplyUnchangedValues = ApplyUnchangedValues_;
    CommandTree_->SetUndoBuffer(UndoBuffer_.get());
}

// Once a tree exists its own flag is read, since the tree keeps it from then on.
bool TShell::ApplyUnchangedValues() const {
    return CommandTree_ ? CommandTree_->ApplyUnchangedValues : ApplyUnchangedValues_;
}

// Both copies are set so that a tree installed later starts with the same value.
void TShell::SetApplyUnchangedValues(bool on) {
    ApplyUnchangedValues_ = on;
    if (CommandTree_) CommandTree_->ApplyUnchangedValues = on;
}

// A remote work depth above zero routes the text to the hint and the log without any box.
void TShell::ReportError(const std::string& text) {
    if (RemoteWorkDepth > 0) {
        ShowProgramMessage(text, false);
    } else {
        User().ShowErrorDlg(text);
    }
}

// The hint is timed, and the log line is written whether or not a box is asked for.
void TShell::ShowProgramMessage(const std::string& text, bool box) {
    Display().PushHint(text, 5000);
    LogProgramLine(text);
    if (box) User().ShowNonModalError(text);
}

void TShell::WithdrawProgramMessage(const std::string& text) { User().CloseNonModalError(text); }

// Without a command tree the answer is an empty string.
std::string TShell::ExecuteCommandString(std::string_view text) {
    return CommandTree_ ? CommandTree_->ExecuteCommandString(text, true) : std::string();
}

// SetRegistrationFinished is called even when skip is set, as long as some tree exists. With skip
// and no tree set from outside, no tree exists, because only the first row creates one.
void RegisterCommandHandlers(TShell& shell, bool skip) {
    if (shell.RegistrationDone) return;
    // Set first: a registration that fails half-way must not be repeated on top of what it left.
    shell.RegistrationDone = true;
    if (!skip) shell.Registration.Run(shell);
    if (TCommandTree* tree = shell.CommandTree()) tree->SetRegistrationFinished();
}

// Unlike the main registration, this pass has no guard and runs in full on every call.
void RegisterLateCommandHandlers(TShell& shell) { shell.LateRegistration.Run(shell); }

// With HasOptOptics false and HasOptGenerators true, only RefreshOEConvHandlers is skipped; with
// both false, the three option rows are skipped.
void UpdateUiForInstrument(TShell& shell, const TRefreshOptions& options) {
    shell.Refresh.Run(shell, [&](TRefreshRow row) {
        switch (row) {
            case TRefreshRow::RefreshOEConvHandlers: return options.HasOptOptics;
            case TRefreshRow::UpdateGeneratorControls:
            case TRefreshRow::RefreshTDRHandlers: return options.HasOptGenerators;
            default: return true;
        }
    });
    // Set after every refresh row, so the text follows the language current at that point.
    shell.UndefinedText = "  " + shell.LangStr("Undefined");
}

// done is true when neither Run nor Single is on, or when the link is in error.
bool MainIdleStep(TShell& shell, TLinkState link) {
    const bool done = !((shell.RunOn || shell.SingleOn) && !link.CommError);
    // Stepping suspended, no acquisition to step, or the acquisition would talk to the link in the
    // middle of another exchange: nothing to do until the next event.
    if (shell.FlagRegisterMode || !shell.AcquisitionIdleStep || link.Busy) return true;
    // With RunOn, no error and a step that answers true, the call answers false so that stepping
    // continues. If the step answers false, the call answers true. When nothing runs, the step
    // still runs once per call, and the call answers true.
    const bool busy = shell.AcquisitionIdleStep(shell);
    return done || !busy;
}

}  // namespace vt
