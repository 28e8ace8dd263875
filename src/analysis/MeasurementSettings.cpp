/*
 * Registers the measurement settings in the command tree and keeps them consistent with each other
 * and with the signal records. CreateMeasHandlers adds the global display, mode and statistic
 * handlers, then one group of handlers per record through TSourceRegistrar, whose Register* steps
 * fill Sources_. Each handler's AfterChange re-bounds its partner handlers, asks Calc_ for new
 * results and calls EnableSource, which disables whatever the current choices and the record's
 * kind make meaningless. Level and threshold edits are stored as rows and window edits as columns,
 * while their text is shown in the record's units. A listener on the records' signal switches and
 * the Readouts_ scale hook keep this current, and RefreshMeasHandlers reapplies it all from the
 * current values.
 */
#include "analysis/MeasurementSettings.h"

#include <cmath>
#include <string>

#include "acq/SignalObj.h"
#include "analysis/MeasCalc.h"
#include "analysis/MeasSettings.h"
#include "analysis/MeasurementList.h"
#include "analysis/MeasurementNames.h"
#include "analysis/MeasurementReadouts.h"
#include "analysis/MeasurementSourceKeys.h"
#include "core/AnalysisSettingKeys.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/MenuKinds.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/WindowBindings.h"
#include "display/AnnotationLayer.h"
#include "display/DisplayPanel.h"
#include "display/MarkerLayers.h"
#include "display/ScopeDisplayServices.h"

