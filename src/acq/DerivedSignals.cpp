/*
 * Keeps the functions F1..F4 and spectra S1 and S2 in step with the sources they are computed
 * from, and turns screen moves and drags into setting writes. TDerivedInputs reads and writes the
 * setting tree through the keys of DerivedSettingKeys. TDerivedSignals uses those inputs, together
 * with the shell's signal records, to move each derived source between off, stale, fresh and
 * up-to-date. SostaritjIliOtklFuncSpectrGdeNado marks sources off or stale until a pass changes
 * nothing. ReCalculateFuncAndSpectrGdeNado then computes those whose arguments are ready, and
 * stores a settings signature that the next ageing compares to detect changed settings.
 */
#include "acq/DerivedSignals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "acq/DerivedSettingKeys.h"
#include "acq/MainCommandKeys.h"
#include "acq/SignalSources.h"
#include "core/ChannelSettingKeys.h"
#include "core/DisplaySettingKeys.h"
#include "core/DotNumberText.h"
#include "core/InternalError.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"

namespace vt {

namespace {

// The unit name given with every internal error raised here.
constexpr const char* UnitName = "SignalAcq";
// The largest number of passes either settling loop makes before treating the sources as caught in
// a loop.
constexpr int PassLimit = 10;
// Passes visit the sources in this order, so a source listed before one it depends on settles only
// on a later pass.
constexpr int ComputedSources[] = {ssF1, ssF2, ssF3, ssF4, ssS1, ssS2};
// Moves arrive as fractions of the screen; multiplying by these gives divisions, so dy 0.25 is 2
// rows.
constexpr int ScreenRows = 8;        // divisions over the screen height
constexpr int ScreenDivisions = 10;  // divisions over the screen width
// A horizontal fraction times 4000 gives the columns the record converts into view points.
constexpr double MoveColumns = 4000;

// Only indices 0..SignalRecordCount-1 have a record of their own.
bool HoldsRecord(int source) { return source >= 0 && source < SignalRecordCount; }

// The handler of a key of any kind.
THandler* AnyHandler(TCommandTree* tree, const TSettingKeyId& key) {
    // A key is looked up as keyed first, then as unkeyed.
    if (THandler* h = tree->KeyedHandler(key)) return h;
    return tree->UnkeyedHandler(key);
}

// Which offset a vertical move of a derived source changes.
enum class TVerticalView { Linear, Db, Phase };
// Non-spectra always move linearly. A spectrum moves its phase offset when ComplexScale is 1, its
// dB offset only for magnitude (0) on the logarithmic scale type, and linearly for everything
// else.
TVerticalView VerticalViewOf(int source, const TDerivedView& v) {
    if (!IsSpectrumSource(source)) return TVerticalView::Linear;
    if (v.ComplexScale == 1) return TVerticalView::Phase;
    if (v.ComplexScale == 0 && v.VScaleType == 1) return TVerticalView::Db;
    return TVerticalView::Linear;
}

// The negated comparison also catches NaN. Out-of-range sums raise an internal error instead of
// wrapping.
std::int32_t CheckedSum(double sum) {
    if (!(std::fabs(sum) <= std::numeric_limits<std::int32_t>::max()))
        VT_INTERNAL_ERROR(UnitName, "Integer overflow in SignalSettingsSignature");
    return static_cast<std::int32_t>(sum);
}

// A channel source's channel number and whether it is the B track.
int ChannelNumberOfSource(int source) { return source <= ssCh1B2 ? 1 : 2; }
bool OnTrackB(int source) { return source == ssCh1B2 || source == ssCh2B2; }

constexpr double SmallestTimeScale = 1e-11;
constexpr int TBModeB = 2;  // "A,AB,B"
constexpr double MinChannelScale = 0.001;

}  // namespace

// ----------------------------------------------------------------------------------------- inputs

TDerivedInputs::TFunction TDerivedInputs::Function(int source) const {
    TCommandTree* tree = Shell_.CommandTree();
    // FuncNumber raises an internal error for a non-function source.
    const TFunctionKeys& keys = FunctionKeys(FuncNumber(source));
    // Without the math feature a function is a plain sum of nothing.
    return {.Operation = ReadSetting(tree, keys.Operat, 0),
            .Source1 = ReadSetting(tree, keys.Source1, ssNone),
            .Source2 = ReadSetting(tree, keys.Source2, ssNone),
            .Constant = ReadSetting(tree, keys.Const, 0),
            .SmoothLen = static_cast<int>(ReadSetting(tree, keys.SmoothLen, 0)),
            .TrendMeas = ReadSetting(tree, keys.TrendMeas, 0)};
}

TDerivedInputs::TSpectrum TDerivedInputs::Spectrum(int source) const {
    TCommandTree* tree = Shell_.CommandTree();
    const TSpectrumKeys& keys = SpectrumKeys(SpectrNumber(source));
    // Without the spectra a spectrum is of no source.
    return {.Source = ReadSetting(tree, keys.Source, ssNone), .Window = ReadSetting(tree, keys.Window)};
}

TDerivedView TDerivedInputs::View(int source) const {
    TCommandTree* tree = Shell_.CommandTree();
    const TViewKeys& keys = ViewKeys(source);
    // All twelve view settings are read through their default-less ReadSetting form.
    TDerivedView v;
    v.ComplexScale = ReadSetting(tree, keys.ComplexScale);
    v.Suppress = ReadSetting(tree, keys.Suppress);
    v.SupprLevel = ReadSetting(tree, keys.SupprLevel);
    v.VScaleType = ReadSetting(tree, keys.VScaleType);
    v.VertScale = ReadSetting(tree, keys.VertScale);
    v.VertDBScale = ReadSetting(tree, keys.VertDBScale);
    v.Offset = ReadSetting(tree, keys.Offset);
    v.OffsInDB = ReadSetting(tree, keys.OffsInDB);
    v.OffsPhase = ReadSetting(tree, keys.OffsPhase);
    v.PhaseScale = ReadSetting(tree, keys.PhaseScale);
    v.HorScale = ReadSetting(tree, keys.HorScale);
    v.HorPosition = static_cast<int>(ReadSetting(tree, keys.HorPosition));
    return v;
}

// An absent axis reads as no source.
int TDerivedInputs::XAxis() const { return ReadSetting(Shell_.CommandTree(), DisplayKeys.XAxis, ssNone); }
int TDerivedInputs::YAxis() const { return ReadSetting(Shell_.CommandTree(), DisplayKeys.YAxis, ssNone); }

// These setters are the only path through which moves, drags and copies change a view.
void TDerivedInputs::SetViewOffset(int source, double divisions) {
    WriteSetting(Shell_.CommandTree(), ViewKeys(source).Offset, divisions);
}
void TDerivedInputs::SetViewDbOffset(int source, double db) {
    WriteSetting(Shell_.CommandTree(), ViewKeys(source).OffsInDB, db);
}
void TDerivedInputs::SetViewPhaseOffset(int source, double degrees) {
    WriteSetting(Shell_.CommandTree(), ViewKeys(source).OffsPhase, degrees);
}
void TDerivedInputs::SetViewVertScale(int source, double scale) {
    WriteSetting(Shell_.CommandTree(), ViewKeys(source).VertScale, scale);
}
void TDerivedInputs::SetViewHorScale(int source, double scale) {
    WriteSetting(Shell_.CommandTree(), ViewKeys(source).HorScale, scale);
}
void TDerivedInputs::SetViewHorPosition(int source, int points) {
    WriteSetting(Shell_.CommandTree(), ViewKeys(source).HorPosition, points);
}

// Does nothing without a tree or with a non-derived target. A non-derived source resets the target
// to scale 1, offset 0 and position 0, and also sets the horizontal scale's maximum to 1.
void TDerivedInputs::CopyView(int target, int source) {
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree || !IsDerivedSource(target)) return;
    if (!IsDerivedSource(source)) {
        SetViewVertScale(target, 1);
        SetViewOffset(target, 0);
        if (auto* h = FindSettingAs<TEditHandler>(tree, ViewKeys(target).HorScale)) h->SetMaxValue(1);
        SetViewHorScale(target, 1);
        SetViewHorPosition(target, 0);
        return;
    }
    const TViewKeys& from = ViewKeys(source);
    const TViewKeys& to = ViewKeys(target);
    const std::array<std::pair<const TSettingKeyId*, const TSettingKeyId*>, 12> pairs{{
        {&from.ComplexScale, &to.ComplexScale}, {&from.Suppress, &to.Suppress},
        {&from.SupprLevel, &to.SupprLevel},     {&from.VScaleType, &to.VScaleType},
        {&from.VertScale, &to.VertScale},       {&from.VertDBScale, &to.VertDBScale},
        {&from.Offset, &to.Offset},             {&from.OffsInDB, &to.OffsInDB},
        {&from.OffsPhase, &to.OffsPhase},       {&from.PhaseScale, &to.PhaseScale},
        {&from.HorScale, &to.HorScale},         {&from.HorPosition, &to.HorPosition},
    }};
    // Each of the twelve settings is copied as text: the source handler's reply, with leading
    // blanks removed, is applied to the target. A pair with either handler missing is skipped.
    for (const auto& [fromKey, toKey] : pairs) {
        THandler* fromHandler = AnyHandler(tree, *fromKey);
        THandler* toHandler = AnyHandler(tree, *toKey);
        if (!fromHandler || !toHandler) continue;
        // The value as a setup line holds it, without the blank an internal reply leads with.
        std::string text;
        fromHandler->ExecuteCommand("", true, text, true);
        const std::size_t first = text.find_first_not_of(' ');
        // A reply that is all blanks is applied as empty text.
        ApplyCommandText(*toHandler, first == std::string::npos ? std::string_view() : std::string_view(text).substr(first));
    }
}

