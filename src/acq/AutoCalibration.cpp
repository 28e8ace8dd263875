/*
 * Runs the instrument's self-calibration as a held run of up to two parts, timebase and channels,
 * and decides when an automatic one is due. RunCalibration queues the parts, and NextPart asks for
 * confirmation where needed and begins each. The idle pass calls Step, which after each deadline
 * measures the coarse and then the fine timebase value, or polls the sampler's status word; the
 * channels part first waits in ChWaitCycle for one acquisition, whose residual signal
 * MeasureChannelsResidualSignal checks. EndPart writes the result, restores the saved values on
 * failure and moves on, and EndRun resets the state and reports to the held runs.
 */
#include "acq/AutoCalibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "acq/MainCommandKeys.h"
#include "acq/SignalSources.h"
#include "core/AsciiText.h"
#include "core/CalibrationSettingKeys.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DotNumberText.h"
#include "core/EngineeringText.h"
#include "core/Numeric.h"
#include "core/RunningStat.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TextHelpers.h"
#include "core/UndoBuffer.h"
#include "link/CommandSenders.h"
#include "link/DemoSimulator.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

constexpr TColor Green{0x008000};
constexpr std::string_view WaitLabel = "Calibrating!   Wait a few sec...";
// Bits of CalibrationKeys.CalibrWhen.
enum : std::uint32_t { calPowerOn = 1, calPeriod = 2, calTemperat = 4 };

// The fixed measuring setup of the channel run, applied as one undo step.
constexpr std::array<std::string_view, 16> MeasuringSetup = {
    "Ch1:Display On",      "Ch1:Band Full",       "Ch1:Offset 0",        "Ch2:Display On",
    "Ch2:Band Full",       "Ch2:Offset 0",        "Acq:Ch1:Mode Sample", "Acq:Ch1:RecLen 1024",
    "Acq:Ch2:Mode Sample", "Acq:Ch2:RecLen 1024", "Acq:FitTo Multi",     "TB:Units Time",
    "TB:Mode A",           "TB:ScaleA 1e-7",      "Trig:Source IntClock", "Trig:IntRate 1.1e-5",
};

// Unit 1 gives the ratio and unit 2 converts decibels, so 20 dB gives 10; any other unit gives 1.
// ch 0 reads Ch1's keys and any other value Ch2's.
double AttenuationFactor(TCommandTree* tree, int ch) {
    const TChannelKeys& keys = ChannelKeySet[ch == 0 ? 0 : 1];
    switch (ReadSetting(tree, keys.AttenUnit)) {
        case 1: return ReadSetting(tree, keys.AttenRatio);
        case 2: return std::pow(10.0, ReadSetting(tree, keys.AttenDB) / 20);
        default: return 1;
    }
}

// A reply that is no integer is an error: -1.
std::int32_t ReplyInt(const TReply& reply) {
    long long n = 0;
    // No reply, a non-number or a value outside 32 bits all give -1, which the callers treat as an
    // error.
    if (!reply.Received() || !TryStrToInt(TrimWhite(reply.Text), n) || n < INT32_MIN || n > INT32_MAX) return -1;
    return static_cast<std::int32_t>(n);
}

}  // namespace

// ------------------------------------------------------------------------------------- status words

void SplitCalibrationStatus(std::int32_t word, int& stage, int& subStep) {
    // The low 16 bits of the magnitude are the stage, which takes the word's sign; the higher bits
    // are the sub-step. For example -(3 << 16 | 20) = -196628 gives stage -20 and sub-step 3.
    // Widening before llabs keeps INT32_MIN from overflowing.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(word));
    stage = static_cast<int>(magnitude & 0xFFFF) * (word < 0 ? -1 : 1);
    subStep = static_cast<int>(magnitude >> 16);
}

std::int32_t CalibrationStatusWord(int stage, int subStep) {
    // The sign goes on the whole word: stage 30 with sub-step 5 gives 5 << 16 | 30 = 327710, and
    // stage -30 gives -327710.
    const std::int32_t magnitude = (subStep << 16) | (std::abs(stage) & 0xFFFF);
    return stage < 0 ? -magnitude : magnitude;
}

