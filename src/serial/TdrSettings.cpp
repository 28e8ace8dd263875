/*
 * Creates and rules the command-tree settings of the TDR and TDT modes. These are, per channel,
 * the generator destination, polarity, vertical scales, reference levels and normalization; per
 * source, the measured parameters and time margins; and, shared, the mode, horizontal unit,
 * velocity factor, measurement switch, measured source and margin view. CreateTDRHandlers must run
 * first, and RefreshTDRHandlers then hooks layer changes, applies the enable rules and sets
 * Refreshed_, without which a normalize switch starts nothing. Each handler's after-change
 * callback leads to a rule method that enables or disables related handlers and calls the optional
 * Hooks. Callbacks left in the command tree or panel check the Alive_ weak pointer before touching
 * this object.
 */
#include "serial/TdrSettings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "acq/AcqSettingKeys.h"
#include "acq/DerivedSettingKeys.h"
#include "acq/HeldRuns.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/TdrUnits.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/TdrSettingKeys.h"
#include "core/DotNumberText.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/MenuKinds.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/SourceHandlers.h"
#include "display/AnnotationLayer.h"
#include "display/DisplayPanel.h"
#include "display/MarkerLayers.h"
#include "display/ScopeDisplayServices.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettings.h"
#include "serial/SerialSettingKeys.h"
#include "serial/TdrChannelCalibration.h"
#include "serial/TdrNormalization.h"
#include "serial/TdrReadouts.h"

