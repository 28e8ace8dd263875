/*
 * Runs a mask test on the compared channel. It registers the mask, automask and result commands in
 * the command tree, keeps the mask's polygons in Mask_ and, once the mask is activated, a
 * hit-testing object built from them in Obj_. MaskTestSample takes one sample index at a time and
 * records which polygons it hits, counting each index and polygon once per waveform by tagging
 * indices with the Waveform_ generation number. MaskTestStep then closes the waveform: it adds it
 * to the counters, stops the run at the chosen limit, and beeps or saves a failed waveform. State
 * text and the automask replace the mask through ClearCurrentMask and ActivateMask, which free and
 * rebuild the tested object and its screen layer; editing frees the object until editing ends.
 * Results go to the panel's bottom strip, with labels drawn by LayOutResults and values by
 * ShowCounts, and Mask:Res answers the same counters by query.
 */
#include "serial/MaskTest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "acq/MainCommandKeys.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/WaveformSaves.h"
#include "core/AnalysisSettingKeys.h"
#include "core/AsciiText.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DisplaySettingKeys.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/Handlers.h"
#include "core/MenuKinds.h"
#include "core/Numeric.h"
#include "core/ScopeGuards.h"
#include "core/SettingReaders.h"
#include "core/FileNamePlacement.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"
#include "display/DisplayPanel.h"
#include "display/MaskLayers.h"
#include "display/ScopeDisplayServices.h"
#include "display/TopStatusStrip.h"
#include "serial/MaskEditSurface.h"
#include "serial/SerialSettingKeys.h"

namespace vt {

namespace {

// Item list of the automask source switch, in the order of the source numbers; NonRecordSources
// excludes the last five items by position, starting at XY.
constexpr const char* SourceItems = "Ch1,Ch1B2,Ch2,Ch2B2,F1,F2,F3,F4,M1,M2,M3,M4,S1,S2,XY,DB,Hist,Const,None";
// The automask is built around a record: XY to None hold none.
constexpr std::uint32_t NonRecordSources = 0x1Fu << ssXY;
// Length of CountedIn_ and CountedBits_; MaskTestSample ignores any index at or above it.
constexpr int CountedIndices = 2 * MaxSignalPoints;
// The three filters are in the same order as Extensions and the FileFormat_ items, so the dialog's
// filter index can be stored back into FileFormat_ as it is.
constexpr const char* SaveFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";
// Indexed by the FileFormat_ item: 0 Binary, 1 Verbose, 2 YOnly.
constexpr std::array<const char*, 3> Extensions{".wfm", ".txt", ".txty"};

// Upper-cases byte by byte for the case-insensitive prefix tests of MaskResReply. Each byte is
// cast to unsigned char first, because std::toupper on a negative char value is undefined.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Drops every leading and trailing byte at or below the space character, so control characters go
// as well as blanks. For example "\t abc\r\n" gives "abc", and an all-blank text gives "".
std::string Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// Keeps only the low 24 bits of the colour value, dropping the top byte.
std::int32_t Rgb(TColor c) { return static_cast<std::int32_t>(c.Value & 0xFFFFFF); }

// Limits for the run-until counts: 1 to 1000000, default 1000, with coarse steps of 25 and fine
// steps of 1.
TEditConfig CountConfig(const char* units) {
    return {.Minimum = 1, .Default = 1000, .Maximum = 1000000, .CoarseStep = 25, .CoarseKind = skGrid,
            .FineStep = 1, .FineKind = skGrid, .Units = units};
}

// Gives nullptr when the display is not a TScopeDisplayServices; every caller then skips its panel
// work.
TScopeCRT* PanelOf(TShell& shell) {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&shell.Display());
    return display ? display->Panel() : nullptr;
}

// The folder part of a name (with its "/") and the name without folder and extension.
void SplitName(const std::string& name, std::string& folder, std::string& stem) {
    // For example "/data/run.wfm" gives folder "/data/" and stem "run", while a bare "run.wfm"
    // gives an empty folder.
    const std::filesystem::path p(name);
    folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    stem = p.stem().string();
}

}  // namespace

// The main window's busy state around slow mask work.
class TMaskTest::TBusy {
public:
    // Busy cursor for the object's lifetime: it is begun here and ended in the destructor, so
    // every way out of the scope ends it. Copying is deleted so that no end is issued twice.
    explicit TBusy(TShell& shell) : Shell_(shell) { Shell_.User().BeginBusyCursor(); }
    ~TBusy() { Shell_.User().EndBusyCursor(); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TShell& Shell_;
};

TMaskTest::TMaskTest(TShell& shell)
    : Shell_(shell), CountedIn_(CountedIndices, 0), CountedBits_(CountedIndices, 0) {
    // The edit surface is owned here and Mask_.EditView points into it, so the pointer lasts as
    // long as this object; its callback refreshes the mask menu through View_.
    EditSurface_ = std::make_unique<TMaskEditSurface>(shell, [this] { View_->RefreshMaskMenu(); });
    Mask_.EditView = EditSurface_.get();
    // SaveUserMask and RecallUserMask are replaceable callables that start out as the file
    // routines; Mask:SaveUser and Mask:LoadUser fail when either is empty.
    SaveUserMask = [this](const std::string& path) { return SaveUserMaskFile(path); };
    RecallUserMask = [this](const std::string& path) { return RecallUserMaskFile(path); };
}

TMaskTest::~TMaskTest() = default;

// ------------------------------------------------------------------------------------------ settings

void TMaskTest::RegisterMaskObjectCommand() {
    TCommandTree* tree = Shell_.CommandTree();
    // Without a command tree nothing is registered and State_ is left as it was;
    // SaveMaskStateForUndo checks State_ for null.
    if (!tree) return;
    // A text that is refused replies "ERROR", from a setup line too, which the load then counts as
    // not applied.
    State_ = &tree->Root().AddRefusing<TComplexObjectHandler>(
        MaskKeys.Object, {}, [this](TComplexObjectHandler&, bool isQuery, std::string& text) { MaskObjectState(isQuery, text); });
}

// RegisterMaskTestSettings must run first: the lines after the registrations use the handlers it
// stores.
void TMaskTest::RegisterMaskCommands() {
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree) return;
    // In the tree's order: the test's settings, the automask's, the standard masks', then the results.
    TSpider& root = tree->Root();
    RegisterMaskTestSettings(root);
    RegisterAutomaskSettings(root);
    RegisterStdMaskSettings(root);
    root.AddGpibStringHandler("Mask:Res", 0, [this](std::string_view p, bool q, std::uint8_t, std::string& reply) {
        if (q) reply += MaskResReply(p);
    });
    // Erase and SaveUser start disabled because no mask object exists yet; ActivateMask and
    // UpdateMaskControls enable them later.
    Erase_->SetDisabled(true);
    SaveUser_->SetDisabled(true);
    // Leaves only the limit that matches the chosen run-until item enabled. File format and name
    // stay disabled until the Save action is on.
    OnRunUntilChange();
    FileFormat_->SetDisabled(true);
    FileName_->SetDisabled(true);
}


