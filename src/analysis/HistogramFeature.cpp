/*
 * Runs the histogram feature: it registers the histogram menu handlers and two GPIB string
 * handlers, then turns their changes into work on the shared TFullHist, the panel's histogram and
 * window layers, and the bottom readout strip. Changes flow through HistAxisChanged, SourceChanged
 * and EdgeChanged into UpdateHistogram. That function sets the histogram's window from the edges
 * of the current axis kind, optionally adds the source record, computes statistics, draws the bins
 * and ends in WriteReadouts. WriteReadouts keeps Results_ in ResultKeys order for ResultText and
 * HistResQuery, and caches drawn texts in CellTexts_ so only changed cells are redrawn.
 * SetEdgeLimits and EdgeChanged keep each window's edges ordered, with Width_, Height_ and
 * Pairing_ carrying paired moves.
 */
#include "analysis/HistogramFeature.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "acq/DisplayTraceKeys.h"
#include "acq/HistogramObjects.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "analysis/HistogramSettingKeys.h"
#include "core/AnalysisSettingKeys.h"
#include "core/AsciiText.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/Handlers.h"
#include "core/MenuKinds.h"
#include "core/SerialServices.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/SourceHandlers.h"
#include "display/BottomReadoutStrip.h"
#include "display/DisplayPanel.h"
#include "display/DisplaySettings.h"
#include "display/MarkerLayers.h"
#include "display/ScopeDisplayServices.h"
#include "display/ScreenLayers.h"

