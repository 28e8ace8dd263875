/*
 * Searches for the pattern length, add-delay and trigger divider at which the acquired record
 * shows clean high and low levels. It runs as a held run stepped once per acquisition by the cycle
 * row FillRows adds. FindPatternTrigger opens an undo step, SetUp switches the acquisition and
 * display settings, and FindPatternTriggerStep moves through its steps. It takes the overall mean,
 * then the high and low means, tries each listed length until the levels stay apart, compares
 * in-between points with add-delay off and on, then picks a divider and doubles it until the
 * shortest runs are long enough. End and Finish undo the search's step, restore the run state, and
 * on success write the three results on top; otherwise they reset the lock mode and report.
 */
#include "acq/PatternSearch.h"

#include <algorithm>

#include "acq/AcqSettingKeys.h"
#include "acq/DerivedSettingKeys.h"
#include "acq/DisplayTraceKeys.h"
#include "acq/HistogramObjects.h"
#include "acq/MainCommandKeys.h"
#include "acq/MainCommands.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "core/AnalysisSettingKeys.h"
#include "core/ChannelSettingKeys.h"
#include "core/DisplaySettingKeys.h"
#include "core/ProgramLog.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"
#include "link/ConnectionSettingKeys.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettingKeys.h"

namespace vt {

namespace {

// The largest trigger divider: runs that never grow long enough by then end the search (a larger
// divider could not be applied).
constexpr int MaxDivider = 16;

}  // namespace

// Points above u are high, below l low, and in-between points belong to the current run. A run's
// length spans from its first point to the first point of the opposite level. The first run, cut
// by the record's start, and the last, never closed, have no length. Example: H H L L L H gives
// Changes 2, ShortestLow 3, ShortestHigh 0.
TTransitions CountTransitions(const double* points, int n, double u, double l) {
    TTransitions t;
    int state = 0;   // 1 high, -1 low, 0 none yet
    int start = -1;  // first point of the current run; -1 while it began before the record
    auto close = [&](int end) {
        if (start < 0) return;  // cut by the record's start: no length
        const int length = end - start;
        int& shortest = state > 0 ? t.ShortestHigh : t.ShortestLow;
        // Zero means no run of that kind has been measured yet.
        if (shortest == 0 || length < shortest) shortest = length;
    };
    for (int i = 0; i < n; ++i) {
        const int kind = points[i] > u ? 1 : points[i] < l ? -1 : 0;
        // In-between points and repeats of the current level leave the state as it is.
        if (kind == 0 || kind == state) continue;
        // The first level seen only sets the state; no change is counted for it.
        if (state != 0) {
            ++t.Changes;
            close(i);
            start = i;
        }
        state = kind;
    }
    return t;
}

// More high-low changes in the record choose a larger divider, e.g. 150 changes → 4, 50 or fewer →
// 1.
int DividerForChanges(int changes) { return changes > 200 ? 8 : changes > 100 ? 4 : changes > 50 ? 2 : 1; }

TPatternSearch::TPatternSearch(TShell& shell) : RefSine(shell), Shell_(shell) {}

TPatternSearch::~TPatternSearch() = default;

void TPatternSearch::FillRows(TShell& shell) {
    // In each cycle the search step comes before the reference-sine capture step.
    shell.AcqCycle.Add(TAcqCycleRow::PatternSearchSteps, [this](TShell&) {
        if (Running_) FindPatternTriggerStep();
        if (RefSine.Capturing()) RefSine.RefSineCaptureStep();
        return false;
    });
}

// A command missing from the tree is not run; otherwise it runs as its path plus an optional space
// and parameter.
void TPatternSearch::Run(const THandlerKey<TMainCommandHandler>& command, std::string_view parameter) {
    if (!FindSettingAs<THandler>(Shell_.CommandTree(), command)) return;
    std::string line = command.Path;
    if (!parameter.empty()) (line += ' ') += parameter;
    Shell_.ExecuteCommandString(line);
}

void TPatternSearch::SetChoice(const TChoiceKey& key, const char* item) {
    WriteSettingItem(Shell_.CommandTree(), key, item);
}

void TPatternSearch::SetOn(const TOnOffKey& key, bool on) { WriteSetting(Shell_.CommandTree(), key, on); }

// Source_ 0 reads channel 1's record, any other value channel 2's.
const TSignalObj& TPatternSearch::Record() const { return Shell_.Records()->Record(Source_ == 0 ? ssCh1 : ssCh2); }

void TPatternSearch::SetProgress(int position) {
    Progress_ = position;
    if (View) View->HeldRunChanged();
}

// The list's entries and the two level steps share the first 60 % of the bar.
void TPatternSearch::CountStep() {
    ++Counted_;
    // The total is the list's size plus 2, e.g. 4 lengths give 6, so three counted steps show 30.
    const int total = static_cast<int>(Lengths ? Lengths().size() : 0) + 2;
    SetProgress(std::min(60, Counted_ * 60 / std::max(total, 1)));
}

void TPatternSearch::SetScales() {
    // Both scales shrink with the rate and the divider, e.g. rate 1e9 and divider 2 give 1.6e-8
    // and 1.6e-9; each doubling halves them.
    WriteSetting(Shell_.CommandTree(), TimebaseKeys.ScaleA[0], 32 / Rate_ / Divider_);
    WriteSetting(Shell_.CommandTree(), TimebaseKeys.ScaleB[0], 3.2 / Rate_ / Divider_);
}

void TPatternSearch::SetLength(int length) { WriteSetting(Shell_.CommandTree(), TriggerKeys.PattLen, length); }

void TPatternSearch::FindPatternTrigger(double rate) {
    TCommandTree* tree = Shell_.CommandTree();
    // Nothing starts while a search runs, without a tree, before the GUI is ready, with an empty
    // or missing list, or unless the rate is positive, which also turns away NaN.
    if (Running_ || !tree || !ReadSetting(tree, ConnectionKeys.GuiReady, false)) return;
    if (!Lengths || Lengths().empty() || !(rate > 0)) return;
    // A script's search holds its reply until it ends; one the program started answers nobody. Either
    // runs aside, stepped by the acquisitions, and says its failure as a program message.
    THeldRuns& runs = HeldRunsOf(Shell_);
    if (!runs.Begin(*this, true)) {
        runs.RefuseCommand("ERROR");
        return;
    }
    // A search counts as the user's only when no script reply is held and a lock handler was last
    // changed by a switcher or the command list.
    ByUser_ = !runs.HoldsReply() && StartedByUser();
    SetUp(rate);
    Running_ = true;
    Step_ = 0;
    // SetUp stopped acquisition; this starts it again so the steps receive records.
    Run(MainCommandKeys.Run);
    // Without a view the search is stepped by the acquisitions and ends itself.
    if (!View) return;
    if (!ByUser_) {
        View->HeldRunAside();
        return;
    }
    Modal_ = true;
    View->HeldRunModal();
    Modal_ = false;
    // If End already ran, Running_ is false and this Finish returns at once.
    if (!Ended_) {
        // Closed without an end of its own (the window's close box): as Cancel.
        Step_ = StepNotFound;
        Cancelled_ = true;
    }
    Finish();
}

bool TPatternSearch::StartedByUser() const {
    TCommandTree* tree = Shell_.CommandTree();
    for (const THandler* h : {static_cast<const THandler*>(FindSettingAs<THandler>(tree, TriggerKeys.PatternLockMode)),
                              static_cast<const THandler*>(FindSettingAs<THandler>(tree, TriggerKeys.ResetPattLock))}) {
        const TWhoChanged who = h ? h->GetWhoChangedRaw() : wcvUnknown;
        if (who == wcvSwitcher || who == wcvCommandList) return true;
    }
    return false;
}

void TPatternSearch::SetUp(double rate) {
    TCommandTree* tree = Shell_.CommandTree();
    Rate_ = rate;
    // Every per-run value starts fresh, including a new histogram for each search.
    Cancelled_ = false;
    Ended_ = false;
    Counted_ = 0;
    Progress_ = 0;
    Divider_ = 1;
    AddDelay_ = false;
    Stat1_.Clear();
    Stat2_.Clear();
    Hist_ = std::make_unique<TAxisHist>(true);
    UndoOpen_ = false;
    // The stamp lets Finish undo only the step opened here.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) {
        undo->BeginStep();
        UndoOpen_ = true;
        UndoStamp_ = undo->StepStamp();
    }
    // The mask goes for the search; the undo step brings it back.
    if (auto* mask = FindSettingAs<TComplexObjectHandler>(tree, MaskKeys.Object)) mask->SaveStateForUndo(true);
    Shell_.Serial().ClearCurrentMask();
    // With channel 2's display off, channel 1's goes on, so one channel always shows; Source_ then
    // takes channel 1 if its display is on.
    if (!ReadSetting(tree, ChannelKeySet[1].Display, false)) SetOn(ChannelKeySet[0].Display, true);
    WasRun_ = Shell_.RunOn;
    WasManual_ = Shell_.PatternManualForDisplay;
    // Stop goes through the command when the tree has it, else the run and single flags are
    // cleared directly.
    if (FindSettingAs<THandler>(tree, MainCommandKeys.StopSingle))
        Run(MainCommandKeys.StopSingle, "Stop");
    else
        Shell_.RunOn = Shell_.SingleOn = false;
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(true);
    WasFlagReading_ = Shell_.FlagRegisterReadingEnabled;
    Shell_.FlagRegisterReadingEnabled = false;
    SetChoice(AcqKeys.Channel[0].Mode, "Sample");
    SetChoice(AcqKeys.Channel[1].Mode, "Sample");
    for (const TOnOffKey* key : {&SpectrumKeys(0).Display, &SpectrumKeys(1).Display, &FunctionKeys(0).Display,
                                 &FunctionKeys(1).Display, &FunctionKeys(2).Display, &FunctionKeys(3).Display,
                                 &AnalysisKeys.LimitTestOn, &MaskKeys.Test, &TimebaseKeys.DualDel})
        SetOn(*key, false);
    if (auto* memo = FindSettingAs<TCheckSwHandler>(tree, SaveKeys.MemoOn)) memo->SetMask(0);
    SetChoice(DisplayKeys.TraceMode, "PerTrace");
    SetChoice(DisplayTraceKeys(ssCh1).Style, "Dots");
    SetChoice(DisplayTraceKeys(ssCh2).Style, "Dots");
    SetChoice(DisplayKeys.Gratic, "Grid");
    SetChoice(DisplayKeys.Format, "YT");
    for (const TChoiceKey* key : {&AnalysisKeys.EyeMeasure, &AnalysisKeys.HistAxis, &AnalysisKeys.MeasDisplay,
                                  &AnalysisKeys.MarkType, &UtilKeys.VCalMode})
        WriteSetting(tree, *key, 0);
    // The step reads at most min(record length, MaxBins) of these 1024 points.
    WriteSetting(tree, AcqKeys.Channel[0].RecLen, 1024);
    WriteSetting(tree, AcqKeys.Channel[1].RecLen, 1024);
    SetChoice(TimebaseKeys.Units, "Time");
    SetChoice(TimebaseKeys.Mode, "B");
    SetScales();
    WriteSetting(tree, TimebaseKeys.Delay, 0);
    SetChoice(AcqKeys.FitTo, "Multi");
    Source_ = ReadSetting(tree, ChannelKeySet[0].Display, true) ? 0 : 1;
    Searched_ = true;
}