void TMaskTest::RegisterMaskTestSettings(TSpider& root) {
    Erase_ = &root.AddRightCommandHandler("Mask:EraseMask", [this](THandler&) {
        // The state is saved before the clear, so an erasure can be undone.
        SaveMaskStateForUndo();
        ClearCurrentMask();
        Shell_.Display().TopTextUpdateAll();
    });
    CompareWith_ = &root.AddRadioHandler(MaskKeys.CompareWith, {.Items = "Ch1,Ch2", .AfterChange = [this](THandler&) {
                                                                  // Item 0 compares Ch1 and item 1 compares Ch2. The
                                                                  // limits take that channel's colour, and clearing
                                                                  // TableShown_ forces a fresh layout in that colour.
                                                                  CompareSource_ = MaskCompareChannel();
                                                                  for (TIntEditHandler* h : Limits_) h->SetColorSource(CompareSource_);
                                                                  TableShown_ = false;
                                                                  ShowMaskTestResults();
                                                              }});
    // Without a mask there is nothing to test: the switch would go back off at once.
    Test_ = &root.AddRefusing<TOnOffHandler>(
        MaskKeys.Test,
        {.Refuses = [this](const TOnOffHandler&, std::string_view p) { return !Obj_ && (SameText(p, "ON") || p == "1"); }},
        TOnOffOptions{.AfterChange = [this](THandler&) { OnTestChange(); }});
    // Names are checked by NameRefusal against the user mask folder before MaskFileCommand sees
    // them.
    root.AddRefusing<TGpibStringHandler>(
        "Mask:MaskFile", NameRefusal(Shell_.Folders.UserMaskFolder), std::uint8_t{0},
        [this](std::string_view p, bool q, std::uint8_t, std::string& reply) { MaskFileCommand(p, q, reply); });
    // A save or load that was not done replies "ERROR"; a script's messages go to the log, never to a
    // box. Without a mask there is nothing to save: no file is written.
    SaveUser_ = &root.AddFallible("Mask:SaveUser", [this](THandler& h) {
        // A false result here is what produces the "ERROR" reply described above.
        if (!Obj_ || !SaveUserMask) return false;
        std::optional<TDepthScope> remote;
        // The TDepthScope holds Shell_.RemoteWorkDepth only for a remote request, and only until
        // the lambda returns; optional lets other callers skip it.
        if (h.GetWhoChangedRaw() == wcvRemote) remote.emplace(Shell_.RemoteWorkDepth);
        // UserMaskName_ is kept without an extension, so ".pcm" is added on each save and load.
        return SaveUserMask(UserMaskName_ + ".pcm");
    });
    root.AddFallible("Mask:LoadUser", [this](THandler& h) {
        if (!RecallUserMask) return false;
        std::optional<TDepthScope> remote;
        if (h.GetWhoChangedRaw() == wcvRemote) remote.emplace(Shell_.RemoteWorkDepth);
        return RecallUserMask(UserMaskName_ + ".pcm");
    });
    // Item i + 1 of this switch is limited by Limits_[i]; item 0 (StopBtn) sets no limit.
    RunUntil_ = &root.AddRadioHandler(SerialKeys.MaskRunUntil, {.Items = "StopBtn,FailedWfms,FailedSmpls,Wfms,Samples",
                                                        .AfterChange = [this](THandler&) { OnRunUntilChange(); }});
    const TMaskTestKeySet& keys = MaskTestKeys;
    // The units follow the Limits_ order: failed waveforms, failed samples, waveforms, samples.
    // This is the order RunUntilHolds reads them in.
    const std::array<const char*, 4> units{"Wfm", "Smpl", "Wfm", "Smpl"};
    for (std::size_t i = 0; i < units.size(); ++i)
        Limits_[i] = &root.AddIntEditHandler(keys.Limits[i], {.Config = CountConfig(units[i]), .ColorSource = ssCh1});
    // Bit 0 of the mask is Beep and bit 1 is Save; MaskActionEnabled reads them as 0 and 1.
    Action_ = &root.AddCheckHandler(keys.Action, {.Items = "Beep,Save", .AfterChange = [this](THandler& h) {
                                                        OnActionChange(h);
                                                    }});
    // Items 0 to 2 match Extensions and SaveFilter.
    FileFormat_ = &root.AddRadioHandler(keys.FileFormat, {.Items = "Binary,Verbose,YOnly"});
    FileName_ = &root.AddRefusing<TGpibStringHandler>(
        "Mask:FileName", NameRefusal(Shell_.Folders.MaskTestFolder), std::uint8_t{0},
        [this](std::string_view p, bool q, std::uint8_t, std::string& reply) { FileNameCommand(p, q, reply); });
}