namespace vt {

namespace {

// Nineteen source names, Ch1 at index 0 to None at 18; the mask below sets bits 14 to 18, which in
// this list are XY, DB, Hist, Const and None.
constexpr const char* SourceItems = "Ch1,Ch1B2,Ch2,Ch2B2,F1,F2,F3,F4,M1,M2,M3,M4,S1,S2,XY,DB,Hist,Const,None";
// Only the records 0..13 can be measured.
constexpr std::uint32_t NonRecordSources = 0x1Fu << 14;
// Item indices in the radio lists registered below, e.g. Marker is item 2 of "Hist,MinMax,Marker",
// Custom is item 2 of "10-90,20-80,Custom", and Percent and Volt are items 0 and 1 of
// "Percent,Volt,Division"; reordering a list's items means changing these with it.
constexpr int MethodMarker = 2;
constexpr int ThreshCustom = 2;
constexpr int UnitPercent = 0;
constexpr int UnitVolt = 1;
constexpr int MargSlope = 0;
constexpr int FftHarmonic = 0;
constexpr int StatWindow = 1;
constexpr int StatWeight = 2;
constexpr int ModeSingle = 1;

// Builds a linear edit config, but the arguments put the fine step before the coarse one, so
// Steps(2, 512, 1023, 1, 16) allows 2..1023 with default 512, a fine step of 1 and a coarse step
// of 16.
TEditConfig Steps(double lo, double mid, double hi, double fine, double coarse) {
    return TEditConfig{.Minimum = lo, .Default = mid, .Maximum = hi, .CoarseStep = coarse, .CoarseKind = skLinear,
                       .FineStep = fine, .FineKind = skLinear};
}

// Sources from ssF1 on get the FFT settings and lists, and sources up to ssM4 get a second source
// and the dual lists; EnableSource tests HasFft before it reads the FFT handlers.
bool HasFft(int source) { return source >= ssF1; }
bool HasDual(int source) { return source <= ssM4; }

// Accepts null, because handlers of groups a source may lack, such as Source2 and the dual lists,
// are passed in without a check.
void Enable(THandler* h, bool on) {
    if (h) h->SetDisabled(!on);
}

}  // namespace

TMeasurementSettings::TMeasurementSettings(TShell& shell, TMeasCalc& calc, TMeasList& list, TMeasReadouts& readouts)
    : Shell_(shell), Calc_(calc), List_(list), Readouts_(readouts) {}

// The listener is removed only while the records it was added to are still the shell's current
// records; otherwise ListenedRecords_ is left untouched.
TMeasurementSettings::~TMeasurementSettings() {
    if (ListenedRecords_ && ListenedRecords_ == Shell_.Records()) ListenedRecords_->SignalsOn().RemoveChangeListener(SignalsListener_);
}

// ------------------------------------------------------------------------------ registration

void TMeasurementSettings::CreateMeasHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    Display_ = &root.AddRadioHandler(AnalysisKeys.MeasDisplay, {.Items = "Off,Param,Statistic",
                                                      .AfterChange = [this](THandler&) { DisplayAfter(); }});
    DisplSrc_ = &root.AddSignalSourceHandler(
        AnalysisKeys.MeasDisplSrc, {.Items = SourceItems, .ExcludedMask = NonRecordSources,
                          .AfterChange = [this](THandler&) { DisplSrcAfter(); }});
    DisplSrc_->FollowSignals(tree.SignalEnablity());
    View_ = &root.AddOnOffHandler(AnalysisKeys.MeasView, {.AfterChange = [this](THandler&) { RemoveOverlayLayers(); }});
    // SingleMeas_ is assigned only after this handler, so the callback relies on no mode change
    // firing before registration finishes; the single-shot command stays enabled only while the
    // display is on and Single is chosen.
    Mode_ = &root.AddRadioHandler(AnalysisKeys.MeasMode, {.Items = "Permanent,Single", .AfterChange = [this](THandler&) {
                                                    SingleMeas_->SetDisabled(Display_->GetItemIndex() == mdOff ||
                                                                             Mode_->GetItemIndex() != ModeSingle);
                                                }});
    SingleMeas_ = &root.AddRightCommandHandler("Meas:SingleMeas", [this](THandler&) { Calc_.RequestMeasureNow(); });
    // StatModeRules enables Window_ or Weight_ first, then every listed measurement takes on the
    // new statistic mode.
    StatMode_ = &root.AddRadioHandler(AnalysisKeys.MeasStatMode, {.Items = "Permanent,Window,Weight",
                                                        .AfterChange = [this](THandler&) {
                                                            StatModeRules();
                                                            List_.ApplyMeasStatModeToAll();
                                                        }});
    // One config serves both Window_ and Weight_: 8 to 8192, default 256, a fine step of 1 and a
    // coarse step of kind skPowerOf2.
    TEditConfig count{.Minimum = 8, .Default = 256, .Maximum = 8192, .CoarseStep = 2, .CoarseKind = skPowerOf2,
                      .FineStep = 1, .FineKind = skLinear};
    Window_ = &root.AddIntEditHandler(AnalysisKeys.MeasWindow, {.Config = count,
                                                      .AfterChange = [this](THandler&) { List_.ApplyMeasStatModeToAll(); }});
    Weight_ = &root.AddIntEditHandler(AnalysisKeys.MeasWeight, {.Config = count,
                                                      .AfterChange = [this](THandler&) { List_.ApplyMeasStatModeToAll(); }});
    // Each of the SignalRecordCount records gets its own full set of handlers in Sources_, indexed
    // by its source number.
    for (int source = 0; source < SignalRecordCount; ++source) RegisterSource(tree, source);
    root.AddRightCommandHandler("Meas:ClearAll", [this](THandler&) { ClearAll(); });
    // Meas:Res only answers queries, by appending the list's result text for the parameter; the
    // set form is accepted and does nothing.
    root.AddGpibStringHandler("Meas:Res", 0, [this](std::string_view parameter, bool isQuery, std::uint8_t, std::string& reply) {
        if (isQuery) reply += List_.MeasResultQuery(parameter);
    });
    // A scale change only re-renders text: the row and column handlers format through the record's
    // scale, so their shown values go stale without this.
    Readouts_.ScaleChanged = [this](int source) { RefreshScaleControls(source); };
    // Listen needs Shell_.Records(); if there are none yet it returns early, and
    // RefreshMeasHandlers calls it again.
    Listen();
}

// A source's settings as they are registered: the path under its source, its colour.
struct TMeasurementSettings::TSourceRegistrar {
    TCommandTree& Tree;
    int Source;

    // Keys depends on Source, which is declared above it and so is initialised first; swapping the
    // two fields would read Source before it is set.
    const TMeasSourceKeys& Keys = MeasSourceKeys(Source);

    // Choice handlers take no ColorSource, while the Integer and Real edits are coloured by their
    // source.
    TRadioSwHandler* Choice(const TChoiceKey& key, const char* items, THandlerCallback after) const {
        return &Tree.Root().AddRadioHandler(key, {.Items = items, .AfterChange = std::move(after)});
    }
    TIntEditHandler* Integer(const TIntKey& key, TEditConfig config, THandlerCallback after) const {
        return &Tree.Root().AddIntEditHandler(key, {.Config = std::move(config), .ColorSource = Source,
                                                    .AfterChange = std::move(after)});
    }
    TDoubleEditHandler* Real(const TRealKey& key, TEditConfig config, THandlerCallback after) const {
        return &Tree.Root().AddDoubleEditHandler(key, {.Config = std::move(config), .ColorSource = Source,
                                                       .AfterChange = std::move(after)});
    }
};