// ------------------------------------------------------------------------------------ index tests

std::int32_t Fingerprint(double x) {
    // Non-finite values give NonFiniteFingerprint and magnitudes below 1e-40 give 0. Other values
    // are scaled by tens into the range 1e8 to 1e9 and rounded, which keeps about nine significant
    // digits whatever the magnitude: 0.4 gives 400000000, 12345.678 gives 123456780 and -0.4 gives
    // -400000000.
    if (!std::isfinite(x)) return NonFiniteFingerprint;
    if (std::fabs(x) < 1e-40) return 0;
    while (std::fabs(x) > 1e9) x /= 10;
    while (std::fabs(x) < 1e8) x *= 10;
    return static_cast<std::int32_t>(RoundHalfEven(x));
}

// The range tests assume F1..F4 are contiguous and that S1..S2 close the derived range.
bool IsFunctionSource(int source) { return source >= ssF1 && source <= ssF4; }
bool IsSpectrumSource(int source) { return source == ssS1 || source == ssS2; }
bool IsDerivedSource(int source) { return source >= ssF1 && source <= ssS2; }

// ssF1 gives 0; any non-function raises an internal error.
int FuncNumber(int source) {
    if (!IsFunctionSource(source)) VT_INTERNAL_ERROR(UnitName, "This signal is not function");
    return source - ssF1;
}

