/*
 * Measures eye diagrams: it registers the eye settings in the command tree, keeps a list of up to
 * four chosen parameters for each of the NRZ and RZ modes, feeds each new waveform of the chosen
 * source into the full histogram and runs the NRZ or RZ eye engine once enough waveforms have
 * gathered. Each engine run yields parameter values, which go into per-parameter statistics,
 * readout cells, annotations and the "Eye:Res" query reply. Setting changes reach the code through
 * handler after-changes that restart accumulation, rebuild the strip or ask for a recompute. The
 * counters, the recompute request and the current hint live in the engine state from State().
 * RegisterEyeCommands must create the handlers before any method that uses them without a null
 * check.
 */
#include "serial/EyeMeasurement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "acq/HistogramObjects.h"
#include "acq/OEConv.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "core/AnalysisSettingKeys.h"
#include "core/CalibrationSettingKeys.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/MenuKinds.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "display/DisplayPanel.h"
#include "display/EyeParamLayer.h"
#include "display/ScopeDisplayServices.h"
#include "link/CommandSenders.h"
#include "link/InstrumentIdentity.h"
#include "serial/SerialSettingKeys.h"

namespace vt {

namespace {

constexpr int EyeChangedConsumer = 1;  // the eye's new-data flag of every record
// Record and source lookups accept only source numbers 0 to 13, which are the first fourteen
// entries of SourceItems (Ch1 through S2).
constexpr int LastEyeSource = 13;
// These are bit masks over the items of an axis-1 parameter list; a set bit disables the item with
// that index.
constexpr std::uint32_t NrzExtAndPowerBits = 0xE6;   // 230
constexpr std::uint32_t RzExtAndPowerBits = 0x1C6;   // 454
// With optics only these bits stay disabled; without optics the wider masks above apply.
constexpr std::uint32_t PowerBits = 0x6;
// The item order sets the source bit positions: the exclusion mask below covers indices 14 to 18,
// which are XY, DB, Hist, Const and None.
constexpr const char* SourceItems = "Ch1,Ch1B2,Ch2,Ch2B2,F1,F2,F3,F4,M1,M2,M3,M4,S1,S2,XY,DB,Hist,Const,None";

// Lists_ holds NRZ axis 0 and 1 at indices 0 and 1, and RZ at 2 and 3; for example, RZ with axis 1
// gives 2 + 1 = 3.
std::size_t ListIndex(int mode, int axis) { return static_cast<std::size_t>((mode == emRz ? 2 : 0) + axis); }

// Joins the item names of the mode's and axis's parameter table with commas, with no leading
// comma, to form the check handler's item list.
std::string Items(int mode, int axis) {
    std::string items;
    for (const TEyeParamDef& d : EyeParamList(mode, axis)) items += (items.empty() ? "" : ",") + std::string(d.Item);
    return items;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Every character at or below space is stripped from both ends, so control characters such as CR
// and LF go along with blanks.
std::string Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// Four digits with an engineering prefix.
std::string Eng(double v) { return FloatToEngStr(3, 4, false, false, v); }

// The value with its unit; the undefined text stands alone.
std::string ValueText(double v, const std::string& unit) { return IsUndefinedValue(v) ? Eng(v) : Eng(v) + unit; }

// Coarse steps move by powers of two between the limits; for example, the waveforms-per-cycle edit
// moves 64, 128, 256, 512, 1024.
TEditConfig PowerOfTwoConfig(double minimum, double def, double maximum, const char* units) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseKind = skPowerOf2, .Units = units};
}

// Coarse steps snap to a 2.5 % grid and fine steps to a 0.1 % grid, with a 0.05 % resolution; the
// bound spacing in BoundChanged uses the same 2.5.
TEditConfig PercentConfig(double minimum, double def, double maximum) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseStep = 2.5, .CoarseKind = skGrid,
            .FineStep = 0.1, .FineKind = skGrid, .Resolution = 0.05, .Units = "%"};
}

}  // namespace

// The engine reads the full histogram and calls back here to drop the hint and to pass new drawing
// parameters to the overlay. The power inputs and the optics test are lambdas over the shell, so
// they read their values at each call. With no senders, the demo value is 0.
TEyeMeasurement::TEyeMeasurement(TShell& shell) : Shell_(shell) {
    Engine_ = std::make_unique<TEyeEngine>(shell.FullHist());
    Engine_->OnRemoveHint = [this] { RemoveHint(); };
    Engine_->OnDrawParams = [this](const EyeDrawParams& p) { SendDrawParams(p); };
    Power.StoredZeroPower = [this] { return OEConvStoredZeroPower(Shell_); };
    Power.DemoValue = [this] { return Shell_.Senders() ? static_cast<double>(Shell_.Senders()->RandomDemoValue()) : 0.0; };
    Power.ConversionGain = [this] { return OEConvGainForWavelength(Shell_); };
    HasOptics = [this] { return Shell_.Identity() && Shell_.Identity()->Identity.HasOptOptics(); };
}