void TMaskTest::RegisterAutomaskSettings(TSpider& root) {
    const TMaskTestKeySet& keys = MaskTestKeys;
    // After a change of source, the width readouts take the new source's colour and are formatted
    // again in its units.
    AutoSource_ = &root.AddSignalSourceHandler(keys.AutoSource, {.Items = SourceItems,
                                                                   .ExcludedMask = NonRecordSources,
                                                                   .AfterChange = [this](THandler&) {
                                                                       const int s = AutoSource_->GetSource();
                                                                       DeltaX_->SetColorSource(s);
                                                                       DeltaY_->SetColorSource(s);
                                                                       RefreshAutomaskReadouts();
                                                                   }});
    AutoSource_->SetNoSave(true);
    AutoUnit_ = &root.AddRadioHandler(keys.AutoUnit, {.Items = "Division,Current", .AfterChange = [this](THandler&) {
                                                            RefreshAutomaskReadouts();
                                                        }});
    AutoUnit_->SetNoSave(true);
    // "Current" shows the widths in the source's own units: a time at the column, a value per division.
    const auto current = [this]() -> const TSignalObj* {
        if (GetItemIndex(AutoUnit_) != 1 || !AutoSource_ || !Shell_.Records()) return nullptr;
        const int s = AutoSource_->GetSource();
        return s >= ssCh1 && s <= ssS2 ? Shell_.Records()->FindRecord(s) : nullptr;
    };
    // The width is stored in divisions of 400 columns. OnCorrect reads a value given in Current
    // mode as a time and converts it to columns, then to divisions; OnFormat goes back. For
    // example, 0.2 div is column 80 and is shown as ColumnToTime(80) plus the unit.
    DeltaX_ = &root.AddDoubleEditHandler(
        keys.AutoDeltaX,
        {.Config = {.Minimum = 0.02, .Default = 0.2, .Maximum = 2, .CoarseStep = 0.1, .CoarseKind = skGrid,
                    .FineStep = 0.02, .FineKind = skGrid, .Resolution = 0.002, .Units = "div",
                    .OnCorrect = [current](TEditHandler&, double v) {
                        const TSignalObj* r = current();
                        return r ? r->TimeToColumn(v) / 400.0 : v;
                    },
                    .OnFormat = [current](TEditHandler&, double v) {
                        const TSignalObj* r = current();
                        if (!r) return FloatToEngStr(3, 4, false, false, v) + "div";
                        return FloatToEngStr(3, 5, false, false, r->ColumnToTime(v * 400)) + r->HorUnit();
                    }},
         .ColorSource = ssCh1});
    DeltaX_->SetNoSave(true);
    // The height is stored in divisions. In Current mode a value v is divided by the source's
    // scale, so 0.1 with a scale of 0.5 gives 0.2 div; a zero scale leaves v as it is. OnFormat
    // multiplies by the scale again.
    DeltaY_ = &root.AddDoubleEditHandler(
        keys.AutoDeltaY,
        {.Config = {.Minimum = 0.03125, .Default = 0.25, .Maximum = 2, .CoarseStep = 0.125, .CoarseKind = skGrid,
                    .FineStep = 0.03125, .FineKind = skGrid, .Resolution = 0.003125, .Units = "div",
                    .OnCorrect = [current](TEditHandler&, double v) {
                        const TSignalObj* r = current();
                        return r && r->GetScale() != 0 ? v / r->GetScale() : v;
                    },
                    .OnFormat = [current](TEditHandler&, double v) {
                        const TSignalObj* r = current();
                        if (!r) return FloatToEngStr(3, 4, false, false, v) + "div";
                        return FloatToEngStr(3, 3, false, false, v * r->GetScale()) + r->GetVertUnit();
                    }},
         .ColorSource = ssCh1});
    DeltaY_->SetNoSave(true);
    root.AddRightCommandHandler("Automask:BuildAMask", [this](THandler&) { BuildAutomask(); });
}

void TMaskTest::DefaultMaskFileName() {
    // Returns at once when the settings were never registered, because every handler used below
    // would be null.
    if (!Test_) return;
    UpdateMaskControls();
    OnRunUntilChange();
    // File format and name are enabled only while Save is checked and the action switch itself is
    // enabled.
    const bool save = MaskActionEnabled(1) && !Action_->IsDisabled();
    FileFormat_->SetDisabled(!save);
    FileName_->SetDisabled(!save);
    AutoUnit_->SetDisabled(false);
    // The user mask name is always reset, while the fail-file base is set only when it is empty,
    // so an earlier chosen base survives.
    UserMaskName_ = Shell_.Folders.UserMaskFolder + "Noname";
    if (FailBase_.empty()) FailBase_ = Shell_.Folders.MaskTestFolder + "Noname";
}

int TMaskTest::MaskCompareChannel() const { return GetItemIndex(CompareWith_) == 1 ? ssCh2 : ssCh1; }

bool TMaskTest::MaskActionEnabled(int n) const {
    // 0 tests bit 1 (Beep) and 1 tests bit 2 (Save).
    const std::uint32_t bit = n == 0 ? 1u : n == 1 ? 2u : 4u;
    return (GetMask(Action_) & bit) != 0;
}

bool TMaskTest::TestOn() const { return GetOn(Test_); }

void TMaskTest::OnRunUntilChange() {
    if (!RunUntil_) return;
    const int chosen = RunUntil_->GetItemIndex();
    // Each limit is enabled only when its index plus one is the chosen item. For example, item 2
    // (FailedSmpls) enables only Limits_[1], and StopBtn disables all four.
    for (std::size_t i = 0; i < Limits_.size(); ++i) Limits_[i]->SetDisabled(static_cast<int>(i) + 1 != chosen);
}

void TMaskTest::UpdateMaskControls() {
    if (!Test_) return;
    // The test, run-until and action controls are disabled when there is no mask object or when
    // the HistAxis setting is non-zero (read as 0 when absent). Saving depends only on the object.
    const bool off = !Obj_ || ReadSetting(Shell_.CommandTree(), AnalysisKeys.HistAxis, 0) != 0;
    Test_->SetDisabled(off);
    RunUntil_->SetDisabled(off);
    Action_->SetDisabled(off);
    SaveUser_->SetDisabled(!Obj_);
    View_->RefreshMaskMenu();
}

void TMaskTest::OnTestChange() {
    // TestOn_ caches the switch for the per-sample and per-waveform paths, which check it on every
    // call.
    TestOn_ = GetOn(Test_);
    CompareSource_ = MaskCompareChannel();
    if (!TestOn_) {
        // Switched off by the user or by the mask's erasure: the table of the test goes with it.
        if (!RunUntilStopping_) ShowMaskTestResults();
        return;
    }
    // While settings are loading, the test may come on before its mask arrives, so it is left on;
    // otherwise it is forced back off.
    if (!Obj_ && !Shell_.CommandTree()->SettingsLoading()) {
        Test_->SetOn(false);
        return;
    }
    // Switching the test on turns the other modes off, and the results table is laid out from
    // scratch.
    Shell_.SwitchOffOtherModes(mkMask);
    TableShown_ = false;
    ShowMaskTestResults();
}