int SpectrNumber(int source) {
    if (!IsSpectrumSource(source)) VT_INTERNAL_ERROR(UnitName, "This signal is not Spectr");
    return source - ssS1;
}

// ---------------------------------------------------------------------------------------- states

TDerivedSignals::TDerivedSignals(TShell& shell, TDerivedInputs& inputs)
    : Shell_(shell), Inputs_(inputs), Marks_(SignalRecordCount, false) {}

// Raises an internal error when the shell has no records.
TSignalRecords& TDerivedSignals::Records() const {
    TSignalRecords* records = Shell_.Records();
    if (!records) VT_INTERNAL_ERROR(UnitName, "No signal records");
    return *records;
}

// XY has a state of its own; any other source without a record, including ssNone, reads as off.
int TDerivedSignals::StateOf(int source) const {
    if (HoldsRecord(source)) return Records().State(source);
    if (source == ssXY) return Records().XYState();
    return srcOff;
}

bool TDerivedSignals::SourceOn(int source) const { return Records().SignalsOn().IsOn(source); }

// A function's first source or a spectrum's source. Any other source shows a program message and
// gives ssNone.
int TDerivedSignals::Argument_1_OfFunc(int source) const {
    if (IsFunctionSource(source)) return Inputs_.Function(source).Source1;
    if (IsSpectrumSource(source)) return Inputs_.Spectrum(source).Source;
    Shell_.ShowProgramMessage("Argument_1_OfFunc  - странный номер функции!");
    return ssNone;
}