TEyeMeasurement::~TEyeMeasurement() = default;

// ------------------------------------------------------------------------------------------- settings

int TEyeMeasurement::Measure() const { return GetItemIndex(Measure_); }
// With no handler yet, the source defaults to 0 and the waveform cycle to 64, so the cycle
// arithmetic never divides into an absent value.
int TEyeMeasurement::Source() const { return Source_ ? Source_->GetSource() : 0; }
bool TEyeMeasurement::StatisticOn() const { return GetOn(Statistic_); }
int TEyeMeasurement::WfmsInCycle() const { return WfmsInCycle_ ? static_cast<int>(WfmsInCycle_->GetValueAsDouble()) : 64; }
bool TEyeMeasurement::DisplayWindowOn() const { return GetOn(DisplWind_); }

// This may return null until RegisterEyeCommands has filled Lists_.
TCheckSwHandler* TEyeMeasurement::List(int mode, int axis) const { return Lists_[ListIndex(mode, axis)]; }

// Without a command tree it returns before creating anything, and every handler pointer stays
// null; RefreshEyeHandlers and EnableStatControls check for that.
void TEyeMeasurement::RegisterEyeCommands() {
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree) return;
    TSpider& root = tree->Root();
    Measure_ = &root.AddRadioHandler(AnalysisKeys.EyeMeasure, {.Items = "Off,NRZ,RZ", .AfterChange = [this](THandler&) {
                                                         OnEyeMeasureChange();
                                                     }});
    const TEyeKeySet& keys = EyeKeys;
    // The excluded bits 14 to 18 keep XY, DB, Hist, Const and None from being chosen as an eye
    // source.
    Source_ = &root.AddSignalSourceHandler(keys.Source, {.Items = SourceItems,
                                                          .ExcludedMask = 0x1Fu << 14,
                                                          .AfterChange = [this](THandler&) { OnEyeSourceChange(); }});
    WfmsInCycle_ = &root.AddIntEditHandler(keys.WfmsInCycle, {.Config = PowerOfTwoConfig(64, 256, 1024, "Wfms")});
    DisplWind_ = &root.AddOnOffHandler(SerialKeys.EyeDisplayWindow, {.AfterChange = [this](THandler&) {
                                                               if (DisplayWindowOn()) SendDrawParams(Engine_->DrawParams());
                                                               else RemoveMarkerLayers(false);
                                                           }});
    Statistic_ = &root.AddOnOffHandler(AnalysisKeys.EyeStatistic, {.AfterChange = [this](THandler&) {
                                                             EnableStatControls();
                                                             Readouts_->ClearEyeRows();
                                                             ResetEyeStatistics();
                                                             ApplyEyeStatMode();
                                                         }});
    Mode_ = &root.AddRadioHandler(SerialKeys.EyeMode, {.Items = "Permanent,Window,Weight", .AfterChange = [this](THandler&) {
                                                   EnableStatControls();
                                                   ResetEyeStatistics();
                                                   ApplyEyeStatMode();
                                               }});
    // The Window and Weight lengths run from 8 to 8192 in powers of two; which one applies is
    // decided in ApplyStatModeTo.
    Window_ = &root.AddIntEditHandler(keys.Window, {.Config = PowerOfTwoConfig(8, 8, 8192, ""),
                                                     .AfterChange = [this](THandler&) { ApplyEyeStatMode(); }});
    Weight_ = &root.AddIntEditHandler(keys.Weight, {.Config = PowerOfTwoConfig(8, 8, 8192, ""),
                                                     .AfterChange = [this](THandler&) { ApplyEyeStatMode(); }});
    // The limits keep room for the 2.5 % gap: the left bound can reach at most 87.5, which is 90 −
    // 2.5, and the right bound no less than 12.5, which is 10 + 2.5.
    LeftBound_ = &root.AddDoubleEditHandler(keys.LeftBound, {.Config = PercentConfig(10, 40, 87.5),
                                                              .AfterChange = [this](THandler&) { BoundChanged(true); }});
    RightBound_ = &root.AddDoubleEditHandler(keys.RightBound, {.Config = PercentConfig(12.5, 60, 90),
                                                                .AfterChange = [this](THandler&) { BoundChanged(false); }});
    // Only the Custom item, index 2, enables the two threshold edits; the fixed pairs are set in
    // SyncEngineSettings.
    TreshMode_ = &root.AddRadioHandler(keys.TreshMode, {.Items = "10-90,20-80,Custom",
                                                         .AfterChange = [this](THandler&) {
                                                             const bool custom = GetItemIndex(TreshMode_) == 2;
                                                             UpTresh_->SetDisabled(!custom);
                                                             LowTresh_->SetDisabled(!custom);
                                                             ResultSettingChanged(true);
                                                         }});
    UpTresh_ = &root.AddDoubleEditHandler(keys.UpTresh, {.Config = PercentConfig(55, 80, 95),
                                                          .AfterChange = [this](THandler&) { ResultSettingChanged(true); }});
    LowTresh_ = &root.AddDoubleEditHandler(keys.LowTresh, {.Config = PercentConfig(5, 20, 45),
                                                            .AfterChange = [this](THandler&) { ResultSettingChanged(true); }});
    // Only the axis-1 lists start with disabled items, NRZ at index 1 and RZ at index 3;
    // UpdateEyeOptionMasks later relaxes these masks when optics are present.
    const std::array<std::uint32_t, 4> disabled{0, NrzExtAndPowerBits, 0, RzExtAndPowerBits};
    for (std::size_t i = 0; i < 4; ++i) {
        const int mode = i < 2 ? emNrz : emRz, axis = static_cast<int>(i % 2);
        // Mode and axis are captured by value, so each of the four handlers reports its own list
        // to OnListChange.
        Lists_[i] = &root.AddCheckHandler(keys.Lists[i], {.Items = Items(mode, axis), .DisabledMask = disabled[i],
                                                     .AfterChange = [this, mode, axis](THandler& h) {
                                                         OnListChange(mode, axis, static_cast<TCheckSwHandler&>(h));
                                                     }});
    }
    // The reply is filled only for queries; see EyeResReply.
    root.AddGpibStringHandler("Eye:Res", 0, [this](std::string_view p, bool q, std::uint8_t, std::string& reply) {
        EyeResReply(p, q, reply);
    });
    // The start-up states: thresholds are disabled until Custom is chosen, the statistic controls
    // follow the statistic switch, and the display window stays disabled until a measurement mode
    // other than Off is set.
    UpTresh_->SetDisabled(true);
    LowTresh_->SetDisabled(true);
    EnableStatControls();
    DisplWind_->SetDisabled(true);
}