namespace vt {

namespace {

// Item indexes of the destination list "Off,G1,G2,External"; DestG1 and DestG2 also serve as bit
// positions in the other channel's disabled mask.
constexpr int DestOff = 0, DestG1 = 1, DestG2 = 2, DestExternal = 3;
// Item indexes of the mode list "Off,TDR,TDT".
constexpr int ModeOff = 0, ModeTdr = 1, ModeTdt = 2;
// Operator item indexes of a math function: the first is set while a channel is normalized, the
// second is put back when the saved operator cannot be used.
constexpr int NormalizedOperator = 17;
constexpr int PlainOperator = 4;
// While a channel is normalized its record length is capped at the first value; it is freed back
// to the second afterwards.
constexpr int NormalizedRecLenMax = 2048;
constexpr int RecLenMax = 4096;
// A margin is a column from 0 to 4000 over ten divisions, so 400 columns make one division; a
// record spans 10.24 divisions.
constexpr int MarginColumns = 4000;
constexpr double DivisionsPerRecord = 10.24;

// Any channel other than TdrChannel2 is treated as channel 1.
std::string ChannelNode(int channel) { return channel == TdrChannel2 ? "TDR:Ch2:" : "TDR:Ch1:"; }
int TdrChannelNumber(int channel) { return channel == TdrChannel2 ? 2 : 1; }
const TFunctionKeys& FunctionKeysOf(int channel) { return FunctionKeys(channel == TdrChannel2 ? 1 : 0); }

// Builds an edit configuration whose coarse and fine steps both snap to the grid.
TEditConfig Real(double lo, double def, double hi, double coarse, double fine, double finest, const char* units) {
    return TEditConfig{.Minimum = lo, .Default = def, .Maximum = hi, .CoarseStep = coarse, .CoarseKind = skGrid,
                       .FineStep = fine, .FineKind = skGrid, .Resolution = finest, .Units = units, .FormatMode = 3,
                       .Digits = 5};
}

// These helpers accept a null handler: Index reads it as item 0 and On as off, so a missing Mode_
// counts as ModeOff.
int Index(const TRadioSwHandler* h) { return h ? h->GetItemIndex() : 0; }
bool On(const TOnOffHandler* h) { return h && h->GetOn(); }
void Disable(THandler* h, bool disabled) {
    if (h) h->SetDisabled(disabled);
}

}  // namespace

// Maps sources 0..3 (Ch1, Ch2, NormCh1, NormCh2) to the signal index of their record and layer;
// any other source maps to 0.
int TdrSignalOfChannel(int source) {
    static constexpr int Signals[4] = {0, 2, 4, 5};
    return source >= 0 && source < 4 ? Signals[source] : 0;
}

// ------------------------------------------------------------------------------------ registration

void TTdrSettings::RegisterChannel(int channel) {
    TSpider& root = Shell_.CommandTree()->Root();
    const std::string node = ChannelNode(channel);
    TChannelHandlers& c = Channels_.at(Slot(channel));
    const TTdrChannelKeys& keys = TdrChannelKeys(channel);
    // A new destination recomputes which generators the other channel may still choose.
    c.Destination = &root.AddRadioHandler(keys.Destination, {.Items = "Off,G1,G2,External", .AfterChange = [this, channel](THandler&) {
                                                                      UpdateTdrChannelDestinations(channel);
                                                                  }});
    c.Polar = &root.AddRadioHandler(keys.Polar, {.Items = "Pos,Neg"});
    c.VertScale = &root.AddRadioHandler(keys.VertScale, {.Items = "Volt,Rho,Ohm", .AfterChange = [this, channel](THandler&) {
                                                                 if (Hooks.UpdateChannelScaleMnemonics) Hooks.UpdateChannelScaleMnemonics(channel);
                                                                 Shell_.Serial().UpdateTdrExcess();
                                                             }});
    // A change made while the TDT scale is disabled updates nothing.
    c.VertTDTScale = &root.AddRadioHandler(keys.VertTDTScale, {.Items = "Volt,Gain", .AfterChange = [this, channel](THandler& h) {
                                                                       if (h.IsDisabled()) return;
                                                                       if (Hooks.UpdateChannelScaleMnemonics) Hooks.UpdateChannelScaleMnemonics(channel);
                                                                       Shell_.Serial().UpdateTdrExcess();
                                                                   }});
    c.DoVertCalibr = &root.AddRightCommandHandler(node + "DoVertCalibr", [this, channel](THandler& h) {
        if (ChannelCalibration) ChannelCalibration->DoVertCalibr(channel, h);
    });
    const auto keyed = [&](const TRealKey& key, const TEditConfig& config) {
        return &root.AddDoubleEditHandler(key, {.Config = config});
    };
    c.RefAmpl = keyed(keys.RefAmpl, Real(0.01, keys.RefAmpl.Start, 0.5, 0.01, 0.001, 0.0001, "V"));
    c.RefTDTAmpl = keyed(keys.RefTDTAmpl, Real(0.01, keys.RefTDTAmpl.Start, 0.5, 0.01, 0.001, 0.0001, "V"));
    c.RefTDTZero = keyed(keys.RefTDTZero, Real(-1, keys.RefTDTZero.Start, 1, 0.01, 0.0005, 0.00005, "V"));
    c.BaseLine = keyed(keys.BaseLine, Real(-1, keys.BaseLine.Start, 1, 0.01, 0.0005, 0.00005, "V"));
    c.RefPlane = keyed(keys.RefPlane, Real(0, keys.RefPlane.Start, 1e-7, 1e-10, 1e-12, 1e-13, "s"));
    const TTdrOwnChannelKeys& own = TdrOwnKeys.Channel[Slot(channel)];
    // A new normalization time recomputes the correction only while the channel is normalized.
    c.NormTime = &root.AddDoubleEditHandler(own.NormTime, {.Config = Real(1e-11, 5e-11, 1e-8, 1e-11, 1e-12, 1e-13, "s"),
                                                           .AfterChange = [this, channel](THandler&) { OnNormTimeChange(channel); }});
    // The state before the change is kept so that OnNormalizeChange can tell a real switch from a
    // repeated value.
    c.Normalize = &root.AddOnOffHandler(own.Normalize, {.BeforeChange = [this, channel](THandler& h) {
                                                                 NormalizeBefore_.at(Slot(channel)) = static_cast<TOnOffHandler&>(h).GetOn();
                                                             },
                                                             .AfterChange = [this, channel](THandler& h) { OnNormalizeChange(channel, h); }});
}

void TTdrSettings::RegisterSource(int source) {
    TSpider& root = Shell_.CommandTree()->Root();
    const TTdrSourceKeys& keys = TdrOwnKeys.Source.at(static_cast<std::size_t>(source));
    TSourceHandlers& s = Sources_.at(static_cast<std::size_t>(source));
    // The parameters feed the measurements, which come with their own work.
    auto params = [this, source](int side) {
        return [this, source, side](THandler& h) {
            const auto& list = static_cast<TCheckSwHandler&>(h);
            // The index of a removed parameter is looked up before RemoveReflectionParam runs,
            // while the parameter is still in the list; an added one reports -1.
            const int removed = list.LastChangedState() ? -1 : Params.Find(side, source, list.LastChangedItem());
            if (list.LastChangedState())
                Params.AddReflectionParam(side, source, list.LastChangedItem());
            else
                Params.RemoveReflectionParam(side, source, list.LastChangedItem());
            if (Readouts) Readouts->AfterListChange(removed);
        };
    };
    s.TdrParams = &root.AddCheckHandler(keys.TdrParams, {.Items = "MinReflect,MaxReflect", .AfterChange = params(TdrSideReflection)});
    s.TdtParams = &root.AddCheckHandler(keys.TdtParams, {.Items = "PropDelay,Gain,DbGain", .AfterChange = params(TdrSideTransmission)});
    // A fifth parameter evicts the oldest through its own check list.
    Params.Uncheck = [this](int side, int src, int item) {
        const TSourceHandlers& h = Sources_.at(static_cast<std::size_t>(src));
        TCheckSwHandler* list = side == TdrSideTransmission ? h.TdtParams : h.TdrParams;
        if (list) list->SetBit(item, false);
    };
    // The edited value is a column; OnFormat shows it as a time through MarginText, and OnCorrect
    // turns a typed time back into a column.
    auto margin = [this](double lo, double hi, double def) {
        TEditConfig config{.Minimum = lo, .Default = def, .Maximum = hi, .CoarseStep = 80, .CoarseKind = skGrid, .FineStep = 1,
                           .FineKind = skGrid, .Resolution = 1};
        // Shown as the time (or distance) at the column; typed as a time.
        config.OnFormat = [this](TEditHandler&, double column) { return MarginText(column); };
        config.OnCorrect = [this](TEditHandler&, double time) { return MarginColumnOfTime(time); };
        return config;
    };
    // The right margin stays above the left one: setting the left to 500 while the right is 400
    // moves the right to 501, and the right margin's handler likewise pulls the left to one below
    // it.
    s.LeftMargins = &root.AddIntEditHandler(keys.LeftMargins, {.Config = margin(1, 3999, 0), .AfterChange = [this, source](THandler&) {
                                                                        const TSourceHandlers& m = Sources_.at(static_cast<std::size_t>(source));
                                                                        if (m.RightMargins->GetValue() <= m.LeftMargins->GetValue())
                                                                            m.RightMargins->SetValue(m.LeftMargins->GetValue() + 1);
                                                                        ShowMarginsLayer();
                                                                    }});
    s.RightMargins = &root.AddIntEditHandler(keys.RightMargins, {.Config = margin(1, 4000, 4000),
                                                                     .AfterChange = [this, source](THandler&) {
                                                                         const TSourceHandlers& m = Sources_.at(static_cast<std::size_t>(source));
                                                                         if (m.LeftMargins->GetValue() >= m.RightMargins->GetValue())
                                                                             m.LeftMargins->SetValue(m.RightMargins->GetValue() - 1);
                                                                         ShowMarginsLayer();
                                                                     }});
}

void TTdrSettings::CreateTDRHandlers() {
    TCommandTree* tree = Shell_.CommandTree();
    TSpider& root = tree->Root();
    // Sources 0 and 1 are registered with their channels, while sources 2 and 3 follow MeasSource_
    // and ViewMargins_.
    RegisterChannel(TdrChannel1);
    RegisterSource(0);
    RegisterChannel(TdrChannel2);
    RegisterSource(1);
    // A switch of the mode takes the channels from a held run: it ends before the mode changes.
    Mode_ = &root.AddRadioHandler(TdrKeys.Mode, {.Items = "Off,TDR,TDT",
                                               .BeforeChange = [this](THandler& h) {
                                                   HeldRunsOf(Shell_).EndOnChangeFromOutside(h, THeldRunEnd::ModeSwitch);
                                               },
                                               .AfterChange = [this](THandler&) { OnModeChange(); }});
    ChSelect_ = &root.AddRadioHandler(SerialKeys.TdrChannelSelect, {.Items = "Ch1,Ch2"});
    // The top text is updated before OnHorScaleChange recomputes which unit fields are enabled.
    HorScale_ = &root.AddRadioHandler(TdrOwnKeys.HorScale, {.Items = "Time,Meter,Foot,Inch", .AfterChange = [this](THandler&) {
                                                           Shell_.Display().TopTextUpdateAll();
                                                           OnHorScaleChange();
                                                       }});
    Unit_ = &root.AddRadioHandler(TdrKeys.Unit, {.Items = "Velocity, DielConst", .AfterChange = [this](THandler&) { OnHorScaleChange(); }});
    // A new velocity factor sets the dielectric constant and back; the limits keep both inside each
    // other's range. Values the program set itself do not echo.
    Velos_ = &root.AddDoubleEditHandler(TdrKeys.Velos, {.Config = Real(0.1, 1, 1, 0.05, 0.005, 1e-7, ""), .AfterChange = [this](THandler& h) {
                                                          // With the limits shown, a velocity factor of 0.5
                                                          // sets the dielectric constant to 1/(0.5·0.5) = 4,
                                                          // and a constant of 4 sets the factor back to 0.5.
                                                          // The lowest factor, 0.1, gives 100, which is the
                                                          // constant's maximum.
                                                          if (ProgramSetsVelocity_ || h.GetWhoChangedRaw() == wcvProgram) return;
                                                          const double v = Velos_->GetValue();
                                                          ProgramSetsVelocity_ = true;
                                                          DielConst_->SetValue(1 / (v * v));
                                                          ProgramSetsVelocity_ = false;
                                                          if (Hooks.UpdateTimebaseScales) Hooks.UpdateTimebaseScales();
                                                      }});
    DielConst_ = &root.AddDoubleEditHandler(TdrKeys.DielConst, {.Config = Real(1, 1, 100, 5, 0.01, 1e-6, ""), .AfterChange = [this](THandler& h) {
                                                                  if (ProgramSetsVelocity_ || h.GetWhoChangedRaw() == wcvProgram) return;
                                                                  ProgramSetsVelocity_ = true;
                                                                  Velos_->SetValue(1 / std::sqrt(DielConst_->GetValue()));
                                                                  ProgramSetsVelocity_ = false;
                                                                  if (Hooks.UpdateTimebaseScales) Hooks.UpdateTimebaseScales();
                                                              }});
    Measure_ = &root.AddOnOffHandler(TdrKeys.Measure, {.AfterChange = [this](THandler&) { OnMeasureChange(); }});
    // With no panel every source counts as shown, so nothing is refused.
    const auto shown = [this](int item) {
        auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
        TScopeCRT* panel = display ? display->Panel() : nullptr;
        return !panel || panel->LayersOfSignals().Layer(TdrSignalOfChannel(item)) != nullptr;
    };
    // A remote command naming a source whose record has no layer on the screen (the item the
    // layer-change hook greys in the menu) is refused and the source stays. A setup line is applied as
    // before: the layers of the sources it switches on appear only once their records are drawn.
    MeasSource_ = &root.AddRefusing<TRadioSwHandler>(
        SerialKeys.TdrSource,
        {.Refuses = [shown](const TRadioSwHandler& self, std::string_view value) {
             // A name that is not an item (index -1) is not refused here.
             const int index = self.FindItem(value);
             return index >= 0 && !shown(index);
         }},
        TRadioOptions{.Items = "Ch1,Ch2,NormCh1,NormCh2", .AfterChange = [this](THandler&) { ShowMarginsLayer(); }});
    ViewMargins_ = &root.AddOnOffHandler(SerialKeys.TdrViewMargins, {.AfterChange = [this](THandler&) { ShowMarginsLayer(); }});
    RegisterSource(2);
    RegisterSource(3);

    // A setup that carried a running normalization recalls it off: its reference belongs to the
    // connections of that day.
    const auto previous = tree->OnAfterSettingsLoad;
    // The handler installed before this one runs first, and the clear runs only while these
    // settings still exist.
    tree->OnAfterSettingsLoad = [this, previous, alive = std::weak_ptr<bool>(Alive_)] {
        if (previous) previous();
        if (!alive.expired()) ApplyPendingTdrClear();
    };
}

// Dereferences handlers created by CreateTDRHandlers, so it runs after that method.
void TTdrSettings::RefreshTDRHandlers() {
    if (auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display()))
        if (TScopeCRT* panel = display->Panel()) {
            auto previous = panel->LayersOfSignals().OnChange;
            // The panel may outlive these settings: the hook asks whether they are still there.
            panel->LayersOfSignals().OnChange = [this, previous, alive = std::weak_ptr<bool>(Alive_)](TLayersOfSignals& layers) {
                if (previous) previous(layers);
                if (!alive.expired()) OnLayersChange();
            };
        }
    OnModeChange();
    for (int channel : {TdrChannel1, TdrChannel2}) {
        const TChannelHandlers& c = Channel(channel);
        if (Hooks.UpdateChannelScaleMnemonics) Hooks.UpdateChannelScaleMnemonics(channel);
        if (!c.VertTDTScale->IsDisabled() && Hooks.UpdateChannelScaleMnemonics) Hooks.UpdateChannelScaleMnemonics(channel);
    }
    UpdateTdrChannelChoice();
    if (Hooks.UpdateGeneratorOutputs) Hooks.UpdateGeneratorOutputs();
    Refreshed_ = true;
}