int CalibrationProgress(int stage, int subStep) {
    // A negative stage is a failure and shows no progress.
    if (stage < 0) return 0;
    // Each stage's last sub-step reaches the next stage's base: stage 1 at 100 gives 40, stage 30
    // at 65 gives 63 + 15 = 78, and stage 130 at 65 gives 96. Stage 255 and any unlisted stage
    // give 100.
    auto at = [subStep](double base, double factor) { return static_cast<int>(base + RoundHalfEven(subStep * factor)); };
    switch (stage) {
        case 0: return 0;
        case 1: return at(0, 0.4);
        case 10: return at(40, 0.2);
        case 20: return at(60, 1.0);
        case 30: return at(63, 3.0 / 13);
        case 110: return 78;
        case 120: return at(78, 1.0);
        case 130: return at(81, 3.0 / 13);
        case 200: return at(96, 1.0);
        default: return 100;
    }
}

std::string CalibrationStatusText(int stage, int subStep) {
    // Stage 255 ends the run; any other shows sign, stage and sub-step, so stage -20 with sub-step
    // 3 reads "-20.3".
    if (stage == 255) return "OK";
    return (stage < 0 ? "-" : " ") + std::to_string(std::abs(stage)) + "." + std::to_string(subStep);
}

std::int32_t TSimulatedCalibrationStatus::Next() {
    static constexpr std::array<int, 10> Stages = {0, 1, 10, 20, 30, 110, 120, 130, 200, 255};
    // The word returned is the one before the advance below.
    const int stage = Stages[Index_];
    const std::int32_t word = CalibrationStatusWord(stage, SubStep_);
    int length = 0;
    switch (stage) {
        case 1: case 10: length = 100; break;
        case 20: case 120: length = 3; break;
        case 30: case 130: length = 65; break;
        case 200: length = 1; break;
        default: break;
    }
    // The sub-step grows by a tenth of the stage's length, at least 1: stage 30 (length 65) goes
    // 0, 6, ..., 60 and then moves on, giving 11 words. A stage of length 0 gives one word.
    SubStep_ += std::max(length / 10, 1);
    // The index stops at stage 255, so once the sequence finishes every later call returns that
    // word.
    if (SubStep_ >= length && Index_ + 1 < Stages.size()) {
        ++Index_;
        SubStep_ = 0;
    }
    return word;
}

// --------------------------------------------------------------------------------------- the feature

TAutoCalibration::TAutoCalibration(TShell& shell, TCalibrAdjust& values, TLinkClock* clock)
    : Shell_(shell), Values_(values), Clock_(clock) {
    // Registers with the values it calibrates, and does so again in AttachToProgram.
    Values_.SetAutoCalibration(this);
}

void TAutoCalibration::FillRows(TShell& shell) {
    // The acquisition cycle's row hands the residual check its acquisition; outside ChWaitCycle it
    // does nothing.
    shell.AcqCycle.Add(TAcqCycleRow::MeasureChannelsResidualSignal, [this](TShell&) {
        MeasureChannelsResidualSignal();
        return false;
    });
    shell.IdleHousekeeping.Add(TIdleHousekeepingRow::AutoCalibrationDue, [this](TShell& s) {
        // Only a pending request is checked, and only while no held run is busy; the request is
        // cleared even when no calibration turns out due.
        if (s.AutoCalRequest && !HeldRunsOf(s).Busy()) {
            s.AutoCalRequest = false;
            CheckAutoCalibrationDue();
            // The next check comes 5000 ms on; a run (this one or another) keeps the timer stopped.
            if (!HeldRunsOf(s).Busy()) s.AutoCalTimerEnabled = true;
        }
        return false;
    });
}

int TAutoCalibration::IdleStepHeldRun() {
    // -1 when the run has ended, or waits on an acquisition or on the user; otherwise the
    // milliseconds left until the deadline, never below 0.
    if (!Step() || !WaitsForTime()) return -1;
    return static_cast<int>(std::max<std::int64_t>(0, Deadline_ - Now()));
}

bool TAutoCalibration::AwaitsAcquisitions() const {
    return Running_ && !Asking_ && State_ != TCalState::Idle && State_ != TCalState::WaitClose;
}

void TAutoCalibration::AbortHeldRun(THeldRunEnd) {
    if (!Running_) return;
    // Clearing the queued parts first makes any NextPart that EndPart calls go straight to EndRun;
    // the EndRun below then returns at once.
    Parts_.clear();
    if (State_ != TCalState::Idle) EndPart(false);
    // A modal part's dialog returns to a run that has ended.
    EndRun();
}