namespace vt {

namespace {

constexpr const char* HistSourceItems = "Ch1,Ch1B2,Ch2,Ch2B2,F1,F2,F3,F4,M1,M2,M3,M4,S1,S2,XY,DB,Hist,Const,None";
constexpr std::uint32_t NonRecordSources = 0x1Fu << 14;

// Row of Window_, Width_ and Height_ for an axis kind: kind 2 uses row 1 and every other kind row
// 0.
std::size_t S(int kind) { return static_cast<std::size_t>(kind == 2 ? 1 : 0); }
std::size_t E(THistEdge edge) { return static_cast<std::size_t>(edge); }
// Left and right edges are screen columns, top and bottom are pixel rows; this decides their
// ranges, units and conversions throughout.
bool IsColumn(THistEdge edge) { return edge == heLeft || edge == heRight; }

// Integer edit config with linear coarse and fine steps and a fine step of 1.
TEditConfig IntConfig(double minimum, double initial, double maximum, double coarse, std::string units = {}) {
    return TEditConfig{.Minimum = minimum, .Default = initial, .Maximum = maximum, .CoarseStep = coarse,
                       .CoarseKind = skLinear, .FineStep = 1, .FineKind = skLinear, .Units = std::move(units)};
}

// The readout cells, row and column, in the order of the kept texts where they have one.
struct TCell {
    // Row of a readout cell, 1 to 5 in the table WriteReadouts uses; Column runs 1 to 3.
    int Row;
    int Column;
};

}  // namespace

// Only the shell is bound here. Every handler pointer stays null until CreateHistHandlers runs,
// which is why the queries below check for null.
THistogramFeature::THistogramFeature(TShell& shell) : Shell_(shell) {}

// ------------------------------------------------------------------------------------- settings

void THistogramFeature::CreateHistHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    // Recomputes and redraws from existing data without adding the source record.
    const auto update = [this](THandler&) { UpdateHistogram(false); };
    Axis_ = &root.AddRadioHandler(AnalysisKeys.HistAxis, {.Items = "Off,Vert,Horiz",
                                                .AfterChange = [this](THandler&) { HistAxisChanged(); }});
    Source_ = &root.AddSignalSourceHandler(
        AnalysisKeys.HistSource, {.Items = HistSourceItems, .ExcludedMask = NonRecordSources,
                        .AfterChange = [this](THandler&) { SourceChanged(); }});
    Source_->FollowSignals(tree.SignalEnablity());
    const THistogramKeySet& keys = HistogramKeys;
    // Hiding frees the layers first; UpdateHistogram then draws nothing, since it draws only while
    // visible.
    Visible_ = &root.AddOnOffHandler(keys.Visible, {.AfterChange = [this](THandler&) {
                                                          if (!On(Visible_)) FreeLayers();
                                                          UpdateHistogram(false);
                                                      }});
    // Items 0, 1 and 2: the waveform count is enabled only for Wfms (1) and the sample count only
    // for Samples (2).
    RunUntil_ = &root.AddRadioHandler(keys.RunUntil, {.Items = "StopSingle,Wfms,Samples",
                                                        .AfterChange = [this](THandler&) {
                                                            EnableSettings();
                                                            NotifyControls();
                                                        }});
    NWfm_ = &root.AddIntEditHandler(keys.NWfm, {.Config = IntConfig(1, 10, 1000000, 10, "wfm")});
    NSample_ = &root.AddIntEditHandler(keys.NSample, {.Config = IntConfig(500, 10000, 10000000, 1000)});
    // Switching between paired and independent limits changes the allowed range of the left and
    // top edges of both kinds.
    Limits_ = &root.AddRadioHandler(keys.Limits, {.Items = "Paried,Independ", .AfterChange = [this](THandler&) {
                                                        SetEdgeLimits(1);
                                                        SetEdgeLimits(2);
                                                    }});
    for (int kind = 1; kind <= 2; ++kind) {
        for (int e = 0; e < 4; ++e) {
            const auto edge = static_cast<THistEdge>(e);
            const TIntKey& key = AnalysisKeys.HistWindow[S(kind)].Edge(e);
            // Columns run 0 to 4000 in steps of 40 and rows 1 to 1023 in steps of 16; the default
            // comes from the key's start value.
            TEditConfig c = IsColumn(edge) ? IntConfig(0, 0, 4000, 40) : IntConfig(1, 512, 1023, 16);
            c.Default = key.Start;
            c.Digits = 6;
            // Ignores the value passed in and formats the stored edge through WindowReading, in
            // percent when Units is Percent or no record exists.
            c.OnFormat = [this, kind, edge](TEditHandler&, double) {
                const TSignalObj* r = Source();
                const bool percent = ChoiceOf(Units_) == 1 || !r;
                const std::string unit = percent ? "%" : IsColumn(edge) ? r->HorUnit() : r->GetVertUnit();
                return Number(WindowReading(kind, edge), 6) + unit;
            };
            // Inverse of WindowReading. In percent, 100% is 4000 columns or 1024 rows, so 50 gives
            // column 2000 or row 512. In absolute units a time becomes a column and a value a
            // rounded pixel row.
            c.OnCorrect = [this, edge](TEditHandler&, double v) {
                const TSignalObj* r = Source();
                if (ChoiceOf(Units_) == 1 || !r) return IsColumn(edge) ? v * 40 : v * 10.24;
                // With a zero sample interval the typed number is taken as a column as it stands.
                if (IsColumn(edge)) return r->SampleInterval() != 0 ? static_cast<double>(r->TimeToColumn(v)) : v;
                return std::round(r->ValueToPixel(v));
            };
            Window_[S(kind)][E(edge)] = &root.AddIntEditHandler(
                key, {.Config = c, .AfterChange = [this, kind, edge](THandler&) { EdgeChanged(kind, edge); }});
        }
    }
    // Re-formats only the current axis kind's edges, whose texts depend on the units; the other
    // kind's edges are re-formatted when the source changes.
    Units_ = &root.AddRadioHandler(keys.Units, {.Items = "Absolute,Percent", .AfterChange = [this](THandler&) {
                                                      for (TIntEditHandler* h : Window_[S(HistAxisKind())]) h->NotifySwitchers();
                                                  }});
    Display_ = &root.AddOnOffHandler(keys.Display, {.AfterChange = [this](THandler&) {
                                                          if (On(Display_)) {
                                                              PlaceWindowBox();
                                                          } else {
                                                              FreeWindowLayer();
                                                          }
                                                      }});
    // Mode and weight changes re-enable settings, pass the weight on and redraw.
    const auto weight = [this](THandler&) {
        EnableSettings();
        ApplyWeight();
        UpdateHistogram(false);
    };
    Mode_ = &root.AddRadioHandler(keys.Mode, {.Items = "Normal,Exponent", .AfterChange = weight});
    // Weight from 8 to 8192 in steps of 8, default 32; it is used only in Exponent mode.
    Weight_ = &root.AddIntEditHandler(keys.Weight, {.Config = IntConfig(8, 32, 8192, 8), .AfterChange = weight});
    const auto scale = [this](THandler&) {
        EnableSettings();
        NotifyControls();
        UpdateHistogram(false);
    };
    ScaleType_ = &root.AddRadioHandler(keys.ScaleType, {.Items = "Linear,Logarith", .AfterChange = scale});
    ScaleMode_ = &root.AddRadioHandler(keys.ScaleMode, {.Items = "Auto,Manual", .AfterChange = scale});
    const std::string perDiv = "%" + Shell_.LangStr("ByDiv");
    const std::string dbPerDiv = "dB" + Shell_.LangStr("ByDiv");
    struct TScaleSetting {
        double Min, Max;
        std::string Units;
    };
    // Eight settings: the vertical axis first four, the horizontal last four; within each, linear
    // then log, each a scale then an offset. ScalePairHandler picks from this layout, e.g.
    // horizontal log uses entries 6 (6 to 60 dB per division) and 7 (−60 to 0 dB).
    const std::array<TScaleSetting, 8> scales = {{{10, 100, perDiv},
                                                  {0, 100, "%"},
                                                  {6, 60, dbPerDiv},
                                                  {-60, 0, "dB"},
                                                  {10, 100, perDiv},
                                                  {0, 100, "%"},
                                                  {6, 60, dbPerDiv},
                                                  {-60, 0, "dB"}}};
    for (std::size_t i = 0; i < scales.size(); ++i) {
        const TScaleSetting& s = scales[i];
        const TIntKey& key = keys.Scales[i];
        Scales_[i] = &root.AddIntEditHandler(key, {.Config = IntConfig(s.Min, key.Start, s.Max, 1, s.Units), .AfterChange = update});
    }
    Data_ = &root.AddGpibStringHandler("Hist:Data", 0, [](std::string_view parameter, bool isQuery, std::uint8_t, std::string& reply) {
        if (!isQuery) return;
        // No histogram data is sent: a valid axis gets an empty reply.
        const std::string p = UpperCase(TrimWhite(parameter));
        // Only queries reach here. The test is on prefixes, so VERTICAL or HORIZ are accepted too.
        if (p.rfind("VERT", 0) != 0 && p.rfind("HOR", 0) != 0) reply += " ERROR";
    });
    // Commands are ignored; queries get their text from HistResQuery.
    Res_ = &root.AddGpibStringHandler("Hist:Res", 0, [this](std::string_view parameter, bool isQuery, std::uint8_t, std::string& reply) {
        if (isQuery) reply += HistResQuery(parameter);
    });
    // Run once all edges exist; before that, SetEdgeLimits returns early.
    SetEdgeLimits(1);
    SetEdgeLimits(2);
}