void TPatternSearch::FindPatternTriggerStep() {
    // Ended, the dialog not yet gone: no more steps.
    if (!Running_ || Ended_) return;
    HeldRunsOf(Shell_).Progress(*this);
    TCommandTree* tree = Shell_.CommandTree();
    const std::vector<int>& list = Lengths();
    const TSignalObj& record = Record();
    // The count is clipped to the histogram's bins, whose indices are 16-bit.
    const int n = std::min(record.Length(), TAxisHist::MaxBins);
    const double* y = record.Data1();
    auto analyseRuns = [&] {
        const TTransitions t = CountTransitions(y, n, Upper_, Lower_);
        // Found when the shortest high and low runs together pass 39 points, e.g. 20 + 20.
        // Otherwise the divider doubles for the next acquisition; past 16 the search fails.
        if (t.ShortestHigh + t.ShortestLow > 39) {
            SetProgress(100);
            End(StepFound);
            return;
        }
        SetProgress(90);
        Divider_ *= 2;
        if (Divider_ > MaxDivider) {
            End(StepNotFound);
            return;
        }
        SetScales();
    };
    switch (Step_) {
        case 0:
            // The overall mean gathers over acquisitions until more than 10000 points, about 10
            // records of 1024.
            for (int i = 0; i < n; ++i) Stat1_.Add(1, y[i]);
            if (Stat1_.Count > 10000) {
                Split_ = Stat1_.Mean;
                Stat1_.Clear();
                Step_ = 1;
                CountStep();
            }
            return;
        case 1:
            // Points above the first mean feed the high statistic and all others the low one,
            // until the high side passes 5000 points.
            for (int i = 0; i < n; ++i) (y[i] > Split_ ? Stat1_ : Stat2_).Add(1, y[i]);
            if (Stat1_.Count <= 5000) return;
            High_ = Stat1_.Mean;
            Low_ = Stat2_.Mean;
            // The thresholds sit at the thirds between the levels, e.g. High 0.9 and Low 0.3 give
            // Upper 0.7 and Lower 0.5.
            Upper_ = (2 * High_ + Low_) / 3;
            Lower_ = (High_ + 2 * Low_) / 3;
            ListPos_ = 0;
            if (TInstrumentLink* link = Shell_.Link()) link->SendOnOffCommand("Pattern:On", true);
            Shell_.PatternManualForDisplay = true;
            SetChoice(AcqKeys.Channel[0].Mode, "AvgMult");
            SetChoice(AcqKeys.Channel[1].Mode, "AvgMult");
            WriteSetting(tree, AcqKeys.Channel[0].NAvg, 32);
            WriteSetting(tree, AcqKeys.Channel[1].NAvg, 32);
            // The first listed length is tried first with 32-fold averaging and add-delay off.
            Candidate_ = list.front();
            AddDelay_ = false;
            Stat1_.Clear();
            Stat2_.Clear();
            SetLength(Candidate_);
            SetOn(TriggerKeys.PattAddDelay, false);
            Step_ = 2;
            CountStep();
            return;
        case 2: {
            Hist_->Clear();
            Hist_->SetScale(static_cast<std::uint16_t>(n), record.GetScale(), record.GetCentre(), record.SampleInterval(),
                            record.Origin());
            for (int i = 0; i < n; ++i) Hist_->AddSample(static_cast<std::uint16_t>(i), y[i]);
            Hist_->ComputeStatistics(false);
            // A wrong length averages the bits away: the two levels at +-sigma close in on each other.
            const double spread = 2 * Hist_->GetSigma();
            // A length is rejected while 2σ is no more than 0.6 of the level gap, e.g. with a gap
            // of 1.0 it passes only when σ exceeds 0.3.
            if (0.6 * (High_ - Low_) >= spread) {
                ++ListPos_;
                CountStep();
                // Running past the list's last length ends the search unfound.
                if (ListPos_ >= list.size()) {
                    End(StepNotFound);
                    return;
                }
                Candidate_ = list[ListPos_];
                SetLength(Candidate_);
                return;
            }
            SetProgress(60);
            SetOn(TriggerKeys.PattAddDelay, false);
            SetChoice(DisplayTraceKeys(ssCh1).Style, "Vectors");
            SetChoice(DisplayTraceKeys(ssCh2).Style, "Vectors");
            Divider_ = 1;
            Step_ = 3;
            return;
        }
        case 3: {
            int count = 0;
            // Counts the points strictly between the two thresholds.
            for (int i = 0; i < n; ++i) count += y[i] > Lower_ && y[i] < Upper_;
            // The first record counts with add-delay off, then switches it on; the next counts
            // with it on. Add-delay stays chosen unless it gave more in-between points, so a tie
            // keeps it.
            if (!AddDelay_) {
                SetProgress(65);
                CountOff_ = count;
                AddDelay_ = true;
                SetOn(TriggerKeys.PattAddDelay, true);
                return;
            }
            SetProgress(70);
            if (CountOff_ < count) AddDelay_ = false;
            SetOn(TriggerKeys.PattAddDelay, false);
            Divider_ = 1;
            Step_ = 4;
            return;
        }
        case 4: {
            // The divider is picked from the changes in this record; at 1 the runs are analysed on
            // the same record, otherwise on the next.
            Divider_ = DividerForChanges(CountTransitions(y, n, Upper_, Lower_).Changes);
            Step_ = 5;
            SetProgress(80);
            if (Divider_ == 1)
                analyseRuns();
            else
                SetScales();
            return;
        }
        case 5: analyseRuns(); return;
        default: return;
    }
}