int TDerivedSignals::Argument_2_OfFunc(int source) const {
    if (!IsFunctionSource(source))
        VT_INTERNAL_ERROR(UnitName, "Argument_2_OfFunc  - должен вызываться только для функций");
    const TDerivedInputs::TFunction f = Inputs_.Function(source);
    // Operations 0 to 3 take a second source; every higher operation gives ssNone here.
    return f.Operation < 4 ? f.Source2 : ssNone;
}

std::int32_t TDerivedSignals::SignalSettingsSignature(int source) const {
    // XY is weighted by its axes: X 2 and Y 3 give 205.
    if (source == ssXY) return CheckedSum(101.0 * Inputs_.XAxis() + Inputs_.YAxis());
    if (!IsDerivedSource(source)) VT_INTERNAL_ERROR(UnitName, "Unknown Signal");
    const TDerivedView v = Inputs_.View(source);
    // Each view setting with a weight of its own, so that any change of one moves the sum.
    const double a = v.ComplexScale + 11 * v.SupprLevel + 19 * v.HorPosition + 1001 * v.VertScale -
                     1981 * v.VertDBScale + 199 * v.Offset + 1013 * v.PhaseScale - 21199.0 * v.Suppress +
                     23 * v.OffsInDB - 177 * v.OffsPhase - 17 * v.VScaleType + 4099 * v.HorScale;
    if (IsFunctionSource(source)) {
        const TDerivedInputs::TFunction f = Inputs_.Function(source);
        // The constant is folded into the view sum before fingerprinting, so both share one
        // nine-digit fingerprint; the integer settings are then added with their own weights. A
        // sum beyond the int32 range raises an internal error.
        return CheckedSum(static_cast<double>(Fingerprint(f.Constant + a)) + 1001.0 * f.Operation + 101.0 * f.Source1 +
                          f.Source2 + 100003.0 * f.SmoothLen + 3000017.0 * f.TrendMeas);
    }
    if (IsSpectrumSource(source)) {
        const TDerivedInputs::TSpectrum s = Inputs_.Spectrum(source);
        // The spectrum's source and window are added to the view sum's fingerprint.
        return CheckedSum(101.0 * s.Source + s.Window + Fingerprint(a));
    }
    return Fingerprint(a);
}

bool TDerivedSignals::ArgumentsOff(int source) const {
    // An off first argument makes the result true. For functions, the second argument counts only
    // when it holds a record, so ssNone never turns a function off.
    if (StateOf(Argument_1_OfFunc(source)) == srcOff) return true;
    if (!IsFunctionSource(source)) return false;
    const int second = Argument_2_OfFunc(source);
    return HoldsRecord(second) && StateOf(second) == srcOff;
}

bool TDerivedSignals::NeedsRecompute(int source) const {
    // Recomputation is needed when an argument is stale or when the current signature differs from
    // the stored fingerprint.
    if (StateOf(Argument_1_OfFunc(source)) == srcStale) return true;
    if (IsFunctionSource(source)) {
        const int second = Argument_2_OfFunc(source);
        if (HoldsRecord(second) && StateOf(second) == srcStale) return true;
    }
    return SignalSettingsSignature(source) != Records().Fingerprint(source);
}

bool TDerivedSignals::ArgumentsReady(int source) const {
    // An argument is ready only when fresh or up to date; a second argument without a record is
    // ignored.
    auto ready = [this](int s) { return StateOf(s) == srcFresh || StateOf(s) == srcUpToDate; };
    if (!ready(Argument_1_OfFunc(source))) return false;
    if (!IsFunctionSource(source)) return true;
    const int second = Argument_2_OfFunc(source);
    return !HoldsRecord(second) || ready(second);
}