// In the tree's order: the level method and rows, the thresholds, the window margins, the lists.
void TMeasurementSettings::RegisterSource(TCommandTree& tree, int source) {
    const TSourceRegistrar reg{tree, source};
    RegisterSourceLevels(reg);
    RegisterSourceThresholds(reg);
    RegisterSourceMargins(reg);
    RegisterSourceLists(reg);
}

void TMeasurementSettings::RegisterSourceLevels(const TSourceRegistrar& reg) {
    const int source = reg.Source;
    TSourceHandlers& h = Sources_[static_cast<std::size_t>(source)];
    // Every level edit asks Calc_ to redo the level markers of this source only.
    auto levels = [this, source] { Calc_.RequestLevelMarkers(source); };

    h.Method = reg.Choice(reg.Keys.Method, "Hist,MinMax,Marker", [this, source](THandler&) { MethodAfter(source); });
    // The level rows are shown and typed in the source's vertical unit.
    auto volts = [this, source](TEditConfig c) {
        // The row is what is stored; the text converts it to a value in the record's vertical
        // unit, and shows the bare row number when the record is missing.
        c.OnFormat = [this, source](TEditHandler&, double row) {
            const TSignalRecords* records = Shell_.Records();
            const TSignalObj* r = records ? records->FindRecord(source) : nullptr;
            return r ? FloatToEngStr(3, 3, false, false, r->PixelToValue(row)) + r->GetVertUnit()
                     : FloatToEngStr(3, 3, false, false, row);
        };
        // A typed value is turned back into the nearest row; with no record the typed number
        // itself is taken as the row.
        c.OnCorrect = [this, source](TEditHandler&, double value) {
            const TSignalRecords* records = Shell_.Records();
            const TSignalObj* r = records ? records->FindRecord(source) : nullptr;
            return r ? std::round(r->ValueToPixel(value)) : value;
        };
        return c;
    };
    // Top runs 2..1023 and Base 1..1022, so Base < Top can always hold; e.g. Top set to 600 caps
    // Base at 599, and with Base at 256 Top cannot go below 257.
    h.Top = reg.Integer(reg.Keys.Top, volts(Steps(2, 512, 1023, 1, 16)), [this, source, levels](THandler&) {
        TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
        s.Base->SetMaxValue(s.Top->GetValue() - 1);
        s.Top->SetMinValue(s.Base->GetValue() + 1);
        levels();
    });
    // Base bounds Top as Top bounds Base, so that Top never goes below it.
    h.Base = reg.Integer(reg.Keys.Base, volts(Steps(1, 511, 1022, 1, 16)), [this, source, levels](THandler&) {
        TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
        s.Top->SetMinValue(s.Base->GetValue() + 1);
        s.Base->SetMaxValue(s.Top->GetValue() - 1);
        levels();
    });
}

void TMeasurementSettings::RegisterSourceThresholds(const TSourceRegistrar& reg) {
    const int source = reg.Source;
    TSourceHandlers& h = Sources_[static_cast<std::size_t>(source)];
    auto thresholds = [this, source] { Calc_.RequestThresholds(source); };
    h.Thresh = reg.Choice(reg.Keys.Thresh, "10-90,20-80,Custom", [this, source](THandler&) { ThreshAfter(source); });
    h.Unit = reg.Choice(reg.Keys.Unit, "Percent,Volt,Division", [this, source](THandler&) { UnitAfter(source); });
    // Runs before the change, so UnitAfter still knows the unit being left and can decide whether
    // a percent conversion is due.
    h.Unit->SetOnBeforeChange([this, source](THandler&) {
        TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
        s.PreviousUnit = s.Unit->GetItemIndex();
    });
    // Index 0 is the upper, 1 the middle and 2 the lower row; the staggered ranges (upper 5..1022,
    // lower 3..1020) leave room for the strict order upper > middle > lower, with defaults 683,
    // 512 and 341.
    static constexpr std::array<double, 3> rowLow = {5, 4, 3};
    static constexpr std::array<double, 3> rowMid = {683, 512, 341};
    static constexpr std::array<double, 3> rowHigh = {1022, 1021, 1020};
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        TEditConfig c = Steps(rowLow[k], rowMid[k], rowHigh[k], 1, 16);
        c.Units = "div";
        c.OnFormat = [this, source](TEditHandler&, double row) { return RowText(source, row); };
        c.OnCorrect = [this, source](TEditHandler&, double typed) { return RowOfText(source, typed); };
        // A row bounds only its neighbours: setting the middle row to 500 makes 501 the upper
        // row's minimum and 499 the lower row's maximum, while the upper and lower rows bound only
        // the middle one.
        h.Rows[k] = reg.Integer(reg.Keys.Rows[k], c, [this, source, i, thresholds](THandler&) {
            TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
            const int v = s.Rows[static_cast<std::size_t>(i)]->GetValue();
            if (i > 0) s.Rows[static_cast<std::size_t>(i - 1)]->SetMinValue(v + 1);
            if (i < 2) s.Rows[static_cast<std::size_t>(i + 1)]->SetMaxValue(v - 1);
            thresholds();
        });
    }
    // The percents keep the same order with a gap of 0.1, so a middle value of 50 sets the upper
    // minimum to 50.1 and the lower maximum to 49.9, within -100 to 200.
    static constexpr std::array<double, 3> percentMid = {80, 50, 20};
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        TEditConfig c = Steps(-100, percentMid[k], 200, 0.1, 1);
        c.Resolution = 0.001;
        c.Units = "%";
        h.Percents[k] = reg.Real(reg.Keys.Percents[k], c, [this, source, i, thresholds](THandler&) {
            TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
            const double v = s.Percents[static_cast<std::size_t>(i)]->GetValue();
            if (i > 0) s.Percents[static_cast<std::size_t>(i - 1)]->SetMinValue(v + 0.1);
            if (i < 2) s.Percents[static_cast<std::size_t>(i + 1)]->SetMaxValue(v - 0.1);
            thresholds();
        });
    }
}