// This reapplies every derived enable state and mask from the current values, for example after a
// recall; the measure after-change runs again so the strip, annotations and accumulation match the
// recalled mode.
void TEyeMeasurement::RefreshEyeHandlers() {
    if (!Measure_) return;
    OnEyeMeasureChange();
    EnableStatControls();
    const bool custom = GetItemIndex(TreshMode_) == 2;
    UpTresh_->SetDisabled(!custom);
    LowTresh_->SetDisabled(!custom);
    if (DatabaseShown()) State().RecomputeRequested = true;
    UpdateEyeOptionMasks();
}

// Mode index 1 (Window) enables the window length and index 2 (Weight) enables the weight;
// Permanent enables neither, and all three are off while the statistic is off.
void TEyeMeasurement::EnableStatControls() {
    if (!Mode_) return;
    const bool on = StatisticOn();
    Mode_->SetDisabled(!on);
    Window_->SetDisabled(!(on && GetItemIndex(Mode_) == 1));
    Weight_->SetDisabled(!(on && GetItemIndex(Mode_) == 2));
}

// This copies the handler values into the engine before each run. For example, with Custom
// thresholds of 75 and 25, the fractions become 0.75 and 0.25; for 10-90 they are 0.9 and 0.1;
// otherwise they are 0.8 and 0.2. Any mode other than RZ runs the engine as NRZ.
void TEyeMeasurement::SyncEngineSettings() {
    TEyeEngine::TSettings& s = Engine_->Settings;
    s.LeftBound = LeftBound_ ? LeftBound_->GetValueAsDouble() : 40;
    s.RightBound = RightBound_ ? RightBound_->GetValueAsDouble() : 60;
    switch (GetItemIndex(TreshMode_)) {
        case 0: s.UpperFraction = 0.9, s.LowerFraction = 0.1; break;
        case 2: s.UpperFraction = UpTresh_->GetValueAsDouble() / 100, s.LowerFraction = LowTresh_->GetValueAsDouble() / 100; break;
        default: s.UpperFraction = 0.8, s.LowerFraction = 0.2; break;
    }
    if (!TreshMode_) s.UpperFraction = 0.8, s.LowerFraction = 0.2;
    Engine_->Mode = Measure() == emRz ? emRz : emNrz;
}

