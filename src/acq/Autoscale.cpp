/*
 * Finds the vertical scale, the trigger level and the timebase for the shown channels, as a held
 * run that moves through numbered states. State_ 1 shrinks each shown channel's scale, one single
 * acquisition at a time. State_ 2 searches the external trigger level through trials that the idle
 * pass steps. State_ 3 grows the A timebase until the period search on the full histogram returns
 * code 2, and State_ 4 closes the run as a success. AutoScaleStep runs from the acquisition
 * cycle's row and asks for the next acquisition itself; IdleStep drives only state 2.
 * StartAutoScale saves the pattern lock, the measurement display and the acquisition modes outside
 * the undo step and opens one step for every other change; Finish keeps the found settings on
 * success or undoes that step otherwise, then writes the saved values back.
 */
#include "acq/Autoscale.h"

#include <algorithm>

#include "acq/AcqSettingKeys.h"
#include "acq/DisplayTraceKeys.h"
#include "acq/HistogramObjects.h"
#include "acq/MainCommandKeys.h"
#include "acq/MainCommands.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/Timebase.h"
#include "acq/Trigger.h"
#include "core/AnalysisSettingKeys.h"
#include "core/ChannelSettingKeys.h"
#include "core/DisplaySettingKeys.h"
#include "core/Numeric.h"
#include "core/ProgramLog.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"
#include "link/DemoSimulator.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// The A timebase scale used from the amplitude state until the period state's first 16 waveforms
// have been gathered.
constexpr double FirstSearchScale = 5e-7;
// Where the period search's A scale starts; GrowSearchScale multiplies it by 2 or 5 each pass,
// e.g. 5e-11, then 2.5e-10, then 5e-10.
constexpr double PeriodSearchStart = 5e-11;

// Channel 0 gives Ch1's trace style key; any other index gives Ch2's.
const TChoiceKey& StyleKey(int ch) { return DisplayTraceKeys(ch == 0 ? ssCh1 : ssCh2).Style; }

}  // namespace

// Maps the autoscale kind to the search mask: single value 7, NRZ 8, RZ 16, anything else 31.
// Masks 8 and 16 lay the result out as an eye, and mask 8 alone takes the duty-window search.
int AutoScaleMask(int kind) {
    switch (kind) {
        case askSingleVal: return 7;
        case askNRZ: return 8;
        case askRZ: return 16;
        default: return 31;
    }
}

// One amplitude step for a channel. From its current scale and the histogram's hit count,
// peak-to-peak span and mean, it returns the next scale and offset. Done is set once the span
// fills a division or the scale is 0.01 or less.
TAmplitudeResult AutoScaleChannelAmplitude(double scale, std::uint64_t hits, double span, double centre) {
    TAmplitudeResult r;
    // Nine hits or fewer count as no signal. The scale then shrinks by 8 each step until it
    // reaches 0.01 or less, where the Done branch gives 0 and the step fails: e.g. 0.5, then about
    // 0.062, then about 0.008, then 0.
    if (hits <= 9) span = 0, centre = 0;
    r.Offset = -RoundToMultiple(0.001, centre);
    // Six divisions are sized to the span, capped at 0.5 per division.
    if (span >= scale || scale <= 0.01) {
        r.Scale = std::min(RoundToMultiple(0.0001, span / 6), 0.5);
        r.Done = true;
    } else {
        // Zooms in so the span would fill six divisions, by at most 8 per acquisition. E.g. scale
        // 0.5 and span 0.3 give f = min(10, 8) = 8, so the next scale is about 0.062; the same
        // span then ends in the Done branch at 0.05.
        const double f = span > 0 ? std::min(6 * scale / span, 8.0) : 8.0;
        r.Scale = RoundToMultiple(0.002, scale / f);
    }
    // A scale below the smallest 0.002 step, allowing a tiny rounding tolerance, means the
    // amplitude is too small to show.
    r.Failed = r.Scale < 0.002 - 1e-12;
    return r;
}