void TMaskTest::StopMaskTest() {
    // Does nothing when the test is already off, so the bottom text is cleared only when a test
    // was running.
    if (!GetOn(Test_)) return;
    Test_->SetOn(false);
    Shell_.Display().ClearBottomText();
    TableShown_ = false;
}

void TMaskTest::OnActionChange(THandler& h) {
    auto& action = static_cast<TCheckSwHandler&>(h);
    // Only a change of item 1 (Save) needs any work here; Beep is read when a waveform fails.
    if (action.LastChangedItem() != 1) return;
    if (action.LastChangedState()) {
        const TWhoChanged who = h.GetWhoChanged();
        // Only a change from a switcher opens the save dialog. Other changes only make sure a
        // default base name exists.
        if (who == wcvSwitcher) {
            TSaveDialogRequest request{.Title = Shell_.LangStr("SaveWaveformAs"), .Filter = SaveFilter,
                                       .FilterIndex = GetItemIndex(FileFormat_), .Name = FailBase_,
                                       .Folder = Shell_.Folders.MaskTestFolder};
            if (Shell_.User().ExecSaveDialog(request)) {
                // A newly chosen name starts numbering again from the unnumbered file.
                FileCounter_ = 0;
                std::string folder, stem;
                SplitName(request.Name, folder, stem);
                // A name typed without a folder goes into the dialog's folder. The base keeps no
                // extension, because the format supplies it.
                FailBase_ = (folder.empty() ? request.Folder : folder) + stem;
                FileFormat_->SetItemIndex(std::clamp(request.FilterIndex, 0, 2));
                Shell_.User().Beep();
            } else {
                // A cancelled dialog unchecks Save and leaves the file controls as they were.
                action.SetBit(1, false);
                return;
            }
        } else if (FailBase_.empty()) {
            FailBase_ = Shell_.Folders.MaskTestFolder + "Noname";
        }
    }
    const bool save = MaskActionEnabled(1) && !Action_->IsDisabled();
    FileFormat_->SetDisabled(!save);
    FileName_->SetDisabled(!save);
}

std::string TMaskTest::FileExtension() const {
    // The format index is clamped to 0..2, so any other item index still picks an extension.
    return Extensions[static_cast<std::size_t>(std::clamp(GetItemIndex(FileFormat_), 0, 2))];
}

std::string TMaskTest::NextFailedFileName() const {
    char suffix[16] = "";
    // The first file has no suffix; later ones add "-" and at least five digits. For example, base
    // "/m/Noname", counter 3 and Binary give "/m/Noname-00003.wfm".
    if (FileCounter_ > 0) std::snprintf(suffix, sizeof suffix, "-%.5d", FileCounter_);
    return FailBase_ + suffix + FileExtension();
}

TRefusal<TGpibStringHandler> TMaskTest::NameRefusal(const std::string& folder) const {
    // A name the placement refuses replies "ERROR", asked with a query too, and changes nothing; so
    // does one holding a control character, also at its end, where the name's trim would drop it.
    return {.Refuses = [this, &folder](const TGpibStringHandler&, std::string_view name) {
                const std::string_view trimmed = TrimWhite(name);
                return HoldsControlCharacter(name) ||
                       (!trimmed.empty() && !PlaceFileName(trimmed, folder, Shell_.Folders.InstallFolder));
            },
            .SetupLinesToo = true,
            .QueriesToo = true,
            .Untrimmed = true};
}

void TMaskTest::FileNameCommand(std::string_view parameter, bool isQuery, std::string& reply) {
    // A set command places a non-empty name, and a query with a name places it too. An empty set
    // only makes sure a default base exists, and an empty query only replies.
    const std::string name = Trim(parameter);
    if (!isQuery || !name.empty()) {
        if (!name.empty()) {
            // A name the placement refuses was answered before this.
            const std::optional<std::string> placed =
                PlaceFileName(name, Shell_.Folders.MaskTestFolder, Shell_.Folders.InstallFolder);
            // A refused name was already answered "ERROR" by NameRefusal, so nothing changes and
            // nothing more is replied.
            if (!placed) return;
            FileCounter_ = 0;
            // A new base resets the counter and is stored without its extension, because
            // FileExtension supplies the format's extension.
            FailBase_ = std::filesystem::path(*placed).replace_extension().string();
        } else if (FailBase_.empty()) {
            FailBase_ = Shell_.Folders.MaskTestFolder + "Noname";
        }
    }
    if (!isQuery) return;
    // When headers are on, a space separates the echoed header from the name.
    if (Shell_.CommandTree() && Shell_.CommandTree()->HeaderOn()) reply += ' ';
    reply += NextFailedFileName();
}

void TMaskTest::MaskFileCommand(std::string_view parameter, bool isQuery, std::string& reply) {
    const std::string name = Trim(parameter);
    if (!name.empty()) {
        // A name the placement refuses was answered before this.
        const std::optional<std::string> placed =
            PlaceFileName(name, Shell_.Folders.UserMaskFolder, Shell_.Folders.InstallFolder);
        if (!placed) return;
        // Stored without an extension; ".pcm" is added when the name is used or replied.
        UserMaskName_ = std::filesystem::path(*placed).replace_extension().string();
    } else if (UserMaskName_.empty()) {
        UserMaskName_ = Shell_.Folders.UserMaskFolder + "Noname";
    }
    // The query reply always starts with a space, whether headers are on or not.
    if (isQuery) reply += " " + UserMaskName_ + ".pcm";
}

// ------------------------------------------------------------------------------------------ the mask

void TMaskTest::SaveMaskStateForUndo() {
    // Stays a no-op when RegisterMaskObjectCommand registered nothing.
    if (State_) State_->SaveStateForUndo(true);
}

void TMaskTest::TopTextShowMask() {
    // Skipped when the display is not a TScopeDisplayServices.
    if (auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display())) vt::TopTextShowMask(*display);
}

void TMaskTest::MaskObjectState(bool isQuery, std::string& text) {
    if (isQuery) {
        text = Mask_.StateText();
        return;
    }
    // Checked before anything goes: a text that is refused leaves the mask as it was.
    const std::optional<TMaskState> state = ParseMaskStateText(text);
    if (!state) {
        State_->Refuse();
        TopTextShowMask();
        return;
    }
    // Polygon adding ends, and the old state is saved for undo, before the clear. The clear also
    // switches the test off and frees the tested object.
    Mask_.AddPolygonMode = false;
    SaveMaskStateForUndo();
    ClearCurrentMask();
    Mask_.Apply(*state);
    // An empty state leaves no mask object, so the test stays unavailable.
    if (Mask_.PolygonCount != 0) ActivateMask();
    TopTextShowMask();
}