// The bounds stay 2.5 % apart: the one not being set moves.
void TEyeMeasurement::BoundChanged(bool left) {
    // The guard stops the other bound's after-change from adjusting back; TResetOnExit clears it
    // when the block ends. For example, moving the left bound to 70 while the right is at 60 gives
    // 60 < 72.5, so the right bound moves to 72.5.
    if (!BoundGuard_) {
        BoundGuard_ = true;
        TResetOnExit<bool> guard(BoundGuard_, false);
        const double l = LeftBound_->GetValueAsDouble(), r = RightBound_->GetValueAsDouble();
        if (r < l + 2.5) {
            if (left) RightBound_->SetValue(l + 2.5);
            else LeftBound_->SetValue(r - 2.5);
        }
    }
    ResultSettingChanged(true);
}

// Every change of a result setting marks the shown database for a recompute and resyncs the
// engine; redraw also refreshes the eye display record.
void TEyeMeasurement::ResultSettingChanged(bool redraw) {
    State().RecomputeRequested = true;
    SyncEngineSettings();
    if (redraw) Engine_->UpdateEyeDisplayRecord();
}

// ------------------------------------------------------------------------------------ after-changes

void TEyeMeasurement::OnEyeMeasureChange() {
    // On a mode change the annotations, statistics, rows and marker layers all reset. Only a mode
    // other than Off restarts accumulation and rebuilds the strip.
    const int mode = Measure();
    Readouts_->ResetMenuPage();
    Readouts_->ClearAnnotations();
    const int owner = Readouts_->AnnotationOwner();
    if (owner != 1 && owner != mode + 1) Readouts_->ClearAnnotations();
    if (mode == emOff) {
        Readouts_->ResetMenuPage();
        RemoveHint();
    } else {
        // The eye owns the bottom strip and the hit map: the other analysis modes go off.
        Shell_.SwitchOffOtherModes(mkEye);
    }
    // This runs even when the mode turns Off, so the option masks and edit colours still follow
    // the source.
    OnEyeSourceChange();
    if (DisplWind_) DisplWind_->SetDisabled(mode == emOff);
    Readouts_->RefreshSampleModeIcon();
    ResetEyeStatistics();
    Readouts_->ClearEyeRows();
    RemoveMarkerLayers(true);
    if (mode != emOff) {
        RestartEyeAccumulation();
        BuildStrip();
    }
}

void TEyeMeasurement::OnEyeSourceChange() {
    UpdateEyeOptionMasks();
    const int source = Source();
    for (TEditHandler* h : std::initializer_list<TEditHandler*>{WfmsInCycle_, Window_, Weight_, LeftBound_, RightBound_,
                                                              UpTresh_, LowTresh_})
        if (h) h->SetColorSource(source);
    // The strip is rebuilt only while the source is on; accumulation restarts below regardless.
    if (SourceOn(source)) BuildStrip();
    if (Measure() == emOff) return;
    // Waveforms of the old source must not mix with the new one's, whether the new one is on or not.
    RestartEyeAccumulation();
    Readouts_->ReshowEyeAnnotations();
}

void TEyeMeasurement::SwitchOffEyeMeasurement() {
    if (Measure_ && Measure() != emOff) Measure_->SetItemIndex(emOff);
}

// With the statistic off, each parameter gets mode 0 with 128. Otherwise the mode index is passed
// along with the Window length for Window (1) and the Weight length for the other modes, Permanent
// included.
void TEyeMeasurement::ApplyStatModeTo(TParam& param) const {
    if (!StatisticOn()) {
        param.Stat.SetMode(0, 128);
        return;
    }
    const int mode = GetItemIndex(Mode_);
    const int n = static_cast<int>(mode == 1 ? Window_->GetValueAsDouble() : Weight_->GetValueAsDouble());
    param.Stat.SetMode(mode, n);
}

// After a reset the engine waits a full cycle of waveforms before its next run.
void TEyeMeasurement::ResetEyeStatistics() {
    for (auto& list : Params_)
        for (auto& p : list) p->Stat.Clear();
    State().WfmsThisCycle = 0;
    State().NextComputeAt = WfmsInCycle();
}

