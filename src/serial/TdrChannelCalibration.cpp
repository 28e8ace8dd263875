/*
 * Calibrates one TDR or TDT channel by averaging TdrCalibrationAcquisitions records of
 * TdrCalibrationPoints points and deriving the reference amplitude, baseline and reference-plane
 * time from that average. Start checks whether the run may begin, saves the run/single state and
 * the five reference values, and applies a temporary set-up held as one undo step. It then arms a
 * single acquisition. Each completed acquisition drives TdrChannelCalibrationStep, which sums
 * records into Sum_ and, after a full count, either ends TDR phase one with a question or hands
 * the average to ComputeTdrCalibration or ComputeTdtCalibration. Compute fills the dialog texts,
 * and Close restores the set-up and the run/single state and either keeps the new values or puts
 * the saved ones back.
 */
#include "serial/TdrChannelCalibration.h"

#include <algorithm>
#include <cmath>

#include "acq/SaveRecall.h"
#include "acq/AcqSettingKeys.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DotNumberText.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/Handlers.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TdrSettingKeys.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettings.h"
#include "serial/TdrNormalization.h"
#include "serial/TdrSettings.h"

namespace vt {

namespace {

// Points 400 to 600 inclusive (201 points) are averaged as the step's settled level, and a step
// found at or after point 400 is rejected.
constexpr int PlateauFirst = 400;
constexpr int PlateauLast = 600;
// Steps smaller than this fail with failure 3 (TDR) or failure 1 (TDT).
constexpr double SmallestStep = 0.05;  // V
// The TDT baseline window in seconds, converted to points with the sample interval: at 1e-11 s per
// point it is 200 points.
constexpr double TdtBaselineSpan = 2e-9;
constexpr int TdrStartFlag = 3;     // the terminated step: its level is the zero level
constexpr int TdrSecondFlag = 1;    // the open: the reflected step
constexpr int TdtStartFlag = 1;
constexpr int ReferenceMemory = 3;  // M4
// How long, in milliseconds, the hint about the saved reference stays on screen.
constexpr int ReferenceHintMs = 7000;
constexpr TColor FailedRed{0x0000FF};
constexpr TColor CompleteGreen{0x008000};


// The bounds are inclusive, so 400 to 600 divides by 201. The caller keeps first <= last and both
// inside the data.
double MeanOf(const double* y, int first, int last) {
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += y[i];
    return sum / (last - first + 1);
}

std::string Eng(double value, const std::string& unit) { return FloatToEngStr(3, 6, false, false, value) + unit; }

}  // namespace

// ------------------------------------------------------------------------------------ the arithmetic

int TdrCalibrationProgress(int count, bool tdrMode, bool secondPhase) {
    // Rounded percentage of the phase's acquisitions. In TDR mode each phase fills half the bar:
    // count 16 gives 50, which halves to (50+1)/2 = 25, and the second phase adds 50 to give 75.
    // Count 32 gives 50 in phase one and 100 in phase two.
    int progress = static_cast<int>(std::lround(count * 100.0 / TdrCalibrationAcquisitions));
    if (tdrMode) progress = (progress + 1) / 2;
    if (tdrMode && secondPhase) progress += 50;
    return progress;
}

// Reads points up to 600, so the average must hold at least 601 points; the run's averages hold
// TdrCalibrationPoints.
double TdrCalibrationPlateau(const TSignalObj& average) { return MeanOf(average.Data1(), PlateauFirst, PlateauLast); }

// zeroLevel is the plateau of phase one's average, and average is phase two's. The amplitude is
// their absolute difference, so the step may go either way.
TTdrCalibrationResult ComputeTdrCalibration(const TSignalObj& average, double zeroLevel) {
    TTdrCalibrationResult r;
    const double* y = average.Data1();
    const double plateau = TdrCalibrationPlateau(average);
    r.Amplitude = std::abs(zeroLevel - plateau);
    r.Baseline = zeroLevel;
    if (r.Amplitude < SmallestStep) {
        r.Failure = 3;
        return r;
    }
    // Multiplying by d lets one comparison find the first point past the midpoint for both rising
    // and falling steps. With zero 0 V and plateau 0.4 V, mid is 0.2 V and the search stops at the
    // first y above 0.2.
    const double d = plateau > zeroLevel ? 1.0 : -1.0;
    const double mid = (zeroLevel + plateau) / 2;
    int index = -1;
    for (int i = 0; i < TdrCalibrationPoints && index < 0; ++i)
        if (d * y[i] > d * mid) index = i;
    // A step inside the plateau's window mixes levels from before it into the amplitude.
    if (index < 0 || index >= PlateauFirst) {
        r.Failure = 2;
        return r;
    }
    // Half a sample back puts the plane between the last point below the midpoint and the first
    // point past it.
    r.RefPlaneTime = average.IndexToTime(index - 0.5);
    return r;
}

// When inverted, the caller's average is negated in place and stays so. WriteReference relies on
// this and negates the data back.
TTdrCalibrationResult ComputeTdtCalibration(TSignalObj& average, bool inverted) {
    TTdrCalibrationResult r;
    double* y = average.Data1();
    const int n = TdrCalibrationPoints;
    if (inverted)
        for (int i = 0; i < n; ++i) y[i] = -y[i];
    // The extremes of the whole record set the thresholds below.
    const auto [lo, hi] = std::minmax_element(y, y + n);
    const double min = *lo, max = *hi;
    if (max - min < SmallestStep) {
        r.Failure = 1;
        return r;
    }
    // With min 0 and max 0.3, lowerThird is 0.1, upperThird 0.2 and middle 0.15. The record must
    // start below the lower third and end above the upper third, which means a rising step. The
    // negated test also fails a NaN last point.
    const double lowerThird = (max + 2 * min) / 3, upperThird = (2 * max + min) / 3, middle = (min + max) / 2;
    if (y[0] > lowerThird || !(y[n - 1] > upperThird)) {
        r.Failure = 2;
        return r;
    }
    // The first point above the middle. It stays below n because the last point lies above
    // upperThird, which is above middle.
    int step = 0;
    while (step < n && !(y[step] > middle)) ++step;
    // The plateau is taken from points 400 to 600: a later step would mix its foot into it.
    if (step >= PlateauFirst) {
        r.Failure = 2;
        return r;
    }
    // The span falls back to all points before the step when the interval is zero. The clamp keeps
    // step - span at or above zero.
    const double interval = std::abs(average.SampleInterval());
    int span = interval > 0 ? static_cast<int>(std::lround(TdtBaselineSpan / interval)) : step;
    span = std::clamp(span, 0, step);
    // The baseline is the earlier half of the window before the step: with step 300 and span 200
    // it averages points 100 to 200. With span 0 it is y[step] alone.
    const double baseline = MeanOf(y, step - span, step - span / 2);
    const double plateau = TdrCalibrationPlateau(average);
    r.Amplitude = plateau - baseline;
    // The amplitude stays in the sign-corrected units, while the baseline is returned with the
    // sign it was acquired with.
    r.Baseline = inverted ? -baseline : baseline;
    const double half = (baseline + plateau) / 2;
    // The plane is at the first point above the half level, bounded by the last index.
    int index = 0;
    while (index < n - 1 && !(y[index] > half)) ++index;
    r.RefPlaneTime = average.IndexToTime(index - 0.5);
    return r;
}

// ------------------------------------------------------------------------------------ the run

TTdrChannelCalibration::TTdrChannelCalibration(TShell& shell, TTdrSettings& settings)
    : Shell_(shell), Settings_(settings), Sum_(std::make_unique<TSignalObj>()) {}

// Defined here, where TSignalObj is complete, because the header only forward-declares the type
// held by Sum_'s unique_ptr.
TTdrChannelCalibration::~TTdrChannelCalibration() = default;

std::string TTdrChannelCalibration::BaselineCaption() const { return TdrMode_ ? "Baseline:" : "Initial Voltage:"; }

// Does nothing until a dialog has set View.
void TTdrChannelCalibration::Changed() {
    if (View) View->HeldRunChanged();
}

// Keys that the command tree lacks are skipped without a message. The value is applied by running
// "path value" as a command.
void TTdrChannelCalibration::Setting(const TSettingKeyId& key, const std::string& value) {
    if (HasSetting(Shell_.CommandTree(), key)) Shell_.ExecuteCommandString(key.Path + " " + value);
}

// TdrChannelCalibrationStep ignores calls while SingleOn is still set, so each step handles
// exactly the acquisition requested here.
void TTdrChannelCalibration::Request() {
    // One Single per acquisition the run needs.
    Shell_.SingleOn = true;
}

void TTdrChannelCalibration::Tell(const std::string& text, int who) {
    // The user's press and a remote command get it as a message (a command's becomes its reply);
    // a line the program runs itself as a hint and a log line.
    if (who == wcvSwitcher || who == wcvRemote)
        Shell_.User().ShowErrorDlg(text);
    else
        Shell_.ShowProgramMessage(text, false);
}

// Only a switch press counts as the user: it gets the confirmation and keeps the dialog open after
// the result. An empty refusal (the user cancelled) is not told.
void TTdrChannelCalibration::DoVertCalibr(int channel, const THandler& command) {
    const TWhoChanged who = command.GetWhoChanged();
    const bool byUser = who == wcvSwitcher;
    // The command's reply waits for the close; the acquisition steps the run meanwhile.
    if (!Start(channel, byUser, who == wcvRemote) && !Refusal_.empty()) Tell(Refusal_, who);
}

// Tells undo and redo to wait while a run is open.
std::string TTdrChannelCalibration::UndoRefusal() const {
    if (!Open_) return {};
    return UndoWaitText(Title_);
}

// Refusal_ is cleared first so that a cancelled confirmation leaves it empty. The checks come
// before the question, and the held-run slot is taken only after the user agreed, so a refusal
// changes nothing.
bool TTdrChannelCalibration::Start(int channel, bool byUser, bool byRemote) {
    Refusal_.clear();
    if (Open_) {
        Refusal_ = TdrRunOpenText(Title_);
        return false;
    }
    if (Settings_.Normalization && Settings_.Normalization->Open()) {
        Refusal_ = TdrRunOpenText(Settings_.Normalization->Title());
        return false;
    }
    if (!Settings_.IsTdrActive()) {
        Refusal_ = "The channel calibration needs the TDR or TDT mode.";
        return false;
    }
    if (!Shell_.Records() || !Shell_.AcqEnabled) {
        Refusal_ = "The channel calibration needs a running instrument.";
        return false;
    }
    TdrMode_ = Settings_.TdrModeIsTdr();
    const std::string key = TdrMode_ ? "TDRChCalibrPerform" : "TDTChCalibrPerform";
    if (byUser && !Shell_.User().ConfirmOkCancel(FormatDot(Shell_.LangStr(key), ChannelNumber(channel)))) return false;
    THeldRuns& runs = HeldRunsOf(Shell_);
    if (!runs.Begin(*this, byRemote)) {
        Refusal_ = "The channel calibration waits until the " + std::string(runs.Active()->HeldRunName()) + " has ended.";
        return false;
    }

    // The current acquisition is broken off and run/single are switched off, so nothing acquires
    // until Request arms the first single. Close puts both flags back.
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
    RunOn_ = Shell_.RunOn;
    SingleOn_ = Shell_.SingleOn;
    Shell_.RunOn = false;
    Shell_.SingleOn = false;
    const TTdrSettings::TChannelHandlers& h = Settings_.Channel(channel);
    // The order matches the values array in Close, which restores these after a failure or a
    // cancel.
    Saved_ = {GetValue(h.RefAmpl), GetValue(h.BaseLine), GetValue(h.RefTDTAmpl), GetValue(h.RefTDTZero), GetValue(h.RefPlane)};

    Channel_ = channel;
    SourceIndex_ = channel == TdrChannel2 ? ssCh2 : ssCh1;
    // Every run not started by a switch press closes itself once the result is known.
    AutoClose_ = !byUser;
    // Item 1 of the polarity list marks an inverted channel; the TDT average is negated for the
    // computation.
    Inverted_ = h.Polar && h.Polar->GetItemIndex() == 1;
    SecondPhase_ = false;
    Succeeded_ = false;
    ValuesVisible_ = true;
    Count_ = 0;
    ZeroLevel_ = 0;
    Result_ = {};
    Progress_ = 0;
    const std::string mode = Settings_.ModeName();
    Title_ = FormatDot(Shell_.LangStr("Vert___cal_Ch_N"), mode, ChannelNumber(channel));
    Status_ = FormatDot(Shell_.LangStr("___StaticCalibration"), mode);
    StatusColor_ = TColor{};
    ErrorText_.clear();
    AmplitudeText_.clear();
    BaselineText_.clear();
    RefPlaneText_.clear();
    Outcome_.clear();
    ByRemote_ = byRemote;
    Question_.reset();
    // Open_ is set before Prepare and Request so that the aside view and the step see an open run.
    Open_ = true;
    if (View) View->HeldRunAside();
    Prepare();
    Collecting_ = true;
    Request();
    Changed();
    return true;
}

void TTdrChannelCalibration::AbortHeldRun(THeldRunEnd why) {
    if (!Open_) return;
    // A stall shows its text as a failure, and Close(false) then turns it into "status: stall
    // text" as the outcome. Any other end closes as a cancel.
    if (why == THeldRunEnd::Stall) {
        Succeeded_ = false;
        Status_ = Shell_.LangStr("CalibrationFailed");
        StatusColor_ = FailedRed;
        ErrorText_ = HeldRunsOf(Shell_).StallText();
        ValuesVisible_ = false;
        Changed();
    }
    Close(false);
}

void TTdrChannelCalibration::Prepare() {
    // One undo step that the close takes back.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    // The generator's circuit is part of the set-up: the close puts the user's back.
    if (TdrMode_)
        SetChannelGeneratorFlag(Shell_, Channel_, TdrStartFlag);
    else
        SetChannelGeneratorFlag2(Shell_, Channel_, TdtStartFlag);
    // Index 1 serves channel 2 and index 0 the other channel, for the key sets here and below.
    const TChannelKeys& own = ChannelKeySet[Channel_ == TdrChannel2 ? 1 : 0];
    const TChannelKeys& other = ChannelKeySet[Channel_ == TdrChannel2 ? 0 : 1];
    const TTdrChannelKeys& tdr = TdrKeys.Channel[Channel_ == TdrChannel2 ? 1 : 0];
    Setting(own.Display, "On");
    Setting(other.Display, "Off");
    Setting(other.Acquire, "Off");
    // The band list is looked up through ChannelKeys(Channel_) and its first item is applied. A
    // missing or empty list leaves the band alone.
    if (auto* band = FindSetting(Shell_.CommandTree(), ChannelKeys(Channel_).Band); band && !band->Items().empty())
        Setting(own.Band, band->Items().front());
    Setting(own.Offset, "0");
    Setting(tdr.VertScale, "Volt");
    Setting(tdr.VertTDTScale, "Volt");
    Setting(AcqKeys.Channel[Channel_ == TdrChannel2 ? 1 : 0].Mode, "Sample");
    // Records must reach TdrCalibrationPoints; a shorter one fails the run in Add.
    Setting(AcqKeys.Channel[Channel_ == TdrChannel2 ? 1 : 0].RecLen, std::to_string(TdrCalibrationPoints));
    Setting(TimebaseKeys.Units, "Time");
    Setting(TimebaseKeys.Mode, "A");
    Setting(TimebaseKeys.ScaleA[0], "1e-8");
    // Takes the step begun above with all the settings made since, so that Close can restore it
    // even after other undo steps.
    Setup_.Take(Shell_.UndoBuffer());
}

void TTdrChannelCalibration::TdrChannelCalibrationStep() {
    // Steps only while collecting and after the requested single has completed.
    if (!Open_ || !Collecting_ || Shell_.SingleOn) return;
    const TSignalObj& record = Shell_.Records()->Record(SourceIndex_);
    // The count is raised before Add, so Add sees 1 on the first record of each phase.
    ++Count_;
    HeldRunsOf(Shell_).Progress(*this);
    Progress_ = TdrCalibrationProgress(Count_, TdrMode_, SecondPhase_);
    if (!Add(record)) {
        // Never read past a short record: that is no step inside the record.
        Collecting_ = false;
        // A short record is reported as failure 2.
        Result_ = {.Failure = 2};
        Compute();
        return;
    }
    if (Count_ < TdrCalibrationAcquisitions) {
        Request();
        Changed();
        return;
    }
    // Turns the sum into the average in place.
    double* y = Sum_->Data1();
    for (int i = 0; i < TdrCalibrationPoints; ++i) y[i] /= TdrCalibrationAcquisitions;
    if (TdrMode_ && !SecondPhase_) {
        // A false EndPhase means either the question is waiting aside or the user cancelled and
        // the run has closed, so nothing is requested.
        if (!EndPhase()) return;
        Request();
        Changed();
        return;
    }
    Collecting_ = false;
    // TDR mode reaches this only in the second phase, with phase one's level in ZeroLevel_.
    Result_ = TdrMode_ ? ComputeTdrCalibration(*Sum_, ZeroLevel_) : ComputeTdtCalibration(*Sum_, Inverted_);
    Compute();
}

// The first record of a phase replaces Sum_ (header and data, cut to TdrCalibrationPoints), and
// later ones are added point by point. This is why phase two starts from a fresh sum.
bool TTdrChannelCalibration::Add(const TSignalObj& record) {
    if (record.Length() < TdrCalibrationPoints) return false;
    if (Count_ == 1) {
        Sum_->AssignWithData(record);
        Sum_->SetLength(TdrCalibrationPoints);
        std::copy_n(record.Data1(), TdrCalibrationPoints, Sum_->Data1());
        return true;
    }
    double* y = Sum_->Data1();
    const double* v = record.Data1();
    for (int i = 0; i < TdrCalibrationPoints; ++i) y[i] += v[i];
    return true;
}

bool TTdrChannelCalibration::EndPhase() {
    // The generator is switched to the open before asking, so the answer comes with the new
    // circuit already set.
    SetChannelGeneratorFlag(Shell_, Channel_, TdrSecondFlag);
    Changed();
    const std::string text = Shell_.LangStr("TDRChCalibrContinue");
    if (AutoClose_) {
        // A run by itself asks aside: the window, the clients and the stall rule wait for the answer.
        // Where nobody can give it, a remote command's script stands for the operator (OK: the second
        // phase's own check fails a step not connected); a line the program ran takes Cancel.
        Collecting_ = false;
        // Only Question_ keeps the token once this function returns. Releasing it in Close or
        // SecondPhaseAnswered, or destroying the run, expires the weak_ptr, and a late answer is
        // then dropped.
        const std::shared_ptr<int> question = Question_ = std::make_shared<int>(0);
        Changed();
        auto answered = [this, asked = std::weak_ptr<int>(question)](bool ok) {
            if (!asked.expired()) SecondPhaseAnswered(ok);
        };
        if (ByRemote_)
            Shell_.User().ConfirmOkCancelForCommandLater(text, std::move(answered));
        else
            Shell_.User().ConfirmOkCancelLater(text, std::move(answered));
        // Collecting is off and nothing is requested; SecondPhaseAnswered resumes the run.
        return false;
    }
    // A run the user started asks in place and resumes or cancels at once.
    if (!Shell_.User().ConfirmOkCancel(text)) {
        Close(false);
        return false;
    }
    BeginSecondPhase();
    return true;
}

void TTdrChannelCalibration::BeginSecondPhase() {
    // Phase one's level must be read before Count_ is reset, because the next Add overwrites Sum_
    // with phase two's first record.
    ZeroLevel_ = TdrCalibrationPlateau(*Sum_);
    Count_ = 0;
    SecondPhase_ = true;
}

// A late or repeated answer after the close finds Open_ false and does nothing.
void TTdrChannelCalibration::SecondPhaseAnswered(bool ok) {
    Question_.reset();
    if (!Open_) return;
    if (!ok) {
        Close(false);
        return;
    }
    BeginSecondPhase();
    Collecting_ = true;
    HeldRunsOf(Shell_).Progress(*this);
    Request();
    Changed();
}

void TTdrChannelCalibration::Compute() {
    Succeeded_ = Result_.Failure == 0;
    if (Succeeded_) {
        Status_ = Shell_.LangStr("CalibrationComplete");
        StatusColor_ = CompleteGreen;
        const std::string& unit = Sum_->GetVertUnit();
        AmplitudeText_ = Eng(Result_.Amplitude, unit);
        BaselineText_ = Eng(Result_.Baseline, unit);
        RefPlaneText_ = Eng(Result_.RefPlaneTime, Sum_->HorUnit());
    } else {
        Status_ = Shell_.LangStr("CalibrationFailed");
        StatusColor_ = FailedRed;
        // The failure number picks the message key, so failures 1 to 3 each need a language
        // string.
        ErrorText_ = Shell_.LangStr("TDR_Ch_Cal_Er_" + std::to_string(Result_.Failure));
        ValuesVisible_ = false;
    }
    Changed();
    // A self-closing run keeps its values only if it succeeded; a run the user started waits for
    // OK or Cancel.
    if (AutoClose_) Close(Succeeded_);
}

void TTdrChannelCalibration::WriteReference() {
    // The reference goes in with the sign it was acquired with.
    TSignalObj& record = Shell_.Records()->Record(SourceIndex_);
    // Sum_ here is the TDT average, already negated when the channel is inverted, so the loop
    // restores the acquired sign.
    record.AssignWithData(*Sum_);
    if (Inverted_)
        for (int i = 0; i < TdrCalibrationPoints; ++i) record.Data1()[i] = -record.Data1()[i];
    record.SetChangedFlags();
    if (TSaveRecall* save = Shell_.SaveRecall()) save->SaveSignalToMemory(SourceIndex_, ReferenceMemory);
    Shell_.Display().PushHint(Shell_.LangStr("RefSavedIntiMem4"), ReferenceHintMs);
}

void TTdrChannelCalibration::Close(bool ok) {
    if (!Open_) return;
    // OK keeps the values only after a success, whatever the caller passes.
    ok = ok && Succeeded_;
    if (ok)
        Outcome_.clear();
    else if (!ErrorText_.empty())
        Outcome_ = Status_ + ": " + ErrorText_;
    else
        Outcome_ = "Calibration canceled.";
    Collecting_ = false;
    Question_.reset();
    // While the set-up still shows the channel, so the memory takes its record.
    if (ok && !TdrMode_) WriteReference();
    // The set-up is restored before the reference values are written or put back.
    Setup_.Restore(Shell_.UndoBuffer(), Shell_.CommandTree());
    const TTdrSettings::TChannelHandlers& h = Settings_.Channel(Channel_);
    if (ok) {
        if (TdrMode_) {
            if (h.RefAmpl) h.RefAmpl->SetValue(Result_.Amplitude);
            if (h.BaseLine) h.BaseLine->SetValue(Result_.Baseline);
        } else {
            if (h.RefTDTAmpl) h.RefTDTAmpl->SetValue(Result_.Amplitude);
            if (h.RefTDTZero) h.RefTDTZero->SetValue(Result_.Baseline);
        }
        if (h.RefPlane) h.RefPlane->SetValue(Result_.RefPlaneTime);
        Settings_.SetCalibrated(Channel_, true);
        if (Settings_.Hooks.UpdateChannelScaleMnemonics) Settings_.Hooks.UpdateChannelScaleMnemonics(Channel_);
    } else {
        // Same order as Saved_ in Start.
        TDoubleEditHandler* values[5] = {h.RefAmpl, h.BaseLine, h.RefTDTAmpl, h.RefTDTZero, h.RefPlane};
        for (std::size_t k = 0; k < 5; ++k)
            if (values[k]) values[k]->SetValue(Saved_[k]);
    }
    // The run is marked closed before the acquisition is broken off and run/single are restored,
    // so a step that arrives now returns at once.
    Open_ = false;
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
    Shell_.RunOn = RunOn_;
    Shell_.SingleOn = SingleOn_;
    // The outcome to whoever waits for it: the command's reply, else a run by itself says it as a hint
    // and a log line.
    THeldRuns& runs = HeldRunsOf(Shell_);
    // Read before runs.End, so it reflects whether a command reply was waiting while the run was
    // still held.
    const bool script = runs.HoldsReply();
    runs.End(*this, ok, Outcome_);
    // Without a waiting reply, a self-closed run reports a failure or a cancel as a program
    // message; a success stays silent.
    if (AutoClose_ && !script && !Outcome_.empty()) Shell_.ShowProgramMessage(Outcome_, false);
}

}  // namespace vt