// Re-applies axis, weight and enabling, and forces the strip labels to be drawn again on the next
// WriteReadouts.
void THistogramFeature::UpdateHistControls() {
    HistAxisChanged();
    ApplyWeight();
    EnableSettings();
    if (TNizText* strip = Strip()) strip->HistLabelsDrawn = false;
}

// ------------------------------------------------------------------------------------- questions

int THistogramFeature::ChoiceOf(const TRadioSwHandler* h) const { return h ? h->GetItemIndex() : 0; }

// A missing handler reads as off.
bool THistogramFeature::On(const TOnOffHandler* h) const { return h && h->GetOn(); }

int THistogramFeature::Axis() const { return ChoiceOf(Axis_); }

// Anything outside 0 to ssS2, or no selector yet, falls back to ssCh1.
int THistogramFeature::GetHistSource() const {
    const int s = Source_ ? Source_->GetSource() : ssCh1;
    return s >= 0 && s <= ssS2 ? s : ssCh1;
}

// Null when the display is not a TScopeDisplayServices; every drawing and readout path then
// returns early.
TScopeCRT* THistogramFeature::Panel() const {
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    return display ? display->Panel() : nullptr;
}

TNizText* THistogramFeature::Strip() const {
    TScopeCRT* panel = Panel();
    return panel ? &panel->BottomStrip() : nullptr;
}

