/*
 * Captures the reference sine on Ch2 by summing a fixed number of acquisitions, then builds a
 * TRefSine from their average and switches F4 to the re-timing operation. StartRefSineCapture
 * measures the reference frequency when an instrument is connected, saves the Ch1, Ch2 and time
 * base settings it changes, sets a time scale fitted to the reference and clears the sum.
 * RefSineCaptureStep runs after each acquisition and, at RefSineCaptureCount, restores the saved
 * settings and builds the sine. StopRefSineCapture restores them if the capture was still running,
 * drops the sine and returns F4 to the plain sum.
 */
#include "acq/RefSineCapture.h"

#include <algorithm>

#include "acq/AcqSettingKeys.h"
#include "acq/DerivedSettingKeys.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "acq/Trigger.h"
#include "core/ChannelSettingKeys.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/TimebaseSettingKeys.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

constexpr int CapturePoints = 1024;

// The factor that multiplies the measured pattern trigger frequency into RefFreq: 32 for the
// external HF source, 4 for clock recovery, 1 for any other source.
double SourceFactorOf(int source) {
    switch (source) {
        case tsExtHF: return 32;
        case tsClockRecov: return 4;
        default: return 1;
    }
}

// F4's operation: the re-timing by the reference sine, or back to the plain sum.
void SetF4Operation(TCommandTree* tree, bool refSine) { WriteSettingItem(tree, FunctionKeys(3).Operat, refSine ? "mmm" : "Add"); }

}  // namespace

// Two periods of the divided reference over ten divisions, rounded by CorrectNewVal1_2_5. For
// example, 1.25e9 with divider 8 gives f = 1.5625e8 and 2/f/10 = 1.28e-9 before rounding. A
// divider below 1 counts as 1; a frequency that is not positive gives 0, which the caller takes as
// "keep the scale".
double RefSineTimeScale(double refFreq, int refDivider) {
    const double f = refFreq / std::max(refDivider, 1);
    return f > 0 ? CorrectNewVal1_2_5(2 / f / 10) : 0;
}

void TRefSineCapture::StartRefSineCapture() {
    TCommandTree* tree = Shell_.CommandTree();
    if (!tree) return;
    TInstrumentLink* link = Shell_.Link();
    if (link) link->BreakAcquisition(true);
    WriteSetting(tree, ViewKeys(ssF4).Offset, 1);
    if (link && link->IsInstrumentConnected()) {
        // The pattern is on only while its trigger frequency is read. A failed query falls back to
        // PatternRateUnreadable.
        link->SendOnOffCommand("Pattern:On", true);
        double frequency = link->QueryFloat("Pattern:TrigFreq");
        if (frequency == QueryFailedFloat) frequency = PatternRateUnreadable;
        link->SendOnOffCommand("Pattern:On", false);
        // RefFreq = measured frequency × Prescale × the factor for the current trigger source.
        WriteSetting(tree, TriggerKeys.RefFreq,
                         frequency * Prescale * SourceFactorOf(ReadSetting(tree, TriggerKeys.Source, tsDirect)));
    }
    WriteSetting(tree, ChannelKeySet[0].Display, true);
    WriteSetting(tree, ChannelKeySet[1].Display, true);
    WriteSettingItem(tree, AcqKeys.FitTo, "Multi");
    WriteSetting(tree, ChannelKeySet[0].Deskew, 0);
    WriteSetting(tree, ChannelKeySet[1].Deskew, 0);
    WriteSettingItem(tree, ChannelKeySet[1].Band, "Narrow");
    // These are the values RestoreCaptureSettings puts back. They are read after the display and
    // deskew writes above and before the capture writes below.
    SavedScaleA_ = ReadSetting(tree, TimebaseKeys.ScaleA[0], 1e-8);
    SavedMode_ = ReadSetting(tree, TimebaseKeys.Mode, 0);
    SavedRecLen_ = ReadSetting(tree, AcqKeys.Channel[1].RecLen, 512);
    SavedDisplay_ = ReadSetting(tree, ChannelKeySet[0].Display, true);
    SavedAcquire_ = ReadSetting(tree, ChannelKeySet[0].Acquire, true);
    const int divider = static_cast<int>(ReadSetting(tree, TriggerKeys.RefDivider, 8));
    const double refFreq = ReadSetting(tree, TriggerKeys.RefFreq, 1.25e9);
    // The divided frequency, the same one RefSineTimeScale uses; it is passed to TRefSine at the
    // end.
    Frequency_ = refFreq / std::max(divider, 1);
    if (const double scale = RefSineTimeScale(refFreq, divider); scale > 0) WriteSetting(tree, TimebaseKeys.ScaleA[0], scale);
    WriteSetting(tree, AcqKeys.Channel[1].RecLen, CapturePoints);
    WriteSetting(tree, ChannelKeySet[0].Display, false);
    WriteSetting(tree, ChannelKeySet[0].Acquire, false);
    WriteSettingItem(tree, TimebaseKeys.Mode, "A");
    // The sum is always CapturePoints long, whatever record length Ch2 has.
    Sum_.assign(CapturePoints, 0.0);
    Count_ = 0;
    Capturing_ = true;
}

void TRefSineCapture::RefSineCaptureStep() {
    if (!Capturing_) return;
    const TSignalObj& ch2 = Shell_.Records()->Record(ssCh2);
    // A record shorter than CapturePoints adds only its own points; longer records are cut at
    // CapturePoints.
    const int n = std::min(ch2.Length(), CapturePoints);
    for (int i = 0; i < n; ++i) Sum_[static_cast<std::size_t>(i)] += ch2.Data1()[i];
    if (++Count_ < RefSineCaptureCount) return;
    RestoreCaptureSettings();
    TCommandTree* tree = Shell_.CommandTree();
    // The average takes n from the last record. Count_ is at least 1 here, so the division is
    // defined.
    Average_.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) Average_[static_cast<std::size_t>(i)] = Sum_[static_cast<std::size_t>(i)] / Count_;
    // The sine takes the last record's origin and sample interval together with the averaged
    // points.
    Sine_ = std::make_unique<TRefSine>(Average_, ch2.Origin(), ch2.SampleInterval(), Frequency_);
    WriteSetting(tree, FunctionKeys(3).Display, true);
    SetF4Operation(tree, true);
}

void TRefSineCapture::RestoreCaptureSettings() {
    Capturing_ = false;
    TCommandTree* tree = Shell_.CommandTree();
    WriteSetting(tree, TimebaseKeys.ScaleA[0], SavedScaleA_);
    WriteSetting(tree, TimebaseKeys.Mode, SavedMode_);
    WriteSetting(tree, AcqKeys.Channel[1].RecLen, SavedRecLen_);
    WriteSetting(tree, ChannelKeySet[0].Display, SavedDisplay_);
    WriteSetting(tree, ChannelKeySet[0].Acquire, SavedAcquire_);
}

void TRefSineCapture::StopRefSineCapture() {
    // Stopped before the capture ended: the time base and Ch1 are put back as the end would.
    if (Capturing_) RestoreCaptureSettings();
    // Dropped even when no sine was built yet.
    Sine_.reset();
    TCommandTree* tree = Shell_.CommandTree();
    WriteSetting(tree, FunctionKeys(3).Display, false);
    SetF4Operation(tree, false);
}

}  // namespace vt