void TMaskTest::ClearCurrentMask() {
    // The test goes off first; its change handler clears the results table before the object and
    // both layers are freed.
    if (GetOn(Test_)) Test_->SetOn(false);
    FreeMaskObject();
    if (TScopeCRT* panel = PanelOf(Shell_)) panel->FreeMaskEditLayer();
    Mask_.Clear();
    TopTextShowMask();
}

void TMaskTest::CurrentMaskEdited() {
    // Any edit turns the mask into a user mask and resets its margin mode to 0.
    Mask_.SetKind(mkUserMask);
    Mask_.SetMarginMode(0);
    Shell_.Display().TopTextUpdateAll();
}

void TMaskTest::SetEditing(bool on) {
    // Repeating the current mode does nothing, so the edit layer is neither rebuilt nor freed
    // twice.
    if (Mask_.Editing == on) return;
    Mask_.Editing = on;
    if (on) {
        // While editing, no tested object exists, so UpdateMaskControls keeps the test disabled.
        FreeMaskObject();
        Mask_.StartEditing();
        Mask_.ShowOnEditLayer();
        return;
    }
    // Leaving edit mode closes the polygon being edited, drops the selection and frees the edit
    // layer; the mask is activated again only if a polygon remains.
    Mask_.CheckEditedPolygon();
    Mask_.ClearSelection(false);
    Mask_.AddPolygonMode = false;
    if (TScopeCRT* panel = PanelOf(Shell_)) panel->FreeMaskEditLayer();
    if (Mask_.PolygonCount > 0) ActivateMask();
    View_->RefreshMaskMenu();
}

void TMaskTest::FreeMaskObject() {
    // Nothing to free; this also avoids a busy cursor and a control refresh when no mask was
    // active.
    if (!Obj_) return;
    {
        TBusy busy(Shell_);
        Obj_.reset();
        // The error layer belongs to the panel's mask layers, so the kept pointer is dropped
        // together with them.
        ErrorLayer_ = nullptr;
        if (TScopeCRT* panel = PanelOf(Shell_)) panel->FreeMaskLayer();
    }
    TopTextShowMask();
    // With Obj_ now null this disables the test controls, and Erase goes too.
    UpdateMaskControls();
    if (Erase_) Erase_->SetDisabled(true);
}

void TMaskTest::ActivateMask() {
    // The tested object is always rebuilt from scratch from the current polygons.
    FreeMaskObject();
    // Polygons put in while they are edited (an undo, a recall) are edited, not tested.
    if (Mask_.Editing) {
        if (TScopeCRT* panel = PanelOf(Shell_)) panel->FreeMaskEditLayer();
        Mask_.StartEditing();
        Mask_.ShowOnEditLayer();
        View_->RefreshMaskMenu();
        return;
    }
    auto obj = std::make_unique<TMask_Obj>();
    // A non-zero Marg turns margins on, and a negative one selects inner margins.
    const bool margins = Mask_.Marg != 0;
    obj->SetMarginsOn(margins);
    if (margins) obj->SetInnerMargins(Mask_.Marg < 0);
    std::vector<double> xs, ys;
    // CountedVertices fills xs and ys. AddPolygon takes the count, then ys before xs. Set 0 holds
    // the mask's polygons and set 1 its margin polygons.
    const auto feed = [&](int set, const TMaskPolyRec& p) {
        CountedVertices(p, xs, ys);
        obj->AddPolygon(set, static_cast<int>(xs.size()), ys.data(), xs.data());
    };
    // With margins, the mask's polygons are capped at MaskMaxMarginPolygons, because the margin
    // polygons are read from slot 4 onward; without margins every slot can be used.
    const int polygons = std::min<int>(Mask_.PolygonCount, margins ? MaskMaxMarginPolygons : MaskPolygonSlots);
    for (int i = 0; i < polygons; ++i) feed(0, Mask_.Polygons[static_cast<std::size_t>(i)]);
    if (margins)
        for (int i = 0; i < std::min<int>(Mask_.MarginPolygonCount, MaskMaxMarginPolygons); ++i)
            feed(1, Mask_.Polygons[static_cast<std::size_t>(i + 4)]);
    Obj_ = std::move(obj);
    // Erase is enabled only once an object exists; FreeMaskObject disables it again.
    if (Erase_) Erase_->SetDisabled(false);
    UpdateMaskControls();
    RedrawMaskLayer();
}

void TMaskTest::RedrawMaskLayer() {
    // In edit mode the polygons are drawn on the edit layer and no tested layer is built.
    if (Mask_.Editing) {
        Mask_.ShowOnEditLayer();
        return;
    }
    TScopeCRT* panel = PanelOf(Shell_);
    // The layer is built only once per panel; a panel that already holds a mask layer keeps it.
    if (!Obj_ || !panel || panel->HasMaskLayer()) return;
    // The layer classes read the object through this getter, so they always see the current Obj_.
    RegisterMaskLayerClasses(panel->OverlayClasses(), [this]() -> const TMaskPointTest* { return Obj_.get(); });
    {
        TBusy busy(Shell_);
        if (auto* layer = dynamic_cast<TMaskLayer*>(panel->MaskLayer(ssCh1))) layer->Rebuild();
    }
    UpdateMaskControls();
}