TFullHist* THistogramFeature::Hist() const { return Shell_.FullHist(); }

// Null only when no record store exists; the record itself is taken by reference.
const TSignalObj* THistogramFeature::Source() const {
    TSignalRecords* records = Shell_.Records();
    return records ? &records->Record(GetHistSource()) : nullptr;
}

// An edge reads 0 until its handler exists.
int THistogramFeature::Edge(int kind, THistEdge edge) const {
    const TIntEditHandler* h = Window_[S(kind)][E(edge)];
    return h ? h->GetValue() : 0;
}

TIntEditHandler* THistogramFeature::WindowHandler(int kind, THistEdge edge) const { return Window_[S(kind)][E(edge)]; }

// which = 0 selects the scale, and any other value the offset, of the pair for the current axis
// and scale type.
TIntEditHandler* THistogramFeature::ScalePairHandler(int which) const {
    const std::size_t first = (Axis() == haHoriz ? 4 : 0) + (ChoiceOf(ScaleType_) == 1 ? 2 : 0);
    return Scales_[first + static_cast<std::size_t>(which == 0 ? 0 : 1)];
}

// Manual mode returns the setting, as a fraction in linear mode (50 gives 0.5) and in dB in log
// mode. Automatic mode uses 12 or 15 dB in log and 0.20 or 0.25 in linear, the larger one for a
// horizontal axis.
double THistogramFeature::HistScaleValue() const {
    const bool log = ChoiceOf(ScaleType_) == 1;
    const bool horiz = Axis() == haHoriz;
    if (ChoiceOf(ScaleMode_) == 1 && ScalePairHandler(0)) {
        const double v = ScalePairHandler(0)->GetValue();
        return log ? v : v / 100;
    }
    return log ? (horiz ? 15 : 12) : (horiz ? 0.25 : 0.20);
}

// Manual offsets are divided by 100 in linear mode, as for the scale; automatic offsets are −60 dB
// in log mode and 0 in linear.
double THistogramFeature::HistOffsetValue() const {
    const bool log = ChoiceOf(ScaleType_) == 1;
    if (ChoiceOf(ScaleMode_) == 1 && ScalePairHandler(1)) {
        const double v = ScalePairHandler(1)->GetValue();
        return log ? v : v / 100;
    }
    return log ? -60 : 0;
}

// In percent, column 2000 reads 50 and row 512 reads 50; in absolute units the record converts the
// column to a time or the row to a value.
double THistogramFeature::WindowReading(int kind, THistEdge edge) const {
    const double v = Edge(kind, edge);
    const TSignalObj* r = Source();
    if (ChoiceOf(Units_) == 1 || !r) return IsColumn(edge) ? v / 40 : v / 1024 * 100;
    return IsColumn(edge) ? r->ColumnToTime(v) : r->PixelToValue(v);
}

std::string THistogramFeature::Number(double value, int digits) const { return FloatToEngStr(3, digits, false, false, value); }

// Runs the optional callback when one is set.
void THistogramFeature::NotifyControls() const {
    if (OnControlsChanged) OnControlsChanged();
}

// ------------------------------------------------------------------------------------- reactions

void THistogramFeature::HistAxisChanged() {
    const int axis = Axis();
    TFullHist* hist = Hist();
    // Turning the histogram on first switches off the other exclusive modes, then sets the shared
    // histogram's orientation.
    if (axis == haOff) {
        if (OnAxisOff) OnAxisOff();
    } else {
        Shell_.ModeSwitches().SwitchOffOtherModes(mkHistogram);
        if (hist) hist->SetVertical(axis == haVert);
    }
    if (Source_) {
        auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
        // The source stays fixed while the display settings' DataBaseExist setting is on.
        Source_->SetDisabled(display && display->Settings() && display->Settings()->DataBaseExist().On());
    }
    EnableSettings();
    ApplyWeight();
    Shell_.Serial().UpdateMaskControls();
    // SourceChanged copies the source's screen placement and re-formats the edges.
    if (axis != haOff) {
        SourceChanged();
        UpdateHistogram(false);
    } else {
        FreeLayers();
        // The shared histogram is emptied and given back in its first state once, as the histogram
        // goes off (a value histogram's orientation would turn the autoscale's times into volts);
        // while off its settings only store, since other users may be filling the map.
        if (LastAxis_ != haOff) {
            if (hist) hist->Release();
            if (TNizText* strip = Strip()) strip->Clear();
        }
    }
    // Remembered so that the release below happens only on the change from on to off.
    LastAxis_ = axis;
    NotifyControls();
}