// ------------------------------------------------------------------------ ageing and recomputation

int TDerivedSignals::SostaritjIliOtklFuncSpectrGdeNado() {
    TSignalRecords& records = Records();
    // Each pass turns off, and removes the layer of, sources that are off or whose arguments are
    // off. Off sources whose arguments return, and up-to-date sources needing recompute, become
    // stale. The return is the pass count; at PassLimit a message is shown and 10 is returned.
    for (int pass = 1;; ++pass) {
        bool changed = false;
        for (int s : ComputedSources) {
            if (SourceOn(s)) {
                if (records.State(s) != srcOff && ArgumentsOff(s)) {
                    Shell_.Display().RemoveSignalLayer(s);
                    records.SetState(s, srcOff);
                    changed = true;
                }
                const TSourceState state = records.State(s);
                // Read again after the first test, so a source just turned off is not made stale
                // in the same pass.
                if ((state == srcOff && !ArgumentsOff(s)) || (state == srcUpToDate && NeedsRecompute(s))) {
                    records.SetState(s, srcStale);
                    changed = true;
                }
            } else if (records.State(s) != srcOff) {
                Shell_.Display().RemoveSignalLayer(s);
                records.SetState(s, srcOff);
                changed = true;
            }
        }
        if (!changed) return pass;
        if (pass == PassLimit) {
            ShowErrorDlg("SostaritjIliOtklFuncSpectrGdeNado ЗАЦИКЛИЛАСЬ!");
            return pass;
        }
    }
}

void TDerivedSignals::ReCalculateFuncAndSpectrGdeNado(bool skipF1) {
    TSignalRecords& records = Records();
    std::vector<int> candidates;
    for (int s : ComputedSources)
        if (!(skipF1 && s == ssF1)) candidates.push_back(s);
    // Marks_ records computations that failed; they are cleared for the candidates only.
    for (int s : candidates) Marks_[s] = false;
    for (int pass = 1; pass <= PassLimit; ++pass) {
        bool changed = false;
        for (int s : candidates) {
            const TSourceState state = records.State(s);
            // Off and stale sources are computed once their arguments are ready; an off one with
            // ready arguments becomes fresh directly.
            if (!SourceOn(s) || (state != srcOff && state != srcStale) || !ArgumentsReady(s)) continue;
            // The fingerprint is stored before the computation and again after it succeeds, so the
            // stored one matches the settings as they stand once the computation has run.
            records.SetFingerprint(s, SignalSettingsSignature(s));
            if (CalcAndDrawFuncOrSpectr(s)) {
                records.SetFingerprint(s, SignalSettingsSignature(s));
                records.SetState(s, srcFresh);
                Marks_[s] = false;
                changed = true;
            } else {
                Marks_[s] = true;
            }
        }
        if (!changed) break;
        // A change still happening on the last pass raises an internal error.
        if (pass == PassLimit) VT_INTERNAL_ERROR(UnitName, "ReCalculateFuncAndSpectrGdeNado ЗАЦИКЛИЛАСЬ!");
    }
    std::string list;
    for (int s : candidates) {
        // Listed are sources still stale without a failed computation, meaning their arguments
        // never became ready.
        if (!SourceOn(s) || records.State(s) != srcStale || Marks_[s]) continue;
        if (!list.empty()) list += ", ";
        list += records.Caption(s);
    }
    if (list.empty()) {
        // Clearing the last message lets the same list be reported again after it has once
        // resolved.
        Message_.clear();
        return;
    }
    // With skipF1 the list is not reported and the last message is kept.
    if (skipF1) return;
    std::string message = FormatDot(Shell_.LangStr("FuncSZacyclilisj"), list);
    // The same message is not shown twice in a row.
    if (message == Message_) return;
    Message_ = std::move(message);
    ShowErrorDlg(Message_);
}