// Turns the found levels, period and edge time into the reference channel's scale and offset and
// the A/B timebase with its delay. An eye (mask 8 or 16) spreads the levels over 4 divisions and
// shows 6 periods; other masks use 6 divisions and 3 periods.
TFoundSettings AutoScaleFoundSettings(int mask, double lo, double hi, double period, double edge) {
    const bool eye = mask == 8 || mask == 16;
    const double divisions = eye ? 4 : 6;
    const double periods = eye ? 6 : 3;
    TFoundSettings f;
    f.Scale = RoundToMultiple(0.001, (hi - lo) / divisions);
    f.Offset = -RoundToMultiple(0.001, (hi + lo) / 2);
    // s, the B scale, is the period divided by the period count, never below 1e-11; the A scale is
    // what CorrectNewVal1_2_5 makes of 4 s.
    const double s = std::max(period / periods, 1e-11);
    f.ScaleA = CorrectNewVal1_2_5(4 * s);
    f.ScaleB = s;
    // An edge earlier than 2 s is taken one period later, so the delay is not negative. E.g. mask
    // 31, lo 0, hi 1.2, period 3e-6 and edge 1.5e-6 give scale 0.2 and offset -0.6. s is 1e-6, the
    // edge moves to 4.5e-6, and the delay is 2.5e-6 divided by the A scale.
    if (2 * s > edge) edge += period;
    f.Delay = (edge - 2 * s) / f.ScaleA;
    return f;
}

// ----------------------------------------------------------------------------------------- the run

struct TAutoScale::TSaved {
    // Finish writes AttenUnit, Style, TrigSource and TrigMode back only on success, since the undo
    // step restores them otherwise. AcqMode, MeasDisplay and PatternLock are written back in every
    // case. UndoOpen and UndoStamp mark the undo step this run opened.
    std::array<int, 2> AttenUnit{};
    std::array<int, 2> Style{};
    std::array<int, 2> AcqMode{};
    int TrigSource = 0, TrigMode = 0;
    int MeasDisplay = 0, PatternLock = 0;
    bool UndoOpen = false;
    std::uint32_t UndoStamp = 0;
};

namespace {

// Adapts the trigger's level trial to the interface IdleStep drives. Each Start begins a fresh
// trial. Step reports true once the trial is Done, along with whether the signal triggered at that
// level.
class TTriggerTrials final : public TTrigLevelTrials {
public:
    explicit TTriggerTrials(TTrigger& trigger) : Trigger_(trigger) {}
    void Start(double level) override {
        Trial_ = TTrigLevelTrial{};
        Trigger_.StartTryTrigLevel(Trial_, level);
    }
    bool Step(bool& triggers) override {
        Trigger_.StepTryTrigLevel(Trial_);
        if (Trial_.State() != TTrigLevelTrial::Done) return false;
        triggers = Trial_.Result();
        return true;
    }

private:
    TTrigger& Trigger_;
    TTrigLevelTrial Trial_;
};

}  // namespace

// OwnTrials_ serves whenever Trials is null. A null timebase means the scales are written to the
// setting keys directly.
TAutoScale::TAutoScale(TShell& shell, TTrigger& trigger, TTimebase* timebase)
    : Shell_(shell), Trigger_(trigger), Timebase_(timebase), OwnTrials_(std::make_unique<TTriggerTrials>(trigger)) {}

TAutoScale::~TAutoScale() = default;

void TAutoScale::FillRows(TShell& shell) {
    // Each acquisition cycle takes one AutoScaleStep while a run goes on; the row returns false
    // when no run goes on.
    shell.AcqCycle.Add(TAcqCycleRow::AutoScaleStep, [this](TShell&) {
        if (!Running_) return false;
        AutoScaleStep();
        return true;
    });
}

// Shown is displayed: a channel may acquire without being shown.
bool TAutoScale::Shown(int channel) const {
    TSignalRecords* records = Shell_.Records();
    const bool acquired = records && records->SignalsOn().IsOn(channel == 0 ? ssCh1 : ssCh2);
    // Display is read with true as its default.
    return acquired && ReadSetting(Shell_.CommandTree(), ChannelKeySet[channel == 0 ? 0 : 1].Display, true);
}

void TAutoScale::Run(const std::string& line) { Shell_.ExecuteCommandString(line); }

void TAutoScale::SetChoice(const TChoiceKey& key, const char* item) { WriteSettingItem(Shell_.CommandTree(), key, item); }

// Asks for one acquisition through the *StopSingle command when the tree has it, otherwise through
// the shell's run flags.
void TAutoScale::Single() {
    if (FindSettingAs<THandler>(Shell_.CommandTree(), MainCommandKeys.StopSingle))
        Run("*StopSingle Single");
    else
        Shell_.RunOn = false, Shell_.SingleOn = true;
}