void TEyeMeasurement::ApplyEyeStatMode() {
    for (auto& list : Params_)
        for (auto& p : list) ApplyStatModeTo(*p);
}

// -------------------------------------------------------------------------------------------- lists

int TEyeMeasurement::ParamCount(int mode) const {
    // Params_ is indexed by the mode value, and only NRZ and RZ have lists; any other mode counts
    // as empty.
    return mode == emNrz || mode == emRz ? static_cast<int>(Params_[static_cast<std::size_t>(mode)].size()) : 0;
}

// Slots count from 1; slot 0 or one past the end yields null, so callers can test the result
// instead of the range.
TParam* TEyeMeasurement::Slot(int mode, int slot) const {
    if (slot < 1 || slot > ParamCount(mode)) return nullptr;
    return Params_[static_cast<std::size_t>(mode)][static_cast<std::size_t>(slot - 1)].get();
}

void TEyeMeasurement::OnListChange(int mode, int axis, TCheckSwHandler& handler) {
    const int item = handler.LastChangedItem();
    // A negative item means the change named no single item, so the lists stay as they are.
    if (item < 0) return;
    if (handler.LastChangedState()) AddEyeParameter(mode, axis, item);
    else RemoveEyeParameter(mode, axis, item);
    BuildStrip();
}

// Duplicates are ignored. At most four parameters are kept per mode: a fifth drops slot 1, the
// oldest, first through its check handler and then directly if it is still listed. The new
// parameter takes the current statistic mode and the last slot.
void TEyeMeasurement::AddEyeParameter(int mode, int axis, int kind) {
    if (mode != emNrz && mode != emRz) return;
    auto& list = Params_[static_cast<std::size_t>(mode)];
    for (const auto& p : list)
        if (p->Axis == axis && p->Kind == kind) return;
    if (list.size() >= 4) UncheckEyeParameter(mode, 1, false);
    if (list.size() >= 4) RemoveEyeParameter(mode, list.front()->Axis, list.front()->Kind);
    auto param = std::make_unique<TParam>(mode, axis, kind);
    ApplyStatModeTo(*param);
    list.push_back(std::move(param));
    Readouts_->BuildEyeAnnotations(static_cast<int>(list.size()), mode);
}

// Later slots move down by one after the erase, so the removed slot number is passed to the
// readouts to shift its annotations.
void TEyeMeasurement::RemoveEyeParameter(int mode, int axis, int kind) {
    if (mode != emNrz && mode != emRz) return;
    auto& list = Params_[static_cast<std::size_t>(mode)];
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->Axis == axis && p->Kind == kind; });
    if (it == list.end()) return;
    const int slot = static_cast<int>(it - list.begin()) + 1;
    list.erase(it);
    Readouts_->RemoveSlotAnnotations(mode, slot);
}

// The parameter is taken off through its check box so the handler state and undo stay in step.
// Without a list handler it is removed directly.
void TEyeMeasurement::UncheckEyeParameter(int mode, int slot, bool undoStep) {
    TParam* p = Slot(mode, slot);
    if (!p) return;
    TCheckSwHandler* list = List(mode, p->Axis);
    if (!list) {
        RemoveEyeParameter(mode, p->Axis, p->Kind);
        return;
    }
    if (undoStep)
        if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    // The handler's after-change unlists the parameter.
    const int axis = p->Axis, kind = p->Kind;
    // Axis and kind were copied first because the removal that SetBit triggers destroys p; when
    // SetBit returns false, the parameter is unlisted here instead.
    if (!list->SetBit(kind, false)) RemoveEyeParameter(mode, axis, kind);
}

// One undo step covers the whole clear. Slots are taken from the last down, so the slot numbers
// still to be visited stay valid as entries are erased.
void TEyeMeasurement::RemoveAllEyeParameters() {
    const int mode = Measure() == emRz ? emRz : emNrz;
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    for (int slot = ParamCount(mode); slot >= 1; --slot) UncheckEyeParameter(mode, slot, false);
}