void TMeasurementSettings::RegisterSourceMargins(const TSourceRegistrar& reg) {
    const int source = reg.Source;
    TSourceHandlers& h = Sources_[static_cast<std::size_t>(source)];
    auto margins = [this, source] { Calc_.RequestMargins(source); };
    h.MargMode = reg.Choice(reg.Keys.MargMode, "Slope,Marker", [this, source](THandler&) { MargModeAfter(source); });
    // A pair of window limits: the left stays left of the right.
    auto pair = [this, source, margins](TIntEditHandler* TSourceHandlers::*left, TIntEditHandler* TSourceHandlers::*right) {
        return [this, source, margins, left, right](THandler&) {
            TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
            (s.*left)->SetMaxValue((s.*right)->GetValue() - 1);
            (s.*right)->SetMinValue((s.*left)->GetValue() + 1);
            margins();
        };
    };
    TEditConfig slope = Steps(0, 9, MaxSlopeSetting, 1, 1);
    // The setting counts edges from 0, even values rising and odd ones falling, numbered v/2+1; so
    // 5 reads as 3 followed by the language text for Falling.
    slope.OnFormat = [this](TEditHandler&, double v) {
        const int edge = static_cast<int>(v);
        return std::to_string(edge / 2 + 1) + Shell_.LangStr(edge % 2 == 0 ? "Rising" : "Falling");
    };
    h.LeftSlope = reg.Integer(reg.Keys.LeftSlope, slope, pair(&TSourceHandlers::LeftSlope, &TSourceHandlers::RightSlope));
    h.RightSlope = reg.Integer(reg.Keys.RightSlope, slope, pair(&TSourceHandlers::LeftSlope, &TSourceHandlers::RightSlope));
    h.LeftTresh = reg.Choice(reg.Keys.LeftTresh, "Upper,Middle,Lower", [margins](THandler&) { margins(); });
    h.RightTresh = reg.Choice(reg.Keys.RightTresh, "Upper,Middle,Lower", [margins](THandler&) { margins(); });
    // Window columns are shown and typed as the horizontal value of the column.
    auto columns = [this](int src, TEditConfig c) {
        c.OnFormat = [this, src](TEditHandler&, double column) {
            const TSignalRecords* records = Shell_.Records();
            const TSignalObj* r = records ? records->FindRecord(src) : nullptr;
            return r ? FloatToEngStr(3, 5, false, false, r->ColumnToTime(column)) + r->HorUnit()
                     : FloatToEngStr(3, 5, false, false, column);
        };
        // With a zero sample interval the typed number is kept as the column instead of being
        // converted.
        c.OnCorrect = [this, src](TEditHandler&, double value) {
            const TSignalRecords* records = Shell_.Records();
            const TSignalObj* r = records ? records->FindRecord(src) : nullptr;
            return r && r->SampleInterval() != 0 ? static_cast<double>(r->TimeToColumn(value)) : value;
        };
        return c;
    };
    // Left runs 0..3999 and right 1..4000, so left < right can hold across the whole range.
    h.LeftMarker = reg.Integer(reg.Keys.LeftMarker, columns(source, Steps(0, 2000, 3999, 1, 80)),
                           pair(&TSourceHandlers::LeftMarker, &TSourceHandlers::RightMarker));
    h.RightMarker = reg.Integer(reg.Keys.RightMarker, columns(source, Steps(1, 2001, 4000, 1, 80)),
                            pair(&TSourceHandlers::LeftMarker, &TSourceHandlers::RightMarker));
    // Only FFT-capable sources get these; a method change re-enables the fields, because Harmonic
    // uses FFTLeft/FFTRight and Peak uses PeakLevel.
    if (HasFft(source)) {
        h.FFTMethod = reg.Choice(reg.Keys.FFTMethod, "Harmonic,Peak", [this, source, margins](THandler&) {
            EnableSource(source);
            margins();
        });
        h.FFTLeft = reg.Integer(reg.Keys.FFTLeft, columns(source, Steps(1, 2000, 3999, 1, 80)),
                            pair(&TSourceHandlers::FFTLeft, &TSourceHandlers::FFTRight));
        h.FFTRight = reg.Integer(reg.Keys.FFTRight, columns(source, Steps(1, 2001, 4000, 1, 80)),
                             pair(&TSourceHandlers::FFTLeft, &TSourceHandlers::FFTRight));
        TEditConfig peak{.Minimum = -100, .Default = -20, .Maximum = 80, .CoarseStep = 1, .CoarseKind = skDbLadder,
                         .FineStep = 0.1, .FineKind = skLinear, .Resolution = 0.01, .Units = "dB"};
        h.PeakLevel = reg.Real(reg.Keys.PeakLevel, peak, [margins](THandler&) { margins(); });
        // PeakLeft 1..40 and PeakRight 2..41 are paired like the window columns but show no column
        // text.
        h.PeakLeft = reg.Integer(reg.Keys.PeakLeft, Steps(1, 1, 40, 1, 1), pair(&TSourceHandlers::PeakLeft, &TSourceHandlers::PeakRight));
        h.PeakRight = reg.Integer(reg.Keys.PeakRight, Steps(2, 3, 41, 1, 1), pair(&TSourceHandlers::PeakLeft, &TSourceHandlers::PeakRight));
    }
}