void TAutoScale::SetProgress(int position) {
    Progress_ = position;
    if (View) View->HeldRunChanged();
}

// Turning the clock on sets up the trigger for it and makes the demo simulator acquire
// untriggered. Turning it off only clears these flags; callers write the trigger source back
// themselves.
void TAutoScale::UseInternalClock(bool on) {
    IntClock_ = on;
    if (on) Trigger_.SetupInternalClock();
    if (TTutorial* sim = Shell_.Simulator()) sim->AutoscaleUntriggered = on;
}

// The search scale is the A timebase's first scale, set through the timebase object when there is
// one.
void TAutoScale::SetSearchScale(double seconds) {
    SearchScale_ = seconds;
    if (Timebase_)
        Timebase_->SetTimebaseValue(0, seconds);
    else
        WriteSetting(Shell_.CommandTree(), TimebaseKeys.ScaleA[0], seconds);
}

// Returns false and starts nothing when a run already goes on, there is no command tree, neither
// channel is shown, or the held runs refuse the run.
bool TAutoScale::StartAutoScale(int kind) {
    if (Running_ || !Shell_.CommandTree()) return false;
    if (!Shown(0) && !Shown(1)) return false;
    const THandler* command = FindSettingAs<THandler>(Shell_.CommandTree(), MainCommandKeys.Autoscale);
    // A script's run holds its reply until it ends; the acquisitions and the idle pass drive it
    // meanwhile, and every other client is served.
    const bool remote = command && command->GetWhoChangedRaw() == wcvRemote;
    if (!HeldRunsOf(Shell_).Begin(*this, remote)) return false;
    Remote_ = remote;
    Kind_ = kind;
    Closing_ = false;
    Mask_ = AutoScaleMask(kind);
    Result_ = 0;
    FailureText_.clear();
    Progress_ = 0;
    TCommandTree* tree = Shell_.CommandTree();
    Saved_ = std::make_unique<TSaved>();
    for (int ch = 0; ch < 2; ++ch) ChannelHist_[static_cast<std::size_t>(ch)] = std::make_unique<TAxisHist>(true);
    // The pattern lock, the measurement display and the acquisition modes are put back by hand after
    // the undo, so they stay out of every undo step: undone first, a pattern lock back on AutoDetect
    // would search under the autoscale's settings.
    TUndoBuffer* undo = Shell_.UndoBuffer();
    const bool undoEnabled = undo && undo->Enabled();
    // The undo buffer is switched off while these three settings are saved and cleared, then
    // restored to its former state.
    if (undo) undo->SetEnabled(false);
    Saved_->PatternLock = ReadSetting(tree, TriggerKeys.PatternLockMode, 0);
    Saved_->MeasDisplay = ReadSetting(tree, AnalysisKeys.MeasDisplay, 0);
    WriteSetting(tree, TriggerKeys.PatternLockMode, 0);
    WriteSetting(tree, AnalysisKeys.MeasDisplay, 0);
    for (int ch = 0; ch < 2; ++ch) {
        Saved_->AcqMode[static_cast<std::size_t>(ch)] = ReadSetting(tree, AcqKeys.Channel[ch == 0 ? 0 : 1].Mode, 0);
        WriteSetting(tree, AcqKeys.Channel[ch == 0 ? 0 : 1].Mode, 0);
    }
    if (undo) undo->SetEnabled(undoEnabled);
    // One undo step holds every other change of the run, so that a failure or Cancel puts all of it back.
    if (undo) {
        undo->BeginStep();
        Saved_->UndoOpen = true;
        // The stamp lets Finish tell that the newest undo step is still this run's.
        Saved_->UndoStamp = undo->StepStamp();
    }
    PrepareAutoScale();
    // A remote run returns at once; the acquisition cycle and the idle pass step it, and Finish
    // ends it.
    if (Remote_) {
        if (View) View->HeldRunAside();
        return true;
    }
    // A clicked run blocks here in the dialog's loop. If CloseAutoScale has already run, Saved_ is
    // gone and this Finish returns at once; otherwise Result_ is still 0 and the run ends as
    // failed. Without a view the run goes on like a remote one.
    if (View) {
        Modal_ = true;
        View->HeldRunModal();
        Modal_ = false;
        Finish(Result_ == 1 ? 1 : 2);
    }
    return true;
}