void THistogramFeature::SwitchOffHistogram() {
    // No-op when already off or before registration.
    if (Axis_ && Axis() != haOff) Axis_->SetItemIndex(haOff);
}

void THistogramFeature::ApplyWeight() {
    TFullHist* hist = Hist();
    if (!hist || Axis() == haOff) return;
    // Normal mode passes weight 0; Exponent mode passes the weight setting.
    hist->SetExpWeight(ChoiceOf(Mode_) == 1 && Weight_ ? Weight_->GetValue() : 0);
}

void THistogramFeature::EnableSettings() {
    // Before registration no handler exists, and the loops below would reach null pointers.
    if (!Axis_) return;
    const bool on = Axis() != haOff;
    for (THandler* h : std::initializer_list<THandler*>{Visible_, RunUntil_, Limits_, Units_, Display_, Mode_, ScaleType_, ScaleMode_})
        h->SetDisabled(!on);
    for (const auto& set : Window_)
        for (TIntEditHandler* h : set) h->SetDisabled(!on);
    NWfm_->SetDisabled(!on || ChoiceOf(RunUntil_) != 1);
    NSample_->SetDisabled(!on || ChoiceOf(RunUntil_) != 2);
    Weight_->SetDisabled(!on || ChoiceOf(Mode_) != 1);
    const TIntEditHandler* scale = ScalePairHandler(0);
    const TIntEditHandler* offset = ScalePairHandler(1);
    const bool manual = ChoiceOf(ScaleMode_) == 1;
    // Of the eight scale settings only the active pair is enabled, and only in manual mode while
    // the histogram is on.
    for (TIntEditHandler* h : Scales_) h->SetDisabled(!(on && manual && (h == scale || h == offset)));
}

// Placement is copied from the source, and the labels are redrawn only if the new source is
// switched on. All edges of both kinds are re-formatted, since their texts depend on the record.
void THistogramFeature::SourceChanged() {
    SyncHistPlacementWithSource(-1);
    const TSignalRecords* records = Shell_.Records();
    if (records && records->SignalsOn().IsOn(GetHistSource())) {
        if (TNizText* strip = Strip()) strip->HistLabelsDrawn = false;
    }
    for (const auto& set : Window_)
        for (TIntEditHandler* h : set)
            if (h) h->NotifySwitchers();
    if (Axis() != haOff) UpdateHistogram(false);
}

// moved = −1 means no particular source; otherwise only a move of the current histogram source is
// copied. The Screen2 and Screen4 placements are copied to the histogram's only where both
// settings exist.
void THistogramFeature::SyncHistPlacementWithSource(int moved) {
    if (!Source_) return;
    const int source = GetHistSource();
    if (moved >= 0 && moved != source) return;
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree) return;
    // A source without a screen of its own leaves the histogram's where it is.
    if (source < 0 || source >= PlacedDisplaySourceCount) return;
    const TDisplayPlaceKeys& from = DisplayPlaceKeys(source);
    const TDisplayPlaceKeys& to = DisplayPlaceKeys(ssHist);
    for (const auto layout : {&TDisplayPlaceKeys::Screen2, &TDisplayPlaceKeys::Screen4})
        if (HasSetting(tree, from.*layout) && HasSetting(tree, to.*layout))
            WriteSetting(tree, to.*layout, ReadSetting(tree, from.*layout, 0));
}

// Acts only while the histogram is on and the record store marks the histogram source's scales as
// changed; then the kind's edges re-format.
void THistogramFeature::RefreshHistWindowOnScaleChange(int kind) {
    if (Axis() == haOff || !Shell_.Records()) return;
    if (!Shell_.Records()->FlagOfScalesChange().IsChanged(GetHistSource())) return;
    for (TIntEditHandler* h : Window_[S(kind)])
        if (h) h->NotifySwitchers();
}