void TMeasurementSettings::RegisterSourceLists(const TSourceRegistrar& reg) {
    const int source = reg.Source;
    TSourceHandlers& h = Sources_[static_cast<std::size_t>(source)];
    TSpider& root = reg.Tree.Root();
    // Adds one check list for a measurement group, with items from MeasCheckItems, and stores it
    // under that group's index in h.Lists.
    auto list = [&](int group) {
        TCheckSwHandler* l = &root.AddCheckHandler(
            reg.Keys.Lists[static_cast<std::size_t>(group)],
            {.Items = std::string(MeasCheckItems(group)),
             .AfterChange = [this, source, group](THandler& handler) { CheckListAfter(source, group, handler); }});
        h.Lists[static_cast<std::size_t>(group)] = l;
    };
    list(mgX);
    list(mgY);
    if (HasFft(source)) {
        list(mgXFft);
        list(mgYFft);
    }
    // Source2 has no AfterChange, so changing it alone requests no new measurement.
    if (HasDual(source)) {
        h.Source2 = &root.AddSignalSourceHandler(reg.Keys.Source2,
                                                 {.Items = SourceItems, .ExcludedMask = NonRecordSources});
        h.Source2->FollowSignals(reg.Tree.SignalEnablity());
        list(mgXDual);
        list(mgYDual);
    }
}

void TMeasurementSettings::Listen() {
    TSignalRecords* records = Shell_.Records();
    // Adds the listener once per records object; a repeated call with the same records does
    // nothing.
    if (!records || ListenedRecords_ == records) return;
    ListenedRecords_ = records;
    SignalsListener_ = records->SignalsOn().AddChangeListener([this](int source) {
        if (source < 0 || source >= SignalRecordCount) return;
        // Annotations point at the traces: a trace that comes or goes takes them away.
        auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
        // Annotations are cleared only while measurements or the eye measurement are on; the
        // source is re-enabled either way.
        const bool eye = ReadSetting(Shell_.CommandTree(), AnalysisKeys.EyeMeasure, 0) != 0;
        if (display && (Display_->GetItemIndex() != mdOff || eye)) ClearAnnotations(*display);
        EnableSource(source);
    });
}