bool TAutoCalibration::WaitsForTime() const {
    switch (State_) {
        case TCalState::TbCoarse:
        case TCalState::TbFine:
        case TCalState::ChPolling: return true;
        default: return false;  // an acquisition, or a question or result that waits for the user's click
    }
}

std::int64_t TAutoCalibration::Now() {
    // The given clock wins, then the link's, then the feature's own.
    if (Clock_) return Clock_->NowMs();
    TInstrumentLink* link = Shell_.Link();
    return link ? link->Clock().NowMs() : OwnClock_.NowMs();
}

void TAutoCalibration::AttachToProgram(TShell&) { Values_.SetAutoCalibration(this); }

bool TAutoCalibration::Connected() const {
    const TInstrumentLink* link = Shell_.Link();
    return link && link->IsInstrumentConnected();
}

bool TAutoCalibration::SecondLine() const {
    const TInstrumentIdentityUnit* unit = Shell_.Identity();
    return unit && unit->Identity.IsModelFamilyB();
}

void TAutoCalibration::Changed() {
    if (View) View->HeldRunChanged();
}

void TAutoCalibration::SetResult(int value) { WriteSetting(Shell_.CommandTree(), CalibrationKeys.AutocalResult, value); }

// ---------------------------------------------------------------------------------------- due check

bool TAutoCalibration::ReadTemperature(double& t) {
    // Exempt: asking the temperature never breaks a running acquisition.
    TInstrumentLink& link = *Shell_.Link();
    // Both callers reach this only while Connected(), so the link exists. False when the send
    // fails or the reply is no number.
    if (!link.SendCommand("Info:GetTemp?", true)) return false;
    const TReply reply = link.ReadReply();
    return reply.Received() && TryStrToFloatDot(TrimWhite(reply.Text), t);
}

void TAutoCalibration::ReadReferenceTemperature() {
    if (Connected()) {
        double t = 0;
        // A failed read keeps the older reference temperature.
        if (ReadTemperature(t)) Due_.LastCalibrationTemperature = t;
    } else {
        Due_.LastCalibrationTemperature = Due_.SimulatedTemperature;
    }
}

void TAutoCalibration::CheckAutoCalibrationDue() {
    if (Running_) return;
    TCommandTree* tree = Shell_.CommandTree();
    const std::uint32_t when = ReadSetting(tree, CalibrationKeys.CalibrWhen, 0);
    const double now = static_cast<double>(Now());
    // The first check sets the start from which the minutes below are counted.
    if (Due_.StartMs < 0) Due_.StartMs = now - 1e-6 * 86400000.0;
    bool temperatureKnown = true;
    double t = 0;
    if (Connected()) {
        temperatureKnown = ReadTemperature(t);
    } else {
        // The demo temperature moves a 200th of the way to 50 per check: 30 becomes 30.1.
        Due_.SimulatedTemperature += (50 - Due_.SimulatedTemperature) / 200;
        t = Due_.SimulatedTemperature;
    }
    const double m = (now - Due_.StartMs) / 60000.0;
    int reason = 0;
    // The reasons are tried in order: power-on once, a temperature change of at least TempChange
    // (less 0.1), then CalPeriod hours; with CalPeriod 1 a period run is due once more than 59.9
    // minutes have passed since the last.
    if ((when & calPowerOn) && !Due_.PowerOnDone && 0 <= m + 0.1)
        reason = 1;
    else if ((when & calTemperat) && temperatureKnown &&
             std::abs(t - Due_.LastCalibrationTemperature) + 0.1 >= ReadSetting(tree, CalibrationKeys.TempChange, 3))
        reason = 2;
    else if ((when & calPeriod) &&
             ReadSetting(tree, CalibrationKeys.CalPeriod, 1) * 60 < std::abs(m - Due_.LastCalibrationMinutes) + 0.1)
        reason = 3;
    if (reason == 0) return;
    const TInstrumentLink* link = Shell_.Link();
    // While remote, unlinked or inactive nothing starts and the bookkeeping stays untouched, so a
    // later check finds the same reason again.
    if (Shell_.GuiRemote || !link || link->LinkKind() == TInstrumentLinkKind::None || !Shell_.AppActive) return;
    // The bookkeeping counts only a calibration that really starts.
    if (reason == 1) Due_.PowerOnDone = true;
    Due_.LastCalibrationMinutes = m;
    if (temperatureKnown) Due_.LastCalibrationTemperature = t;
    Shell_.AutoCalTimerEnabled = false;
    // An automatic run asks its confirmation without blocking, and turns the due timer back on
    // when it ends.
    Automatic_ = true;
    RunCalibration(5, reason, true);
}