void TEyeMeasurement::UpdateEyeOptionMasks() {
    TCheckSwHandler* nrz = List(emNrz, eaY);
    TCheckSwHandler* rz = List(emRz, eaY);
    if (!nrz || !rz) return;
    // Having optics leaves only the power items disabled; without optics the wider masks apply and
    // any checked item among them is cleared.
    if (HasOptics && HasOptics()) {
        nrz->SetDisabledMask(PowerBits);
        rz->SetDisabledMask(PowerBits);
        return;
    }
    nrz->SetDisabledMask(NrzExtAndPowerBits);
    rz->SetDisabledMask(RzExtAndPowerBits);
    // Each cleared bit reaches the after-change, which unlists its parameter.
    if (nrz->GetMask() & NrzExtAndPowerBits) nrz->SetMask(nrz->GetMask() & ~NrzExtAndPowerBits);
    if (rz->GetMask() & RzExtAndPowerBits) rz->SetMask(rz->GetMask() & ~RzExtAndPowerBits);
}

// -------------------------------------------------------------------------------------------- cycle

bool TEyeMeasurement::DatabaseShown() const {
    // The display reports this fixed name when no database is on screen; any other name means a
    // database is shown.
    return Shell_.Display().GetSourceName() != "NONEDATABASEATTHESCREEN";
}

TSignalObj* TEyeMeasurement::Record(int source) const {
    TSignalRecords* records = Shell_.Records();
    return records && source >= 0 && source <= LastEyeSource ? records->FindRecord(source) : nullptr;
}

bool TEyeMeasurement::SourceOn(int source) const {
    const TSignalRecords* records = Shell_.Records();
    return records && source >= 0 && source <= LastEyeSource && records->SignalsOn().IsOn(source);
}

// Without the power callbacks, the zero power and demo value fall back to 0 and the gain to 1.
TEyeParamInputs TEyeMeasurement::Inputs(const TSignalObj* record) const {
    TEyeParamInputs in;
    in.Record = record;
    in.ExtRatioCorrectionDb = ReadSetting(Shell_.CommandTree(), CalibrationKeys.OEExtinctionCorrection, 0);
    in.StoredZeroPower = Power.StoredZeroPower ? Power.StoredZeroPower() : 0;
    in.DemoValue = Power.DemoValue ? Power.DemoValue() : 0;
    in.ConversionGain = Power.ConversionGain ? Power.ConversionGain() : 1;
    return in;
}

void TEyeMeasurement::ComputeSlot(TParam& param, bool addToStat) {
    const int source = Source();
    ComputeEyeParameter(*Engine_, Inputs(Record(source)), param);
    // Undefined values are left out of the statistics, so the count holds only valid results.
    if (addToStat && !IsUndefinedValue(param.Value)) param.Stat.Add(1, param.Value);
}