// Empties the shared histogram, then redraws if the histogram is on.
void THistogramFeature::ClearSharedHistogram() {
    if (TFullHist* hist = Hist()) hist->Clear();
    if (Axis() != haOff) UpdateHistogram(false);
}

// In paired mode, moving left drags right by the kept width and moving top drags bottom by the
// kept height. Moving right or bottom stores a new width or height instead. Example: left 100 and
// width 200, with left moved to 300, set right to 500.
void THistogramFeature::EdgeChanged(int kind, THistEdge edge) {
    const std::size_t s = S(kind);
    if (!Pairing_) {
        const bool paired = ChoiceOf(Limits_) == 0;
        // The partner's limit follows the moved edge first, so that a paired move down is not held.
        SetEdgeLimits(kind);
        Pairing_ = true;
        switch (edge) {
            case heLeft:
                if (paired) Window_[s][E(heRight)]->SetValue(Edge(kind, heLeft) + Width_[s]);
                break;
            case heTop:
                if (paired) Window_[s][E(heBottom)]->SetValue(Edge(kind, heTop) - Height_[s]);
                break;
            case heRight: Width_[s] = Edge(kind, heRight) - Edge(kind, heLeft); break;
            case heBottom: Height_[s] = Edge(kind, heTop) - Edge(kind, heBottom); break;
        }
        Pairing_ = false;
    }
    SetEdgeLimits(kind);
    // Pairing_ is true here only when this call runs inside the partner's SetValue above. That
    // call stops after setting its limits, and the outer one does the redraw.
    if (Pairing_) return;
    // Only the kind used by the current axis is drawn; the other kind's edges are only stored.
    if (Axis() != haOff && HistAxisKind() == kind) {
        UpdateHistogram(false);
        PlaceWindowBox();
    }
}

// Right is never below left and bottom never above top. In independent mode left may not pass
// right and top may not pass bottom; in paired mode they move over the full range, since their
// partner follows. Example: left 100 and right 300 in independent mode allow left at most 300 and
// right at least 100.
void THistogramFeature::SetEdgeLimits(int kind) {
    const auto& set = Window_[S(kind)];
    // Nothing to limit until the edges exist.
    if (!set[0]) return;
    const bool paired = ChoiceOf(Limits_) == 0;
    set[E(heRight)]->SetMinValue(Edge(kind, heLeft));
    set[E(heRight)]->SetMaxValue(4000);
    set[E(heBottom)]->SetMaxValue(Edge(kind, heTop));
    set[E(heBottom)]->SetMinValue(1);
    set[E(heLeft)]->SetMinValue(0);
    set[E(heLeft)]->SetMaxValue(paired ? 4000 : Edge(kind, heRight));
    set[E(heTop)]->SetMaxValue(1023);
    set[E(heTop)]->SetMinValue(paired ? 1 : Edge(kind, heBottom));
}

// ------------------------------------------------------------------------------------- drawing

void THistogramFeature::FreeLayers() {
    TScopeCRT* panel = Panel();
    if (!panel) return;
    FreeWindowLayer();
    panel->FreeHistLayer();
}

void THistogramFeature::FreeWindowLayer() {
    TScopeCRT* panel = Panel();
    // Marker layer 1 is freed only when it is a histogram window layer, so another marker there is
    // kept.
    if (panel && dynamic_cast<THistWindowLayer*>(panel->MarkerLayer(1))) panel->FreeMarkerLayer(1);
}

void THistogramFeature::PlaceWindowBox() {
    TScopeCRT* panel = Panel();
    // The box is placed only while the histogram is on, visible and displayed, and a histogram
    // layer exists.
    if (!panel || Axis() == haOff || !On(Visible_) || !On(Display_) || !panel->ExistingHistLayer()) return;
    const int kind = HistAxisKind();
    if (auto* box = dynamic_cast<THistWindowLayer*>(panel->HistWindowLayer(GetHistSource())))
        box->SetWindow(Edge(kind, heLeft), Edge(kind, heRight), Edge(kind, heTop), Edge(kind, heBottom));
}