bool TDerivedSignals::CalcAndDrawFuncOrSpectr(int source) {
    bool done = false;
    if (IsFunctionSource(source)) done = Shell_.Analysis().EvaluateMathFunction(source);
    else if (IsSpectrumSource(source)) done = Shell_.Analysis().CalcSpectrum(source);
    else VT_INTERNAL_ERROR(UnitName, "CalcAndDrawFuncOrSpectr - странный аргумент!");
    // The layer is redrawn only after a successful computation.
    if (done) RedrawSignalLayer(source);
    return done;
}

// ---------------------------------------------------------------------------------------- redraw

void TDerivedSignals::RedrawStaleSignals() {
    TDisplayServices& display = Shell_.Display();
    // Nothing happens without a panel. Fresh or up-to-date sources whose layer is not drawn are
    // redrawn.
    if (!display.PanelExists()) return;
    for (int s : ComputedSources) {
        const TSourceState state = Records().State(s);
        if (SourceOn(s) && (state == srcFresh || state == srcUpToDate) && !display.SignalLayerDrawn(s))
            RedrawSignalLayer(s);
    }
}

void TDerivedSignals::RedrawSignalLayer(int source) {
    TDisplayServices& display = Shell_.Display();
    const int style = display.SourceDisplayStyle(source);
    // Without a layer for the source's style nothing is drawn. View settings reach the record
    // before its points are read.
    if (!display.HasSignalLayer(source, style)) return;
    if (IsDerivedSource(source)) ApplyViewSettings(source);
    display.DrawSignalLayer(source, style, LayerPointsOf(Records().Record(source)));
}

TDisplayServices::TSignalLayerPoints LayerPointsOf(const TSignalObj& record) {
    TDisplayServices::TSignalLayerPoints points;
    points.Length = record.GetDecimatedLength();
    points.Scale = record.GetScale();
    points.Centre = record.GetCentre();
    // A negative length gives no points.
    points.Values.reserve(static_cast<std::size_t>(std::max(points.Length, 0)));
    for (int k = 0; k < points.Length; ++k) points.Values.push_back(record.GetDisplayValue(k));
    return points;
}

void TDerivedSignals::ApplyViewSettings(int source) {
    const TDerivedView v = Inputs_.View(source);
    TSignalObj& r = Records().Record(source);
    r.SetViewStart(std::max(v.HorPosition, 0));
    // Decimation is round(1/HorScale): 0.25 gives 4, 0.5 gives 2 and 0.3 gives 3; a non-positive
    // scale gives 1.
    r.SetDecimation(v.HorScale > 0 ? static_cast<int>(RoundHalfEven(1 / v.HorScale)) : 1);
    // The position is the record's scale times the offset in divisions, negated: scale 0.2 and
    // offset 2 give -0.4.
    r.SetViewPosition(-r.VertScale() * v.Offset);
    r.SetViewScaleFactor(v.VertScale);
    if (!IsSpectrumSource(source)) return;
    r.SetComplexScale(v.ComplexScale);
    r.SetSkipDC((v.Suppress & 1u) != 0);
    r.SetPhaseGate((v.Suppress & 2u) != 0);
    r.SetPhaseGateLevel(v.SupprLevel);
    r.SetDbOn(v.VScaleType == 1);
    r.SetDbScale(v.VertDBScale);
    // The dB offset is applied negated.
    r.SetDbOffset(-v.OffsInDB);
    r.SetPhaseScaleFactor(v.PhaseScale);
    r.SetPhaseOffset(v.OffsPhase);
}

// ---------------------------------------------------------------------------------------- copies

void TDerivedSignals::CopySignal(int target, int source) { Records().Record(target).Assign(Records().Record(source)); }

void TDerivedSignals::CopySignalValues(int target, int source, bool withSettings) {
    // During a pass the source's record mixes it with the one before: the last ended pass's is copied.
    const TSignalObj* stored = Records().StoredRecord(source);
    Records().Record(target).AssignWithData(stored ? *stored : Records().Record(source));
    if (!withSettings) return;
    // Settings come along only when asked for, and are applied to the record at once when the
    // target is derived.
    Inputs_.CopyView(target, source);
    if (IsDerivedSource(target)) ApplyViewSettings(target);
}