// There are two paths. With a database shown, the engine runs once per recompute request, and each
// listed parameter gets a single fresh value. Otherwise each new waveform of the source enters the
// histogram, power parameters are computed per waveform, and the other parameters wait for enough
// waveforms.
void TEyeMeasurement::UpdateEyeMeasurements() {
    const int mode = Measure();
    if (mode == emOff || !BindHist()) return;
    SyncEngineSettings();
    EyeEngineState& s = State();
    auto& list = Params_[static_cast<std::size_t>(mode)];
    const int source = Source();
    if (DatabaseShown()) {
        // A shown database does not change between requests, so with no request nothing is
        // recomputed.
        if (!s.RecomputeRequested) return;
        for (auto& p : list) p->Stat.Clear();
        UpdateEyeOptionMasks();
        if (!Readouts_->StripBuilt()) BuildStrip();
        // The shown database converts with Ch1's record.
        TSignalObj* ch1 = Record(ssCh1);
        ++EngineRuns;
        const bool found = mode == emNrz ? Engine_->RunNrzEyeEngine() : Engine_->RunRzEyeEngine();
        if (found)
            for (std::size_t i = 0; i < list.size(); ++i) {
                ComputeEyeParameter(*Engine_, Inputs(ch1), *list[i]);
                if (!IsUndefinedValue(list[i]->Value)) list[i]->Stat.Add(1, list[i]->Value);
                Readouts_->DrawEyeParamCells(mode, static_cast<int>(i) + 1);
                ValueAnnotated(static_cast<int>(i) + 1);
            }
        s.RecomputeRequested = false;
        return;
    }
    UpdateEyeOptionMasks();
    TSignalObj* record = Record(source);
    // Each record is consumed once: clearing its flag keeps the same waveform from entering the
    // histogram twice.
    if (!record || !SourceOn(source) || !record->ChangedFlag(EyeChangedConsumer)) return;
    record->ClearChangedFlag(EyeChangedConsumer);
    AddSignalToHist(*Shell_.FullHist(), *record);
    ++s.WfmsThisCycle;
    if (DisplayWindowOn()) SendDrawParams(Engine_->DrawParams());
    if (!Readouts_->StripBuilt()) BuildStrip();

    const bool statistic = StatisticOn();
    const int cycle = WfmsInCycle();
    for (std::size_t i = 0; i < list.size(); ++i) {
        TParam& p = *list[i];
        // Power parameters are computed on every waveform and do not wait for the engine.
        const bool power = IsEyePowerParam(p.Axis, p.Kind);
        if (power) {
            ComputeSlot(p, true);
            ValueAnnotated(static_cast<int>(i) + 1);
        }
        const auto n = static_cast<long long>(p.Stat.Count);
        char text[64];
        // With the statistic on, the cell shows the cycle count over the waveforms so far; for
        // example, a count of 3, a cycle of 256 and 10 waveforms in this cycle gives "3 / 778".
        if (statistic && !power) std::snprintf(text, sizeof text, "%lld / %lld", n, cycle * n + s.WfmsThisCycle);
        else std::snprintf(text, sizeof text, "    %lld", n);
        Readouts_->WriteCountCell(static_cast<int>(i) + 1, text);
    }
    // With the statistic on, the engine runs each full cycle. Otherwise it first runs at the cycle
    // count and then every cycle/16 waveforms: with a cycle of 256 that is 256, 272, 288 and so
    // on, while the count keeps growing.
    if (!(statistic ? s.WfmsThisCycle >= cycle : s.WfmsThisCycle >= s.NextComputeAt)) return;
    ++EngineRuns;
    const bool found = mode == emNrz ? Engine_->RunNrzEyeEngine() : Engine_->RunRzEyeEngine();
    s.EyeNotFound = !found;
    if (found) {
        if (!Readouts_->StripBuilt()) BuildStrip();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (IsEyePowerParam(list[i]->Axis, list[i]->Kind)) continue;
            ComputeSlot(*list[i], true);
            Readouts_->DrawEyeParamCells(mode, static_cast<int>(i) + 1);
            ValueAnnotated(static_cast<int>(i) + 1);
        }
    }
    if (statistic) s.WfmsThisCycle = 0;
    else s.NextComputeAt += cycle / 16;
    // When no eye is found, the hint is shown and counting starts again, so the next try waits a
    // whole cycle.
    if (s.EyeNotFound) {
        ShowHint("EyeMessage2");
        s.WfmsThisCycle = 0;
        s.NextComputeAt = cycle;
    } else {
        RemoveHint();
    }
}

// The shown slot's annotations follow each of its values: shown while defined, hidden while not.
void TEyeMeasurement::ValueAnnotated(int slot) {
    // Only the slot currently shown has annotation layers to refresh.
    if (slot == Readouts_->ShownSlot()) Readouts_->RefreshAnnotationLayers();
}

// The histogram is rebound on each call, and a missing histogram stops accumulation and
// measurement.
bool TEyeMeasurement::BindHist() {
    Engine_->SetHist(Shell_.FullHist());
    return Engine_->HasHist();
}

// The histogram is cleared together with the counters and the statistics, so results never mix
// waveforms gathered under old settings.
void TEyeMeasurement::RestartEyeAccumulation() {
    if (!BindHist()) return;
    SyncEngineSettings();
    Engine_->ClearAccumulation();
    if (Measure() != emOff) ShowHint("EyeMessage1");
    State().WfmsThisCycle = 0;
    State().NextComputeAt = WfmsInCycle();
    for (auto& list : Params_)
        for (auto& p : list) p->Stat.Clear();
}

// Building the strip also asks for a recompute, so a shown database fills the new cells.
void TEyeMeasurement::BuildStrip() {
    if (Measure() == emOff) return;
    Readouts_->BuildEyeStrip();
    State().RecomputeRequested = true;
}

// One engine hint at a time: a new one replaces the last.
void TEyeMeasurement::ShowHint(const char* key) {
    // A HintId of 0 means no hint is shown.
    EyeEngineState& s = State();
    if (s.HintId != 0) Shell_.Display().RemoveHint(s.HintId);
    s.HintId = Shell_.Display().PushOrRefreshHint(0, Shell_.LangStr(key), 0, 0, 0);
}

void TEyeMeasurement::RemoveHint() {
    EyeEngineState& s = State();
    if (s.HintId != 0) Shell_.Display().RemoveHint(s.HintId);
    s.HintId = 0;
}