void TAutoScale::PrepareAutoScale() {
    TCommandTree* tree = Shell_.CommandTree();
    for (int ch = 0; ch < 2; ++ch) {
        Saved_->AttenUnit[static_cast<std::size_t>(ch)] = ReadSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].AttenUnit, 0);
        WriteSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].AttenUnit, 0);
    }
    Saved_->TrigSource = ReadSetting(tree, TriggerKeys.Source, tsDirect);
    Saved_->TrigMode = ReadSetting(tree, TriggerKeys.Mode, tmFree);
    SetChoice(TimebaseKeys.Units, "Time");
    SetSearchScale(FirstSearchScale);
    SetChoice(TimebaseKeys.Mode, "A");
    WriteSetting(tree, TriggerKeys.Holdoff, 2e-5);
    for (int ch = 0; ch < 2; ++ch) {
        WriteSetting(tree, AcqKeys.Channel[ch == 0 ? 0 : 1].Mode, 0);
        Saved_->Style[static_cast<std::size_t>(ch)] = ReadSetting(tree, StyleKey(ch), 0);
        SetChoice(StyleKey(ch), "Dots");
        // Each record is 1024 samples, the count AutoScaleAmplitude reads into its histogram.
        WriteSetting(tree, AcqKeys.Channel[ch == 0 ? 0 : 1].RecLen, 1024);
    }
    // With both channels shown, each gets its own screen in 2YT; otherwise a single YT screen is
    // used.
    const bool both = Shown(0) && Shown(1);
    if (both) {
        WriteSetting(tree, DisplayPlaceKeys(ssCh1).Screen2, 0);
        WriteSetting(tree, DisplayPlaceKeys(ssCh2).Screen2, 1);
        SetChoice(DisplayKeys.Format, "2YT");
    } else {
        SetChoice(DisplayKeys.Format, "YT");
    }
    for (int ch = 0; ch < 2; ++ch) {
        if (!both && !Shown(ch)) continue;
        // Every shown channel starts at 0.5 with no offset; AutoScaleAmplitude shrinks the scale
        // from there.
        WriteSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].Scale, 0.5);
        WriteSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].Offset, 0);
    }
    // Ch1 when it is shown; AutoScaleAmplitude picks the final reference once both channels are
    // done.
    RefChannel_ = Shown(0) ? 0 : 1;
    Running_ = true;
    UseInternalClock(true);
    Single();
    Done_ = {};
    if (TFullHist* hist = Shell_.FullHist()) hist->Clear();
    // State_ 1 is amplitude, 2 trigger level, 3 period, 4 done and 0 stopped.
    State_ = 1;
    SubState_ = 0;
}

// Ends a run as failed with the exception's text. It does nothing when no run goes on or one is
// already closing, so a second failure reports nothing.
void TAutoScale::Fail(const TExc& e) {
    if (!Running_ || Closing_) return;
    // No step may run on while the message box waits: a failed level search would fail again.
    State_ = 0;
    FailureText_ = e.what();
    if (FindSettingAs<THandler>(Shell_.CommandTree(), MainCommandKeys.StopSingle))
        Run("*StopSingle Stop");
    else
        Shell_.RunOn = Shell_.SingleOn = false;
    // The progress box closes before the failure is told, and nothing waits on the telling: a remote
    // run's failure is a timed hint and a log line, a clicked run's also a box over the main window.
    CloseAutoScale(2);
    if (Remote_) {
        Shell_.Display().PushHint(FailureText_, 5000);
        LogProgramLine("autoscale: " + FailureText_);
    } else {
        Shell_.ShowProgramMessage(FailureText_);
    }
}

// State 1 or 3 reads the new record; state 2 does nothing here, since IdleStep drives it; state 4
// closes the run as a success. Any TExc ends the run through Fail.
void TAutoScale::AutoScaleStep() {
    if (!Running_ || Closing_) return;
    HeldRunsOf(Shell_).Progress(*this);
    try {
        if (State_ == 1) {
            if (!AutoScaleAmplitude()) throw TExc(Shell_.LangStr("AmplitudeVerySmall"));
        } else if (State_ == 3) {
            if (!AutoScalePeriod()) throw TExc(Shell_.LangStr("PeriodNotFound"));
        }
        if (State_ == 4) {
            CloseAutoScale(1);
            return;
        }
        // State_ is read again after the step, so a finished amplitude state that moved to 2 asks
        // for no acquisition here.
        if (State_ == 1 || State_ == 3) Single();
    } catch (const TExc& e) {
        Fail(e);
    }
}