// ---------------------------------------------------------------------------------- refresh

void TMeasurementSettings::RefreshMeasHandlers() {
    // Does nothing before CreateMeasHandlers has run.
    if (!Display_) return;
    // Top and Base bound each other only in their callbacks, so the bounds are redone here from
    // the current values.
    for (TSourceHandlers& s : Sources_) {
        s.Base->SetMaxValue(s.Top->GetValue() - 1);
        s.Top->SetMinValue(s.Base->GetValue() + 1);
    }
    DisplayAfter();
    DisplSrcAfter();
    Listen();
    // Custom thresholds of sources that can be measured in time are converted again through
    // ThreshAfter.
    for (int source = 0; source < SignalRecordCount; ++source)
        if (TimeMeasurable(source) && Sources_[static_cast<std::size_t>(source)].Thresh->GetItemIndex() == ThreshCustom)
            ThreshAfter(source);
}

void TMeasurementSettings::SwitchOffMeasurements() {
    if (Display_) Display_->SetItemIndex(mdOff);
}

void TMeasurementSettings::RefreshScaleControls(int source) {
    if (source < 0 || source >= SignalRecordCount || !Display_) return;
    TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
    for (THandler* h : {static_cast<THandler*>(s.LeftMarker), static_cast<THandler*>(s.RightMarker),
                        static_cast<THandler*>(s.Top), static_cast<THandler*>(s.Base), static_cast<THandler*>(s.Thresh),
                        static_cast<THandler*>(s.Rows[0]), static_cast<THandler*>(s.Rows[1]),
                        static_cast<THandler*>(s.Rows[2])})
        h->NotifySwitchers();
}

void TMeasurementSettings::RemoveOverlayLayers() {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    TScopeCRT* panel = display ? display->Panel() : nullptr;
    if (!panel) return;
    // The marker slots may hold another feature's overlay: only a definition layer goes.
    for (int m : {1, 2}) {
        TMarkerLayer* layer = panel->MarkerLayer(m);
        if (dynamic_cast<T_Meas_ParamLayer*>(layer) || dynamic_cast<T_FFT_Meas_ParamLayer*>(layer)) panel->FreeMarkerLayer(m);
    }
}

// -------------------------------------------------------------------------------- the display

void TMeasurementSettings::DisplayAfter() {
    // Annotations go first, and the overlay layers, menu page, result texts and statistics are
    // reset before a fresh measurement is requested; switching on turns off the shell's other
    // modes, and switching off restarts the statistics.
    const int display = Display_->GetItemIndex();
    auto* scope = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    if (scope) ClearAnnotations(*scope);
    Readouts_.ShowAllMeasStatistics();
    if (scope && display == mdOff && scope->Annotations().Owner == 1) ClearAnnotations(*scope);
    if (TWindowBindings* w = Shell_.WindowBindings()) w->ResetMenuPage(mkMeasurements);
    List_.TrimMeasListForStatistic();
    for (int slot = 0; slot < MeasSlotCount; ++slot) List_.ClearMeasResultText(slot);
    if (display != mdOff) Shell_.SwitchOffOtherModes(mkMeasurements);
    Readouts_.DrawMeasStrip();
    RemoveOverlayLayers();
    Calc_.RequestMeasureNow();
    if (display == mdOff) List_.RestartMeasStatistics();
    DisplSrc_->NotifySwitchers();
    // View and Mode are disabled while the display is off, and StatMode_ is enabled only in
    // Statistic, the only display that keeps the limit test on.
    View_->SetDisabled(display == mdOff);
    Mode_->SetDisabled(display == mdOff);
    SingleMeas_->SetDisabled(display == mdOff || Mode_->GetItemIndex() != ModeSingle);
    StatMode_->SetDisabled(display != mdStatistic);
    StatModeRules();
    EnableAllSources();
    if (display != mdStatistic) List_.Limits().SwitchTestOff();
}

void TMeasurementSettings::DisplSrcAfter() {
    const TSignalRecords* records = Shell_.Records();
    const TSignalObj* r = records ? records->FindRecord(DisplSrc_->GetSource()) : nullptr;
    // Whether the display source holds a spectrum is kept in DisplSrcSpectrum_.
    DisplSrcSpectrum_ = r && r->IsSpectrum();
    RemoveOverlayLayers();
    if (TWindowBindings* w = Shell_.WindowBindings()) w->RefreshSideMenu(mkMeasurements);
}

