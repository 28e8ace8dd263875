// The end-of-cycle hooks and the idle housekeeping that the engine fills, the marking of new data,
// the automatic saves and the XY display.
#include <cstdio>

#include "acq/AcqSettings.h"
#include "acq/AcqSettingKeys.h"
#include "acq/DerivedSignals.h"
#include "acq/SignalAcq.h"
#include "acq/SignalSources.h"
#include "acq/WaveformSaves.h"
#include "core/AnalysisSettingKeys.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"

namespace vt {

namespace {

// RunUntilCount tests the RunUntil choice against RunUntilNAcq. The cycle's UpdateMarkerLayers
// hook requires MarkTypeXY, while the housekeeping row of that name accepts any non-zero MarkType.
constexpr int RunUntilNAcq = 1;
constexpr int MarkTypeXY = 3;

int Choice(TShell& shell, const TChoiceKey& key) { return ReadSetting(shell.CommandTree(), key); }

bool RunUntilCount(TShell& shell) { return Choice(shell, AcqKeys.RunUntil) == RunUntilNAcq; }

}  // namespace

// Registers one lambda per TAcqCycleRow on shell.AcqCycle. Several capture this, so the TSignalAcq
// must outlive the shell's use of these rows. Every hook returns false, except JitterAnalysisStep,
// which returns true only after stepping an existing analyser.
void TSignalAcq::FillCycleHooks(TShell& shell) {
    using R = TAcqCycleRow;
    TStoppableProcedures<R>& hooks = shell.AcqCycle;
    hooks.Add(R::SaveAcqWaveforms, [this](TShell& s) {
        // Saves only when the run is limited to a count of acquisitions and the end-of-acquisition
        // save is on. The save's result is not used here.
        if (RunUntilCount(s) && AcqEndSaveOn(s)) SaveAcqWaveforms();
        return false;
    });
    hooks.Add(R::JitterAnalysisStep, [](TShell& s) {
        if (!s.Serial().JitterAnalyserExists()) return false;
        s.Serial().JitterStep();
        return true;
    });
    hooks.Add(R::MarkAcquiredSignals, [this](TShell&) {
        // A waveform database on the screen keeps the derived sources as they are; none exists yet.
        MarkAcquiredSignals();
        Derived_->ReCalculateFuncAndSpectrGdeNado(false);
        return false;
    });
    hooks.Add(R::DrawXYDisplay, [this](TShell& s) {
        // Only display formats above 2 draw the XY plot; the shell argument is unused.
        if (PassValues_->DisplayFormat() > 2) DrawXYDisplay();
        (void)s;
        return false;
    });
    hooks.Add(R::MarkRecordsShown, [](TShell& s) {
        TSignalRecords& records = *s.Records();
        // Each Fresh state among the SignalRecordCount records, and the XY state, becomes
        // UpToDate; Off and Stale states are left as they are.
        for (int r = 0; r < SignalRecordCount; ++r)
            if (records.State(r) == srcFresh) records.SetState(r, srcUpToDate);
        if (records.XYState() == srcFresh) records.SetXYState(srcUpToDate);
        return false;
    });
    hooks.Add(R::UpdateScaleChangeFlags, [this](TShell& s) {
        // Recomputes the scale-change flags from the current display format; ScaleChangeRefreshes
        // reads AnyChanged and FormatChanged from this same object.
        s.Records()->FlagOfScalesChange().Update(PassValues_->DisplayFormat(), *s.Records());
        return false;
    });
    hooks.Add(R::UpdateMarkerLayers, [](TShell& s) {
        // Only the XY mark type refreshes marker layers 1 and 2 here.
        if (Choice(s, AnalysisKeys.MarkType) == MarkTypeXY) {
            s.Analysis().UpdateMarkerLayer(1);
            s.Analysis().UpdateMarkerLayer(2);
        }
        return false;
    });
    hooks.Add(R::TdrExcessReadout, [this](TShell& s) {
        // The pending flag is cleared before the readout is shown, so one request yields one
        // ShowTdrExcess call.
        if (TdrReadoutPending_) {
            TdrReadoutPending_ = false;
            s.Serial().ShowTdrExcess();
        }
        return false;
    });
    hooks.Add(R::UpdateHistogram, [](TShell& s) {
        // HistSource defaults to ssNone. The histogram is updated only when the axis choice is
        // non-zero, the source lies in 0..SourceIndexCount-1 and that source is switched on.
        const int source = ReadSetting(s.CommandTree(), AnalysisKeys.HistSource, ssNone);
        if (Choice(s, AnalysisKeys.HistAxis) != 0 && source >= 0 && source < SourceIndexCount &&
            s.Records()->SignalsOn().IsOn(source))
            s.Analysis().UpdateHistogram(1);
        return false;
    });
    hooks.Add(R::EyeAndMaskSteps, [](TShell& s) {
        s.Serial().UpdateEyeMeasurements();
        s.Serial().MaskTestStep();
        return false;
    });
    hooks.Add(R::ScaleChangeRefreshes, [](TShell& s) {
        // Returns at once when no scale changed. Both shell callbacks are optional and called only
        // when set; the channel-scale one runs only when the display format itself changed.
        if (!s.Records()->FlagOfScalesChange().AnyChanged()) return false;
        if (s.Records()->FlagOfScalesChange().FormatChanged() && s.RefreshChannelScales) s.RefreshChannelScales();
        s.Analysis().RefreshMarkersOnScaleChange();
        s.Analysis().RefreshHistWindowOnScaleChange(1);
        s.Analysis().RefreshHistWindowOnScaleChange(2);
        s.Serial().UpdateMaskScales();
        if (s.RefreshZoomOnScaleChange) s.RefreshZoomOnScaleChange();
        return false;
    });
    hooks.Add(R::StopAfterAcqCount, [this](TShell& s) {
        if (!RunUntilCount(s)) return false;
        const int n = static_cast<int>(ReadSetting(s.CommandTree(), AcqKeys.NAcq));
        // Either channel reaching the count stops the run. With NAcq 10 and counts 10 and 7, the
        // first channel meets it: the beep sounds if enabled, and Run and Single stop.
        if (AcqCount_[0] >= n || AcqCount_[1] >= n) {
            if (AcqEndBeepOn(s)) s.User().Beep();
            StopRunAndSingle();
        }
        return false;
    });
    hooks.Add(R::AfterCycleWhenStopped, [this](TShell& s) {
        if (!s.RunOn) AfterCycleWhenStopped();
        return false;
    });
    hooks.Add(R::EndCycle, [this](TShell& s) {
        // Clears the pending-display and cycle-done flags before the idle housekeeping rows run
        // with the same shell.
        DisplayPending_ = false;
        CycleDone_ = false;
        s.IdleHousekeeping.Run(s);
        return false;
    });
}

// Registers the idle rows on shell.IdleHousekeeping, which the EndCycle hook runs; each row
// returns false.
void TSignalAcq::FillHousekeeping(TShell& shell) {
    using R = TIdleHousekeepingRow;
    TStoppableProcedures<R>& rows = shell.IdleHousekeeping;
    rows.Add(R::RedrawMaskLayer, [](TShell& s) {
        s.Serial().RedrawMaskLayer();
        return false;
    });
    rows.Add(R::UpdateMarkerLayers, [](TShell& s) {
        if (Choice(s, AnalysisKeys.MarkType) != 0) {
            s.Analysis().UpdateMarkerLayer(1);
            s.Analysis().UpdateMarkerLayer(2);
        }
        return false;
    });
    rows.Add(R::RedrawStaleSignals, [this](TShell&) {
        Derived_->RedrawStaleSignals();
        return false;
    });
    rows.Add(R::MeasureAcquisition, [](TShell& s) {
        s.Analysis().MeasureAcquisition();
        return false;
    });
    rows.Add(R::RecalcTdrReflections, [](TShell& s) {
        s.Serial().RecalcTdrReflections();
        return false;
    });
    rows.Add(R::RefreshMarkerReadouts, [](TShell& s) {
        s.Analysis().RefreshMarkerReadouts();
        return false;
    });
}

// Works in two passes over the four channel/timebase records, with the derived-source call between
// them. The first pass marks records that are off as srcOff and changed ones as srcStale. That
// call therefore runs while changed records are Stale and their NewData flags are still set.
void TSignalAcq::MarkAcquiredSignals() {
    TSignalRecords& records = *Shell().Records();
    const TSignalsOn& on = records.SignalsOn();
    for (int ch : {ChannelIndex1, ChannelIndex2})
        for (int tb : {0, 1}) {
            const int r = ChannelSignalIndex(ch, tb);
            if (!on.IsOn(r)) records.SetState(r, srcOff);
            else if (NewData(ch, tb)) records.SetState(r, srcStale);
        }
    Derived_->SostaritjIliOtklFuncSpectrGdeNado();
    for (int ch : {ChannelIndex1, ChannelIndex2})
        for (int tb : {0, 1}) {
            // Changed records turn Fresh only when on, but the NewData flag is cleared in every
            // case, so a switched-off record's data is not marked again on the next cycle.
            if (!NewData(ch, tb)) continue;
            const int r = ChannelSignalIndex(ch, tb);
            if (on.IsOn(r)) records.SetState(r, srcFresh);
            NewData_[Slot(ch)][static_cast<std::size_t>(tb)] = false;
        }
    // Math records ssM1..ssM4 that are Stale at this point become Fresh; the others keep their
    // state.
    for (int m = ssM1; m <= ssM4; ++m)
        if (records.State(m) == srcStale) records.SetState(m, srcFresh);
}

// Saves the timebase-0 record of each switched-on input channel as prefix + suffix + extension. A
// channel that is off is skipped. The first failing save returns false without trying the
// remaining channel.
bool TSignalAcq::SaveAcqWaveforms() {
    TShell& shell = Shell();
    const std::string prefix = AcqFilePrefix(shell);
    const int format = ReadSetting(shell.CommandTree(), AcqKeys.FileFormat);
    static const char* const Extensions[] = {".wfm", ".txt", ".txty"};
    // The first failure stops Run and Single, so the message is not raised again by each cycle.
    const TBeforeSaveError stop = [this](const std::string&) {
        StopRunAndSingle();
        return true;
    };
    for (int ch : {ChannelIndex1, ChannelIndex2}) {
        const int source = ChannelSignalIndex(ch, 0);
        if (!shell.Records()->SignalsOn().IsOn(source)) continue;
        char suffix[32];
        // The count is padded to five digits: acquisition 42 on channel number 1 gives the suffix
        // _00042_Ch1.
        std::snprintf(suffix, sizeof suffix, "_%5.5d_Ch%d", AcqCount(ch), ChannelNumber(ch));
        const std::string path = prefix + suffix + Extensions[format >= 0 && format <= 2 ? format : 0];
        const bool ok = format == 0 ? SaveWaveformBinary(shell, source, path, stop)
                                    : SaveWaveformText(shell, source, path, format == 2, stop);
        if (!ok) return false;
    }
    return true;
}

// XYState is set Fresh before the axis check, so an axis outside the records still marks it Fresh
// while drawing nothing.
void TSignalAcq::DrawXYDisplay() {
    TShell& shell = Shell();
    TSignalRecords& records = *shell.Records();
    records.SetXYState(srcFresh);
    const int y = PassValues_->YAxisSource();
    const int x = PassValues_->XAxisSource();
    // The axes offer records only; anything else draws nothing.
    if (x < 0 || x >= SignalRecordCount || y < 0 || y >= SignalRecordCount) return;
    const TSignalObj& xr = records.Record(x);
    const TSignalObj& yr = records.Record(y);
    TDisplayServices& display = shell.Display();
    const int xn = xr.GetDecimatedLength();
    const int yn = yr.GetDecimatedLength();
    display.SetXYLayerScales(display.XYDisplayStyle(), xn, xr.VertScale(), xr.VertOffset(), yn, yr.VertScale(),
                             yr.VertOffset());
    // Points are paired index by index up to the shorter decimated length. With 1000 X and 800 Y
    // values, 800 points are drawn, while each axis keeps its own length in the scales.
    const int n = std::min(xn, yn);
    for (int i = 0; i < n; ++i) display.PutXYPoint(i, xr.GetDisplayValue(i), yr.GetDisplayValue(i));
}

}  // namespace vt