// Returns false only when a channel's amplitude is too small. It returns true while channels still
// shrink and once both are done.
bool TAutoScale::AutoScaleAmplitude() {
    TCommandTree* tree = Shell_.CommandTree();
    for (int ch = 0; ch < 2; ++ch) {
        const auto k = static_cast<std::size_t>(ch);
        // A hidden channel counts as done, so a single shown channel is enough to end the state.
        if (!Shown(ch)) Done_[k] = true;
        if (Done_[k]) continue;
        const TSignalObj& record = Shell_.Records()->Record(ch == 0 ? ssCh1 : ssCh2);
        TAxisHist& hist = *ChannelHist_[k];
        hist.Clear();
        hist.SetScale(1024, record.GetScale(), record.GetCentre(), record.SampleInterval(), record.Origin());
        // Reads at most 1024 samples, each placed at its own index.
        for (int i = 0; i < std::min(record.Length(), 1024); ++i) hist.AddSample(static_cast<std::uint16_t>(i), record.Data1()[i]);
        hist.ComputeStatistics(false);
        const double scale = ReadSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].Scale, 0.5);
        const TAmplitudeResult r =
            AutoScaleChannelAmplitude(scale, hist.GetTotalHits(), hist.GetPeakToPeak(), hist.GetMean());
        if (r.Failed) return false;
        WriteSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].Scale, r.Scale);
        WriteSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].Offset, r.Offset);
        Done_[k] = r.Done;
        // Each zoom step adds 5 to the progress.
        if (!r.Done) SetProgress(Progress_ + 5);
    }
    if (IntClock_) Trigger_.DetuneInternalClock();
    if (!Done_[0] || !Done_[1]) return true;
    // With both channels shown, the period search uses the channel with the larger scale as its
    // reference, Ch2 on a tie.
    if (Shown(0) && Shown(1))
        RefChannel_ = ReadSetting(tree, ChannelKeySet[1].Scale, 0) >= ReadSetting(tree, ChannelKeySet[0].Scale, 0) ? 1 : 0;
    else
        RefChannel_ = Shown(0) ? 0 : 1;
    SetProgress(25);
    // The level search runs on the real trigger, so the internal clock goes off and the user's
    // trigger source comes back.
    UseInternalClock(false);
    WriteSetting(tree, TriggerKeys.Source, Saved_->TrigSource);
    State_ = 2;
    FindTrigLevel();
    return true;
}

// Searches a level only for the direct trigger source; any other source goes straight to the
// period state.
void TAutoScale::FindTrigLevel() {
    if (ReadSetting(Shell_.CommandTree(), TriggerKeys.Source, tsDirect) != tsDirect) {
        TrigLevelFound();
        return;
    }
    SetChoice(TriggerKeys.Mode, "Trig");
    if (FindSettingAs<THandler>(Shell_.CommandTree(), MainCommandKeys.StopSingle))
        Run("*StopSingle Stop");
    else
        Shell_.RunOn = Shell_.SingleOn = false;
    // Acquisitions stop, the link's included, and the idle pass is woken at once to run the
    // trials.
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(true);
    LevelSearch_.Start();
    TrialRunning_ = false;
    Shell_.WakeIdleWithin(0);
}

// Returns true while the level search goes on, and false once it has ended or failed, or when the
// run is not in state 2.
bool TAutoScale::IdleStep() {
    if (!Running_ || Closing_ || State_ != 2) return false;
    TTrigLevelTrials& trials = Trials ? *Trials : *OwnTrials_;
    try {
        // Trials that answer at once (the demo) run on; one that waits gives the loop back.
        for (int guard = 0; guard < 256; ++guard) {
            if (!TrialRunning_) {
                trials.Start(LevelSearch_.Level() * 1e-3);
                TrialRunning_ = true;
            }
            bool triggers = false;
            // A trial that still waits keeps TrialRunning_ true, so the next call steps the same
            // trial instead of starting another.
            if (!trials.Step(triggers)) return true;
            TrialRunning_ = false;
            HeldRunsOf(Shell_).Progress(*this);
            LevelSearch_.Answer(triggers);
            SetProgress(LevelSearch_.Progress());
            if (!LevelSearch_.Ended()) continue;
            if (!LevelSearch_.Found()) throw TExc(Shell_.LangStr("TriggerNotFound"));
            // The found level becomes the external trigger level.
            WriteSetting(Shell_.CommandTree(), TriggerKeys.ExtLevel, LevelSearch_.Result());
            TrigLevelFound();
            return false;
        }
        // After 256 answered trials the call gives the idle pass back and asks to be called again.
        return true;
    } catch (const TExc& e) {
        Fail(e);
        return false;
    }
}