void TMaskTest::ApplyMaskScales() {
    // Only a stored mask with Align on sets the scope's scales.
    if (!Mask_.IsStoredMask() || !GetOn(Align_)) return;
    TCommandTree* tree = Shell_.CommandTree();
    const auto set = [tree](const TRealKey& key, double value) {
        if (auto* h = FindSetting(tree, key)) h->SetValue(value);
    };
    // A standard pulse mask clamps its volts per division to 0.001..0.255 and its centre to -1..1,
    // then gives every channel that scale and the negated centre as its offset.
    if (Mask_.Kind == mkStdPulse) {
        Mask_.VDiv = std::clamp(Mask_.VDiv, 0.001, 0.255);
        Mask_.V0 = std::clamp(Mask_.V0, -1.0, 1.0);
        for (const TChannelKeys& ch : ChannelKeySet) {
            set(ch.Scale, Mask_.VDiv);
            set(ch.Offset, -Mask_.V0);
        }
    }
    set(TimebaseKeys.ScaleA[0], CorrectNewVal1_2_5(4 * Mask_.TB));
    set(TimebaseKeys.ScaleB[0], Mask_.TB);
    // The delay is raised to 2 when it is below 0.2 (read as 2 when absent), the timebase mode is
    // set to 2 and dual delay is switched off.
    if (ReadSetting(tree, TimebaseKeys.Delay, 2) < 0.2) set(TimebaseKeys.Delay, 2);
    WriteSetting(tree, TimebaseKeys.Mode, 2);
    if (auto* dual = FindSettingAs<TOnOffHandler>(tree, TimebaseKeys.DualDel)) dual->SetOn(false);
}

bool TMaskTest::BuildAutomask() {
    // Each early false leaves the mask untouched. This covers no source or records, a source
    // outside ssCh1..ssS2, a record that is off or empty, and widths outside 0..65535.
    if (!AutoSource_ || !Shell_.Records()) return false;
    const int source = AutoSource_->GetSource();
    if (source < ssCh1 || source > ssS2) return false;
    const TSignalObj* record = Shell_.Records()->FindRecord(source);
    if (!record || !Shell_.Records()->SignalsOn().IsOn(source) || record->Length() <= 0) return false;
    // The widths become columns (400 a division) and rows (128 a division). The defaults 0.2 and
    // 0.25 div give 80 columns and 32 rows.
    const double dxd = std::round(DeltaX_->GetValueAsDouble() * 400), dyd = std::round(DeltaY_->GetValueAsDouble() * 128);
    if (dxd > 65535 || dyd > 65535 || dxd < 0 || dyd < 0) return false;
    std::vector<std::pair<int, int>> points;
    // Only indices up to the one at column 4000, the right edge, are traced; rows are clamped to
    // 1..1023 and rounded half to even.
    const double lastIndex = record->ColumnToViewIndex(4000);
    for (int j = 0; j <= lastIndex && j < record->Length(); ++j) {
        const double column = record->ViewIndexToColumn(j);
        const double row = std::clamp(record->ValueToPixel(record->GetDisplayValue(j)), 1.0, 1023.0);
        points.emplace_back(static_cast<int>(RoundHalfEven(column)), static_cast<int>(RoundHalfEven(row)));
    }
    const std::vector<int> trace = AutomaskTrace(points);
    // An empty trace returns before the undo save, so nothing changes.
    if (trace.empty()) return false;
    // The undo save comes first so the build can be undone. CurrentMaskEdited resets the margin
    // mode before the clear; the kind is set to automask after the polygons are appended.
    SaveMaskStateForUndo();
    CurrentMaskEdited();
    ClearCurrentMask();
    const auto polygons = BuildAutomaskPolygons(trace, static_cast<int>(dxd), static_cast<int>(dyd));
    for (const TAutomaskPolygon& p : polygons) Mask_.AppendPolygon(p.X, p.Y);
    Mask_.SetKind(mkAutomask);
    ActivateMask();
    Shell_.Display().TopTextUpdateAll();
    return true;
}

void TMaskTest::UpdateMaskScales() {
    if (!AutoSource_ || !Shell_.Records()) return;
    const int source = AutoSource_->GetSource();
    // The readouts are redrawn only when the chosen source's scales changed.
    if (source < ssCh1 || source > ssS2 || !Shell_.Records()->FlagOfScalesChange().IsChanged(source)) return;
    RefreshAutomaskReadouts();
}

void TMaskTest::RefreshAutomaskReadouts() {
    // Both widths are offered again to their switchers, so readouts in Current units follow the
    // new scales.
    if (DeltaX_) DeltaX_->NotifySwitchers();
    if (DeltaY_) DeltaY_->NotifySwitchers();
}

// ------------------------------------------------------------------------------------------ the run

void TMaskTest::ResetMaskCounters() {
    // Bumping Waveform_ makes every CountedIn_ entry stale, so all indices can count again.
    Counters_ = TMaskCounters{};
    ++Waveform_;
    TableShown_ = false;
}

TMarkerLayer* TMaskTest::ErrorLayer(int source) {
    TScopeCRT* panel = PanelOf(Shell_);
    if (!panel) return nullptr;
    // The panel frees its layers on its own (colours, screens): the one kept must still be its own.
    if (!ErrorLayer_ || panel->LayerOfKind(19) != ErrorLayer_) {
        RegisterMaskLayerClasses(panel->OverlayClasses(), [this]() -> const TMaskPointTest* { return Obj_.get(); });
        // The layer is fetched again after the layer classes are registered once more.
        ErrorLayer_ = panel->MaskErrorLayer(source);
    }
    return ErrorLayer_;
}

void TMaskTest::MaskTestSample(int source, int index) {
    // Only samples of the compared channel count, and only while the test is on with an object and
    // the index is inside the counting arrays.
    if (!TestOn_ || !Obj_ || source != CompareSource_ || index < 0 || index >= CountedIndices) return;
    // Set before the hit test, so a waveform with no hits is still counted by MaskTestStep.
    NewWaveform_ = true;
    const TSignalRecords* records = Shell_.Records();
    if (!records) return;
    const TSignalObj& record = records->Record(source);
    const double columnD = record.IndexToColumn(index);
    // Keeps columns from -0.5 to 4000.5; a NaN fails both comparisons and is dropped too.
    if (!(columnD >= -0.5 && columnD < 4000.5)) return;
    const int column = static_cast<int>(RoundHalfEven(columnD));
    const double rowD = std::clamp(record.ValueToPixel(record.GetPoint(index)), 1.0, 1023.0);
    const int row = static_cast<int>(RoundHalfEven(rowD));
    const std::uint8_t hits = Obj_->HitMask(column, row);
    if (hits == 0) return;
    // A run at its limit counts nothing more (the step switches it off without counting).
    if (RunUntilHolds()) return;
    // An index counts once a waveform, however many passes the waveform takes.
    const auto i = static_cast<std::size_t>(index);
    // CountedIn_ holds the generation in which the index last counted; a different value means a
    // new waveform, so its bits start empty.
    if (CountedIn_[i] != Waveform_) {
        CountedIn_[i] = Waveform_;
        CountedBits_[i] = 0;
    }
    // fresh holds the polygon bits not yet counted for this index in this waveform. For example, a
    // first pass with 0b01 adds one failed sample and one hit to Polygon[0]; a later pass with
    // 0b11 adds only Polygon[1].
    const std::uint8_t fresh = static_cast<std::uint8_t>(hits & ~CountedBits_[i]);
    WaveformFailed_ = true;
    if (CountedBits_[i] == 0) ++Counters_.FailedSamples;
    for (int b = 0; b < 8; ++b)
        if (fresh & (1u << b)) ++Counters_.Polygon[static_cast<std::size_t>(b)];
    CountedBits_[i] = static_cast<std::uint8_t>(CountedBits_[i] | hits);
    // Every hit is marked on the error layer, including repeated ones.
    if (TMarkerLayer* layer = ErrorLayer(source))
        if (auto* errors = dynamic_cast<TMaskErrorLayer*>(layer)) errors->AddPoint(column, row);
}