// With add true the source record is added, subject to the run-until limit; without it the
// histogram is only recomputed and redrawn.
void THistogramFeature::UpdateHistogram(bool add) {
    TFullHist* hist = Hist();
    if (!hist || !Axis_) return;
    if (Axis() == haOff) {
        FreeLayers();
        return;
    }
    const int kind = HistAxisKind();
    // Edges go in as left, top, bottom, right here, unlike the left, right, top, bottom order used
    // for the box.
    hist->SetWindow(Edge(kind, heLeft), Edge(kind, heTop), Edge(kind, heBottom), Edge(kind, heRight));
    if (add) {
        bool allowed = true;
        // Wfms stops adding once the waveform count reaches NWfm, Samples once the total hits
        // reach NSample; StopSingle always adds.
        if (ChoiceOf(RunUntil_) == 1) allowed = hist->GetWaveformCount() < NWfm_->GetValue();
        if (ChoiceOf(RunUntil_) == 2) allowed = hist->GetTotalHits() < static_cast<std::uint64_t>(NSample_->GetValue());
        if (allowed) {
            if (const TSignalObj* r = Source()) AddSignalToHist(*hist, *r);
        }
    }
    // Statistics are recomputed even when nothing was added.
    hist->ComputeStatistics(true);
    TScopeCRT* panel = Panel();
    if (panel && On(Visible_)) {
        if (THistLayer* layer = panel->HistLayer()) {
            std::array<std::uint32_t, TAxisHist::MaxBins> bins{};
            // At most MaxBins − 1 bins are copied; with none, the function returns before drawing
            // and before the readouts.
            const int n = hist->CopyBins(bins.data(), TAxisHist::MaxBins - 1);
            if (n == 0) return;
            std::vector<double> values(bins.begin(), bins.begin() + n);
            layer->DrawHistogram(Axis() == haHoriz, n, hist->GetPeakCount(), HistScaleValue(), HistOffsetValue(),
                                 ChoiceOf(ScaleType_) == 1, n - 1, values);
            if (On(Display_)) PlaceWindowBox();
        }
    }
    // Readouts are written even without a panel or while hidden.
    WriteReadouts();
}

// ------------------------------------------------------------------------------------- readouts

void THistogramFeature::Out(const std::string& text, int row, int column, bool value) {
    TNizText* strip = Strip();
    if (!strip) return;
    auto* display = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    // Text takes the colour of the histogram source, or white without scope display services; only
    // the low 24 bits of the colour are passed.
    const TColor colour = display ? display->Colors().SourceRGB(GetHistSource()) : clWhite;
    strip->DelayedTextOut(text, HistCellRect(row, column, value), -1, static_cast<std::int32_t>(colour.Value & 0xFFFFFFu));
}