// ------------------------------------------------------------------------------------ state

bool TTdrSettings::HasGenerators() const {
    const TInstrumentIdentityUnit* identity = const_cast<TShell&>(Shell_).Identity();
    return identity && identity->Identity.HasOptGenerators();
}

// Without the generator option the mode reads as off whatever its handler holds.
bool TTdrSettings::IsTdrActive() const { return HasGenerators() && Index(Mode_) != ModeOff; }

bool TTdrSettings::TdrModeIsTdr() const { return HasGenerators() && Index(Mode_) == ModeTdr; }

// Returns 0 when TDR is inactive, the channel is unknown, its destination is Off or its
// normalization form is open (unless that check is skipped). Otherwise, in TDR it returns the
// VertScale item (Volt 0, Rho 1, Ohm 2), and in TDT it returns 3 for Gain and 0 for Volt.
int TTdrSettings::TdrChannelState(int channel, bool ignoreNormForm) const {
    if (!IsTdrActive() || (channel != TdrChannel1 && channel != TdrChannel2)) return 0;
    const TChannelHandlers& c = Channel(channel);
    if (Index(c.Destination) == DestOff) return 0;
    if (!ignoreNormForm && Normalization && Normalization->FormOpenFor(channel)) return 0;
    if (TdrModeIsTdr()) return Index(c.VertScale);
    return Index(c.VertTDTScale) == 1 ? 3 : 0;
}