bool TMaskTest::RunUntilHolds() const {
    const auto limit = [this](int i) { return static_cast<std::uint64_t>(Limits_[static_cast<std::size_t>(i)]->GetValue()); };
    // The item index selects Limits_[index - 1]. StopBtn and any unknown item never hold.
    switch (GetItemIndex(RunUntil_)) {
        case 1: return Counters_.FailedWaveforms >= limit(0);
        case 2: return Counters_.FailedSamples >= limit(1);
        case 3: return Counters_.TestedWaveforms >= limit(2);
        case 4: return Counters_.Samples >= limit(3);
        default: return false;
    }
}

void TMaskTest::MaskTestStep() {
    if (!Obj_ || !TestOn_) return;
    const bool margins = Obj_->MarginsOn();
    // The table is laid out again when it is hidden or when the polygon count or margin mode
    // changed since the last layout.
    if (!TableShown_ || TablePolygons_ != Mask_.PolygonCount || TableMargins_ != margins) LayOutResults();
    // No sample arrived since the last step, so no waveform is counted.
    if (!NewWaveform_) return;
    // Switching on keeps the counters: a run that already reached its limit stops at it again instead
    // of counting one waveform past it each time.
    if (RunUntilHolds()) {
        StopAtRunLimit();
        WaveformFailed_ = NewWaveform_ = false;
        ++Waveform_;
        return;
    }
    // The tested sample count grows by the decimated length of the compared record.
    ++Counters_.TestedWaveforms;
    if (const TSignalRecords* records = Shell_.Records())
        Counters_.Samples += static_cast<std::uint64_t>(records->Record(CompareSource_).GetDecimatedLength());
    const bool failed = WaveformFailed_;
    if (failed) ++Counters_.FailedWaveforms;
    ShowCounts();
    // The waveform that reaches the limit is still counted. With a limit of 3 failed waveforms,
    // the third one is counted and then the test stops.
    if (RunUntilHolds()) StopAtRunLimit();
    // Beep and save still happen for the failing waveform that stops the run.
    if (failed) {
        if (MaskActionEnabled(0)) Shell_.User().Beep();
        if (MaskActionEnabled(1)) SaveFailedWaveform();
    }
    // Bumping the generation lets each index count again in the next waveform.
    WaveformFailed_ = NewWaveform_ = false;
    ++Waveform_;
}

void TMaskTest::StopAtRunLimit() {
    if (!GetOn(Test_)) return;
    // The flag lets OnTestChange keep the final counts on screen instead of clearing the table.
    RunUntilStopping_ = true;
    Test_->SetOn(false);
    RunUntilStopping_ = false;
    // Only when the view's check for the mask menu page passes are single and run cleared, with
    // their handlers notified so their controls follow.
    if (View_->IsMenuPageOnSide0(mkMask, 1)) {
        Shell_.SingleOn = false;
        if (auto* stop = FindSettingAs<TMainCommandHandler>(Shell_.CommandTree(), MainCommandKeys.StopSingle)) stop->NotifySwitchers();
        Shell_.RunOn = false;
        if (auto* run = FindSettingAs<TMainCommandHandler>(Shell_.CommandTree(), MainCommandKeys.Run)) run->NotifySwitchers();
    }
}

void TMaskTest::SaveFailedWaveform() {
    const std::string path = NextFailedFileName();
    // Save stays on: a disk that is full now may have room for the next failure; a failing cause is said once.
    const TBeforeSaveError once = [this](const std::string& text) { return SaveErrors_.First(text); };
    // The channel is read from the switch again rather than from CompareSource_.
    const int source = MaskCompareChannel();
    bool written;
    // Item 1 writes verbose text, item 2 Y-only text, and any other index binary.
    switch (GetItemIndex(FileFormat_)) {
        case 1: written = SaveWaveformText(Shell_, source, path, false, once); break;
        case 2: written = SaveWaveformText(Shell_, source, path, true, once); break;
        default: written = SaveWaveformBinary(Shell_, source, path, once); break;
    }
    // The counter grows only after a good write, so a failed write's name is tried again next
    // time.
    if (!written) return;
    SaveErrors_.Succeeded();
    ++FileCounter_;
}

// ------------------------------------------------------------------------------------------ results

void TMaskTest::ShowMaskTestResults() {
    if (!Obj_ || !TestOn_) {
        // The bottom text is cleared only when a table was shown, so other bottom text is left
        // alone.
        if (TableShown_) Shell_.Display().ClearBottomText();
        TableShown_ = false;
        return;
    }
    LayOutResults();
    ShowCounts();
}