void TMeasurementSettings::StatModeRules() {
    const bool statistic = Display_->GetItemIndex() == mdStatistic;
    const int mode = StatMode_->GetItemIndex();
    // In Permanent mode, or outside Statistic, both count edits stay disabled.
    Window_->SetDisabled(!(statistic && mode == StatWindow));
    Weight_->SetDisabled(!(statistic && mode == StatWeight));
    // An open menu on its statistics page leaves it when there are no statistics.
    if (!statistic)
        if (TWindowBindings* w = Shell_.WindowBindings()) w->RefreshSideMenu(mkMeasurements);
}

// ---------------------------------------------------------------------------- per source

bool TMeasurementSettings::TimeMeasurable(int source) const {
    const TSignalRecords* records = Shell_.Records();
    // A source is measurable only once handlers exist, with the display on, the signal switched on
    // and its record found; the two tests then split by IsSpectrum, so at most one of them holds.
    if (!records || !Display_ || Display_->GetItemIndex() == mdOff || !records->SignalsOn().IsOn(source)) return false;
    const TSignalObj* r = records->FindRecord(source);
    return r && !r->IsSpectrum();
}

bool TMeasurementSettings::SpectrumMeasurable(int source) const {
    const TSignalRecords* records = Shell_.Records();
    if (!records || !Display_ || Display_->GetItemIndex() == mdOff || !records->SignalsOn().IsOn(source)) return false;
    const TSignalObj* r = records->FindRecord(source);
    return r && r->IsSpectrum();
}

void TMeasurementSettings::EnableAllSources() {
    for (int source = 0; source < SignalRecordCount; ++source) EnableSource(source);
}

void TMeasurementSettings::EnableSource(int source) {
    if (!Display_ || source < 0 || source >= SignalRecordCount) return;
    TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
    const bool time = TimeMeasurable(source);
    const bool spectrum = SpectrumMeasurable(source);
    // The basic controls follow time measurability; Source2 and the dual lists may be null for a
    // source, and Enable skips them.
    for (THandler* h : {static_cast<THandler*>(s.Method), static_cast<THandler*>(s.Thresh),
                        static_cast<THandler*>(s.MargMode), static_cast<THandler*>(s.Lists[mgX]),
                        static_cast<THandler*>(s.Lists[mgY]), static_cast<THandler*>(s.Source2),
                        static_cast<THandler*>(s.Lists[mgXDual]), static_cast<THandler*>(s.Lists[mgYDual])})
        Enable(h, time);
    // Top and Base need the Marker method; Unit needs Custom thresholds, and then Percent enables
    // the three percents while Volt or Division enables the three rows.
    const bool marker = s.Method->GetItemIndex() == MethodMarker;
    Enable(s.Top, time && marker);
    Enable(s.Base, time && marker);
    const bool custom = time && s.Thresh->GetItemIndex() == ThreshCustom;
    const bool percent = s.Unit->GetItemIndex() == UnitPercent;
    Enable(s.Unit, custom);
    for (int i = 0; i < 3; ++i) {
        Enable(s.Percents[static_cast<std::size_t>(i)], custom && percent);
        Enable(s.Rows[static_cast<std::size_t>(i)], custom && !percent);
    }
    // Slope mode enables the slope and threshold pickers, and Marker mode the two marker columns.
    const bool slope = s.MargMode->GetItemIndex() == MargSlope;
    for (THandler* h : {static_cast<THandler*>(s.LeftSlope), static_cast<THandler*>(s.RightSlope),
                        static_cast<THandler*>(s.LeftTresh), static_cast<THandler*>(s.RightTresh)})
        Enable(h, time && slope);
    Enable(s.LeftMarker, time && !slope);
    Enable(s.RightMarker, time && !slope);
    if (HasFft(source)) {
        // The FFT fields follow SpectrumMeasurable instead: FFTLeft/FFTRight need Harmonic,
        // PeakLevel needs Peak, and PeakLeft/PeakRight stay on with either method.
        const bool harmonic = s.FFTMethod->GetItemIndex() == FftHarmonic;
        Enable(s.FFTMethod, spectrum);
        Enable(s.Lists[mgXFft], spectrum);
        Enable(s.Lists[mgYFft], spectrum);
        Enable(s.FFTLeft, spectrum && harmonic);
        Enable(s.FFTRight, spectrum && harmonic);
        Enable(s.PeakLevel, spectrum && !harmonic);
        Enable(s.PeakLeft, spectrum);
        Enable(s.PeakRight, spectrum);
    }
}