std::string TAutoCalibration::ConfirmationText(TCalPart part) const {
    TCommandTree* tree = Shell_.CommandTree();
    std::string first;
    switch (Reason_) {
        case 1:
            first = FormatDot(Shell_.LangStr("PowerOnCal"),
                              static_cast<int>(RoundHalfEven(std::max(0.0, Due_.LastCalibrationMinutes))));
            break;
        case 2: first = FormatDot(Shell_.LangStr("TempChangeCal"), ReadSetting(tree, CalibrationKeys.TempChange, 3)); break;
        case 3: first = FormatDot(Shell_.LangStr("PeriodCal"), ReadSetting(tree, CalibrationKeys.CalPeriod, 1)); break;
        default: break;
    }
    return first + "\r\n" + Shell_.LangStr(part == TCalPart::Timebase ? "TBCalibrPerform" : "ChCalibrPerform") +
           Shell_.LangStr("CalibrPerform2");
}

// --------------------------------------------------------------------------------------------- runs

void TAutoCalibration::RunCalibration(int kind, int reason, bool confirm) {
    // Kind 1 runs the channels, 2 the timebase, 5 both with the timebase first; any other kind is
    // ignored.
    if (kind != 1 && kind != 2 && kind != 5) return;
    // A script's run holds its reply until it ends; its parts are stepped without a modal dialog, and
    // every other client is served meanwhile.
    THeldRuns& runs = HeldRunsOf(Shell_);
    if (!runs.Begin(*this, !confirm && !Automatic_)) {
        // A second run, or one asked while another held run goes on, starts nothing: it never replies
        // as one that ran.
        if (!confirm) runs.RefuseCommand("ERROR");
        // A refused automatic request clears Automatic_ only when no run of this feature is going
        // on, so a running one keeps its own flag.
        if (!Running_) Automatic_ = false;
        return;
    }
    Parts_.clear();
    if (kind == 2 || kind == 5) Parts_.push_back(TCalPart::Timebase);
    if (kind == 1 || kind == 5) Parts_.push_back(TCalPart::Channels);
    Reason_ = reason;
    Confirm_ = confirm;
    Running_ = true;
    Failure_.clear();
    // A run whose reply the held runs keep is shown aside rather than in a modal dialog.
    Aside_ = runs.HoldsReply();
    // No due check starts while a run holds the timer stopped.
    TimerWasOn_ = Shell_.AutoCalTimerEnabled;
    Shell_.AutoCalTimerEnabled = false;
    NextPart();
}

void TAutoCalibration::NextPart() {
    if (!Running_) return;
    while (!Parts_.empty()) {
        const TCalPart part = Parts_.front();
        Parts_.erase(Parts_.begin());
        // With confirmation and an automatic run, the question is asked without waiting for its
        // answer.
        if (Confirm_ && Automatic_) {
            // The program asks by itself: nothing waits for the answer, which starts the part or, as
            // Cancel, goes on to the next one.
            Asking_ = true;
            // The run number is captured so that an answer arriving after this run has ended, or
            // during another, is ignored.
            Shell_.User().ConfirmOkCancelLater(ConfirmationText(part), [this, part, run = RunNumber_](bool ok) {
                if (!Asking_ || run != RunNumber_) return;
                Asking_ = false;
                if (ok) BeginPart(part);
                else NextPart();
            });
            return;
        }
        // Cancel of the question ends that part only.
        if (Confirm_ && !Shell_.User().ConfirmOkCancel(ConfirmationText(part))) continue;
        BeginPart(part);
        return;
    }
    EndRun();
}

void TAutoCalibration::BeginPart(TCalPart part) {
    Part_ = part;
    Succeeded_ = false;
    LabelText_ = WaitLabel;
    LabelColor_ = clBlack;
    if (part == TCalPart::Timebase) StartTimebase();
    else StartChannels();
    if (!View) return;  // stepped from outside; its end starts the next part
    if (Aside_) {
        View->HeldRunAside();
        return;
    }
    // The user's run shows each part in a dialog until it is closed; the idle pass steps the part
    // meanwhile, the dialog only shows it.
    View->HeldRunModal();
    // EndPart leaves the next part to this call while a modal view is shown; with no parts left it
    // ends the run.
    NextPart();
}