// Starts the period state. 16 waveforms are gathered under the internal clock at the first search
// scale before substate 0 measures the whole histogram.
void TAutoScale::TrigLevelFound() {
    SetProgress(50);
    State_ = 3;
    SubState_ = 0;
    Target_ = 16;
    UseInternalClock(true);
    if (TFullHist* hist = Shell_.FullHist()) hist->Clear();
    Single();
}

// Code 1 doubles the search scale and any other code multiplies it by 5. It returns false, failing
// the search, once the next scale would pass the A scale's maximum by more than a relative 1e-9.
bool TAutoScale::GrowSearchScale(int code) {
    const double next = SearchScale_ * (code == 1 ? 2 : 5);
    // The search ends where the timebase does: a clamped scale would be searched for ever.
    const auto* scaleA = FindSettingAs<TEditHandler>(Shell_.CommandTree(), TimebaseKeys.ScaleA[0]);
    if (scaleA && next > scaleA->MaxValue() * (1 + 1e-9)) return false;
    SetSearchScale(next);
    // The histogram restarts, so the next Target_ waveforms are all taken at the new scale.
    Shell_.FullHist()->Clear();
    return true;
}

void TAutoScale::ResetHistParams() {
    if (const TFullHist* hist = Shell_.FullHist()) Global_.ComputeWhole(*hist);
}

// Adds the reference channel's record to the full histogram and acts only once Target_ waveforms
// are in; returns false on failure.
bool TAutoScale::AutoScalePeriod() {
    TFullHist* hist = Shell_.FullHist();
    if (!hist) return false;
    AddSignalToHist(*hist, Shell_.Records()->Record(RefChannel_ == 0 ? ssCh1 : ssCh2));
    if (IntClock_) Trigger_.DetuneInternalClock();
    if (hist->GetWaveformCount() < Target_) return true;
    // The search is rebuilt on every call from the histogram and Global_. Code 2 means settings
    // were found; any other code grows the scale.
    TAutoScalePeriodSearch search(*hist, Global_, Mask_);
    int code = 0;
    switch (SubState_) {
        // Global_ is taken from the 16 waveforms gathered at the first scale. After that the real
        // trigger gathers 8 waveforms per scale, starting from 5e-11.
        case 0:
            ResetHistParams();
            UseInternalClock(false);
            WriteSetting(Shell_.CommandTree(), TriggerKeys.Source, Saved_->TrigSource);
            Target_ = 8;
            hist->Clear();
            SetSearchScale(PeriodSearchStart);
            SubState_ = 1;
            SetProgress(60);
            return true;
        case 1: {
            int levels = 0;
            if (!search.AnalyseHistogramLevels(levels)) return false;
            // NRZ takes the duty window. Otherwise a two-level signal takes the level window, and
            // any other signal moves to substate 3 with code 0, so the scale first grows by 5.
            if (Mask_ == 8) {
                if (!search.DutyWindowSearch(code)) return false;
                if (code != 2) SubState_ = 2;
            } else if (levels == 2) {
                if (!search.LevelWindowSearch(code)) return false;
                if (code != 2) SubState_ = 3;
            } else {
                SubState_ = 3;
            }
            break;
        }
        case 2:
            if (!search.DutyWindowSearch(code)) return false;
            // The duty window must find its result by an A scale of 1e-7; beyond that the search
            // fails.
            if (code != 2 && SearchScale_ > 1e-7) return false;
            break;
        case 3:
            if (!search.LevelWindowSearch(code)) return false;
            break;
        default: return false;
    }
    if (code == 2) {
        ApplyFound(search);
        return true;
    }
    // Each grown scale adds 3 to the progress, which stays at 95 or below until ApplyFound.
    SetProgress(std::min(95, Progress_ + 3));
    return GrowSearchScale(code);
}