double TTdrSettings::TdrVelocityFactor() const {
    // Item 0 of the unit is Velocity and reads the factor directly; otherwise it is derived, so a
    // dielectric constant of 2.25 gives 1/1.5 ≈ 0.667.
    if (Index(Unit_) == 0) return Velos_ ? Velos_->GetValue() : 1.0;
    return DielConst_ ? 1 / std::sqrt(DielConst_->GetValue()) : 1.0;
}

int TTdrSettings::TdrDistanceUnit() const { return Index(HorScale_); }

// ------------------------------------------------------------------------------------ rules

void TTdrSettings::UpdateTdrChannelDestinations(int channel) {
    const int other = channel == TdrChannel1 ? TdrChannel2 : TdrChannel1;
    TChannelHandlers& c = Channels_.at(Slot(channel));
    TChannelHandlers& o = Channels_.at(Slot(other));
    const int page = channel == TdrChannel1 ? 0 : 1;
    // A channel takes part only while TDR is active and its page of the channel choice is not
    // greyed.
    const bool available = IsTdrActive() && !(ChSelect_->GetDisabledMask() & (1u << page));
    const int dest = Index(c.Destination);
    // A generator drives one channel only.
    o.Destination->SetDisabledMask(0);
    if (available && (dest == DestG1 || dest == DestG2)) {
        o.Destination->SetDisabledMask(1u << dest);
        if (Index(o.Destination) == dest) o.Destination->SetItemIndex(DestOff);
    }
    c.Destination->SetDisabled(!available);
    const bool inUse = available && Index(c.Destination) != DestOff;
    const int d = Index(c.Destination);
    Disable(c.NormTime, !inUse);
    Disable(c.Normalize, !inUse);
    Disable(c.DoVertCalibr, !inUse);
    // Polarity can be edited only for an external destination.
    Disable(c.Polar, !(inUse && d == DestExternal));
    // A generator output is always an inverted step.
    if (d == DestG1 || d == DestG2) c.Polar->SetItemIndex(1);
    const bool tdr = inUse && TdrModeIsTdr();
    const bool tdt = inUse && Index(Mode_) == ModeTdt;
    Disable(c.VertScale, !tdr);
    Disable(c.RefAmpl, !tdr);
    Disable(c.BaseLine, !tdr);
    Disable(c.VertTDTScale, !tdt);
    Disable(c.RefTDTAmpl, !tdt);
    Disable(c.RefTDTZero, !tdt);
    Disable(c.RefPlane, !inUse);
    if (Hooks.UpdateChannelScaleMnemonics) Hooks.UpdateChannelScaleMnemonics(channel);
    Shell_.Serial().UpdateTdrExcess();
    if (Hooks.UpdateGeneratorOutputs) Hooks.UpdateGeneratorOutputs();
}