void TAutoCalibration::EndRun() {
    if (!Running_) return;
    // Bumping the run number voids any confirmation answer still pending.
    ++RunNumber_;
    Asking_ = false;
    Part_ = TCalPart::None;
    State_ = TCalState::Idle;
    Running_ = false;
    Shell_.Display().MarkAcquisitionRedraw();
    // The timer is turned back on after an automatic run, or when it was on before this one began.
    Shell_.AutoCalTimerEnabled = Automatic_ || TimerWasOn_;
    Automatic_ = false;
    Aside_ = false;
    // An empty Failure_ reports success to the held runs.
    HeldRunsOf(Shell_).End(*this, Failure_.empty(), Failure_);
}

bool TAutoCalibration::Step() {
    if (!Running_) return false;
    // Before the deadline there is nothing to do, and the run counts as going on.
    if (Now() < Deadline_) return true;
    switch (State_) {
        case TCalState::TbCoarse: MeasureCoarse(); break;
        case TCalState::TbFine: MeasureFine(); break;
        case TCalState::ChPolling: PollStatus(); break;
        default: break;  // the measuring cycle's acquisition, or the user
    }
    // True while the run goes on; a measurement that ends the last part makes this false.
    return Running_;
}

// ---------------------------------------------------------------------------------------- timebase

void TAutoCalibration::StartTimebase() {
    // The flash flag and both current values are kept so that EndPart can restore them if the part
    // fails; absent settings read 4.6e-9 and 18333.
    WasCalibrModified_ = Values_.FlashChange().CalibrChanged();
    SavedCoarse_ = ReadSetting(Shell_.CommandTree(), CalibrationKeys.CoarseTB, 4.6e-9);
    SavedFine_ = ReadSetting(Shell_.CommandTree(), CalibrationKeys.FineTB, 18333);
    CoarseText_.clear();
    FineText_.clear();
    State_ = TCalState::TbCoarse;
    // A deadline of now makes the next Step measure at once.
    Deadline_ = Now();
}

void TAutoCalibration::MeasureCoarse() {
    HeldRunsOf(Shell_).Progress(*this);
    // Without an instrument, 30667 counts of 1.5e-13 s give about 4.6e-9 s, the coarse setting's
    // start value.
    std::int32_t value = 30667;
    if (Connected()) {
        const TReply reply = Shell_.Link()->QueryCommand("CALIBR:TB:MEASTGUN?");
        value = ReplyInt(reply);
    }
    Coarse_ = value;
    // ReplyInt's -1 shows as an error; any other count shows in seconds at 1.5e-13 s per count.
    if (value < 0) {
        CoarseText_ = "Error";
        CoarseColor_ = clRed;
    } else {
        CoarseText_ = FloatToEngStr(3, 5, false, false, value * 1.5e-13) + "s";
        CoarseColor_ = Green;
    }
    State_ = TCalState::TbFine;
    // The fine measurement a poll later, as the instrument paces it: the idle pass steps the run
    // back to back, and the demo answers at once.
    Deadline_ = Now() + StatusPollMs;
    Changed();
}

void TAutoCalibration::MeasureFine() {
    HeldRunsOf(Shell_).Progress(*this);
    // The value without an instrument depends on the model family.
    std::int32_t value = SecondLine() ? 36387 : 18333;
    if (Connected()) {
        TInstrumentLink& link = *Shell_.Link();
        TReply reply = link.QueryCommand("CALIBR:TB:MEASGainDAC?");
        // While the reply shows "Timeout", up to two further replies are read, three reads in all.
        for (int more = 0; more < 2 && reply.ShownText() == "Timeout"; ++more) reply = link.ReadReply();
        value = ReplyInt(reply);
    }
    Fine_ = value;
    FineText_ = value < 0 ? "Error" : std::to_string(value);
    FineColor_ = value < 0 ? clRed : Green;
    // Both counts must be at least 1; a count of 0 fails the part as well.
    Succeeded_ = Coarse_ >= 1 && Fine_ >= 1;
    LabelText_ = Shell_.LangStr(Succeeded_ ? "CalibrationComplete" : "CalibrationFailed");
    LabelColor_ = Succeeded_ ? Green : clRed;
    if (!Succeeded_ && Failure_.empty()) Failure_ = LabelText_;
    // Each positive value is written even when the other failed; EndPart then writes back the
    // saved pair.
    if (Coarse_ > 0) WriteSetting(Shell_.CommandTree(), CalibrationKeys.CoarseTB, Coarse_ * 1.5e-13);
    if (Fine_ > 0) WriteSetting(Shell_.CommandTree(), CalibrationKeys.FineTB, Fine_);
    State_ = TCalState::WaitClose;
    Changed();
    // Without confirmation the part closes itself; with it, the part waits in WaitClose for the
    // user to close it.
    if (!Confirm_) ClosePart(Succeeded_);
}