// The drawing parameters reach the overlay only when the display window is on, a mode is set and
// the display offers a scope panel. The layer class is registered before the source's layer is
// looked up.
void TEyeMeasurement::SendDrawParams(const EyeDrawParams& params) {
    if (!DisplayWindowOn() || Measure() == emOff) return;
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    TScopeCRT* panel = display ? display->Panel() : nullptr;
    if (!panel) return;
    RegisterEyeParamLayerClass(panel->OverlayClasses());
    if (auto* layer = dynamic_cast<T_Eye_ParamLayer*>(panel->EyeParamsLayer(Source()))) layer->SetParams(params);
}

// Marker layer 1 always goes; layer 2 goes only on a mode change.
void TEyeMeasurement::RemoveMarkerLayers(bool both) {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    TScopeCRT* panel = display ? display->Panel() : nullptr;
    if (!panel) return;
    panel->FreeMarkerLayer(1);
    if (both) panel->FreeMarkerLayer(2);
}

// ------------------------------------------------------------------------------------------ results

std::string TEyeMeasurement::EyeParamSourceName(const TParam& param) const {
    // Power parameters are named without a source; all the others append the source's short name
    // in brackets.
    const auto list = EyeParamList(param.Mode, param.Axis);
    if (param.Kind >= list.size()) return {};
    std::string name = Shell_.LangStr(list[param.Kind].NameKey);
    if (IsEyePowerParam(param.Axis, param.Kind)) return name;
    return name + " (" + SourceShortName(Source()) + ")";
}

// This answers "Eye:Res?" when a mode is set. "LIST" gives one line per slot. "N" gives slot N's
// latest value, and "N:stat" gives a statistic, so "2:mean" asks for slot 2's MEAN. With the
// header on, the reply starts with ":" and the trimmed parameter.
void TEyeMeasurement::EyeResReply(std::string_view parameter, bool isQuery, std::string& reply) {
    const int mode = Measure();
    if (!isQuery || mode == emOff) return;
    const std::string text = Trim(parameter);
    if (Shell_.CommandTree() && Shell_.CommandTree()->HeaderOn()) reply += ":" + text + " ";
    const int count = ParamCount(mode);
    if (Upper(text).rfind("LIST", 0) == 0) {
        reply += "\r\n";
        for (int slot = 1; slot <= count; ++slot)
            reply += std::to_string(slot) + "  " + EyeParamSourceName(*Slot(mode, slot)) + "\r\n";
        return;
    }
    const std::size_t colon = text.find(':');
    const std::string number = Trim(std::string_view(text).substr(0, colon));
    const std::string statistic = colon == std::string::npos ? "" : Trim(std::string_view(text).substr(colon + 1));
    int slot = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), slot);
    // The whole number text must parse and fall within 1 to count; for example, "2x" or "0" falls
    // through to the error reply.
    if (ec == std::errc() && end == number.data() + number.size() && slot >= 1 && slot <= count) {
        reply += EyeStatQuery(slot, statistic, mode);
        return;
    }
    // With no parameters listed in the mode, any number is answered as if the measurement were
    // off.
    reply += count > 0 ? "INVALID NUMBER OF PARAMETER" : "Eye Measure OFF";
}

// The statistic name matches by prefix after upper-casing, so "mean" or "MEANVAL" both select
// MEAN.
std::string TEyeMeasurement::EyeStatQuery(int slot, std::string_view statistic, int mode) {
    const TParam* p = Slot(mode, slot);
    if (!p) return "INVALID NUMBER OF PARAMETER";
    if (statistic.empty()) return ValueText(p->Value, p->Unit);
    const std::string name = Upper(statistic);
    const TModedStat& st = p->Stat;
    const bool any = st.Count > 0;
    const auto starts = [&name](const char* s) { return name.rfind(s, 0) == 0; };
    if (starts("CYCLE")) return std::to_string(st.Count);
    // This counts the waveforms used: full cycles times the cycle length plus those of the current
    // cycle.
    if (starts("WFM")) return std::to_string(static_cast<long long>(WfmsInCycle()) * st.Count + State().WfmsThisCycle);
    // The statistics keep their unit while the latest value is undefined.
    if (starts("MIN")) return ValueText(any ? st.Min : UndefinedValue, p->StatUnit);
    if (starts("MAX")) return ValueText(any ? st.Max : UndefinedValue, p->StatUnit);
    if (starts("MEAN")) return ValueText(any ? st.Mean : UndefinedValue, p->StatUnit);
    // A standard deviation needs at least two values; with fewer the reply is the undefined value.
    if (starts("STDDEV")) return ValueText(st.Count >= 2 ? st.StdDev : UndefinedValue, p->StatUnit);
    return "BAD STATISTIC PARAMETER";
}

}  // namespace vt