void TTdrSettings::UpdateTdrChannelChoice() {
    if (!ChSelect_) return;
    const bool ch1 = ReadSetting(Shell_.CommandTree(), ChannelKeySet[0].Display, true);
    const bool ch2 = ReadSetting(Shell_.CommandTree(), ChannelKeySet[1].Display, true);
    std::uint32_t mask = 0;
    // Bit 0 greys Ch1 and bit 1 greys Ch2, each when that channel's display is off; both off gives
    // a mask of 3.
    if (!(ch1 && ch2)) mask = (ch1 ? 0u : 1u) | (ch2 ? 0u : 2u);
    ChSelect_->SetDisabledMask(mask);
    const int page = ChSelect_->GetItemIndex();
    // When the selected page's channel is hidden, the other page is chosen even if it is hidden as
    // well.
    if ((page == 0 && !ch1) || (page == 1 && !ch2)) ChSelect_->SetItemIndex(1 - page);
    UpdateTdrChannelDestinations(TdrChannel1);
    UpdateTdrChannelDestinations(TdrChannel2);
}

void TTdrSettings::OnModeChange() {
    // A mode switch forgets the calibrated flags and warnings of both channels.
    Calibrated_ = {};
    Warned_ = {};
    WithdrawUncalibratedWarnings();
    if (Hooks.ResetMenuPage) Hooks.ResetMenuPage();
    // The scales are computed again in time units and back.
    if (Index(HorScale_) != 0) {
        const int unit = Index(HorScale_);
        // Any index written back here is the one read just before, so the user's unit survives.
        HorScale_->SetItemIndex(0);
        if (Hooks.UpdateTimebaseScales) Hooks.UpdateTimebaseScales();
        HorScale_->SetItemIndex(unit);
    }
    UpdateTdrChannelDestinations(TdrChannel1);
    UpdateTdrChannelDestinations(TdrChannel2);
    Shell_.Display().TopTextUpdateAll();
    if (IsTdrActive()) {
        // Entering an active mode selects the "Single" fit when the fit setting has that item.
        if (auto* fit = FindSettingAs<TRadioSwHandler>(Shell_.CommandTree(), AcqKeys.FitTo)) {
            const int single = fit->FindItem("Single");
            if (single >= 0) fit->SetItemIndex(single);
        }
    } else if (Hooks.ResetMenuPage) {
        Hooks.ResetMenuPage();
    }
    if (Hooks.UpdateGeneratorOutputs) Hooks.UpdateGeneratorOutputs();
    Shell_.Serial().UpdateTdrExcess();
    if (Hooks.RefreshGeneratorMenus) Hooks.RefreshGeneratorMenus();
    OnMeasureChange();
    OnHorScaleChange();
    const int mode = HasGenerators() ? Index(Mode_) : ModeOff;
    // The GSS waveforms are restricted with 1 for TDR, 2 for TDT and 0 when off or without
    // generators.
    RestrictGssWaveformsForTdr(Shell_, mode == ModeTdr ? 1 : mode == ModeTdt ? 2 : 0);
}