// ---------------------------------------------------------------------------------------- channels

void TAutoCalibration::StartChannels() {
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(true);
    WasCalibrModified_ = Values_.FlashChange().CalibrChanged();
    Started_ = false;
    ResidualCode_ = 0;
    Progress_ = 0;
    ProgressVisible_ = true;
    StatusText_.clear();
    // One undo step holds all sixteen lines, so UndoMeasuringSetup takes them back together.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    for (std::string_view line : MeasuringSetup) Shell_.ExecuteCommandString(line);
    SetupApplied_ = true;
    State_ = TCalState::ChWaitCycle;
    // The residual check needs one acquisition.
    if (!Shell_.RunOn && !Shell_.SingleOn) {
        if (FindSettingAs<THandler>(Shell_.CommandTree(), MainCommandKeys.StopSingle))
            Shell_.ExecuteCommandString("*StopSingle Single");
        else
            Shell_.SingleOn = true;
    }
}

void TAutoCalibration::UndoMeasuringSetup() {
    // Both the residual check and EndPart call this; the flag cleared first makes the second call
    // do nothing.
    if (!SetupApplied_) return;
    SetupApplied_ = false;
    TUndoBuffer* undo = Shell_.UndoBuffer();
    TCommandTree* tree = Shell_.CommandTree();
    if (!undo || !tree || undo->UndoEmpty()) return;
    std::optional<TUndoList> list = undo->Undo();
    if (!list) return;
    // The undone texts are applied inside a settings load, and the redo list is cleared so the
    // setup cannot be redone.
    tree->BeginSettingsLoad();
    for (const TUndoItem& item : *list)
        if (item.Handler) ApplyCommandText(*item.Handler, item.Text);
    undo->ClearRedo();
    tree->EndSettingsLoad();
}

void TAutoCalibration::MeasureChannelsResidualSignal() {
    if (!Running_ || State_ != TCalState::ChWaitCycle) return;
    HeldRunsOf(Shell_).Progress(*this);
    int code = 0;
    if (TSignalRecords* records = Shell_.Records()) {
        for (int ch = 0; ch < 2; ++ch) {
            // Ch1's record is 0 and Ch2's is 2; the code gets bit 1 for Ch1 and bit 2 for Ch2, so
            // 3 means both.
            const TSignalObj& record = records->Record(ch == 0 ? 0 : 2);
            TStat stat;
            for (int i = 0; i < record.Length(); ++i) stat.Add(1, record.Data1()[i]);
            const double a = AttenuationFactor(Shell_.CommandTree(), ch);
            // Both limits hold at the input, before attenuation: with a factor of 10 a mean of 1.5
            // reads 0.15 and passes.
            if (std::abs(stat.Mean / a) > 0.2 || stat.StdDev / a > 0.005) code |= ch + 1;
        }
    }
    UndoMeasuringSetup();
    ContinueWithCode(code);
}

void TAutoCalibration::ContinueWithCode(int code) {
    // A residual signal stops the part only with an instrument connected; the demo always goes on.
    if (Connected() && code != 0) {
        std::string text = Shell_.LangStr("YouDidntRemoveSignal");
        // Code 3 names both channels; codes 1 and 2 put the channel's number into the text.
        text += code == 3 ? Shell_.LangStr("sFromBothChannels") : FormatDot(Shell_.LangStr("FromTheChannel_n"), code);
        text += Shell_.LangStr("CalibrationCanceled");
        // A script's reply is one line.
        if (Failure_.empty()) Failure_ = ReplyLine(text);
        if (Confirm_) {
            // The due check's run tells it from the acquisition cycle: nobody waits on a box there.
            if (Automatic_)
                Shell_.ShowProgramMessage(text);
            else
                Shell_.User().ShowErrorDlg(text);
        }
        ResidualCode_ = code;
        // The result setting takes the residual code, and EndPart keeps it rather than 5.
        SetResult(code);
        EndPart(false);
        return;
    }
    if (Connected()) {
        // Parameter 0 starts the sampler's calibration, and Started_ lets EndPart send -1 to abort
        // it.
        Shell_.Link()->SendIntCommand("CALIBR:SAMPLER:STARTAUTOCAL", 0);
        Started_ = true;
    } else {
        Simulated_.Reset();
    }
    State_ = TCalState::ChPolling;
    Deadline_ = Now() + StatusPollMs;
    Changed();
}