// -------------------------------------------------------------------------------- moves and zooms

void TDerivedSignals::SetSingle() {
    TCommandTree* tree = Shell_.CommandTree();
    // Uses the StopSingle command when it is registered, and otherwise sets the shell's single
    // flag directly.
    if (FindSettingAs<THandler>(tree, MainCommandKeys.StopSingle)) tree->ExecuteCommandString("*StopSingle Single", true);
    else Shell_.SingleOn = true;
}

void TDerivedSignals::MoveDerivedVertically(int source, double dy) {
    const TDerivedView v = Inputs_.View(source);
    switch (VerticalViewOf(source, v)) {
        // Moves are converted to rows first. dy 0.25 at a 20 dB scale raises the dB offset by 40.
        case TVerticalView::Db: Inputs_.SetViewDbOffset(source, v.OffsInDB + dy * ScreenRows * v.VertDBScale); break;
        case TVerticalView::Phase:
            // Phase moves the other way, at 45 degrees times the phase scale per row.
            Inputs_.SetViewPhaseOffset(source, v.OffsPhase - dy * ScreenRows * 45 * v.PhaseScale);
            break;
        // dy 0.25 at view scale 1 raises the offset by 2.
        case TVerticalView::Linear: Inputs_.SetViewOffset(source, v.Offset + dy * ScreenRows * v.VertScale); break;
    }
}

void TDerivedSignals::MoveDerivedHorizontally(int source, double dx) {
    const TDerivedView v = Inputs_.View(source);
    const double points = Records().Record(source).ColumnToViewIndex(dx * MoveColumns);
    // The position never goes below 0.
    Inputs_.SetViewHorPosition(source, std::max(0, v.HorPosition + static_cast<int>(RoundHalfEven(points))));
}

void TDerivedSignals::MoveSignalByDivisions(int source, double dy, double dx) {
    // A zero move begins no undo step.
    if (dy == 0 && dx == 0) return;
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    if (IsDerivedSource(source)) {
        if (dy != 0) MoveDerivedVertically(source, dy);
        if (dx != 0) MoveDerivedHorizontally(source, dx);
        // Derived sources change only view settings, with no single acquisition.
        return;
    }
    // Sources past the channel range are ignored once the undo step has begun.
    if (source > ssCh2B2) return;
    TCommandTree* tree = Shell_.CommandTree();
    const TChannelKeys& channel = ChannelKeySet[ChannelNumberOfSource(source) - 1];
    // The channel's own unit: the TDR units are not built, so the offset is in volts.
    if (dy != 0)
        WriteSetting(tree, channel.Offset,
                     ReadSetting(tree, channel.Offset) + dy * ScreenRows * ReadSetting(tree, channel.Scale, 0.0));
    if (dx != 0) {
        // The delay is in divisions of A; a B trace moves by its own divisions.
        const double factor = OnTrackB(source) ? ReadSetting(tree, TimebaseKeys.ScaleB[0]) /
                                                     ReadSetting(tree, TimebaseKeys.ScaleA[0])
                                               : 1.0;
        const TRealKey& delay = OnTrackB(source) ? TimebaseKeys.DeltaDel : TimebaseKeys.Delay;
        // The B track moves DeltaDel and the A track moves Delay; neither goes below 0.
        WriteSetting(tree, delay, std::max(0.0, ReadSetting(tree, delay, 0.0) - dx * ScreenDivisions * factor));
    }
    SetSingle();
}

