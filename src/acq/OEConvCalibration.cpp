/*
 * Runs the converter's dark-level search and its gain measurement as one step machine. Start
 * checks that the converter feeds a channel and saves the shell's run, single, flag-reading and
 * auto-cal flags. It then prepares settings through command strings inside an undo step that
 * Setup_ takes, and shows the view modal, aside, or leaves stepping to outside. AcquisitionStep
 * routes each acquisition by Step_: the dark search moves on to the zero-power readings, the gain
 * run reads the record directly, and both end in Complete. Close and AbortHeldRun lead to Finish,
 * which keeps or reverts the result, restores every saved flag and setting, and ends the held run.
 */
#include "acq/OEConvCalibration.h"

#include <algorithm>
#include <cmath>

#include "acq/AcqSettingKeys.h"
#include "acq/DerivedSettingKeys.h"
#include "acq/OEConv.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "core/AnalysisSettingKeys.h"
#include "core/CalibrationSettingKeys.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DisplaySettingKeys.h"
#include "core/DotNumberText.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"
#include "link/CommandSenders.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettingKeys.h"
#include "core/ProgramLog.h"
#include "core/TextHelpers.h"

namespace vt {

namespace {

constexpr int ExponentMode = 3;
// Only points 2..500 of the record enter a statistic; the first two points are never counted.
constexpr int FirstPoint = 2;
constexpr int LastPoint = 500;
// The dark search starts with a step of 2 and halves it on each sign flip, ending below 0.002, so
// from 2 it ends at the tenth flip (2/1024 ≈ 0.00195).
constexpr double FirstSearchStep = 2;
constexpr double SearchEndStep = 0.002;
// A dark level that would leave 0.1..99.9 fails the run without being written.
constexpr double DarkLevelLowest = 0.1;
constexpr double DarkLevelHighest = 99.9;
// A measured gain at or below 20 fails the gain run.
constexpr double LeastGoodGain = 20;
constexpr int HintMs = 5000;
constexpr TColor Green{0x008000};

std::string Eng(double v) { return FloatToEngStr(ExponentMode, 4, false, false, v); }

}  // namespace

// Without a view a change notifies nobody; the accessors still hold the state.
void TOEConvCalibration::Changed() {
    if (View) View->HeldRunChanged();
}

void TOEConvCalibration::Break() {
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
}

// ------------------------------------------------------------------------------------------ start

void TOEConvCalibration::Start(bool gain, bool fromControl) {
    // A script's run holds its command's reply until it ends; one that cannot start replies at once.
    THeldRuns& runs = HeldRunsOf(Shell_);
    if (!runs.Begin(*this, !fromControl)) {
        // Another run goes on: this one starts nothing and never replies as one that ran.
        if (!fromControl) runs.RefuseCommand("ERROR");
        return;
    }
    // Channel 0 means the converter feeds no channel; ChannelNumber later reports Channel_ minus
    // one.
    const int channel = Converter_.ConverterChannel();
    if (channel == 0) {
        if (fromControl) {
            runs.End(*this, false);
            Shell_.User().ShowErrorDlg(NotConnectedText);
        } else {
            // A command never waits on a dialog: a timed hint, a log line and the text as its reply.
            const std::string text = ReplyLine(NotConnectedText);
            Shell_.Display().PushHint(text, HintMs);
            LogProgramLine("O/E converter calibration: " + text);
            runs.End(*this, false, text);
        }
        return;
    }
    // The auto-cal timer is off for the whole run; Finish or a refused confirmation puts the saved
    // value back.
    AutoCalTimer_ = Shell_.AutoCalTimerEnabled;
    Shell_.AutoCalTimerEnabled = false;
    Channel_ = channel;
    GainMode_ = gain;
    FromControl_ = fromControl;
    // The point is fixed at start, so Finish writes the gain to that point's handler even if the
    // choice changes meanwhile.
    Point_ = Converter_.ChosenPoint();
    Aside_ = !fromControl;
    Failure_.clear();
    // The user confirms before anything else changes, so Cancel here only puts back the timer flag
    // and ends the run.
    if (fromControl &&
        !Shell_.User().ConfirmOkCancel(FormatDot(Shell_.LangStr(gain ? "OE_CalibrReady1" : "OE_CalibrReady2"),
                                                 ChannelNumber()))) {
        Shell_.AutoCalTimerEnabled = AutoCalTimer_;
        runs.End(*this, false);
        return;
    }
    // Prepare's settings all go into this one step, which Setup_ then takes and Finish restores.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    RunOn_ = Shell_.RunOn;
    SingleOn_ = Shell_.SingleOn;
    FlagReading_ = Shell_.FlagRegisterReadingEnabled;
    Shell_.FlagRegisterReadingEnabled = false;
    Prepare();
    Setup_.Take(Shell_.UndoBuffer());
    Shell_.RunOn = true;
    Shell_.SingleOn = false;
    Shell_.Display().TopTextUpdateAll();
    Break();

    // The dark level before the search, 50 when unset; a dark run that does not succeed writes it
    // back in Finish.
    RememberedDark_ = ReadSetting(Shell_.CommandTree(), CalibrationKeys.OEDarkLevel, 50);
    Stat_.Clear();
    Progress_ = 0;
    ProgressVisible_ = true;
    OkEnabled_ = false;
    ResultText_.clear();
    ZeroErrorText_.clear();
    DarkLevelText_ = Eng(RememberedDark_) + "%";
    GainText_.clear();
    LastSign_ = 0;
    // A gain run goes straight to its step with the fallback gain held; a dark run starts the
    // search at step 2.
    if (gain) {
        Step_ = ocsGain;
        Gain_ = OEFallbackGain;
        AvgPowerText_ = Eng(Converter_.StoredZeroPower());
    } else {
        Step_ = ocsDarkSearch;
        SearchStep_ = FirstSearchStep;
        AvgPowerText_.clear();
    }
    // Start returns with the run going; AcquisitionStep closes it on its own once finished, since
    // FromControl_ is false.
    if (Aside_) {
        // Stepped by the acquisitions as they come; every other client is served meanwhile.
        if (View) View->HeldRunAside();
        return;
    }
    // A Close during the modal loop already finishes the run and records CloseOk_, so this Finish
    // then returns at once on ocsIdle; without a view the user's run is stepped from outside.
    if (View) {
        Modal_ = true;
        CloseOk_ = false;
        View->HeldRunModal();
        Modal_ = false;
        Finish(CloseOk_);
    }
}

void TOEConvCalibration::SetupLine(const TSettingKeyId& key, const std::string& value) {
    // A key missing from the tree is skipped; the line sent is the key's path, a space and the
    // value.
    if (HasSetting(Shell_.CommandTree(), key)) Shell_.ExecuteCommandString(key.Path + " " + value);
}

void TOEConvCalibration::FirstItem(const TChoiceKey& key) {
    // A choice with no listed items is left as it is.
    if (const auto* h = FindSetting(Shell_.CommandTree(), key); h && !h->Items().empty()) SetupLine(key, h->Items().front());
}

// Each setting through its handler, so that the run's undo step brings it back; settings of features
// that are not there are left out.
void TOEConvCalibration::Prepare() {
    // The mask goes for the calibration; the run's undo step brings it back.
    if (auto* mask = FindSettingAs<TComplexObjectHandler>(Shell_.CommandTree(), MaskKeys.Object)) mask->SaveStateForUndo(true);
    Shell_.Serial().ClearCurrentMask();
    SetupLine(ChannelKeySet[0].Display, "Off");
    SetupLine(ChannelKeySet[1].Display, "Off");
    // Both channel displays go off, then only the converter's: channel 2 turns on display 0, any
    // other channel display 1.
    SetupLine(ChannelKeySet[Channel_ == 2 ? 0 : 1].Display, "On");
    for (const TChannelKeys& ch : ChannelKeySet) FirstItem(ch.AttenUnit);
    SetupLine(AcqKeys.Channel[0].Mode, "Sample");
    SetupLine(AcqKeys.Channel[1].Mode, "Sample");
    for (const TOnOffKey* display : {&SpectrumKeys(0).Display, &SpectrumKeys(1).Display, &FunctionKeys(0).Display,
                                     &FunctionKeys(1).Display, &FunctionKeys(2).Display, &FunctionKeys(3).Display})
        SetupLine(*display, "Off");
    // Each set bit k of the memo mask switches item k off by name; a mask 0b101 sends items 0 and
    // 2 "Off".
    if (const auto* memo = FindSettingAs<TCheckSwHandler>(Shell_.CommandTree(), SaveKeys.MemoOn))
        for (std::size_t k = 0; k < memo->Items().size(); ++k)
            if ((memo->GetMask() >> k) & 1u) SetupLine(SaveKeys.MemoOn, memo->Items()[k] + " Off");
    for (const TChoiceKey* key : {&DisplayKeys.TraceMode, &DisplayKeys.Gratic, &DisplayKeys.Format, &AnalysisKeys.HistAxis})
        FirstItem(*key);
    SetupLine(AnalysisKeys.LimitTestOn, "Off");
    FirstItem(AnalysisKeys.MeasDisplay);
    FirstItem(AnalysisKeys.MarkType);
    SetupLine(MaskKeys.Test, "Off");
    FirstItem(UtilKeys.VCalMode);
    SetupLine(TriggerKeys.Source, "IntClock");
    SetupLine(TriggerKeys.IntRate, "1.012e-5");
    SetupLine(TriggerKeys.Holdoff, "5e-6");
    FirstItem(AcqKeys.FitTo);
    // With 512 points per record, AddRecordPoints reads points 2..500, i.e. 499 per acquisition.
    SetupLine(AcqKeys.Channel[0].RecLen, "512");
    SetupLine(AcqKeys.Channel[1].RecLen, "512");
    // Run must go on until the run closes: a count of acquisitions would stop it half-way (a remote
    // run then never ends) and its saves would write every acquisition of the run to files.
    FirstItem(AcqKeys.RunUntil);
}

// ------------------------------------------------------------------------------------------ steps

void TOEConvCalibration::AcquisitionStep() {
    // Every step but idle reports progress to the held runs, finished and cancelled included.
    if (Step_ != ocsIdle) HeldRunsOf(Shell_).Progress(*this);
    switch (Step_) {
        case ocsDarkSearch: DarkSearchStep(); break;
        case ocsZeroPower: ZeroPowerStep(); break;
        case ocsGain: GainStep(); break;
        // A user's finished run waits for OK in the dialog; a script's run closes itself with its
        // own result.
        case ocsFinished:
            if (!FromControl_) Close(OkEnabled_);
            break;
        case ocsCancelled: Close(false); break;
        default: break;
    }
}

namespace {

// Adds each point from FirstPoint to min(LastPoint, length−1) with weight 1; with no records
// nothing is added.
void AddRecordPoints(TShell& shell, int channel, TStat& stat) {
    const TSignalRecords* records = shell.Records();
    if (!records) return;
    const TSignalObj& record = records->Record(ChannelSignalIndex(channel, 0));
    const int last = std::min(LastPoint, record.Length() - 1);
    for (int i = FirstPoint; i <= last; ++i) stat.Add(1, record.GetPoint(i));
}

}  // namespace

void TOEConvCalibration::DarkSearchStep() {
    AddRecordPoints(Shell_, Channel_, Stat_);
    // Coarse steps need 2000 points, about five acquisitions at 499; at 0.02 or less it is 40/step
    // rounded, e.g. 0.015625 → 2560 and 0.00390625 → 10240, so finer steps average longer.
    const std::int64_t needed =
        SearchStep_ <= 0.02 ? RoundHalfEven(40 / SearchStep_) : static_cast<std::int64_t>(DarkSearchCount);
    // The statistic gathers over acquisitions until enough points are in.
    if (Stat_.Count < needed) return;
    const double m = Stat_.Mean;
    Stat_.Clear();
    // A mean of exactly zero counts as negative.
    const int sign = m > 0 ? 1 : -1;
    ZeroErrorText_ = Eng(m) + "V";
    // The first batch only records its sign; the step halves only when a batch's sign differs from
    // the last one's. Progress is 11·ln(10/step), e.g. step 1 → 25, step 0.00390625 → 86.
    if (LastSign_ != 0 && sign != LastSign_) {
        SearchStep_ /= 2;
        Progress_ = static_cast<int>(RoundHalfEven(std::log(10 / SearchStep_) * 11));
        // The search ends here keeping the dark level last written; no further level is set.
        if (SearchStep_ < SearchEndStep) {
            Step_ = ocsZeroPower;
            Changed();
            return;
        }
    }
    LastSign_ = sign;
    // The level moves from the current setting by one step in the mean's sign, e.g. 50 with a
    // positive mean and step 2 gives 52.
    const double dark = ReadSetting(Shell_.CommandTree(), CalibrationKeys.OEDarkLevel, 50) + sign * SearchStep_;
    if (dark < DarkLevelLowest || dark > DarkLevelHighest) {
        Complete(false);
        return;
    }
    SetDarkLevel(dark);
    DarkLevelText_ = Eng(dark) + "%";
    Changed();
}

// The search's own levels stay out of the run's undo step, so that undoing it keeps the result.
void TOEConvCalibration::SetDarkLevel(double value) {
    // Undo is off only around the write and then set back to what it was; with no buffer the value
    // is just written.
    TUndoBuffer* undo = Shell_.UndoBuffer();
    const bool enabled = undo && undo->Enabled();
    if (undo) undo->SetEnabled(false);
    WriteSetting(Shell_.CommandTree(), CalibrationKeys.OEDarkLevel, value);
    if (undo) undo->SetEnabled(enabled);
}

void TOEConvCalibration::ZeroPowerStep() {
    TInstrumentSenders* senders = Shell_.Senders();
    // All 300 readings are taken within one call, not across acquisitions; without senders each
    // reading is 100. Every 30 readings the view updates, progress going 55 up to 100 at n = 300.
    for (int n = 1; n <= ZeroPowerReadings; ++n) {
        Stat_.Add(1, senders ? senders->RandomDemoValue() : 100);
        if (n % 30 == 0) {
            AvgPowerText_ = Eng(Stat_.Mean);
            Progress_ = static_cast<int>(RoundHalfEven(n / 6.0)) + 50;
            Changed();
        }
    }
    // The zero power is kept aside; Finish stores it with the converter only when the run
    // succeeds.
    ZeroPower_ = Stat_.Mean;
    Stat_.Clear();
    Complete(true);
}

void TOEConvCalibration::GainStep() {
    AddRecordPoints(Shell_, Channel_, Stat_);
    // The gain is the mean record voltage over the set optical power, 0.0003 when unset.
    const double power = ReadSetting(Shell_.CommandTree(), CalibrationKeys.OEPower, 0.0003);
    Gain_ = Stat_.Mean / power;
    GainText_ = Eng(Gain_) + "V/ W";
    // Progress is the point count over 120, about 100 once the count passes 11999 after some 25
    // acquisitions.
    Progress_ = static_cast<int>(Stat_.Count / 120);
    Changed();
    // The run stops once more than GainCount points are in, passing only if the gain is above 20.
    if (Stat_.Count > GainCount) Complete(Gain_ > LeastGoodGain);
}

void TOEConvCalibration::Complete(bool ok) {
    ProgressVisible_ = false;
    ResultText_ = Shell_.LangStr(ok ? "CalibrationComplete" : "CalibrationFailed");
    ResultColor_ = ok ? Green : clRed;
    OkEnabled_ = ok;
    Step_ = ocsFinished;
    Changed();
}

// ------------------------------------------------------------------------------------------- end

void TOEConvCalibration::Close(bool ok) {
    // A Close after the run has ended does nothing.
    if (Step_ == ocsIdle) return;
    // Everything is put back now, not once a modal dialog's loop has returned; its end closes the dialog.
    if (Modal_) CloseOk_ = ok;
    Finish(ok);
}

// Ended from outside, only a finished run with a good result counts as succeeded.
void TOEConvCalibration::AbortHeldRun(THeldRunEnd) { Close(Step_ == ocsFinished && OkEnabled_); }

void TOEConvCalibration::Finish(bool ok) {
    if (Step_ == ocsIdle) return;
    // OK on a failed result still fails; success needs both the close's OK and a good result.
    const bool succeeded = ok && OkEnabled_;
    // A failed run replies its result; one ended before its result by Cancel, "ERROR".
    if (!succeeded && Failure_.empty()) Failure_ = Step_ == ocsFinished && !OkEnabled_ ? ResultText_ : "ERROR";
    if (succeeded) Failure_.clear();
    // A dark run that succeeds keeps its found level, written outside undo, and stores the zero
    // power; otherwise the remembered level returns.
    if (!GainMode_) {
        if (succeeded)
            Converter_.SetStoredZeroPower(ZeroPower_);
        else
            SetDarkLevel(RememberedDark_);
    }
    Break();
    // Every prepared setting returns.
    Setup_.Restore(Shell_.UndoBuffer(), Shell_.CommandTree());
    Shell_.RunOn = RunOn_;
    Shell_.SingleOn = SingleOn_;
    Shell_.FlagRegisterReadingEnabled = FlagReading_;
    Shell_.AutoCalTimerEnabled = AutoCalTimer_;
    // The gain goes to the point chosen at start, if that point has a handler.
    if (GainMode_ && succeeded)
        if (TDoubleEditHandler* gain = Converter_.UserGainHandler(Point_)) gain->SetValue(Gain_);
    // Idle is set before the held run ends, so any later Close or Finish returns at once.
    Step_ = ocsIdle;
    Aside_ = false;
    Changed();
    // On success the reply text is empty, since Failure_ was cleared.
    HeldRunsOf(Shell_).End(*this, succeeded, Failure_);
}

}  // namespace vt
