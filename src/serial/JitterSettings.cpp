/*
 * Runs a jitter analysis on a serial data pattern: it registers its switches, lists and level
 * edits in the shell's command tree, drives an analyser object, and shows results in the bottom
 * readout strip and in plot windows. Turning the switch on checks the trigger's pattern lock and
 * bit counting, then Start reconfigures the acquisition and creates the analyser. Turning it off
 * drops or retires the analyser and restores the register-reading flag. Step advances the analyser
 * and redraws histograms when their sample count changes. ShowJitterResults copies results into
 * the Readouts_ entries, kept in strip order. MessageOpen_ keeps Step idle while a message is up.
 */
#include "serial/JitterSettings.h"

#include <algorithm>

#include "acq/AcqSettingKeys.h"
#include "acq/DerivedSettingKeys.h"
#include "acq/DisplayTraceKeys.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/Trigger.h"
#include "core/AnalysisSettingKeys.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DisplaySettingKeys.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/Handlers.h"
#include "core/MenuKinds.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TimebaseSettingKeys.h"
#include "display/BottomReadoutStrip.h"
#include "display/DisplayPanel.h"
#include "display/ScopeDisplayServices.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettingKeys.h"
#include "serial/SerialSettingKeys.h"

namespace vt {

namespace {

// The order of the comma-separated items gives the indexes the handlers receive. ParamItems' order
// must therefore match ParamLabelKeys and the parameter numbers passed to GetResult.
constexpr const char* ParamItems = "Total,PeriodSs,PeriodRms,Determin,DataDepend,Random,DutyCycleDist,InterSymbol";
constexpr const char* PlotItems = "RJPJHist,DDJHist,TJHist,CompHist,CompDDJHist,DDJvsBit,BERBathtub";
// The label key for each parameter index, read when a parameter is checked.
constexpr std::array<const char*, JitterParamCount> ParamLabelKeys = {
    "TotalJ", "PeriodicJss", "PeriodicJrms", "DeterminJss", "DataDependJpp", "RandomJrms", "DutyCycleDistort", "InterSymbolInterf"};

// Arguments run minimum, default, maximum, coarse step, fine step, resolution and units. Both
// steps are grid steps.
TEditConfig Numeric(double lo, double def, double hi, double coarse, double fine, double resolution, const char* units) {
    return TEditConfig{.Minimum = lo, .Default = def, .Maximum = hi, .CoarseStep = coarse, .CoarseKind = skGrid,
                       .FineStep = fine, .FineKind = skGrid, .Resolution = resolution, .Units = units};
}

}  // namespace

TJitterAnalysis::TJitterAnalysis(TShell& shell) : Shell_(shell) {}

// Only a running analyser had taken over the register-reading flag, so only then is the saved
// value put back.
TJitterAnalysis::~TJitterAnalysis() {
    if (Analyser_) Shell_.FlagRegisterReadingEnabled = SavedFlagTimer_;
}

void TJitterAnalysis::CreateJitterHandlers() {
    TCommandTree* tree = Shell_.CommandTree();
    // Registration happens once: with no tree, or with the JitterOn handler already present,
    // nothing is added.
    if (!tree || FindSettingAs<THandler>(tree, AnalysisKeys.JitterOn)) return;
    TSpider& root = tree->Root();
    JitterOn_ = &root.AddOnOffHandler(AnalysisKeys.JitterOn, {.AfterChange = [this](THandler& h) {
                                                              OnJitterOnChange(static_cast<TOnOffHandler&>(h));
                                                          }});
    root.AddRadioHandler(JitterKeys.Source, {.Items = "Ch1,Ch2"});
    // Checking a parameter adds its readout and unchecking removes it. Removal is quiet when the
    // change came from a command list. Indexes outside the parameter range are ignored, and the
    // labels are redrawn after each change.
    JParam_ = &root.AddCheckHandler(JitterKeys.JParam, {.Items = ParamItems, .DisabledMask = 15, .AfterChange = [this](THandler& h) {
                                                          auto& list = static_cast<TCheckSwHandler&>(h);
                                                          const int item = list.LastChangedItem();
                                                          if (item < 0 || item >= JitterParamCount) return;
                                                          if (list.LastChangedState())
                                                              AddJitterReadout(item, Shell_.LangStr(ParamLabelKeys[static_cast<std::size_t>(item)]));
                                                          else
                                                              RemoveJitterReadout(item, h.GetWhoChangedRaw() == wcvCommandList);
                                                          DrawJitterReadoutLabels();
                                                      }});
    root.AddRadioHandler(JitterKeys.Format, {.Items = "None,Single,Dual,Quard"});
    root.AddRadioHandler(JitterKeys.Unit, {.Items = "Second,Interval"});
    JPlots_ = &root.AddCheckHandler(SerialKeys.JitterPlots, {.Items = PlotItems, .DisabledMask = 64, .AfterChange = [this](THandler& h) {
                                                          auto& list = static_cast<TCheckSwHandler&>(h);
                                                          const int item = list.LastChangedItem();
                                                          // Checking a plot opens its window and unchecking
                                                          // frees it. Nothing happens while windows cannot be
                                                          // opened.
                                                          if (item < 0 || item >= JitterPlotCount || !Windows_->CanOpen()) return;
                                                          if (list.LastChangedState())
                                                              Windows_->Open(item);
                                                          else
                                                              Windows_->Free(item);
                                                      }});
    auto& percAmpl = root.AddDoubleEditHandler(SerialKeys.JitterPercAmpl, {.Config = Numeric(30, 50, 70, 1, 0.1, 0.05, "%")});
    auto& custLevel = root.AddDoubleEditHandler(SerialKeys.JitterCustLevel, {.Config = Numeric(-1, 0, 1, 0.01, 0.001, 0.0005, "")});
    // Item 0 enables only the percent edit and item 1 only the custom level. Item 2 disables both.
    const auto levelChoice = [&percAmpl, &custLevel](THandler& h) {
        const int kind = static_cast<TRadioSwHandler&>(h).GetItemIndex();
        percAmpl.SetDisabled(kind != 0);
        custLevel.SetDisabled(kind != 1);
    };
    auto& smplLvl = root.AddRadioHandler(SerialKeys.JitterSmplLvl, {.Items = "AmplPerc, Level, Average", .AfterChange = levelChoice});
    // Called once here so the edits' enabled state matches the radio's starting item before any
    // change.
    levelChoice(smplLvl);
}

// ------------------------------------------------------------------------------------------ start, stop

bool TJitterAnalysis::DelayCountsBits() const {
    // True when the pattern length is a PRBS length, or when the external and internal dividers
    // multiply to at most 1. Example: a non-PRBS length with dividers 2 and 4 gives 8 and returns
    // false; with 1 and 1 the product is 1 and it returns true.
    TCommandTree* tree = Shell_.CommandTree();
    const int length = static_cast<int>(ReadSetting(tree, TriggerKeys.PattLen, 0));
    const int dividers = static_cast<int>(ReadSetting(tree, TriggerKeys.ExtDivider, 1) * ReadSetting(tree, TriggerKeys.IntDivider, 1));
    return IsPrbsPatternLength(length) || dividers <= 1;
}

void TJitterAnalysis::OnJitterOnChange(TOnOffHandler& h) {
    // Set by backOff, so turning the switch off from inside this handler does not run it again.
    if (Switching_) return;
    if (!h.GetOn()) {
        if (Analyser_) {
            // While a message is open, the analyser moves to Retired_ instead of being destroyed.
            // Step releases it once the message has closed.
            if (MessageOpen_)
                Retired_ = std::move(Analyser_);
            else
                Analyser_.reset();
            Shell_.FlagRegisterReadingEnabled = SavedFlagTimer_;
        }
        // The readouts of an analysis that is off would stand for results no longer measured.
        BlankReadoutCells();
        return;
    }
    const auto backOff = [&] {
        Switching_ = true;
        h.SetOn(false);
        Switching_ = false;
    };
    // A setup, an undo or a redo restores the switch, not a running analysis: it would take over the
    // acquisition without being asked.
    if (h.GetWhoChangedRaw() == wcvCommandList || Analyser_) {
        // Switching on with an analyser already running changes nothing.
        if (!Analyser_) backOff();
        return;
    }
    // Starting needs a nonzero pattern lock mode and a delay counted in bits. Otherwise the switch
    // is put back off and the message explains.
    if (ReadSetting(Shell_.CommandTree(), TriggerKeys.PatternLockMode, 0) == 0 || !DelayCountsBits()) {
        backOff();
        ShowMessage(Shell_.LangStr("ToMkJitterMeas"));
        return;
    }
    Start();
}

// Order matters: the flag is saved before it is cleared, and the analyser must exist before
// ApplyStartSettings reads its bit period. Plot windows open last.
void TJitterAnalysis::Start() {
    TCommandTree* tree = Shell_.CommandTree();
    Shell_.SwitchOffOtherModes(mkJitter);
    SetChoice(AnalysisKeys.MeasDisplay, "Off");
    SetChoice(AnalysisKeys.MarkType, "Off");
    SetChoice(AnalysisKeys.HistAxis, "Off");
    SetOn(MaskKeys.Test, false);
    Shell_.Serial().ClearCurrentMask();
    SetChoice(AnalysisKeys.EyeMeasure, "Off");
    const int searched = SearchedChannel ? SearchedChannel() : -1;
    // The searched channel wins when the callback exists and returns a non-negative value.
    // Otherwise channel 1 is used if displayed, else channel 2.
    const int channel = searched >= 0 ? searched : (ReadSetting(tree, ChannelKeySet[0].Display, true) ? 0 : 1);
    Source_ = channel == 0 ? ssCh1 : ssCh2;
    const int length = static_cast<int>(ReadSetting(tree, TriggerKeys.PattLen, 127));
    const double rate = ReadSetting(tree, TriggerKeys.DataRate, 1e9);
    SavedFlagTimer_ = Shell_.FlagRegisterReadingEnabled;
    Shell_.FlagRegisterReadingEnabled = false;
    Shell_.ExecuteCommandString("*Run");
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(true);
    // The bit period is 1/rate, and a rate of zero or below falls back to 1e-9 s. Example: 2.5e9
    // bits/s gives 4e-10 s.
    Analyser_ = std::make_unique<TJ_Obj>(*this, length, rate > 0 ? 1 / rate : 1e-9, Source_);
    ApplyStartSettings();
    ShowJitterPlotWindows();
}

void TJitterAnalysis::ApplyStartSettings() {
    const double t = Analyser_->BitPeriod;
    SetOn(ChannelKeys(Source_ == ssCh2 ? ChannelIndex2 : ChannelIndex1).Display, true);
    SetOn(ChannelKeys(Source_ == ssCh2 ? ChannelIndex1 : ChannelIndex2).Display, false);
    SetChoice(OwnAcqKeys().Mode, "AvgMult");
    SetReal(OwnAcqKeys().NAvg, 4);
    for (const TOnOffKey* key : {&SpectrumKeys(0).Display, &SpectrumKeys(1).Display, &FunctionKeys(0).Display,
                                 &FunctionKeys(1).Display, &FunctionKeys(2).Display, &FunctionKeys(3).Display})
        SetOn(*key, false);
    if (auto* memo = FindSettingAs<TCheckSwHandler>(Shell_.CommandTree(), SaveKeys.MemoOn)) memo->SetMask(0);
    SetChoice(DisplayKeys.TraceMode, "PerTrace");
    SetChoice(DisplayTraceKeys(Source_).Style, "Vectors");
    SetChoice(DisplayKeys.Gratic, "Grid");
    SetChoice(DisplayKeys.Format, "YT");
    SetChoice(AnalysisKeys.EyeMeasure, "Off");
    SetChoice(AnalysisKeys.HistAxis, "Off");
    SetOn(AnalysisKeys.LimitTestOn, false);
    SetChoice(AnalysisKeys.MeasDisplay, "Off");
    SetChoice(AnalysisKeys.MarkType, "Off");
    SetOn(MaskKeys.Test, false);
    SetRecordLength(TJ_Obj::EdgeScanPoints);
    SetChoice(UtilKeys.VCalMode, "Off");
    SetChoice(TimebaseKeys.Units, "Time");
    SetChoice(TimebaseKeys.Mode, "B");
    // Example at 1e9 bits/s: t is 1e-9, so timebase A gets 10 ns per division and B gets 5 ns.
    SetReal(TimebaseKeys.ScaleA[0], 10 * t);
    SetReal(TimebaseKeys.ScaleB[0], 5 * t);
    // The stored value, in divisions: typed text would be read in seconds.
    SetReal(TimebaseKeys.Delay, 0.1);
    SetOn(TimebaseKeys.DualDel, false);
    SetChoice(AcqKeys.FitTo, "Multi");
    SetPatternDelay(0);
    SetOn(TriggerKeys.PattEyeLine, false);
    Shell_.Display().TopTextUpdateAll();
}

void TJitterAnalysis::Step() {
    // A retired analyser is released only here, after any message has closed.
    if (MessageOpen_) return;
    Retired_.reset();
    if (!Analyser_) return;
    Analyser_->Step();
    // The readouts change once a round, the histograms with every record: the plots follow each
    // record, so that the last one before a stop is what they keep showing.
    // The DDJ-versus-bit plot changes with the round only, and its drawing takes a pending press.
    if (Analyser_ && HistogramSamples() != DrawnSamples_)
        for (int plot = 0; plot < JitterPlotCount; ++plot)
            if (plot != jpDdjVsBit) DrawPlot(plot, 0, -1);
}

// Sums the counts of all the analyser's histograms. The sum is zero without an analyser.
std::int64_t TJitterAnalysis::HistogramSamples() const {
    std::int64_t n = 0;
    if (Analyser_)
        for (const TJitterHist& h : Analyser_->Histograms) n += h.Count();
    return n;
}

// ------------------------------------------------------------------------------------------ the host

const TSignalObj& TJitterAnalysis::Record() const { return Shell_.Records()->Record(Source_); }

int TJitterAnalysis::PatternDelay() const {
    return static_cast<int>(ReadSetting(Shell_.CommandTree(), TriggerKeys.PattDelay, 0));
}

void TJitterAnalysis::SetPatternDelay(int bits) { SetReal(TriggerKeys.PattDelay, bits); }

void TJitterAnalysis::SetRecordLength(int points) {
    SetReal(AcqKeys.Channel[0].RecLen, points);
    SetReal(AcqKeys.Channel[1].RecLen, points);
}

// The channel's scale spreads high to low over six divisions, and the offset centres them.
// Example: high 0.4 and low -0.2 give a scale of 0.1 and an offset of -0.1. Timebase B gets a
// tenth of a bit period.
void TJitterAnalysis::ApplyPatternSettings(double high, double low, double delayDivisions) {
    const TChannelKeys& channel = ChannelKeys(Source_ == ssCh2 ? ChannelIndex2 : ChannelIndex1);
    SetChoice(OwnAcqKeys().Mode, "Sample");
    SetChoice(DisplayTraceKeys(Source_).Style, "VarPersist");
    SetReal(DisplayTraceKeys(Source_).PersistTime, 0.5);
    SetReal(channel.Scale, (high - low) / 6);
    SetReal(channel.Offset, -(high + low) / 2);
    if (Analyser_) SetReal(TimebaseKeys.ScaleB[0], Analyser_->BitPeriod / 10);
    SetReal(TimebaseKeys.Delay, delayDivisions);
}

int TJitterAnalysis::SamplingLevelKind() const { return ReadSetting(Shell_.CommandTree(), SerialKeys.JitterSmplLvl); }
double TJitterAnalysis::PercAmpl() const { return ReadSetting(Shell_.CommandTree(), SerialKeys.JitterPercAmpl); }
double TJitterAnalysis::CustLevel() const { return ReadSetting(Shell_.CommandTree(), SerialKeys.JitterCustLevel); }

void TJitterAnalysis::ShowMessage(const std::string& text) {
    // The message may run an event loop: no step of the analyser meanwhile.
    MessageOpen_ = true;
    Shell_.ReportError(text);
    MessageOpen_ = false;
}

// Found while the analysis steps the acquisition: nothing may wait for a person.
void TJitterAnalysis::ShowBitMapError() { Shell_.ShowProgramMessage("Ошибка определения Bit-Map"); }

// Unlike ShowMessage, this goes to the program message line, which does not wait for a person.
void TJitterAnalysis::ReportError(const std::string& text) { Shell_.ShowProgramMessage(text); }

void TJitterAnalysis::ShowResults() { ShowJitterResults(); }

// ------------------------------------------------------------------------------------------ readouts

TNizText* TJitterAnalysis::Strip() const {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    TScopeCRT* panel = display ? display->Panel() : nullptr;
    return panel ? &panel->BottomStrip() : nullptr;
}

int TJitterAnalysis::SourceColour() const {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    // Falls back to white when the display lacks scope services. Only the low 24 bits are kept.
    return static_cast<int>((display ? display->Colors().SourceRGB(Source_) : TColor(0xFFFFFF)).Value & 0xFFFFFF);
}

void TJitterAnalysis::AddJitterReadout(int param, const std::string& label) {
    // Once MaxReadouts entries are listed, further parameters are ignored without notice. A new
    // entry starts with an undefined value and no unit.
    if (static_cast<int>(Readouts_.size()) >= MaxReadouts) return;
    Readouts_.push_back({label, param, UndefinedValue, ""});
}

void TJitterAnalysis::RemoveJitterReadout(int param, bool quiet) {
    // Removes only the first entry for that parameter. With none found, it reports unless quiet.
    const auto it = std::find_if(Readouts_.begin(), Readouts_.end(), [param](const TReadout& r) { return r.Param == param; });
    if (it == Readouts_.end()) {
        if (!quiet) Shell_.ReportError("Parameter is ABSENT");
        return;
    }
    Readouts_.erase(it);
    // The entries moved up: the strip's cells are drawn again.
    if (JitterOn_ && JitterOn_->GetOn()) BlankReadoutCells();
}

void TJitterAnalysis::BlankReadoutCells() {
    TNizText* strip = Strip();
    // Nothing is blanked unless labels are drawn. Every cell up to MaxReadouts is blanked, both
    // label and value, and the flag is cleared so the next results draw labels again.
    if (!strip || !strip->JitterLabelsDrawn) return;
    for (int i = 0; i < MaxReadouts; ++i) {
        strip->DelayedTextOut("", JitterCellRect(i, false), -1, 0);
        strip->DelayedTextOut("", JitterCellRect(i, true), -1, 0);
    }
    strip->JitterLabelsDrawn = false;
}

void TJitterAnalysis::DrawJitterReadoutLabels() {
    TNizText* strip = Strip();
    // Labels are drawn only while the switch is on, one per entry in list order.
    if (!strip || !JitterOn_ || !JitterOn_->GetOn()) return;
    const int colour = SourceColour();
    for (std::size_t i = 0; i < Readouts_.size(); ++i)
        strip->DelayedTextOut(Readouts_[i].Label, JitterCellRect(static_cast<int>(i), false), -1, colour);
    strip->JitterLabelsDrawn = true;
}

void TJitterAnalysis::ShowJitterResults() {
    if (!Analyser_) return;
    TNizText* strip = Strip();
    // Labels are drawn first if the strip has lost them.
    if (strip && !strip->JitterLabelsDrawn) DrawJitterReadoutLabels();
    const int colour = SourceColour();
    for (std::size_t i = 0; i < Readouts_.size(); ++i) {
        TReadout& r = Readouts_[i];
        const TJitterResult& result = Analyser_->GetResult(r.Param);
        r.Value = result.Value;
        r.Unit = result.Unit;
        // An undefined value leaves the cell empty. Otherwise the value gets engineering notation
        // with its unit appended.
        const std::string text = IsUndefinedValue(r.Value) ? std::string() : FloatToEngStr(3, 4, false, false, r.Value) + r.Unit;
        if (strip) strip->DelayedTextOut(text, JitterCellRect(static_cast<int>(i), true), -1, colour);
    }
    // Unlike Step, this redraws every plot, the DDJ-versus-bit plot included.
    for (int plot = 0; plot < JitterPlotCount; ++plot) DrawPlot(plot, 0, -1);
}

// ------------------------------------------------------------------------------------------ plots

void TJitterAnalysis::DrawPlot(int plot, int action, int position) {
    if (!Analyser_ || plot < 0 || plot >= JitterPlotCount) return;
    // The count is recorded before the window check, so Step skips redraws until the histograms
    // grow, even for plots without a window.
    DrawnSamples_ = HistogramSamples();
    TJitterPlotWindow* window = Windows_->Window(plot);
    if (!window) return;
    DrawJitterPlot(*Analyser_, *window, plot, action, position, [this](std::string_view key) { return Shell_.LangStr(key); });
}

void TJitterAnalysis::ShowJitterPlotWindows() {
    // Opens the window of each set bit in the plot mask. Example: mask 5 opens plots 0 and 2.
    if (!JPlots_ || !Windows_->CanOpen()) return;
    const std::uint32_t mask = JPlots_->GetMask();
    for (int plot = 0; plot < JitterPlotCount; ++plot)
        if (mask & (1u << plot)) Windows_->Open(plot);
}

// ------------------------------------------------------------------------------------------ helpers

void TJitterAnalysis::SetChoice(const TChoiceKey& key, const char* item) {
    WriteSettingItem(Shell_.CommandTree(), key, item);
}

void TJitterAnalysis::SetOn(const TOnOffKey& key, bool on) { WriteSetting(Shell_.CommandTree(), key, on); }

void TJitterAnalysis::SetReal(const TRealKey& key, double value) { WriteSetting(Shell_.CommandTree(), key, value); }
void TJitterAnalysis::SetReal(const TIntKey& key, double value) { WriteSetting(Shell_.CommandTree(), key, value); }

// Channel 2 uses the second acquisition entry; any other source uses the first.
const TAcqChannelKeys& TJitterAnalysis::OwnAcqKeys() const { return AcqKeys.Channel[Source_ == ssCh2 ? 1 : 0]; }

}  // namespace vt
