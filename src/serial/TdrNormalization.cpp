/*
 * Normalizes a TDR or TDT channel. Free functions do the arithmetic on plain records: levels,
 * edges, ideal steps and mirrored spectra. TTdrNormalization runs a wizard that records a
 * reference step, and it also applies the resulting correction as a math operator. Run saves the
 * run/single state, applies the set-up settings and shows the view. Each completed acquisition
 * then reaches UpdateTDRNormalizationForm, which advances StepTdr or StepTdt through Step_ and
 * requests another Single. Finish hands the averaged step in Work_ to StoreReference, which
 * computes the correction; EndRun restores the settings and, on OK, writes the timebase, levels
 * and reference plane.
 */
#include "serial/TdrNormalization.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "acq/AcqSettingKeys.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/TdrUnits.h"
#include "analysis/FftTransform.h"
#include "core/CommandTree.h"
#include "core/ChannelSettingKeys.h"
#include "core/DotNumberText.h"
#include "core/EditHandlers.h"
#include "core/Handlers.h"
#include "core/InternalError.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/TdrSettingKeys.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettings.h"
#include "serial/TdrSettings.h"

namespace vt {

namespace {

constexpr const char* Unit = "_SHELL\\SRC\\TDR_Normalization";
// Divisions spanned by one full record; converts a division position into a point index.
constexpr double DivisionsPerRecord = 10.24;
// Class runs in FindFirstEdge shorter than this time are treated as glitches.
constexpr double GlitchSeconds = 2e-9;
constexpr int MaxEdgeSearchPoints = 2048;
constexpr int MaxRetries = 15;
constexpr int HintMs = 5000;
constexpr double TdrOverview = 5.5e-8;
constexpr double TdtOverview = 2e-8;
constexpr double LongestUserTimebase = 3e-8;
constexpr double SmallestSetupTimebase = 1e-8;
constexpr int R50Circuit = 3;
constexpr TColor ReadyGreen{0x008000};

// Multiplier that turns an inverted step's points upright so one set of comparisons serves both
// polarities.
double Sign(bool inverted) { return inverted ? -1.0 : 1.0; }

// Inclusive mean of y[from..to]; an empty range (to < from) gives 0 instead of dividing by zero.
double Mean(const double* y, int from, int to) {
    double sum = 0;
    for (int i = from; i <= to; ++i) sum += y[i];
    return to >= from ? sum / (to - from + 1) : 0;
}

// Mean of the last fraction of a record, sign-adjusted.
double TailMean(const TSignalObj& record, bool inverted, int part) {
    // part selects the fraction: with n = 1000, part 5 averages points 800..999 and part 10
    // averages points 900..999.
    const int n = record.Length();
    return Sign(inverted) * Mean(record.Data1(), n - n / part, n - 1);
}

}  // namespace

// ------------------------------------------------------------------------------------ arithmetic

double TdrMeanOverDivisions(const TSignalObj& record, double width, double start) {
    // Start and width are in screen divisions and must stay within about 10 of them, although the
    // record spans 10.24; anything outside stops with an internal error.
    if (!(start >= 0 && width > 0 && start + width <= 10.01)) VT_INTERNAL_ERROR(Unit, "Divisions out of the record");
    const int n = record.Length();
    // Example: n = 1024, start 2, width 8 gives from = round(2·1024/10.24) = 200 and to =
    // round(10·1024/10.24) = 1000.
    const int from = static_cast<int>(std::lround(start * n / DivisionsPerRecord));
    // Clamped so a span ending at the record's right edge never reads past the last point.
    const int to = std::min(static_cast<int>(std::lround((start + width) * n / DivisionsPerRecord)), n - 1);
    return Mean(record.Data1(), from, to);
}

bool FindStepLevelsAndEdge(const TSignalObj& record, double& startLevel, double& endLevel, double* edge) {
    const int n = record.Length();
    const double* y = record.Data1();
    // q is a twentieth of the record: with n = 1000 the start level averages points 0..49 and the
    // end level averages points 949..999.
    const int q = n / 20;
    startLevel = Mean(y, 0, q - 1);
    endLevel = Mean(y, n - q - 1, n - 1);
    const bool rising = endLevel > startLevel;
    // Both levels are filled even when no edge is asked for; the result is then false.
    if (!edge) return false;
    const double middle = (startLevel + endLevel) / 2;
    const double g = std::abs(startLevel - endLevel);
    // A step less than 0.005 high counts as having no edge.
    if (g < 0.005) return false;
    // A point on the band's edge counts whichever way its rounding went.
    const double slack = 1e-9 * g;
    // Widens a band around the middle level in twentieths of the step height, up to g/2.5 (eight
    // widths). It searches only points n/10..n/2, and the first band holding at least two points
    // gives the edge as their mean index.
    for (double h = g / 20; h <= g / 2.5 + slack; h += g / 20) {
        double sum = 0;
        int count = 0;
        for (int i = n / 10; i <= n / 2; ++i)
            if (std::abs(y[i] - middle) <= h + slack) {
                sum += i;
                ++count;
            }
        if (count > 1) {
            *edge = sum / count;
            return true;
        }
    }
    // Fallback: the first crossing of the middle level anywhere in the record, placed half a point
    // before that sample.
    for (int i = 0; i < n; ++i)
        if (rising ? y[i] > middle : y[i] < middle) {
            *edge = i - 0.5;
            return true;
        }
    return false;
}

void BuildIdealStep(TSignalObj& record, double risePoints, double edge, double before, double after) {
    double* y = record.Data1();
    for (int i = 0; i < record.Length(); ++i)
        y[i] = before - NormalCdf((i - (edge - 1)) / risePoints * 2.56) * (before - after);
}

int FindFirstEdge(const TSignalObj& record, bool inverted, bool requireLowLevel) {
    // Only the first 2048 points are searched; fewer than five count as no stimulus.
    const int n = std::min(record.Length(), MaxEdgeSearchPoints);
    if (n < 5) return -2;
    // The points themselves are turned over for an inverted step, not only the level compared.
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = Sign(inverted) * record.Data1()[i];
    // e is the final level: the mean of the last fifth of the sign-adjusted points. A magnitude
    // under 0.05 means no stimulus, and a negative value means wrong polarity.
    const double e = Mean(y.data(), n - n / 5, n - 1);
    if (std::abs(e) < 0.05) return -2;
    if (e < 0) return -3;
    std::vector<int> cls(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double v = y[static_cast<std::size_t>(i)];
        // Example with e = 0.4: points below 0.2 are class 0, points at or above 0.6 are class 2,
        // and the rest are class 1.
        cls[static_cast<std::size_t>(i)] = v < e / 2 ? 0 : v >= 1.5 * e ? 2 : 1;
    }
    // Runs shorter than the glitch time take the class of the run after them.
    const double interval = std::abs(record.SampleInterval());
    // Minimum run length in points: a 1e-11 s interval gives 2e-9 / 1e-11 = 200. A zero interval
    // gives 0 and disables the glitch filter.
    const int shortest = interval > 0 ? static_cast<int>(std::lround(GlitchSeconds / interval)) : 0;
    int end = n - 1;
    int following = -1;
    // Runs are walked from the end backwards, so following is the class of the already settled
    // later run. The last run is never replaced.
    while (end >= 0) {
        int start = end;
        const int c = cls[static_cast<std::size_t>(end)];
        while (start > 0 && cls[static_cast<std::size_t>(start - 1)] == c) --start;
        if (following >= 0 && c != following && end - start + 1 < shortest)
            for (int i = start; i <= end; ++i) cls[static_cast<std::size_t>(i)] = following;
        else
            following = c;
        end = start - 1;
    }
    const bool low = std::find(cls.begin(), cls.end(), 0) != cls.end();
    if (requireLowLevel && !low) return -1;
    // Scanning back from the end, the first class-2 point is the edge index. Meeting a class-0
    // point first gives -4.
    for (int i = n - 1; i >= 0; --i) {
        if (cls[static_cast<std::size_t>(i)] == 2) return i;
        if (cls[static_cast<std::size_t>(i)] == 0) return -4;
    }
    // Neither the level before the step nor the incident plateau: the step came before the record,
    // which is as early as an edge can come.
    return low ? -4 : 0;
}

int FindTdtEdge(const TSignalObj& record, bool inverted) {
    const int n = record.Length();
    const double e = TailMean(record, inverted, 5);
    if (std::abs(e) < 0.05) return -2;
    if (e < 0) return -3;
    for (int i = 0; i < n; ++i)
        if (Sign(inverted) * record.Data1()[i] > e / 2) return std::max(i - 1, 0);
    return -2;
}

bool CheckLoadLevel(const TSignalObj& record, bool inverted, double shortLevel) {
    // Both levels sign-adjusted: an inverted step has both below zero.
    const double load = TailMean(record, inverted, 10);
    const double reference = Sign(inverted) * shortLevel;
    // Strictly between: a mean that only rounding moved off a bound stays on it.
    const double slack = 1e-9 * std::abs(reference);
    // Example, not inverted: a short level of 0.2 accepts a load mean strictly between 0.3 and
    // 0.5.
    return load > 1.5 * reference + slack && load < 2.5 * reference - slack;
}

void PlaceEdge(double edgeTime, double userTimebase, double setupTimebase, double& timebaseA, double& delay) {
    // d is how far the edge lies beyond two user divisions: an edge at 50 ns with a 10 ns user
    // timebase gives d = 30 ns and sum = 30.5 ns / 10 + 10 ns = 13.05 ns.
    const double d = edgeTime - 2 * userTimebase;
    const double sum = (d + 5e-10) / 10 + setupTimebase;
    timebaseA = CorrectNewVal1_2_5(sum);
    // If the rounded scale falls below sum, it is rounded again from twice the sum. The delay is
    // then expressed in divisions of the chosen scale.
    if (timebaseA < sum) timebaseA = CorrectNewVal1_2_5(2 * sum);
    delay = d / timebaseA;
}

bool MirroredStepSpectrum(const TSignalObj& record, double endLevel, double startLevel, std::vector<double>& re,
                          std::vector<double>& im) {
    const int n = record.Length();
    const int m = 2 * n;
    // Fails without touching re and im when 2n is not a transform size.
    if (!IsFftSize(m)) return false;
    re.assign(static_cast<std::size_t>(m), 0.0);
    im.assign(static_cast<std::size_t>(m), 0.0);
    const double* y = record.Data1();
    for (int i = 0; i < n; ++i) {
        re[static_cast<std::size_t>(i)] = y[i];
        // The second half is the record reflected about the mean of the two levels, so the
        // 2n-point period joins smoothly at both seams; levels 0 and 1 turn y = 0.3 into 0.7.
        re[static_cast<std::size_t>(n + i)] = startLevel + endLevel - y[i];
    }
    int status = FftDone;
    // In-place forward transform; only an FftDone status counts as success.
    FftTransform(m, false, re.data(), status, im.data());
    return status == FftDone;
}

// ------------------------------------------------------------------------------------ math operator

TTdrNormalization::TTdrNormalization(TShell& shell, TTdrSettings& settings)
    : Shell_(shell), Settings_(settings), Work_(std::make_unique<TSignalObj>()) {
    // Each channel's reference owns the record its averages accumulate in.
    for (TReference& r : Refs_) r.Averaged = std::make_unique<TSignalObj>();
}

TTdrNormalization::~TTdrNormalization() = default;

bool TTdrNormalization::MathFunctionUsedByTdr(int channel) const {
    // True only when TDR is active and the channel has a Normalize handler that is on.
    if (!Settings_.IsTdrActive()) return false;
    const TOnOffHandler* normalize = Settings_.Channel(channel).Normalize;
    return normalize && normalize->GetOn();
}

bool TTdrNormalization::UsesFunction(int function) const {
    // Function 0 maps to the first TDR channel and any other number to the second.
    return MathFunctionUsedByTdr(function == 0 ? TdrChannel1 : TdrChannel2);
}

void TTdrNormalization::ComputeTdrCorrection(int channel) {
    TReference& r = Ref(channel);
    // Returns early without a valid reference or with an effectively zero interval, leaving any
    // earlier CorrRe/CorrIm as they were.
    if (!r.Valid || std::abs(r.Interval) < 1e-15) return;
    const TDoubleEditHandler* normTime = Settings_.Channel(channel).NormTime;
    // The normalization time is seconds (its limits are); the points of a distance axis are not.
    const double rise = (normTime ? normTime->GetValue() : 5e-11) / std::abs(r.IntervalSeconds);
    TSignalObj ideal;
    ideal.SetLength(r.Length);
    // The ideal step shares the reference's length, edge and levels, so only the edge shape
    // differs.
    BuildIdealStep(ideal, rise, r.Edge, r.StartLevel, r.EndLevel);
    std::vector<double> re, im;
    if (!MirroredStepSpectrum(ideal, r.EndLevel, r.StartLevel, re, im)) return;
    const std::size_t m = re.size();
    r.CorrRe.assign(m, 0.0);
    r.CorrIm.assign(m, 0.0);
    // Each bin is ideal divided by reference as complex numbers, (re + i·im)(a − i·b)/(a² + b²).
    // Bins where the reference has zero magnitude stay zero.
    for (std::size_t k = 0; k < m; ++k) {
        const double a = r.RefRe[k], b = r.RefIm[k];
        const double d = a * a + b * b;
        if (d <= 0) continue;
        r.CorrRe[k] = (re[k] * a + im[k] * b) / d;
        r.CorrIm[k] = (im[k] * a - re[k] * b) / d;
    }
}

bool TTdrNormalization::ComputeTdrNormalizedSignal(int channel, const TSignalObj& raw, TSignalObj& target) {
    const TReference& r = Ref(channel);
    const int n = raw.Length();
    if (!r.Valid || r.CorrRe.empty()) return false;
    // A correction belongs to the record length and interval it was measured with.
    if (n != r.Length || std::abs(raw.SampleInterval() - r.Interval) > 1e-6 * std::abs(r.Interval)) return false;
    TSignalObj& work = *Work_;
    work.SetLength(n);
    work.SetMathResult(true);
    double* y = work.Data1();
    // Work_ is reused here as scratch, overwriting whatever it held.
    for (int i = 0; i < n; ++i) y[i] = raw.Data1()[i];
    // TDR references subtract the stored load record point by point first; TDT references have
    // none, so this is skipped.
    if (!r.Tdt && static_cast<int>(r.LoadReference.size()) == n)
        for (int i = 0; i < n; ++i) y[i] -= r.LoadReference[static_cast<std::size_t>(i)];
    double start = 0, end = 0;
    // Only the levels are needed for the mirror; the edge search is not run and the result is
    // ignored.
    FindStepLevelsAndEdge(work, start, end, nullptr);
    std::vector<double> re, im;
    if (!MirroredStepSpectrum(work, end, start, re, im)) return false;
    const std::size_t m = re.size();
    // Applies the correction by complex multiplication in every bin.
    for (std::size_t k = 0; k < m; ++k) {
        const double a = re[k], b = im[k];
        re[k] = a * r.CorrRe[k] - b * r.CorrIm[k];
        im[k] = a * r.CorrIm[k] + b * r.CorrRe[k];
    }
    // Point 0 doubled, the inverse transform (which halves) gives back the record's scale.
    re[0] *= 2;
    im[0] *= 2;
    int status = FftDone;
    FftTransform(static_cast<int>(m), true, re.data(), status, im.data());
    if (status != FftDone) return false;
    // Target takes raw's properties, then only the first n real outputs; the mirrored half of the
    // period is dropped.
    target.Assign(raw);
    target.SetMathResult(true);
    target.SetTdrUnit(raw.TdrUnit());
    target.SetLength(n);
    double* out = target.Data1();
    for (int i = 0; i < n; ++i) out[i] = re[static_cast<std::size_t>(i)];
    target.SetChangedFlags();
    return true;
}

bool TTdrNormalization::EvalTdrNormalizedFunction(int channel, TSignalObj& target) {
    // Channel 2 selects the second TDR channel; any other value selects the first.
    const int index = channel == 2 ? TdrChannel2 : TdrChannel1;
    const TSignalRecords* records = Shell_.Records();
    if (!records) return true;
    const TSignalObj& raw = records->Record(ChannelSignalIndex(index, 0));
    // Always returns true. A refused record with normalization on and a valid reference only sets
    // the channel's pending flag.
    if (!ComputeTdrNormalizedSignal(index, raw, target) && MathFunctionUsedByTdr(index) && Ref(index).Valid)
        PendingOff_.at(index == TdrChannel2 ? 1 : 0) = true;
    return true;
}

void TTdrNormalization::ApplyPendingSwitchOff() {
    // Each flag is cleared before it is acted on, so one refusal gives one hint; a handler that is
    // already off gets no hint.
    for (int channel : {TdrChannel1, TdrChannel2}) {
        bool& pending = PendingOff_.at(channel == TdrChannel2 ? 1 : 0);
        if (!pending) continue;
        pending = false;
        TOnOffHandler* normalize = Settings_.Channel(channel).Normalize;
        if (!normalize || !normalize->GetOn()) continue;
        Shell_.Display().PushHint(FormatDot("Ch%d: the record length or interval changed: normalization off",
                                            channel == TdrChannel2 ? 2 : 1),
                                  HintMs);
        normalize->SetOn(false);
    }
}

void TTdrNormalization::ResetTdrNormalizationFlags() {
    for (int channel : {TdrChannel1, TdrChannel2})
        if (TOnOffHandler* normalize = Settings_.Channel(channel).Normalize) normalize->SetOn(false);
}

// ------------------------------------------------------------------------------------ the wizard

void TTdrNormalization::Changed() {
    if (View) View->Changed(*this);
}

void TTdrNormalization::Setting(const TSettingKeyId& key, const std::string& value) {
    // Only keys present in the command tree are sent, as a "path value" command string; missing
    // keys are skipped silently.
    if (HasSetting(Shell_.CommandTree(), key)) Shell_.ExecuteCommandString(key.Path + " " + value);
}

void TTdrNormalization::SetTimebase(const char* mode, double scaleA, double scaleB, double delay) {
    Setting(TimebaseKeys.Mode, mode);
    // A scale of 0 or less, or a negative delay, leaves that setting alone, so callers pass 0 or
    // -1 to skip it.
    if (scaleA > 0) Setting(TimebaseKeys.ScaleA[0], FloatToStrDot(scaleA));
    if (scaleB > 0) Setting(TimebaseKeys.ScaleB[0], FloatToStrDot(scaleB));
    if (delay >= 0) Setting(TimebaseKeys.Delay, FloatToStrDot(delay));
}

const TSignalObj* TTdrNormalization::ChannelRecord() const {
    const TSignalRecords* records = Shell_.Records();
    return records ? &records->Record(ChannelSignalIndex(Channel_, 0)) : nullptr;
}

void TTdrNormalization::Request() {
    // One Single for each acquisition a step needs.
    Shell_.SingleOn = true;
}

bool TTdrNormalization::Ask(const std::string& text) { return Shell_.User().ConfirmOkCancel(text); }

bool TTdrNormalization::Run(int channel, bool tdt, bool inverted) {
    // Runs cannot nest; a second Run while one is open is an internal error.
    if (Open_) VT_INTERNAL_ERROR("TDR", "The normalization form exists");
    TCommandTree* tree = Shell_.CommandTree();
    const int length = static_cast<int>(ReadSetting(tree, AcqChannelKeys(channel).RecLen));
    // MirroredStepSpectrum doubles the record, so twice the record length must be a transform
    // size.
    if (!IsFftSize(2 * length)) {
        Shell_.User().ShowErrorDlg("The record length must be a power of two.");
        return false;
    }
    Channel_ = channel;
    Tdt_ = tdt;
    Inverted_ = inverted;
    // A destination setting of 3 marks the run as External_, which changes how a late edge is
    // handled.
    External_ = ReadSetting(tree, TdrChannelKeys(channel).Destination) == 3;
    const std::string mode = tdt ? "TDT" : "TDR";
    const int number = channel == TdrChannel2 ? 2 : 1;
    Title_ = FormatDot(Shell_.LangStr("Norm____Ch_N"), mode, number);
    Status_ = FormatDot(Shell_.LangStr("___Normalization"), mode);
    StatusColor_ = TColor{};
    Progress_ = 0;
    OkEnabled_ = false;
    Finished_ = false;
    Result_ = false;
    Step_ = 0;
    Retries_ = 0;
    // Resets the averaging count so this run's first record starts a new sum.
    Ref(channel).Count = 0;
    // The undo step begins before any setting changes. Run and Single are saved and cleared, and
    // the link is told to break its acquisition, so the wizard requests each acquisition itself.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    RunOn_ = Shell_.RunOn;
    SingleOn_ = Shell_.SingleOn;
    Shell_.RunOn = false;
    Shell_.SingleOn = false;
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
    Open_ = true;
    Prepare();
    // Setup_ takes the undo step after Prepare has changed settings, so EndRun can restore what
    // the opening changed.
    Setup_.Take(Shell_.UndoBuffer());
    Request();
    Changed();
    if (View) {
        // Modal_ is set only while ShowModal runs; Close uses it to decide whether to call
        // EndModal.
        Modal_ = true;
        View->ShowModal(*this);
        Modal_ = false;
    }
    EndRun(Result_);
    return Result_;
}

void TTdrNormalization::Prepare() {
    TCommandTree* tree = Shell_.CommandTree();
    const TChannelKeys& own = ChannelKeySet[Channel_ == TdrChannel2 ? 1 : 0];
    const TChannelKeys& other = ChannelKeySet[Channel_ == TdrChannel2 ? 0 : 1];
    const TTdrChannelKeys& tdr = TdrKeys.Channel[Channel_ == TdrChannel2 ? 1 : 0];
    // Shows only this channel, stops the other from acquiring, and sets full bandwidth, offset 0,
    // scale 0.1, volt vertical units and sample mode.
    Setting(own.Display, "On");
    Setting(other.Display, "Off");
    Setting(other.Acquire, "Off");
    Setting(own.Band, "Full");
    Setting(own.Offset, "0");
    Setting(own.Scale, "0.1");
    Setting(tdr.VertScale, "Volt");
    Setting(tdr.VertTDTScale, "Volt");
    Setting(AcqKeys.Channel[Channel_ == TdrChannel2 ? 1 : 0].Mode, "Sample");
    // "A,AB,B": the user looks at timebase B only in mode B.
    UserTimebase_ = ReadSetting(tree, TimebaseKeys.Mode, 0) == 2 ? ReadSetting(tree, TimebaseKeys.ScaleB[0], 1e-8)
                                                                : ReadSetting(tree, TimebaseKeys.ScaleA[0], 1e-8);
    // With the internal generator, the user timebase is capped at 30 ns and the generator's step
    // delay starts at 0; EdgeStep raises it once per retry.
    if (!External_) {
        UserTimebase_ = std::min(UserTimebase_, LongestUserTimebase);
        Setting(GeneratorOutputKeys.StepsDelay, "0");
    }
    // The set-up scale is at least 10 ns: a 5 ns user timebase gives 10 ns.
    SetupTimebase_ = UserTimebase_ < SmallestSetupTimebase ? SmallestSetupTimebase : UserTimebase_;
    OverviewTimebase_ = Tdt_ ? TdtOverview : TdrOverview;
    SetTimebase("A", SetupTimebase_, 0, -1);
}

void TTdrNormalization::UpdateTDRNormalizationForm() {
    // Pending switch-offs are applied on every call, even with no wizard open.
    ApplyPendingSwitchOff();
    // While SingleOn is still set by Request, the requested acquisition is taken as not yet done
    // and no step runs.
    if (!Open_ || Finished_ || Shell_.SingleOn) return;
    const TSignalObj* record = ChannelRecord();
    if (!record) return;
    if (Tdt_)
        StepTdt(*record);
    else
        StepTdr(*record);
    Changed();
}

bool TTdrNormalization::Average(const TSignalObj& record) {
    TReference& r = Ref(Channel_);
    TSignalObj& sum = *r.Averaged;
    const int n = record.Length();
    // The first record is copied and later ones are added point by point. At record 128 the sum is
    // divided once, leaving the mean; the result is true while more records are needed.
    if (r.Count == 0) {
        sum.AssignWithData(record);
    } else {
        for (int i = 0; i < n; ++i) sum.Data1()[i] += record.Data1()[i];
    }
    ++r.Count;
    if (r.Count >= AveragedRecords)
        for (int i = 0; i < n; ++i) sum.Data1()[i] /= AveragedRecords;
    return r.Count < AveragedRecords;
}

void TTdrNormalization::EdgeStep(const TSignalObj& record, int found) {
    if (found < 0) {
        // -3 gives the polarity message, -2 the stimulus message, and any other negative value
        // TDRNot50Ohm. OK repeats the same step; Cancel closes the wizard.
        const char* key = found == -3 ? "TDRBadPolarity" : found == -2 ? "TDRNotStimul" : "TDRNot50Ohm";
        if (Ask(Shell_.LangStr(key) + Shell_.LangStr("TDRCorrectAndOK")))
            Request();
        else
            Close(false);
        return;
    }
    // The edge's time from the screen's left edge: the retries move it onto the screen.
    const double t = found * std::abs(record.SampleInterval());
    // An edge at least two user divisions in, e.g. 40 ns with a 10 ns timebase, can be shown by
    // the delayed view. The next acquisition uses the overview scale.
    if (t >= 2 * UserTimebase_) {
        PlaceEdge(t, UserTimebase_, SetupTimebase_, TimebaseA_, Delay_);
        Setting(TimebaseKeys.ScaleA[0], FloatToStrDot(OverviewTimebase_));
        Step_ = 1;
        Request();
        return;
    }
    // An external source has no step delay to adjust, so the user is asked to fix the delay and
    // timebase.
    if (External_) {
        const std::string text = Shell_.LangStr("TDRBadFrontDelay") +
                                 Shell_.LangStr(Tdt_ ? "TDTSetExternalDelay" : "TDRSetExternalDelay") +
                                 Shell_.LangStr("TDRSetTB") + Shell_.LangStr("TDRRepeatNormal");
        if (Ask(text))
            Request();
        else
            Close(false);
        return;
    }
    // The generator's step comes later by one delay step per retry.
    ++Retries_;
    Setting(GeneratorOutputKeys.StepsDelay, std::to_string(Retries_));
    // The delay setting is sent before this check. The sixteenth retry ends the wizard with a
    // connection error.
    if (Retries_ > MaxRetries) {
        Shell_.User().ShowErrorDlg(Shell_.LangStr("TDRConnectionsError"));
        Close(false);
        return;
    }
    Request();
}

void TTdrNormalization::StepTdr(const TSignalObj& record) {
    TReference& r = Ref(Channel_);
    switch (Step_) {
        case 0:
            // Step 0 finds the incident edge; EdgeStep moves on to step 1 once the edge is far
            // enough in.
            Progress_ = 5;
            EdgeStep(record, FindFirstEdge(record, Inverted_, false));
            break;
        case 1:
            Progress_ = 10;
            // Step 1 takes the short level from divisions 2..10 of the overview record, then
            // switches to the delayed B view around the edge.
            ShortLevel_ = TdrMeanOverDivisions(record, 2, 8);
            SetTimebase("B", TimebaseA_, UserTimebase_, Delay_);
            Step_ = 2;
            Request();
            break;
        case 2:
            if (Average(record)) {
                // Progress runs from 10 to 55 over 128 averages: count 64 gives 50 %, then 10 +
                // round(22.5) = 33.
                Progress_ = 10 + static_cast<int>(std::lround(0.45 * std::lround(r.Count * 100.0 / AveragedRecords)));
                Request();
                break;
            }
            Progress_ = 55;
            SetChannelGeneratorFlag(Shell_, Channel_, R50Circuit);
            Changed();
            if (!Ask(Shell_.LangStr("TDRChNormContinue"))) {
                Close(false);
                break;
            }
            // The averaged short step is kept in Work_, and Count is reset so the load's averaging
            // starts fresh.
            Work_->AssignWithData(*r.Averaged);
            r.Count = 0;
            Step_ = 3;
            Request();
            break;
        case 3:
            Progress_ = 55;
            // Step 3 tests the connected load against the short level. On failure, OK repeats the
            // test on the next acquisition.
            if (CheckLoadLevel(record, Inverted_, ShortLevel_)) {
                SetTimebase("A", OverviewTimebase_, 0, -1);
                Step_ = 4;
                Request();
            } else if (Ask(Shell_.LangStr("TDRNo50Ohm") + Shell_.LangStr("TDRCorrectAndOK"))) {
                Request();
            } else {
                Close(false);
            }
            break;
        case 4:
            Progress_ = 55;
            LoadLevel_ = TdrMeanOverDivisions(record, 2, 8);
            // Returns to the B view with only scale A set; scale B and the delay stay as set in
            // step 1.
            SetTimebase("B", TimebaseA_, 0, -1);
            Step_ = 5;
            Request();
            break;
        case 5: {
            if (Average(record)) {
                // The load's averaging moves progress from 55 to 100.
                Progress_ = 55 + static_cast<int>(std::lround(0.45 * std::lround(r.Count * 100.0 / AveragedRecords)));
                Request();
                break;
            }
            const int n = r.Averaged->Length();
            r.LoadReference.assign(static_cast<std::size_t>(n), 0.0);
            // LoadReference is the averaged load record less the load level. It is subtracted from
            // the averaged short here and later from each normalized raw record.
            for (int i = 0; i < n; ++i) r.LoadReference[static_cast<std::size_t>(i)] = r.Averaged->Data1()[i] - LoadLevel_;
            for (int i = 0; i < std::min(n, Work_->Length()); ++i) Work_->Data1()[i] -= r.LoadReference[static_cast<std::size_t>(i)];
            Finish();
            break;
        }
        default: break;
    }
}

void TTdrNormalization::StepTdt(const TSignalObj& record) {
    TReference& r = Ref(Channel_);
    switch (Step_) {
        case 0:
            Progress_ = 10;
            EdgeStep(record, FindTdtEdge(record, Inverted_));
            break;
        case 1:
            // StartLevel_ comes from divisions 2..10 of the overview record before the delayed
            // view is set.
            StartLevel_ = TdrMeanOverDivisions(record, 2, 8);
            SetTimebase("B", TimebaseA_, UserTimebase_, Delay_);
            Step_ = 2;
            Request();
            break;
        case 2:
            if (Average(record)) {
                Progress_ = static_cast<int>(std::lround(r.Count * 100.0 / AveragedRecords));
                Request();
                break;
            }
            Progress_ = 100;
            Work_->AssignWithData(*r.Averaged);
            // ZeroLevel_ averages the first half division of the averaged step: points 0..50 for a
            // 1024-point record.
            ZeroLevel_ = TdrMeanOverDivisions(*Work_, 0.5, 0);
            // Clearing the load record makes ComputeTdrNormalizedSignal skip its subtraction for
            // this channel.
            r.LoadReference.clear();
            Finish();
            break;
        default: break;
    }
}

bool TTdrNormalization::StoreReference(int channel, const TSignalObj& step, bool tdt, bool inverted) {
    TReference& r = Ref(channel);
    double start = 0, end = 0, edge = 0;
    // Valid is cleared first, so any failure below leaves the channel without a usable reference.
    r.Valid = false;
    if (!FindStepLevelsAndEdge(step, start, end, &edge)) return false;
    if (!MirroredStepSpectrum(step, end, start, r.RefRe, r.RefIm)) return false;
    r.Tdt = tdt;
    r.Inverted = inverted;
    r.Length = step.Length();
    r.Interval = step.SampleInterval();
    r.IntervalSeconds = r.Interval;
    const std::string& unit = step.HorUnit();
    const double velocity = Settings_.TdrVelocityFactor();
    // Metre, foot and inch axes are converted to time through the velocity factor; any other unit
    // is taken as seconds already.
    if (unit == "m") r.IntervalSeconds = TdrMetersToTime(r.Interval, tdt, velocity);
    else if (unit == "ft") r.IntervalSeconds = TdrFeetToTime(r.Interval, tdt, velocity);
    else if (unit == "in") r.IntervalSeconds = TdrInchesToTime(r.Interval, tdt, velocity);
    r.StartLevel = start;
    r.EndLevel = end;
    r.Edge = edge;
    r.Valid = true;
    // The correction is computed at once from the new reference and the current normalization
    // time.
    ComputeTdrCorrection(channel);
    return true;
}

void TTdrNormalization::Finish() {
    if (!StoreReference(Channel_, *Work_, Tdt_, Inverted_)) {
        Shell_.User().ShowErrorDlg("Slope Not Found!");
        Close(false);
        return;
    }
    // The edge's fractional index becomes a time for the reference plane that EndRun writes.
    EdgeTime_ = Work_->IndexToTime(Reference(Channel_).Edge);
    // Example for TDR: a load level of 0.4 and a short level of 0.2 give an amplitude of 0.2.
    Amplitude_ = Tdt_ ? std::abs(StartLevel_ - ZeroLevel_) : std::abs(LoadLevel_ - ShortLevel_);
    const TTdrChannelKeys& node = TdrKeys.Channel[Channel_ == TdrChannel2 ? 1 : 0];
    if (Tdt_) {
        // These settings are written here and again by EndRun after its undo restore when the run
        // ends with OK.
        Setting(node.RefTDTZero, FloatToStrDot(ZeroLevel_));
        Setting(node.RefTDTAmpl, FloatToStrDot(Amplitude_));
    } else {
        Setting(node.RefAmpl, FloatToStrDot(Amplitude_));
        Setting(node.BaseLine, FloatToStrDot(LoadLevel_));
    }
    if (Settings_.Hooks.UpdateChannelScaleMnemonics) Settings_.Hooks.UpdateChannelScaleMnemonics(Channel_);
    Finished_ = true;
    Progress_ = 100;
    // OK becomes available only after a successful Finish.
    OkEnabled_ = true;
    Status_ = Shell_.LangStr("Normalization_Ready");
    StatusColor_ = ReadyGreen;
}

void TTdrNormalization::Close(bool ok) {
    if (!Open_) return;
    // Close(true) before Finish enabled OK still gives a false result.
    Result_ = ok && OkEnabled_;
    Finished_ = true;
    if (Modal_ && View) View->EndModal();
}

void TTdrNormalization::EndRun(bool ok) {
    if (!Open_) return;
    // Acquisition is broken again before the undo step restores the opening's settings.
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
    // Every setting the opening changed returns.
    TCommandTree* tree = Shell_.CommandTree();
    Setup_.Restore(Shell_.UndoBuffer(), tree);
    Open_ = false;
    // Run and Single return to the states Run saved.
    Shell_.RunOn = RunOn_;
    Shell_.SingleOn = SingleOn_;
    if (!ok) {
        // A run that did not end with OK leaves no correction behind.
        Ref(Channel_).Valid = false;
        Changed();
        return;
    }
    const TTdrChannelKeys& node = TdrKeys.Channel[Channel_ == TdrChannel2 ? 1 : 0];
    // Unless the destination is 3, the retry count is written again as the step delay, because the
    // restore has reset it.
    if (ReadSetting(tree, TdrChannelKeys(Channel_).Destination) != 3) Setting(GeneratorOutputKeys.StepsDelay, std::to_string(Retries_));
    // The delayed view found during the run becomes the user's timebase.
    SetTimebase("B", TimebaseA_, UserTimebase_, Delay_);
    if (Tdt_) {
        Setting(node.RefTDTAmpl, FloatToStrDot(Amplitude_));
        Setting(node.RefTDTZero, FloatToStrDot(ZeroLevel_));
    } else {
        Setting(node.RefAmpl, FloatToStrDot(Amplitude_));
        Setting(node.BaseLine, FloatToStrDot(LoadLevel_));
    }
    // The reference plane is set at the edge time found by Finish.
    Setting(node.RefPlane, FloatToStrDot(EdgeTime_));
    Changed();
}

}  // namespace vt