void TDerivedSignals::DragSignalOnScreen(const std::vector<int>& sources, double h, double b, double w, double x) {
    if (sources.empty()) return;
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    // The zoom is the reciprocal of the box height, capped at 50 for heights up to 0.02.
    const double k = h <= 0.02 ? 50 : 1 / h;
    // The box centre's distance from mid-screen in rows: h 0.25 with b 0.5 gives 1.
    const double shift = (h / 2 + b - 0.5) * ScreenRows;
    TCommandTree* tree = Shell_.CommandTree();
    const bool anyChannel =
        std::any_of(sources.begin(), sources.end(), [](int s) { return s >= ssCh1 && s <= ssCh2B2; });
    if (anyChannel) {
        const double scaleA = ReadSetting(tree, TimebaseKeys.ScaleA[0]);
        const double scaleB = ReadSetting(tree, TimebaseKeys.ScaleB[0]);
        const bool wasB = ReadSetting(tree, TimebaseKeys.Mode) == TBModeB;
        const double delay = ReadSetting(tree, TimebaseKeys.Delay, 0.0);
        // The box's left edge in divisions of A, from the screen's own left edge.
        const double left = wasB ? delay + x * ScreenDivisions * scaleB / scaleA : x * ScreenDivisions;
        WriteSetting(tree, TimebaseKeys.Mode, TBModeB);
        // The B scale becomes the box width times the scale in use, for example 0.2 times 1e-3
        // gives 2e-4, and never drops below 1e-11.
        WriteSetting(tree, TimebaseKeys.ScaleB[0], std::max(w * (wasB ? scaleB : scaleA), SmallestTimeScale));
        WriteSetting(tree, TimebaseKeys.Delay, left);
    }
    for (int s : sources) {
        if (s >= ssCh1 && s <= ssCh2B2) {
            const TChannelKeys& channel = ChannelKeySet[ChannelNumberOfSource(s) - 1];
            // The old scale is read before the new one is written, because the offset shift uses
            // it.
            const double scale = ReadSetting(tree, channel.Scale, 0.0);
            WriteSetting(tree, channel.Offset, ReadSetting(tree, channel.Offset) - shift * scale);
            // Scale 0.1 with a box height of 0.25 gives 0.025, and no scale goes below 0.001.
            WriteSetting(tree, channel.Scale, std::max(scale / k, MinChannelScale));
        } else if (IsDerivedSource(s)) {
            // Derived sources are shifted to centre the box, zoomed vertically, zoomed
            // horizontally by at most 10, and then moved to the box's left edge.
            MoveDerivedVertically(s, -shift / ScreenRows);
            ScaleDerivedSignal(s, k);
            ScaleDerivedSignalHor(s, std::min(1 / w, 10.0));
            MoveDerivedHorizontally(s, x);
        }
    }
    // A single acquisition is started only when a channel was changed.
    if (anyChannel) SetSingle();
}

void TDerivedSignals::ScaleDerivedSignal(int source, double factor) {
    const double f = RoundToPowerOf2(factor);
    // A non-positive rounded factor leaves the view as it is.
    if (f <= 0) return;
    Inputs_.SetViewVertScale(source, Inputs_.View(source).VertScale / f);
}

void TDerivedSignals::ScaleDerivedSignalHor(int source, double factor) {
    const double f = RoundToPowerOf2(factor);
    // A factor of 1 is also skipped. The 0.25 floor caps decimation at 4 in ApplyViewSettings.
    if (f <= 0 || f == 1) return;
    Inputs_.SetViewHorScale(source, std::max(Inputs_.View(source).HorScale / f, 0.25));
}

// --------------------------------------------------------------------------------- display values

double TDerivedSignals::LevelCrossingIndex(int source, int i, double level) const {
    const TSignalObj& r = Records().Record(source);
    const double v1 = r.GetDisplayValue(i);
    const double v0 = r.GetDisplayValue(i - 1);
    if (v1 == v0) return i - 0.5;
    // Linear interpolation between samples i-1 and i: values 0 and 2 with level 0.5 give i-0.75.
    // Equal values give the midpoint.
    return i - (v1 - level) / (v1 - v0);
}

double TDerivedSignals::InterpolatedValue(int source, int i, double x) const {
    const TSignalObj& r = Records().Record(source);
    const double v0 = r.GetDisplayValue(i);
    // A value between samples i and i+1: values 1 and 3 at x = i+0.5 give 2.
    return v0 + (x - i) * (r.GetDisplayValue(i + 1) - v0);
}

// The derived signals are worked out in the acquisition cycle: their messages hold nothing.
void TDerivedSignals::ShowErrorDlg(const std::string& text) { Shell_.ShowProgramMessage(text); }

}  // namespace vt