void TTdrSettings::OnHorScaleChange() {
    // A disabled horizontal scale counts as time. The velocity field is enabled only for a
    // distance unit with Velocity chosen, and the dielectric field only with DielConst chosen.
    const bool time = Index(HorScale_) == 0 || HorScale_->IsDisabled();
    Unit_->SetDisabled(time);
    const bool distance = IsTdrActive() && !time;
    Velos_->SetDisabled(!(distance && Index(Unit_) == 0));
    DielConst_->SetDisabled(!(distance && Index(Unit_) == 1));
}

void TTdrSettings::OnMeasureChange() {
    const bool on = On(Measure_);
    // Switching on turns the other measurement modes off; switching off withdraws the uncalibrated
    // warnings.
    if (on) Shell_.SwitchOffOtherModes(mkTdr);
    else WithdrawUncalibratedWarnings();
    MeasSource_->SetDisabled(!on);
    ViewMargins_->SetDisabled(!on);
    for (const TSourceHandlers& s : Sources_)
        for (THandler* h : std::initializer_list<THandler*>{s.TdrParams, s.TdtParams, s.LeftMargins, s.RightMargins})
            Disable(h, !on);
    // The reflection parameters are cleared on every switch, whichever way it goes.
    Shell_.Serial().ClearReflectionParams();
    // The strip and marker layers 1 and 2 are the measurement's only while it is on: a mode change
    // with the measurement off leaves the markers' layers alone.
    if (on || MeasureShown_) {
        Shell_.Display().ClearBottomText();
        if (auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display())) {
            // The points of the annotated parameter go with its readouts; they come back with its next value.
            ClearAnnotations(*display);
            display->Annotations().AnnotatedMeas = -1;
            if (TScopeCRT* panel = display->Panel()) {
                panel->FreeMarkerLayer(1);
                panel->FreeMarkerLayer(2);
            }
        }
    }
    // MeasureShown_ records whether the measurement held the strip, so that switching off clears
    // it once and later mode changes leave it alone.
    MeasureShown_ = on;
    ShowMarginsLayer();
    // The rows show at once, not with the next record.
    if (on && Readouts) Readouts->UpdateTdrMeasurements();
    if (on) Shell_.Serial().RecalcTdrReflections();
}

// Bounds the measured source to 0..3 for indexing Sources_ and the signal map.
int TTdrSettings::MeasuredSource() const { return std::clamp(Index(MeasSource_), 0, 3); }

void TTdrSettings::ShowMarginsLayer() {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    TScopeCRT* panel = display ? display->Panel() : nullptr;
    // Returns early when the measurement is neither on nor was shown.
    if (!panel || !Measure_ || (!On(Measure_) && !MeasureShown_)) return;
    const bool shown = On(Measure_) && On(ViewMargins_);
    const int signal = TdrSignalOfChannel(MeasuredSource());
    if (!shown) {
        // With the measurement on but the view off, marker layer 1 is freed.
        if (On(Measure_)) panel->FreeMarkerLayer(1);
        return;
    }
    // The drags write the margins of the measured source.
    panel->OverlayDrags().Tdr.Drag = [this, alive = std::weak_ptr<bool>(Alive_)](int margin, int x, int) {
        if (alive.expired()) return;
        const TSourceHandlers& s = Sources_.at(static_cast<std::size_t>(MeasuredSource()));
        (margin == 0 ? s.LeftMargins : s.RightMargins)->SetValue(std::clamp(x, 0, MarginColumns));
    };
    // Only a margins layer takes the values; any other layer, or none, is left as it is.
    if (auto* layer = dynamic_cast<T_TDR_MarginsLayer*>(panel->TdrMarginsLayer(signal))) {
        const TSourceHandlers& s = Sources_.at(static_cast<std::size_t>(MeasuredSource()));
        layer->SetMargins(s.LeftMargins->GetValue(), s.RightMargins->GetValue());
    }
}