void TAutoCalibration::PollStatus() {
    HeldRunsOf(Shell_).Progress(*this);
    const std::int32_t word =
        Connected() ? Shell_.Link()->QueryInt("CALIBR:SAMPLER:STATUSACAL") : Simulated_.Next();
    int stage = 0, sub = 0;
    SplitCalibrationStatus(word, stage, sub);
    Progress_ = CalibrationProgress(stage, sub);
    StatusText_ = CalibrationStatusText(stage, sub);
    // Stages 0 to 254 keep polling; 255 succeeds, and any negative stage fails.
    if (stage >= 0 && stage != 255) {
        Deadline_ = Now() + StatusPollMs;
        Changed();
        return;
    }
    Succeeded_ = stage == 255;
    if (Succeeded_) {
        LabelText_ = Shell_.LangStr("CalibrationComplete");
        LabelColor_ = Green;
        // A demo run keeps the values it has: without an instrument every query would answer 0.
        if (Connected()) Values_.ReadSamplerCalibration();
    } else {
        StatusText_ = Shell_.LangStr("ErrorCode_") + StatusText_;
        ProgressVisible_ = false;
        LabelText_ = Shell_.LangStr("CalibrationFailed");
        LabelColor_ = clRed;
        if (Failure_.empty()) Failure_ = LabelText_ + " (" + StatusText_ + ")";
    }
    State_ = TCalState::WaitClose;
    Changed();
    if (!Confirm_) ClosePart(Succeeded_);
}

// ------------------------------------------------------------------------------------------ endings

void TAutoCalibration::ClosePart(bool ok) {
    if (!Running_ || State_ == TCalState::Idle) return;
    // Closing before the part has finished, or after a failure, counts as a cancel.
    ok = ok && Succeeded_ && State_ == TCalState::WaitClose;
    EndPart(ok);
}

void TAutoCalibration::EndPart(bool ok) {
    TCommandTree* tree = Shell_.CommandTree();
    // Any failure without its own text reports "ERROR".
    if (!ok && Failure_.empty()) Failure_ = "ERROR";
    if (Part_ == TCalPart::Timebase) {
        if (ok) {
            SetResult(0);
        } else {
            // A failed timebase part writes result 5 and puts back the values and flash flag saved
            // at its start.
            SetResult(5);
            WriteSetting(tree, CalibrationKeys.CoarseTB, SavedCoarse_);
            WriteSetting(tree, CalibrationKeys.FineTB, SavedFine_);
            Values_.FlashChange().SetCalibrChanged(WasCalibrModified_);
        }
    } else if (Part_ == TCalPart::Channels) {
        UndoMeasuringSetup();
        // Closing with Cancel tells the instrument to abort what it was told to start.
        if (!ok && Started_ && Connected()) Shell_.Link()->SendIntCommand("CALIBR:SAMPLER:STARTAUTOCAL", -1);
        if (ok) {
            SetResult(0);
        } else {
            // A residual-signal code of this run stands; an older one does not.
            SetResult(ResidualCode_ != 0 ? ResidualCode_ : 5);
            // A failed channels part recalls every calibration value from flash, where that
            // setting is registered.
            if (FindSetting(tree, CalibrationKeys.RecallAll)) Shell_.ExecuteCommandString("FLASH:Calibr:RecallAll");
            Values_.FlashChange().SetCalibrChanged(WasCalibrModified_);
        }
    }
    Started_ = false;
    State_ = TCalState::Idle;
    Part_ = TCalPart::None;
    Deadline_ = 0;
    Changed();
    // With a modal view, BeginPart calls NextPart after the dialog closes, so here it is called
    // only without a view or for a run shown aside.
    if (!View || Aside_) NextPart();
}

}  // namespace vt