void TMaskTest::LayOutResults() {
    TScopeCRT* panel = PanelOf(Shell_);
    // The shown state, polygon count and margin mode are recorded even without a panel, so
    // MaskTestStep does not lay out again on every waveform.
    TableShown_ = true;
    TablePolygons_ = Mask_.PolygonCount;
    TableMargins_ = Obj_ && Obj_->MarginsOn();
    if (!panel) return;
    Shell_.Display().ClearBottomText();
    TNizText& strip = panel->BottomStrip();
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    const std::int32_t colour = display ? Rgb(display->Colors().SourceColorOpaque(CompareSource_)) : 0xFFFFFF;
    // Labels are drawn with slot -1; ShowCounts gives its values the running slots 0, 1, 2 and so
    // on, in a fixed order.
    const auto label = [&](const std::string& text, TPixelRect rect) { strip.DelayedTextOut(text, rect, -1, colour); };
    const auto polygonLabel = [this](int n) {
        char text[64];
        // The translated "InPolygonN" text is used as the format, so it must hold a single int
        // conversion.
        std::snprintf(text, sizeof text, Shell_.LangStr("InPolygonN").c_str(), n);
        return std::string(text);
    };
    // Without margins there is one column, with rows for total, failed samples and up to 8
    // polygons. With margins there is a grid for up to 3 polygons with total, mask and margin
    // columns.
    if (!TableMargins_) {
        label(Shell_.LangStr("TotalWfms"), ParamCellRect(0, false));
        label(Shell_.LangStr("FailedSamples"), ParamCellRect(1, false));
        for (int i = 1; i <= std::min(TablePolygons_, 8); ++i) label(polygonLabel(i), ParamCellRect(i + 1, false));
    } else {
        label(Shell_.LangStr("TotalWfms"), MaskCellRect(1, 1, false));
        label(Shell_.LangStr("Margin"), MaskCellRect(1, 3, false));
        label(std::to_string(Mask_.Marg) + " %", MaskCellRect(1, 3, true));
        label(Shell_.LangStr("FailedSamples"), MaskCellRect(2, 1, false));
        label(Shell_.LangStr("MaskHits"), MaskCellRect(2, 2, false));
        label(Shell_.LangStr("MarginHits"), MaskCellRect(2, 3, false));
        for (int i = 1; i <= std::min(TablePolygons_, 3); ++i)
            for (int c = 1; c <= 3; ++c) label(polygonLabel(i), MaskCellRect(i + 2, c, false));
    }
    strip.MaskLabelsDrawn = true;
}

void TMaskTest::ShowCounts() {
    TScopeCRT* panel = PanelOf(Shell_);
    // Values are drawn only after LayOutResults has laid out a table.
    if (!panel || !TableShown_) return;
    TNizText& strip = panel->BottomStrip();
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    const std::int32_t colour = display ? Rgb(display->Colors().SourceColorOpaque(CompareSource_)) : 0xFFFFFF;
    const auto eng = [](std::uint64_t v) { return FloatToEngStr(3, 4, true, false, static_cast<double>(v)); };
    const std::string hits = " " + Shell_.LangStr("Hits");
    int slot = 0;
    const auto out = [&](const std::string& text, TPixelRect rect) { strip.DelayedTextOut(text, rect, slot++, colour); };
    const TMaskCounters& c = Counters_;
    if (!TableMargins_) {
        out(eng(c.TestedWaveforms), ParamCellRect(0, true));
        out(std::to_string(c.FailedSamples) + " hits", ParamCellRect(1, true));
        for (int i = 1; i <= std::min(TablePolygons_, 8); ++i)
            out(std::to_string(c.Polygon[static_cast<std::size_t>(i - 1)]) + hits, ParamCellRect(i + 1, true));
        return;
    }
    out(eng(c.TestedWaveforms), MaskCellRect(1, 1, true));
    out(std::to_string(c.FailedSamples) + " hits", MaskCellRect(2, 1, true));
    for (int i = 1; i <= std::min(TablePolygons_, 3); ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        // Column 1 shows each polygon's total, column 3 its margin hits from Polygon[k + 4], and
        // column 2 its mask hits, which is the total unless Marg is positive.
        out(std::to_string(c.PolygonTotal(k)) + hits, MaskCellRect(i + 2, 1, true));
        out(std::to_string(Mask_.Marg > 0 ? c.Polygon[k] : c.PolygonTotal(k)) + hits, MaskCellRect(i + 2, 2, true));
        out(std::to_string(c.Polygon[k + 4]) + hits, MaskCellRect(i + 2, 3, true));
    }
}

std::string TMaskTest::MaskResReply(std::string_view parameter) const {
    // Matching is by case-insensitive prefix on the trimmed text. Error replies echo the text as
    // given, while matched replies use the canonical name.
    const std::string given = Trim(parameter);
    const std::string name = Upper(given);
    const bool header = Shell_.CommandTree() && Shell_.CommandTree()->HeaderOn();
    const auto answer = [header](const std::string& matched, std::uint64_t value) {
        // With headers on, "allwfm" gives ":AllWfm 12"; with headers off it gives "12".
        return (header ? ":" + matched + " " : std::string()) + std::to_string(value);
    };
    const TMaskCounters& c = Counters_;
    if (name.rfind("ALLWFM", 0) == 0) return answer("AllWfm", c.TestedWaveforms);
    if (name.rfind("FAILWFM", 0) == 0) return answer("FailWfm", c.FailedWaveforms);
    if (name.rfind("ALLSMPL", 0) == 0) return answer("AllSmpl", c.Samples);
    if (name.rfind("FAILSMPL", 0) == 0) return answer("FailSmpl", c.FailedSamples);
    // Only one digit is read after POLY, so Poly1 to Poly9 can be named. 0 or a number above the
    // polygon count is refused.
    if (name.rfind("POLY", 0) == 0 && name.size() > 4 && std::isdigit(static_cast<unsigned char>(name[4]))) {
        const int d = name[4] - '0';
        if (d == 0 || d > Mask_.PolygonCount) return (header ? ":" + given + " " : std::string()) + "BAD POLYGON'S NUMBER";
        const std::string rest = name.substr(5);
        const auto k = static_cast<std::size_t>(d - 1);
        const bool margins = Obj_ && Obj_->MarginsOn();
        // MAR and ALL are answered only with margins on and for polygons 1 to 4; otherwise the
        // reply is the plain hit count of that polygon.
        if (margins && rest.rfind("MAR", 0) == 0 && d <= 4) return answer("Poly" + std::to_string(d) + "MAR", c.Polygon[k + 4]);
        if (margins && rest.rfind("ALL", 0) == 0 && d <= 4) return answer("Poly" + std::to_string(d) + "ALL", c.PolygonTotal(k));
        return answer("Poly" + std::to_string(d), c.Polygon[k]);
    }
    return (header ? ":" + given + " " : std::string()) + "BAD PARAMETR";
}

}  // namespace vt