void TTdrSettings::OnLayersChange() {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    TScopeCRT* panel = display ? display->Panel() : nullptr;
    if (!panel || !MeasSource_) return;
    std::uint32_t mask = 0;
    for (int s = 0; s < 4; ++s)
        if (!panel->LayersOfSignals().Layer(TdrSignalOfChannel(s))) mask |= 1u << s;
    if (mask == MeasSource_->GetDisabledMask()) return;
    MeasSource_->SetDisabledMask(mask);
    // When the selected source loses its layer, Ch1 is chosen if Ch2 is greyed, otherwise Ch2.
    if (mask & (1u << MeasSource_->GetItemIndex())) MeasSource_->SetItemIndex((mask & 2u) ? 0 : 1);
}

// The record of the measured source gives the time of a column: 4000 columns span the ten divisions
// of the screen.
std::string TTdrSettings::MarginText(double column) const {
    const TSignalRecords* records = Shell_.Records();
    if (!records) return FloatToEngStr(3, 5, false, false, column);
    const TSignalObj& r = records->Record(TdrSignalOfChannel(MeasuredSource()));
    // For a 10 ps interval and 1024 samples, one division is 10e-12·1024/10.24 = 1 ns, so column
    // 2000 is 2000/400 = 5 divisions, which is 5 ns after the origin. Without records the column
    // is written as a plain number.
    const double perDivision = r.SampleInterval() * std::max(r.Length(), 1) / DivisionsPerRecord;
    return FloatToEngStr(3, 5, false, false, r.Origin() + column / (MarginColumns / 10.0) * perDivision) + r.HorUnit();
}

double TTdrSettings::MarginColumnOfTime(double time) const {
    const TSignalRecords* records = Shell_.Records();
    if (!records) return time;
    const TSignalObj& r = records->Record(TdrSignalOfChannel(MeasuredSource()));
    const double perDivision = r.SampleInterval() * std::max(r.Length(), 1) / DivisionsPerRecord;
    // A zero sample interval gives column 0. Otherwise, with the numbers above, 5 ns after the
    // origin gives 5e-9/1e-9·400 = 2000.
    if (perDivision <= 0) return 0;
    return std::round((time - r.Origin()) / perDivision * (MarginColumns / 10.0));
}

// ------------------------------------------------------------------------------------ normalization

void TTdrSettings::ResetFunctionZoom(int channel) {
    // Puts the channel's function view (F1 for channel 1, F2 for channel 2) back to a vertical
    // scale of 1 and an offset of 0.
    const TViewKeys& view = ViewKeys(channel == TdrChannel2 ? ssF2 : ssF1);
    WriteSetting(Shell_.CommandTree(), view.VertScale, 1);
    WriteSetting(Shell_.CommandTree(), view.Offset, 0);
}

void TTdrSettings::OnNormalizeChange(int channel, THandler& handler) {
    // Acquisition is broken on every change, even before Refreshed_ is set.
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
    if (!Refreshed_) return;
    const bool on = On(Channel(channel).Normalize);
    const bool before = NormalizeBefore_.at(Slot(channel));
    // A setup, the factory setup, undo or redo never starts a wizard: the clear follows the load.
    if (on && !before && handler.GetWhoChangedRaw() == wcvCommandList) {
        PendingClear_ = true;
        return;
    }
    if (on == before) return;
    ResetFunctionZoom(channel);
    if (on)
        StartNormalization(channel);
    else
        EndNormalization(channel);
}