// Cancel marks the end as cancelled, so no not-found message follows; it does nothing once ended.
void TPatternSearch::Cancel() {
    if (!Running_ || Ended_) return;
    Cancelled_ = true;
    End(StepNotFound);
}

// Only Running_ is checked here; an ended search has already cleared it in Finish.
void TPatternSearch::AbortHeldRun(THeldRunEnd) {
    if (!Running_) return;
    Cancelled_ = true;
    End(StepNotFound);
}

void TPatternSearch::End(int step) {
    Step_ = step;
    Ended_ = true;
    // Everything is put back now, not once a modal dialog's loop has returned; its end closes the dialog.
    Finish();
}

void TPatternSearch::Finish() {
    // Running_ is cleared first, so a second Finish, e.g. after the modal loop, returns at once.
    if (!Running_) return;
    Running_ = false;
    THeldRuns& runs = HeldRunsOf(Shell_);
    const bool script = runs.HoldsReply();
    TCommandTree* tree = Shell_.CommandTree();
    Hist_.reset();
    Stat1_.Clear();
    Stat2_.Clear();
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(true);
    // Only the step the search opened, and only when it holds changes.
    TUndoBuffer* undo = Shell_.UndoBuffer();
    // The undo runs only if the step opened here is closed, still the latest by its stamp, and the
    // buffer holds changes; with no step set it is given an empty one.
    if (UndoOpen_ && undo && !undo->StepPending() && undo->StepStamp() == UndoStamp_ && !undo->UndoEmpty()) {
        TMainCommandSteps none;
        UndoRedoSettings(Shell_, Steps ? *Steps : none, false, true);
    }
    UndoOpen_ = false;
    Shell_.PatternManualForDisplay = WasManual_;
    // Acquisition is left running or stopped as it was before the search.
    if (WasRun_)
        Run(MainCommandKeys.Run);
    else
        Run(MainCommandKeys.StopSingle, "Stop");
    Shell_.FlagRegisterReadingEnabled = WasFlagReading_;
    // The undo reverted the search's settings; the found length, add-delay and divider are written
    // after it, so they stay.
    if (Step_ == StepFound) {
        SetLength(Candidate_);
        SetOn(TriggerKeys.PattAddDelay, AddDelay_);
        WriteSetting(tree, TriggerKeys.ExtDivider, Divider_);
        runs.End(*this, true);
        return;
    }
    // An unfound or cancelled search sets the lock mode to 0.
    WriteSetting(tree, TriggerKeys.PatternLockMode, 0);
    // A cancel gives no text and no message; otherwise the user sees a dialog, a script's search
    // logs the text, and a program's search shows it as a program message.
    const std::string text = Cancelled_ ? std::string() : Shell_.LangStr("PatternNOTFound");
    runs.End(*this, false, text);
    if (text.empty()) return;
    if (ByUser_)
        Shell_.User().ShowErrorDlg(text);
    else if (script)
        LogProgramLine(text);
    else
        Shell_.ShowProgramMessage(text);
}

}  // namespace vt