void THistogramFeature::WriteReadouts() {
    TFullHist* hist = Hist();
    const TSignalObj* r = Source();
    if (!hist || !r) return;
    const bool log = ChoiceOf(ScaleType_) == 1;
    const double peak = hist->GetPeakCount();
    const std::string hits = Shell_.LangStr("Hits");
    // Values use the record's vertical unit on the vertical axis and its horizontal unit
    // otherwise.
    const std::string unit = Axis() == haVert ? r->GetVertUnit() : r->HorUnit();
    const auto value = [&](double v) { return Number(v, 5) + unit; };
    const auto percent = [&](int k) { return Number(hist->GetPercentWithinSigma(k), 5) + "%"; };

    const std::string inBox = Number(static_cast<double>(hist->GetTotalHits()), 6) + hits;
    const std::string wfm = Number(hist->GetWaveformCount(), 6) + Shell_.LangStr("Wfms");
    const std::string peakText = Number(peak, 6) + hits;
    // Linear scale and offset are shown in hits, e.g. peak 400 with scale 0.20 reads 80 hits per
    // division; log ones are shown in dB.
    const std::string scale = log ? Number(HistScaleValue(), 3) + "dB/" : Number(peak * HistScaleValue(), 3) + hits + "/";
    const std::string offset = log ? Number(HistOffsetValue(), 3) + "dB" : Number(peak * HistOffsetValue(), 3) + hits;
    // Kept in the order of the result keys.
    Results_ = {inBox,      wfm,        peakText,   value(hist->GetPeakToPeak()), value(hist->GetMidValue()),
                percent(1), percent(2), percent(3), value(hist->GetMean()),        value(hist->GetSigma()),
                value(hist->GetMinValue()), value(hist->GetPeakSeparation()), value(hist->GetMaxValue())};

    TNizText* strip = Strip();
    if (!strip) return;
    struct TReadout {
        TCell Cell;
        std::string Label;
        const std::string* Text;
    };
    auto meanN = [&](int k) {
        std::string label = Shell_.LangStr("MeanNStdDev");
        // The first %d in the language text becomes the sigma count k.
        if (const auto at = label.find("%d"); at != std::string::npos) label.replace(at, 2, std::to_string(k));
        return label;
    };
    // Fifteen cells: scale and offset, which are not results, then the thirteen results in their
    // own places. The three unlabelled cells at positions 12 to 14 get the mean-and-sigma label
    // for k = i − 11, that is 1, 2 and 3, matching Results_[5] to [7].
    const std::array<TReadout, 15> cells = {{{{1, 1}, "Scale", &scale},
                                             {{2, 1}, "Offset", &offset},
                                             {{3, 1}, "HitsInBox", &Results_[0]},
                                             {{4, 1}, "Waveforms", &Results_[1]},
                                             {{1, 2}, "PeakHits", &Results_[2]},
                                             {{2, 2}, "PkPk", &Results_[3]},
                                             {{3, 2}, "Median", &Results_[4]},
                                             {{4, 2}, "Mean", &Results_[8]},
                                             {{5, 2}, "MaxMax", &Results_[11]},
                                             {{5, 1}, "Min", &Results_[10]},
                                             {{5, 3}, "Max", &Results_[12]},
                                             {{1, 3}, "StdDeviation", &Results_[9]},
                                             {{2, 3}, "", &Results_[5]},
                                             {{3, 3}, "", &Results_[6]},
                                             {{4, 3}, "", &Results_[7]}}};
    // Labels are drawn once, until UpdateHistControls or SourceChanged resets HistLabelsDrawn.
    if (!strip->HistLabelsDrawn) {
        strip->HistLabelsDrawn = true;
        CellTexts_.fill(std::string(1, '\0'));  // every value is drawn again
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const TReadout& c = cells[i];
            const std::string label = c.Label.empty() ? meanN(static_cast<int>(i) - 11) : Shell_.LangStr(c.Label);
            Out(label, c.Cell.Row, c.Cell.Column, false);
        }
    }
    // Only cells whose text differs from the cached one are drawn again.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TReadout& c = cells[i];
        if (CellTexts_[i] == *c.Text) continue;
        CellTexts_[i] = *c.Text;
        Out("= " + *c.Text, c.Cell.Row, c.Cell.Column, true);
    }
}

// Needs an exact key match; an unknown key returns a reference to a static empty string, which
// stays valid.
const std::string& THistogramFeature::ResultText(std::string_view key) const {
    static const std::string none;
    for (std::size_t i = 0; i < ResultKeys.size(); ++i)
        if (key == ResultKeys[i]) return Results_[i];
    return none;
}

// Matches on prefix without regard to case: the parameter must start with a key, and the first key
// in ResultKeys order that matches wins. With headers on, the reply is a colon, the trimmed
// parameter, a blank and then the text.
std::string THistogramFeature::HistResQuery(std::string_view parameter) const {
    const std::string p = UpperCase(TrimWhite(parameter));
    const bool header = Shell_.CommandTree() && Shell_.CommandTree()->HeaderOn();
    for (std::size_t i = 0; i < ResultKeys.size(); ++i) {
        if (p.rfind(UpperCase(ResultKeys[i]), 0) != 0) continue;
        return (header ? ":" + std::string(TrimWhite(parameter)) + " " : std::string()) + Results_[i];
    }
    // No result to name as a sub-address: the header's blank before the text.
    return header ? " BAD PARAMETER" : "BAD PARAMETER";
}

}  // namespace vt