void TMeasurementSettings::MethodAfter(int source) {
    TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
    // Switching to Marker on a measurable source places the level markers before enabling and
    // requesting them.
    if (s.Method->GetItemIndex() == MethodMarker && TimeMeasurable(source)) Readouts_.PlaceLevelMarkers(source);
    EnableSource(source);
    Calc_.RequestLevelMarkers(source);
}

void TMeasurementSettings::ThreshAfter(int source) {
    TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
    // With Custom chosen on a measurable source, ThresholdsToRows and LevelsToThresholdPercents
    // fill both forms before the fields are enabled.
    if (TimeMeasurable(source) && s.Thresh->GetItemIndex() == ThreshCustom) {
        Readouts_.ThresholdsToRows(source);
        Readouts_.LevelsToThresholdPercents(source);
    }
    EnableSource(source);
    Calc_.RequestThresholds(source);
}

void TMeasurementSettings::UnitAfter(int source) {
    TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
    const int unit = s.Unit->GetItemIndex();
    // Values convert only across the percent boundary: Percent to Volt runs ThresholdsToRows,
    // Division to Percent runs LevelsToThresholdPercents, and Volt to Division converts nothing
    // because both are stored as rows; the rows are then re-rendered because RowText depends on
    // the unit.
    if (s.PreviousUnit == UnitPercent && unit != UnitPercent) Readouts_.ThresholdsToRows(source);
    if (unit == UnitPercent && s.PreviousUnit != UnitPercent) Readouts_.LevelsToThresholdPercents(source);
    s.PreviousUnit = unit;
    for (TIntEditHandler* row : s.Rows) row->NotifySwitchers();
    EnableSource(source);
    Calc_.RequestThresholds(source);
}

void TMeasurementSettings::MargModeAfter(int source) {
    TSourceHandlers& s = Sources_[static_cast<std::size_t>(source)];
    if (s.MargMode->GetItemIndex() == MargSlope) Calc_.TrackCrossingWindow(source);
    else Calc_.SetCrossingWindowHandlers(source);
    EnableSource(source);
    Calc_.RequestMargins(source);
}

std::string TMeasurementSettings::RowText(int source, double row) const {
    // A missing Unit handler counts as Percent, which shows division text.
    const int unit = Sources_[static_cast<std::size_t>(source)].Unit ? Sources_[static_cast<std::size_t>(source)].Unit->GetItemIndex()
                                                                       : UnitPercent;
    const TSignalRecords* records = Shell_.Records();
    const TSignalObj* r = records ? records->FindRecord(source) : nullptr;
    if (unit == UnitVolt && r) return FloatToEngStr(3, 3, false, false, r->PixelToValue(row)) + r->GetVertUnit();
    // Division text treats row 512 as 0 and 1024 rows as 8 divisions: row 683 gives
    // (683-512)/1024*8, about 1.336.
    return FloatToEngStr(3, 3, false, false, (row - 512) / 1024 * 8) + Shell_.LangStr("div");
}

double TMeasurementSettings::RowOfText(int source, double typed) const {
    const int unit = Sources_[static_cast<std::size_t>(source)].Unit->GetItemIndex();
    const TSignalRecords* records = Shell_.Records();
    const TSignalObj* r = records ? records->FindRecord(source) : nullptr;
    if (unit == UnitVolt && r) return std::round(r->ValueToPixel(typed));
    // The inverse of RowText's division form, rounded: 1.5 divisions gives 1.5/8*1024+512 = 704;
    // with the Percent unit the typed number is also read as divisions.
    return std::round(typed / 8 * 1024 + 512);
}

// ------------------------------------------------------------------------------- check lists

void TMeasurementSettings::CheckListAfter(int source, int group, THandler& h) {
    // This runs only as the AfterChange of a list added in RegisterSourceLists, so the cast holds.
    auto& list = static_cast<TCheckSwHandler&>(h);
    const int item = list.LastChangedItem();
    if (item < 0) return;
    // A check list set whole runs every item by: only the items that differ from the list act.
    if (list.LastChangedState()) List_.AddMeasParameter(source, group, item);
    else if (List_.IsMeasListed(group, item, source)) List_.RemoveMeasParameter(source, group, item);
    // Every add or remove redraws the strip and asks for a new measurement.
    Readouts_.DrawMeasStrip();
    Calc_.RequestMeasureNow();
}

void TMeasurementSettings::ClearAll() {
    // Unchecks every list of every source; null entries are groups that a source does not have.
    for (TSourceHandlers& s : Sources_)
        for (TCheckSwHandler* list : s.Lists)
            if (list) list->SetMask(0);
}

}  // namespace vt