void TTdrSettings::StartNormalization(int channel) {
    const TChannelHandlers& c = Channel(channel);
    // Both runs take the channel's set-up and undo it on closing: one at a time.
    if (ChannelCalibration && ChannelCalibration->Open()) {
        Shell_.User().ShowErrorDlg(TdrRunOpenText(ChannelCalibration->Title()));
        c.Normalize->SetOn(false);
        return;
    }
    const bool tdr = TdrModeIsTdr();
    const bool external = Index(c.Destination) == DestExternal;
    std::string text = FormatDot(Shell_.LangStr(tdr ? "TDRChStartNormCal" : "TDTChStartNormCal"), TdrChannelNumber(channel));
    text += Shell_.LangStr("TDRSetTB");
    if (external) text += Shell_.LangStr(tdr ? "TDRSetExternalDelay" : "TDTSetExternalDelay");
    text += Shell_.LangStr("TDRPressOK");
    // A cancel, or having no normalization object, switches the normalization back off before
    // anything has changed.
    if (!Shell_.User().ConfirmOkCancel(text) || !Normalization) {
        c.Normalize->SetOn(false);
        return;
    }
    const TIntKey& recLen = AcqChannelKeys(channel).RecLen;
    if (auto* len = FindSetting(Shell_.CommandTree(), recLen)) {
        len->SetMaxValue(NormalizedRecLenMax);
        // The record length is both capped and lowered, so 4096 becomes 2048.
        if (len->GetValue() > NormalizedRecLenMax) len->SetValue(NormalizedRecLenMax);
    }
    if (!Normalization->Run(channel, !tdr, Index(c.Polar) == 1)) {
        c.Normalize->SetOn(false);
        return;
    }
    SetCalibrated(channel, true);
    TCommandTree* tree = Shell_.CommandTree();
    const TFunctionKeys& f = FunctionKeysOf(channel);
    // The function's display, operator and source are saved before the normalization takes them
    // over, so EndNormalization can restore them.
    TSavedFunction& saved = SavedFunction_.at(Slot(channel));
    saved.Display = ReadSetting(tree, f.Display);
    saved.Operat = ReadSetting(tree, f.Operat, PlainOperator);
    if (auto* source = FindSetting(tree, f.Source1)) saved.Source = source->GetSource();
    if (auto* op = FindSetting(tree, f.Operat)) op->SetItemIndex(NormalizedOperator);
    if (auto* source = FindSetting(tree, f.Source1)) source->SetSource(channel == TdrChannel2 ? ssCh2 : ssCh1);
    if (auto* display = FindSetting(tree, f.Display)) display->SetOn(true);
    if (Hooks.UpdateChannelScaleMnemonics) Hooks.UpdateChannelScaleMnemonics(channel);
    if (Hooks.RefreshMathControls) Hooks.RefreshMathControls();
}

void TTdrSettings::EndNormalization(int channel) {
    TCommandTree* tree = Shell_.CommandTree();
    const TFunctionKeys& f = FunctionKeysOf(channel);
    auto* display = FindSetting(tree, f.Display);
    auto* op = FindSetting(tree, f.Operat);
    auto* source = FindSetting(tree, f.Source1);
    // The function shows what it showed before the normalization took it.
    if (op && op->GetItemIndex() == NormalizedOperator) {
        const TSavedFunction& saved = SavedFunction_.at(Slot(channel));
        if (display) display->SetOn(false);
        op->SetItemIndex(saved.Operat == NormalizedOperator ? PlainOperator : saved.Operat);
        if (source) source->SetSource(saved.Source);
        if (display) display->SetOn(saved.Display && saved.Operat != NormalizedOperator);
    }
    // Only this channel's record length is free again: the other may still be normalized.
    const TIntKey& recLen = AcqChannelKeys(channel).RecLen;
    if (auto* len = FindSetting(tree, recLen)) len->SetMaxValue(RecLenMax);
    if (Hooks.UpdateChannelScaleMnemonics) Hooks.UpdateChannelScaleMnemonics(channel);
    if (Hooks.RefreshMathControls) Hooks.RefreshMathControls();
}

void TTdrSettings::OnNormTimeChange(int channel) {
    if (On(Channel(channel).Normalize) && Normalization) Normalization->ComputeTdrCorrection(channel);
}

void TTdrSettings::ClearTdrNormalizedFunctions() {
    TCommandTree* tree = Shell_.CommandTree();
    for (int channel : {TdrChannel1, TdrChannel2}) {
        const TChannelHandlers& c = Channel(channel);
        // Only channels whose normalization is on are cleared; their function is switched off and
        // set to the plain operator rather than restored.
        if (!On(c.Normalize)) continue;
        ResetFunctionZoom(channel);
        const TFunctionKeys& f = FunctionKeysOf(channel);
        if (auto* display = FindSetting(tree, f.Display)) display->SetOn(false);
        if (auto* op = FindSetting(tree, f.Operat); op && op->GetItemIndex() == NormalizedOperator)
            op->SetItemIndex(PlainOperator);
        NormalizeBefore_.at(Slot(channel)) = false;
        const bool refreshed = Refreshed_;
        // With Refreshed_ false, OnNormalizeChange breaks acquisition and returns, so
        // EndNormalization and the wizard do not run.
        Refreshed_ = false;  // the switch-off starts nothing
        c.Normalize->SetOn(false);
        Refreshed_ = refreshed;
        const TIntKey& recLen = AcqChannelKeys(channel).RecLen;
        if (auto* len = FindSetting(tree, recLen)) len->SetMaxValue(RecLenMax);
    }
    if (Hooks.RefreshMathControls) Hooks.RefreshMathControls();
}

void TTdrSettings::ApplyPendingTdrClear() {
    if (!PendingClear_) return;
    // The flag drops before the clear, so a second settings load clears nothing more unless a new
    // switch-on raises it again.
    PendingClear_ = false;
    ClearTdrNormalizedFunctions();
}

}  // namespace vt