// Writes the found settings to the reference channel and both timebases and switches to the B
// mode. It then sets State_ 4, which the next AutoScaleStep closes as a success.
void TAutoScale::ApplyFound(const TAutoScalePeriodSearch& search) {
    SubState_ = 4;
    TCommandTree* tree = Shell_.CommandTree();
    const TFoundSettings f = AutoScaleFoundSettings(Mask_, search.Low, search.High, search.Period, search.Edge);
    WriteSetting(tree, ChannelKeySet[RefChannel_ == 0 ? 0 : 1].Scale, f.Scale);
    WriteSetting(tree, ChannelKeySet[RefChannel_ == 0 ? 0 : 1].Offset, f.Offset);
    SetSearchScale(f.ScaleA);
    if (Timebase_)
        Timebase_->SetTimebaseValue(1, f.ScaleB);
    else
        WriteSetting(tree, TimebaseKeys.ScaleB[0], f.ScaleB);
    SetChoice(TimebaseKeys.Mode, "B");
    WriteSetting(tree, TimebaseKeys.Delay, f.Delay);
    SetProgress(100);
    State_ = 4;
}

// Result 1 is success and 2 failure. Closing_ makes every later step, Fail or close do nothing, so
// the run ends exactly once.
void TAutoScale::CloseAutoScale(int result) {
    if (!Running_ || Closing_) return;
    Closing_ = true;
    Result_ = result;
    Shell_.Analysis().UpdateHistControls();
    // Everything is put back now, not once a modal dialog's loop has returned; its end closes the dialog.
    Finish(result);
}

// State_ 0 comes first so that no further step runs; the end counts as failed, whatever the
// reason.
void TAutoScale::AbortHeldRun(THeldRunEnd) {
    State_ = 0;
    CloseAutoScale(2);
}

// A second call returns at once, because the first call resets Saved_.
void TAutoScale::Finish(int result) {
    if (!Saved_) return;
    TCommandTree* tree = Shell_.CommandTree();
    UseInternalClock(false);
    // On success the found scales and timebase stay, while the attenuation units, styles, trigger
    // source and mode used for the search are written back.
    if (result == 1) {
        for (int ch = 0; ch < 2; ++ch) {
            WriteSetting(tree, ChannelKeySet[ch == 0 ? 0 : 1].AttenUnit, Saved_->AttenUnit[static_cast<std::size_t>(ch)]);
            WriteSetting(tree, StyleKey(ch), Saved_->Style[static_cast<std::size_t>(ch)]);
        }
        WriteSetting(tree, TriggerKeys.Source, Saved_->TrigSource);
        WriteSetting(tree, TriggerKeys.Mode, Saved_->TrigMode);
    } else {
        if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(true);
        // Only the step this run opened, and only when it holds changes: an empty step would take the
        // user's previous one with it.
        TUndoBuffer* undo = Shell_.UndoBuffer();
        if (Saved_->UndoOpen && undo && !undo->StepPending() && undo->StepStamp() == Saved_->UndoStamp &&
            !undo->UndoEmpty()) {
            TMainCommandSteps none;
            UndoRedoSettings(Shell_, Steps ? *Steps : none, false, true);
        }
    }
    // Running_ is cleared before acquisitions restart, so the cycle row no longer steps this run.
    Running_ = false;
    State_ = 0;
    if (FindSettingAs<THandler>(tree, MainCommandKeys.Run))
        Run("*Run");
    else
        Shell_.RunOn = true;
    // These settings come back after the undo has run, as StartAutoScale requires.
    WriteSetting(tree, AnalysisKeys.MeasDisplay, Saved_->MeasDisplay);
    WriteSetting(tree, TriggerKeys.PatternLockMode, Saved_->PatternLock);
    for (int ch = 0; ch < 2; ++ch) WriteSetting(tree, AcqKeys.Channel[ch == 0 ? 0 : 1].Mode, Saved_->AcqMode[static_cast<std::size_t>(ch)]);
    ChannelHist_ = {};
    Saved_.reset();
    // The held runs learn of the end last. Only result 1 counts as success, and the failure text
    // is empty unless Fail ended the run.
    HeldRunsOf(Shell_).End(*this, result == 1, FailureText_);
}

}  // namespace vt
