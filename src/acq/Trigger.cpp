/*
 * Owns the trigger settings of the command tree and keeps the instrument, the top display and the
 * demo simulator in step with them. FillRows hooks the object into the shell's registration,
 * refresh, instrument-start and acquisition-cycle rows and publishes callbacks in Shell_.Trigger.
 * CreateTrigHandlers then builds the handlers, and their AfterChange lambdas drive the rest.
 * Holdoff limits follow timebase scale A and the instrument's versions, with a tracking flag that
 * lets the holdoff follow 15 × scale A. Pattern lock measures a data rate, derives the internal
 * divider from it and bounds the start-bit position and scan width by pattern length and dividers.
 */
#include "acq/Trigger.h"

#include <algorithm>
#include <cmath>

#include "acq/AcqSettingKeys.h"
#include "acq/Generator.h"
#include "acq/SignalSources.h"
#include "acq/Timebase.h"
#include "core/AnalysisSettingKeys.h"
#include "core/CommandTree.h"
#include "core/TimebaseSettingKeys.h"
#include "core/EngineeringText.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/WindowBindings.h"
#include "link/CommandSenders.h"
#include "link/ConnectionSettingKeys.h"
#include "link/DemoSimulator.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettings.h"

namespace vt {

namespace {

// Format mode given to every edit built by Numeric and to the level's own formatting.
constexpr int ExponentMode = 3;
// Lower holdoff bound; ModelMinimum returns the larger one below it only for old software with
// FitTo Single.
constexpr double HoldoffModelMinimum = 5e-6;
constexpr double HoldoffModelMinimumOld = 5e-5;  // software below 3.10.2 with `Acq:FitTo` Single
// Ceiling of the scan width, both as the PattScanBits maximum and in every clamp of it.
constexpr int ScanBitsMost = 64;
// Throttles the instrument queries of RefreshTrigIndicator to one per this many milliseconds.
constexpr int IndicatorPeriodMs = 1000;
// A shown trigger presence is kept this long after the last hit before state 2 may replace it.
constexpr int PresenceHoldMs = 1000;
// Wait before each of the two trigger reads of a level trial.
constexpr int TrialWaitMs = 100;
// Internal-clock period in seconds set by SetupInternalClock.
constexpr double IntClockSetupPeriod = 1e-5;

// Shorthand for an edit configuration in exponent format; in the arguments each step kind comes
// before its step.
TEditConfig Numeric(double minimum, double def, double maximum, int coarseKind, double coarse, int fineKind,
                    double fine, double resolution, const char* units, int digits) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseStep = coarse, .CoarseKind = coarseKind,
            .FineStep = fine, .FineKind = fineKind, .Resolution = resolution, .Units = units,
            .FormatMode = ExponentMode, .Digits = digits};
}

// The prescale of the trigger frequency counter.
double PatternPrescale(double frequency, bool demo) {
    // Example: 3e8 Hz is below 5.02e8 and gives 2; from 1.004e9 up an instrument divides by 8, the
    // demo by 1.
    if (frequency < 2.51e8) return 1;
    if (frequency < 5.02e8) return 2;
    if (frequency < 1.004e9) return 4;
    return demo ? 1 : 8;
}

// Multiplier from the counted trigger frequency to the data rate; PatternDataRate also uses it as
// the first factor of the internal divider.
double SourceFactor(int source) {
    switch (source) {
        case tsExtHF: return 32;
        case tsClockRecov: return 4;
        default: return 1;
    }
}

}  // namespace

// True when length + 1 is a power of two below 32769: 127 gives 128 & 127 = 0, true; 100 gives 101
// & 100 = 100, false.
bool IsPrbsPatternLength(int length) {
    return length > 0 && length < 32768 && ((length + 1) & length) == 0;
}

// Maps a position counted in divided trigger periods to the bit the instrument starts at, for PRBS
// lengths only; other lengths or a divider of 0 or less return a unchanged.
int PatternInstrumentStartBit(int a, int length, int dividers) {
    if (!IsPrbsPatternLength(length) || dividers <= 0) return a;
    const std::int64_t period = length + 1;
    std::int64_t e = 0;
    // Only when the dividers exceed one pattern period: length 127, dividers 256 and a = 3 give e
    // = (3 % 2) × 127 = 127.
    if (period < dividers) e = (a % (dividers / period)) * static_cast<std::int64_t>(length);
    // Scales to bits and wraps into the pattern: the case above gives (3 + 127) × 128 / 256 = 65,
    // and 65 % 127 = 65; with dividers 4 and a = 3 it is 3 × 128 / 4 = 96.
    const double position = RoundHalfEven(static_cast<double>(a + e) * static_cast<double>(period) / dividers);
    return static_cast<int>(static_cast<std::int64_t>(position) % length);
}

TTrigger::TTrigger(TShell& shell, TTimebase* timebase) : Shell_(shell), Timebase_(timebase) {}

TTrigger::~TTrigger() {
    // The hooks capture this, so they are cleared when FillRows installed them, leaving no
    // callback into a destroyed object.
    if (HooksSet_) Shell_.Trigger = {};
}

// ------------------------------------------------------------------------------------------ rows

void TTrigger::FillRows(TShell& shell) {
    shell.Registration.Add(TRegistrationRow::CreateTrigHandlers,
                           [this](TShell& s) { CreateTrigHandlers(*s.CommandTree()); });
    shell.Refresh.Add(TRefreshRow::ApplyTrigSettings, [this](TShell&) { ApplyTrigSettings(); });
    shell.InstrumentStartSteps.Add(TInstrumentStartRow::UpdateHoldoffTracking,
                                   [this](TShell&) { UpdateHoldoffTracking(); });
    // The scan step runs each cycle only while the pattern option is present, lock mode is not Off
    // and the eye line is on.
    shell.AcqCycle.Add(TAcqCycleRow::StepPatternScanDelay, [this](TShell&) {
        if (PatternSyncOption() && GetItemIndex(LockMode_) != plmOff && GetOn(PattEyeLine_)) StepPatternScanDelay();
        return false;
    });
    // These callbacks let the rest of the shell reach the trigger through Shell_.Trigger; the
    // destructor clears them again.
    shell.Trigger.ApplyHoldoffMinimum = [this] { ApplyHoldoffMinimum(); };
    shell.Trigger.PatternLockActive = [this] { return PatternLockActive(); };
    shell.Trigger.RecheckPatternLock = [this] { RecheckPatternLock(true); };
    shell.Trigger.ShowTrigPresence = [this](int n) { ShowTrigPresence(n); };
    shell.Trigger.RefreshTrigIndicator = [this](int kind) { RefreshTrigIndicator(kind); };
    // SourceChanged dereferences the handlers, so it is skipped until CreateTrigHandlers has set
    // Source_.
    shell.Trigger.SourceChanged = [this] {
        if (Source_) SourceChanged();
    };
    HooksSet_ = true;
}

// -------------------------------------------------------------------------------------- questions

bool TTrigger::Connected() const {
    const TInstrumentLink* link = Shell_.Link();
    return link && link->IsInstrumentConnected();
}

bool TTrigger::Demo() const {
    const TInstrumentLink* link = Shell_.Link();
    return link && link->LinkKind() == TInstrumentLinkKind::Demo;
}

bool TTrigger::PatternSyncOption() const {
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    return identity && identity->Identity.HasOptPatSyncTrig();
}

std::int64_t TTrigger::NowMs() const {
    TInstrumentLink* link = Shell_.Link();
    // Without a link the clock reads 0.
    return link ? link->Clock().NowMs() : 0;
}

double TTrigger::ScaleA() const { return ReadSetting(Shell_.CommandTree(), TimebaseKeys.ScaleA[0]); }

// Product of the two dividers, never below 1: ext 2 and int 8 give 16.
int TTrigger::Dividers() const { return std::max(1, GetValue(ExtDivider_) * GetValue(IntDivider_)); }

// PRBS positions are already bits; other lengths count divided periods, so one step is Dividers()
// bits.
double TTrigger::StartBitFactor() const { return Prbs_ ? 1.0 : Dividers(); }

double TTrigger::AttenuationFactor() const {
    switch (GetItemIndex(AttenUnit_)) {
        case tauRatio: return GetValue(AttenRatio_);
        // Decibels as a voltage ratio: 20 dB gives 10^(20/20) = 10.
        case tauDB: return std::pow(10.0, GetValue(AttenDB_) / 20);
        default: return 1;
    }
}

bool TTrigger::PatternLockActive() const {
    // Needs the option, a created and enabled lock handler and a mode other than Off.
    return PatternSyncOption() && LockMode_ && !LockMode_->IsDisabled() && LockMode_->GetItemIndex() != plmOff;
}

void TTrigger::Break() {
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
}

// ------------------------------------------------------------------------------------ registration

void TTrigger::CreateTrigHandlers(TCommandTree& tree) {
    // Must run before Holdoff_ is built, because its configuration reads HoldoffMaximum_; Holdoff_
    // is still null here, so only the field is set.
    SetHoldoffMaximum();
    TSpider& root = tree.Root();
    Source_ = &root.AddRadioHandler(TriggerKeys.Source, {.Items = "Direct,ExtHF,IntClock,ClockRecov",
                                                    .AfterChange = [this](THandler&) { SourceChanged(); }});
    HeadPower_ = &root.AddRadioHandler(TriggerKeys.HeadPower, {.Items = "Smart,Const"});
    TEditConfig level = Numeric(-1, 0, 1, skGrid, 0.01, skGrid, 0.001, 0.0001, "V", 4);
    // The level is held at the instrument's input; it shows and takes the level before the attenuator.
    level.OnFormat = [this](TEditHandler&, double v) {
        return FloatToEngStr(ExponentMode, 4, false, false, AttenuationFactor() * v) + "V";
    };
    level.OnCorrect = [this](TEditHandler&, double v) {
        // Example: with a factor of 10 a stored 0.05 V shows as 0.5 V and an entered 0.5 V is
        // stored as 0.05 V; a zero factor leaves the entry unscaled.
        const double f = AttenuationFactor();
        return f != 0 ? v / f : v;
    };
    ExtLevel_ = &root.AddDoubleEditHandler(TriggerKeys.ExtLevel, {.Config = level, .AfterChange = [this](THandler&) {
                                                                 if (TInstrumentSenders* s = Shell_.Senders())
                                                                     s->SendTrigLevel(ExtLevel_->GetValue());
                                                             }});
    IntRate_ = &root.AddDoubleEditHandler(
        TriggerKeys.IntRate, {.Config = Numeric(1.6e-8, 1e-5, 2e-3, skSnapped125, 1, skGrid, 8e-9, 2.4e-8, "s", 6),
                         .AfterChange = [this](THandler&) {
                             if (TInstrumentSenders* s = Shell_.Senders()) s->SendTrigIntRate(IntRate_->GetValue());
                             // The top text shows the trigger source, so it is refreshed when the
                             // internal period changes.
                             Shell_.Display().TopTextShowTrigSource();
                         }});
    Mode_ = &root.AddRadioHandler(TriggerKeys.Mode, {.Items = "Free,Trig", .AfterChange = [this](THandler&) {
                                                    Shell_.Display().TopTextShowTrigSource();
                                                    if (TInstrumentSenders* s = Shell_.Senders())
                                                        s->SendTrigMode(Mode_->GetItemIndex());
                                                }});
    Slope_ = &root.AddRadioHandler(TriggerKeys.Slope, {.Items = "Pos,Neg", .AfterChange = [this](THandler&) {
                                                      // A new slope breaks the acquisition before the
                                                      // instrument is told.
                                                      Break();
                                                      if (TInstrumentSenders* s = Shell_.Senders())
                                                          s->SendTrigSlope(Slope_->GetItemIndex());
                                                  }});
    // The minimum given here is replaced by ModelMinimum and the scale-A rule in ApplyTrigSettings
    // and ApplyHoldoffMinimum.
    Holdoff_ = &root.AddDoubleEditHandler(
        TriggerKeys.Holdoff,
        {.Config = Numeric(HoldoffModelMinimum, 1e-4, HoldoffMaximum_, sk125, 1, skGrid, 8e-9, 1e-9, "s", 6),
         .AfterChange = [this](THandler&) { HoldoffChanged(); }});
    Hister_ = &root.AddRadioHandler(TriggerKeys.Hister, {.Items = "Norm,HighSens", .AfterChange = [this](THandler&) {
                                                        if (TInstrumentSenders* s = Shell_.Senders())
                                                            s->SendTrigHysteresis(Hister_->GetItemIndex());
                                                    }});
    LowJitter_ = &root.AddOnOffHandler(TriggerKeys.LowJitter, {.AfterChange = [this](THandler&) { LowJitterChanged(); }});
    RefFreq_ = &root.AddDoubleEditHandler(
        TriggerKeys.RefFreq, {.Config = Numeric(1e8, 1.25e9, 13e9, skGrid, 2e7, skGrid, 1e5, 5e4, "Hz", 7)});
    RefDivider_ = &root.AddIntEditHandler(
        TriggerKeys.RefDivider, {.Config = Numeric(1, 8, 32, skPowerOf2, 1, skGrid, 1, 1, "", 3)});
    AttenUnit_ = &root.AddRadioHandler(TriggerKeys.AttenUnit, {.Items = "Off, Ratio, DB",
                                                           .AfterChange = [this](THandler&) { AttenUnitChanged(); }});
    // Either attenuation value changes AttenuationFactor, so the level is redisplayed in the new
    // scale.
    const auto redisplayLevel = [this](THandler&) { ExtLevel_->NotifySwitchers(); };
    AttenRatio_ = &root.AddDoubleEditHandler(
        TriggerKeys.AttenRatio, {.Config = Numeric(1e-4, 1, 1e6, sk125, 1, skProportional, 0.001, 1e-6, ":1", 7),
                             .AfterChange = redisplayLevel});
    AttenDB_ = &root.AddDoubleEditHandler(
        TriggerKeys.AttenDB, {.Config = Numeric(-80, 0, 120, skDbLadder, 1, skGrid, 0.2, 0.05, "dB", 6),
                          .AfterChange = redisplayLevel});
    LockMode_ = &root.AddRadioHandler(TriggerKeys.PatternLockMode, {.Items = "Off,AutoDetect,Manual",
                                                                .AfterChange = [this](THandler&) { PatternLockChanged(); }});
    DataRateSetting_ = &root.AddDoubleEditHandler(
        TriggerKeys.DataRate,
        {.Config = Numeric(0.001, 1, 1e15, skProportional, 1e-6, skProportional, 1e-6, 0.001, "Bit/s", 3)});
    const auto dividerChange = [this](THandler&) { DividerChanged(); };
    IntDivider_ = &root.AddIntEditHandler(
        TriggerKeys.IntDivider, {.Config = Numeric(1, 1, 512, skPowerOf2, 1, skNone, 0, 1, "", 1),
                            .AfterChange = dividerChange});
    ExtDivider_ = &root.AddIntEditHandler(
        TriggerKeys.ExtDivider, {.Config = Numeric(1, 1, 16, skPowerOf2, 1, skNone, 0, 1, "", 1),
                            .AfterChange = dividerChange});
    PattLen_ = &root.AddIntEditHandler(
        TriggerKeys.PattLen, {.Config = Numeric(7, 127, 65535, skPowerOf2, 1, skGrid, 1, 1, "", 6),
                         .AfterChange = [this](THandler&) { PatternLengthChanged(); }});
    TEditConfig delay = Numeric(0, 32, 126, skPowerOf2, 1, skGrid, 1, 1, "bit", 6);
    // The position counts divided trigger periods; it shows and takes bits.
    delay.OnFormat = [this](TEditHandler&, double v) {
        return FloatToEngStr(0, 6, true, false, StartBitFactor() * v) + "bit";
    };
    // Example: a non-PRBS length with dividers 16 shows position 3 as 48 bit, and an entered 48
    // bit is stored as 3.
    delay.OnCorrect = [this](TEditHandler&, double v) { return v / StartBitFactor(); };
    PattDelay_ = &root.AddIntEditHandler(
        TriggerKeys.PattDelay, {.Config = delay, .AfterChange = [this](THandler&) { StartBitChanged(); }});
    PattAddDelay_ = &root.AddOnOffHandler(TriggerKeys.PattAddDelay,
                                          {.AfterChange = [this](THandler&) { PattAddDelayChanged(); }});
    // ResetPattLock searches again or toggles the add-delay, depending on the lock mode.
    root.Add(TriggerKeys.ResetPattLock, std::make_unique<TRightCommandHandler>([this](THandler&) { ResetPattLock(); }));
    PattScanBits_ = &root.AddIntEditHandler(
        TriggerKeys.PattScanBits, {.Config = Numeric(1, 16, ScanBitsMost, skPowerOf2, 1, skGrid, 1, 1, "", 6)});
    PattEyeLine_ = &root.AddOnOffHandler(TriggerKeys.PattEyeLine, {.AfterChange = [this](THandler&) {
                                                                   Break();
                                                                   StartBitChanged();
                                                               }});
    // Length_ and Prbs_ start from the handler default of 127, a PRBS length, so StartBitLimits
    // can bound the delay at once.
    Length_ = PattLen_->GetValue();
    Prbs_ = IsPrbsPatternLength(Length_);
    StartBitLimits();
}

// ---------------------------------------------------------------------------------------- holdoff

void TTrigger::SetHoldoffMaximum() {
    // The newer maximum stays unless a connected instrument has software below 3.7.4 or FPGA below
    // 0.3; while disconnected it always stays.
    HoldoffMaximum_ = HoldoffMaximumNew;
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    if (Connected() && identity) {
        const TInstrumentIdentity& id = identity->Identity;
        if (!IsVersionAtLeast(id.SWVersion, {3, 7, 4}) || !IsVersionAtLeast(id.FPGAVersion, {0, 3}))
            HoldoffMaximum_ = HoldoffMaximumOld;
    }
    // Holdoff_ is null on the first call from CreateTrigHandlers.
    if (Holdoff_) Holdoff_->SetMaxValue(HoldoffMaximum_);
}

double TTrigger::ModelMinimum() const {
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    const bool single = ReadSetting(Shell_.CommandTree(), AcqKeys.FitTo, 0) == 1;
    // FitTo index 1 with software below 3.10.2 raises the bound tenfold.
    if (identity && single && !IsVersionAtLeast(identity->Identity.SWVersion, {3, 10, 2}))
        return HoldoffModelMinimumOld;
    return HoldoffModelMinimum;
}

void TTrigger::UpdateHoldoffTracking() {
    // Run at instrument start: tracking stays on only if the holdoff sits at 15 × scale A.
    if (Holdoff_) HoldoffTracking_ = std::fabs(Holdoff_->GetValue() - 15 * ScaleA()) < 1e-15;
}

void TTrigger::ApplyHoldoffMinimum() {
    if (!Holdoff_) return;
    // Example: scale A 1e-6 s gives 1.5e-5 s, above the 5e-6 model minimum, so 1.5e-5 becomes the
    // bound.
    const double m = std::max(15 * ScaleA(), ModelMinimum());
    Holdoff_->SetMinValue(m);
    const double h = Holdoff_->GetValue();
    // A holdoff below the bound is raised; one above it follows the bound down only while
    // tracking, so a value set higher by hand stays.
    if (m > h || (m < h && HoldoffTracking_)) {
        HoldoffTracking_ = true;
        Holdoff_->SetValue(m);
    }
}

void TTrigger::HoldoffChanged() {
    const double a = ScaleA();
    // Looser than the start check: within 1 % of scale A counts as tracking, so scale 1e-6 allows
    // 1e-8 s around 1.5e-5 s.
    HoldoffTracking_ = std::fabs(Holdoff_->GetValue() - 15 * a) < 0.01 * a;
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendTrigHoldOff(Holdoff_->GetValue());
    // Re-sends the pattern length and recomputes the start-bit limits after every holdoff change.
    PatternLengthChanged();
}

// ---------------------------------------------------------------------------------------- pattern

void TTrigger::PatternLengthChanged() {
    if (!PattLen_) return;
    TTutorial* simulator = Shell_.Simulator();
    if (simulator) simulator->DemoSetupPatternGenerators();
    // The pattern length fits 16 bits, since the edit's maximum is 65535.
    Length_ = static_cast<std::uint16_t>(PattLen_->GetValue());
    // Lengths below 32768 go to the instrument doubled: 127 is sent as 254, 40000 as 40000.
    const int sent = Length_ < 32768 ? 2 * Length_ : Length_;
    if (PatternSyncOption())
        if (TInstrumentLink* link = Shell_.Link()) link->SendIntCommand("Pattern:Length", sent);
    if (simulator) simulator->DemoSetRandomRange(PattLen_->GetValue());
    StartBitLimits();
}

void TTrigger::StartBitLimits() {
    if (!PattDelay_) return;
    const int d = Dividers();
    Prbs_ = IsPrbsPatternLength(Length_);
    const int whole = Prbs_ ? 2 * Length_ : Length_;
    // PRBS: the last position is length − 1. Otherwise positions count divided periods: length 100
    // with dividers 16 gives 100 / 16 = 6; length 96 divides evenly and gives 6 − 1 = 5.
    const int e = Prbs_ ? Length_ - 1 : Length_ / d - (Length_ % d == 0 ? 1 : 0);
    // Also kept at most whole − 7 and at least 0: PRBS 127 gives min(126, 247) = 126.
    PattDelay_->SetMaxValue(std::max(0, std::min(e, whole - 7)));
    // The scan may not run past the last position: maximum 126 and delay 32 allow 95 bits, clamped
    // to 64.
    PattScanBits_->SetMaxValue(
        std::clamp(static_cast<int>(PattDelay_->MaxValue()) - PattDelay_->GetValue() + 1, 1, ScanBitsMost));
    PattDelay_->NotifySwitchers();
}

void TTrigger::SendPatternDelay(int position) {
    if (TInstrumentLink* link = Shell_.Link())
        link->SendIntCommand("Pattern:Delay", PatternInstrumentStartBit(position, Length_, Dividers()));
    // The display gets the position in bits, not the instrument's start bit.
    Shell_.PatternStartBitForDisplay = static_cast<int>(StartBitFactor() * position);
}

void TTrigger::StartBitChanged() {
    if (!PattDelay_) return;
    const int position = PattDelay_->GetValue();
    if (PatternSyncOption())
        SendPatternDelay(position);
    else
        Shell_.PatternStartBitForDisplay = static_cast<int>(StartBitFactor() * position);
    if (TTutorial* simulator = Shell_.Simulator()) simulator->DemoSetRandomOffset(position);
    PattScanBits_->SetMaxValue(
        std::clamp(static_cast<int>(PattDelay_->MaxValue()) - position + 1, 1, ScanBitsMost));
    // The scan restarts from the new first position.
    ScanPosition_ = position;
}

void TTrigger::StepPatternScanDelay() {
    const int first = GetValue(PattDelay_);
    // Cycles through first .. first + bits − 1: delay 10 and 4 bits send 10, 11, 12, 13, 10, and
    // so on.
    if (ScanPosition_ < first + GetValue(PattScanBits_) - 1)
        ++ScanPosition_;
    else
        ScanPosition_ = first;
    SendPatternDelay(ScanPosition_);
}

void TTrigger::DividerChanged() {
    // The shown data rate is the external divider times the last measured rate.
    if (DataRateSetting_) DataRateSetting_->SetValue(GetValue(ExtDivider_) * DataRate_);
    StartBitLimits();
}

void TTrigger::SendPatternOn(bool on) {
    if (TInstrumentLink* link = Shell_.Link()) link->SendOnOffCommand("Pattern:On", on);
}

double TTrigger::PatternDataRate() {
    double frequency = 0;
    // Demo counts only while no instrument is connected; with neither, the frequency and so the
    // rate stay 0.
    const bool demo = !Connected() && Demo();
    if (Connected()) {
        frequency = Shell_.Link()->QueryFloat("Pattern:TrigFreq");
        // A failed query yields PatternRateUnreadable as the frequency.
        if (frequency == QueryFailedFloat) frequency = PatternRateUnreadable;
    } else if (demo && Shell_.Simulator()) {
        frequency = Shell_.Simulator()->DemoGeneratorValue(ChannelIndex1);
    }
    const double s = SourceFactor(GetItemIndex(Source_));
    const double p = PatternPrescale(frequency, demo);
    // Example: ExtHF at 3e8 Hz gives s = 32 and p = 2, a rate of 9.6e9 and an internal divider of
    // 64.
    const double rate = s * frequency;
    // The divider's change reads the rate it multiplies.
    DataRate_ = rate;
    IntDivider_->SetValue(s * p);
    DataRateSetting_->SetValue(GetValue(ExtDivider_) * rate);
    return rate;
}

void TTrigger::PatternLockChanged() {
    if (!LockMode_) return;
    // Jitter analysis is switched off on any lock-mode change.
    if (auto* jitter = FindSetting(Shell_.CommandTree(), AnalysisKeys.JitterOn)) jitter->SetOn(false);
    TTutorial* simulator = Shell_.Simulator();
    if (simulator) simulator->DemoSetupPatternGenerators();
    const bool option = PatternSyncOption();
    // Without the option the mode counts as Off whatever the handler shows.
    const int mode = option ? LockMode_->GetItemIndex() : plmOff;
    const bool active = mode != plmOff && !LockMode_->IsDisabled();
    // Cleared before any new measurement, so DividerChanged meanwhile sees a rate of 0.
    DataRate_ = 0;
    TDoubleEditHandler* scaleA = Timebase_ ? Timebase_->Scale(huTime, 0)
                                           : FindSetting(Shell_.CommandTree(), TimebaseKeys.ScaleA[0]);
    if (active) {
        // While locked, scale A and holdoff get the pattern-lock maxima and the holdoff drops to
        // its minimum.
        if (scaleA) scaleA->SetMaxValue(ScaleAMaximumPatternLock);
        Holdoff_->SetMaxValue(HoldoffMaximumPatternLock);
        Holdoff_->SetValue(Holdoff_->MinValue());
        PatternLengthChanged();
        SendPatternOn(true);
        DataRate_ = PatternDataRate();
        // AutoDetect has the pattern on only for the rate measurement.
        if (mode == plmAutoDetect) SendPatternOn(false);
        Shell_.PatternManualForDisplay = mode == plmManual;
        DataRateSetting_->SetDisabled(false);
        if (simulator) simulator->DemoSetRandomSeed(true);
        // A rate below PatternLockLowestRate switches the lock back Off and stops here.
        if (DataRate_ < PatternLockLowestRate) {
            LockMode_->SetItemIndex(plmOff);
            return;
        }
    } else {
        if (option) SendPatternOn(false);
        Shell_.PatternManualForDisplay = false;
        if (scaleA) scaleA->SetMaxValue(Timebase_ ? Timebase_->LargestTimeScale() : LargestTimeScaleNew);
        Holdoff_->SetMaxValue(HoldoffMaximum_);
        DataRateSetting_->SetDisabled(true);
        if (simulator) simulator->DemoSetRandomSeed(false);
    }
    // Only an active AutoDetect goes on to the search.
    if (mode != plmAutoDetect || !active) return;
    // A missing list callback counts as an empty list.
    const bool listEmpty = !PatternLengthListEmpty || PatternLengthListEmpty();
    if (listEmpty) {
        // The message appears only once the GUI is ready; the lock turns Off either way.
        if (ReadSetting(Shell_.CommandTree(), ConnectionKeys.GuiReady, false)) {
            // A lock the program itself puts back (an autoscale's end) answers nobody's click: no box waits.
            const TWhoChanged who = LockMode_->GetWhoChangedRaw();
            if (who == wcvProgram || who == wcvUnknown)
                Shell_.ShowProgramMessage(Shell_.LangStr("PatLengthListEmpty"));
            else
                Shell_.User().ShowErrorDlg(Shell_.LangStr("PatLengthListEmpty"));
        }
        LockMode_->SetItemIndex(plmOff);
    } else if (FindPatternTrigger) {
        FindPatternTrigger(DataRate_);
    }
}

void TTrigger::RecheckPatternLock(bool) {
    // Nothing to re-check while the lock is off.
    if (!PatternLockActive()) return;
    // Re-measures and drops the lock if the rate fell below the lowest usable rate.
    DataRate_ = PatternDataRate();
    if (DataRate_ < PatternLockLowestRate) LockMode_->SetItemIndex(plmOff);
}

void TTrigger::ResetPattLock() {
    switch (GetItemIndex(LockMode_)) {
        // In Manual mode the reset toggles the add-delay, whose change handler sends it.
        case plmManual: PattAddDelay_->SetOn(!PattAddDelay_->GetOn()); break;
        case plmAutoDetect: {
            // AutoDetect: pattern off, re-measure, then search again or turn the lock Off.
            if (PatternSyncOption()) SendPatternOn(false);
            Shell_.PatternManualForDisplay = false;
            DataRate_ = PatternDataRate();
            if (DataRate_ >= PatternLockLowestRate && FindPatternTrigger)
                FindPatternTrigger(DataRate_);
            else if (DataRate_ < PatternLockLowestRate)
                LockMode_->SetItemIndex(plmOff);
            break;
        }
        default: break;
    }
}

void TTrigger::PattAddDelayChanged() {
    // Nothing is cached or sent without the pattern option.
    if (!PatternSyncOption()) return;
    AddDelayOn_ = PattAddDelay_->GetOn();
    if (TInstrumentLink* link = Shell_.Link()) link->SendOnOffCommand("Pattern:AddDelay", AddDelayOn_);
}

// ----------------------------------------------------------------------------------------- source

void TTrigger::SourceChanged() {
    // The acquisition breaks before the new source is sent.
    Break();
    const int source = Source_->GetItemIndex();
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendTrigSource(source);
    Shell_.Display().TopTextShowTrigSource();
    // The internal period is editable only for IntClock outside pulse-generator mode.
    IntRate_->SetDisabled(source != tsIntClock || IsGenPulseMode(Shell_));
    ApplyUtilClockLimits(Shell_);
    HeadPower_->SetDisabled(source != tsExtHF);
    // Level, hysteresis, slope and attenuation unit apply only to the Direct source.
    for (THandler* h : {static_cast<THandler*>(ExtLevel_), static_cast<THandler*>(Hister_),
                        static_cast<THandler*>(Slope_), static_cast<THandler*>(AttenUnit_)})
        h->SetDisabled(source != tsDirect);
    Mode_->SetDisabled(source == tsIntClock);
    // Any source change turns low jitter off.
    LowJitter_->SetOn(false);
    if (TWindowBindings* w = Shell_.WindowBindings())
        w->BindTrigLevelEdit(source == tsIntClock ? "Trig:IntRate" : "Trig:ExtLevel");
    // Re-evaluates the attenuation fields for the new source.
    AttenUnitChanged();
}

void TTrigger::AttenUnitChanged() {
    const bool direct = GetItemIndex(Source_) == tsDirect;
    const int unit = AttenUnit_->GetItemIndex();
    // Each attenuation field is enabled only with Direct source and its own unit chosen.
    AttenRatio_->SetDisabled(!(direct && unit == tauRatio));
    AttenDB_->SetDisabled(!(direct && unit == tauDB));
    // The factor may have changed, so the level is reformatted.
    ExtLevel_->NotifySwitchers();
    if (TWindowBindings* w = Shell_.WindowBindings()) w->RefreshSideMenu(mkTrigger);
}

void TTrigger::LowJitterChanged() {
    const bool on = LowJitter_->GetOn();
    RefDivider_->SetDisabled(!on);
    RefFreq_->SetDisabled(!on);
    // Both capture callbacks may be unset; each runs only on its matching state.
    if (on && StartRefSineCapture) StartRefSineCapture();
    if (!on && StopRefSineCapture) StopRefSineCapture();
}

// ---------------------------------------------------------------------------------------- refresh

void TTrigger::ApplyTrigSettings() {
    // Nothing to apply before CreateTrigHandlers.
    if (!Source_) return;
    SetHoldoffMaximum();
    LowJitter_->SetDisabled(true);
    RefFreq_->SetDisabled(true);
    RefDivider_->SetDisabled(true);
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    // The disabled-source mask depends on the clock-recovery trigger option.
    Source_->SetDisabledMask(identity && identity->Identity.HasOptClockRecoveryTrig() ? 16u : 24u);
    // The model minimum first, then the scale-A rule, so the holdoff obeys both.
    Holdoff_->SetMinValue(ModelMinimum());
    ApplyHoldoffMinimum();
    // SourceChanged re-sends the source and sets which controls are enabled; the lines after it
    // re-send the remaining settings in turn.
    SourceChanged();
    TInstrumentSenders* senders = Shell_.Senders();
    if (senders) senders->SendTrigIntRate(IntRate_->GetValue());
    Shell_.Display().TopTextShowTrigSource();
    if (senders) senders->SendTrigMode(Mode_->GetItemIndex());
    Break();
    if (senders) senders->SendTrigSlope(Slope_->GetItemIndex());
    HoldoffChanged();
    if (senders) senders->SendTrigHysteresis(Hister_->GetItemIndex());
    LowJitter_->SetOn(false);
    LowJitterChanged();
    // Pattern settings are re-sent only with the pattern option.
    if (PatternSyncOption()) {
        PatternLockChanged();
        PattAddDelayChanged();
        StartBitChanged();
    }
    LockMode_->SetItemIndex(plmOff);
}

// -------------------------------------------------------------------------------------- indicator

void TTrigger::ShowTrigState(int state) { Shell_.Display().TopTextShowTrigState(state); }

void TTrigger::RefreshTrigIndicator(int queryKind) {
    if (!Source_) return;
    const std::int64_t now = NowMs();
    // At most one instrument query per IndicatorPeriodMs; the first call always goes through.
    if (IndicatorAsked_ && now - LastIndicatorMs_ < IndicatorPeriodMs) return;
    IndicatorAsked_ = true;
    LastIndicatorMs_ = now;
    bool triggered = false;
    // Without senders or a connection the state reads as not triggered; queryKind 1 is passed to
    // the read as true.
    if (TInstrumentSenders* s = Shell_.Senders(); s && Connected()) triggered = s->ReadTrigOn(queryKind == 1);
    // Non-Direct sources show state 0; Direct shows 1 when triggered, otherwise 2 in Trig mode and
    // 3 in Free.
    if (Source_->GetItemIndex() != tsDirect)
        ShowTrigState(0);
    else if (triggered)
        ShowTrigState(1);
    else
        ShowTrigState(Mode_->GetItemIndex() == tmTrig ? 2 : 3);
}

void TTrigger::ShowTrigPresence(int n) {
    const std::int64_t now = NowMs();
    if (n > 0) {
        PresenceShown_ = true;
        LastPresenceMs_ = now;
        ShowTrigState(1);
    } else if (!PresenceShown_ || now - LastPresenceMs_ >= PresenceHoldMs) {
        ShowTrigState(2);
    }
}

// -------------------------------------------------------------------------------------- autoscale

void TTrigger::StartTryTrigLevel(TTrigLevelTrial& trial, double level) {
    ExtLevel_->SetValue(level);
    if (!Connected()) {
        // Offline, a demo link accepts levels strictly between 0.125 and 0.375 V; anything else
        // fails at once.
        trial.Result_ = Demo() && level > 0.125 && level < 0.375;
        trial.State_ = TTrigLevelTrial::Done;
        return;
    }
    trial.Result_ = false;
    // Connected trials finish later through StepTryTrigLevel, first due TrialWaitMs from now.
    trial.DueMs_ = NowMs() + TrialWaitMs;
    trial.State_ = TTrigLevelTrial::WaitBeforeQuestion;
}

void TTrigger::StepTryTrigLevel(TTrigLevelTrial& trial) {
    // Called repeatedly; each call does nothing until the due time.
    if (trial.State_ == TTrigLevelTrial::Idle || trial.State_ == TTrigLevelTrial::Done) return;
    if (NowMs() < trial.DueMs_) return;
    TInstrumentSenders* senders = Shell_.Senders();
    if (trial.State_ == TTrigLevelTrial::WaitBeforeQuestion) {
        // This read's answer is discarded; only the read one wait later decides. Started at 1000
        // ms, the reads come at 1100 and 1200 ms at the earliest.
        if (senders) senders->ReadTrigOn();
        trial.DueMs_ = NowMs() + TrialWaitMs;
        trial.State_ = TTrigLevelTrial::WaitBeforeAnswer;
        return;
    }
    // Without senders the trial fails.
    trial.Result_ = senders && senders->ReadTrigOn();
    trial.State_ = TTrigLevelTrial::Done;
}

void TTrigger::SetupInternalClock() {
    // Source first, then a 1e-5 s period.
    Source_->SetItemIndex(tsIntClock);
    IntRate_->SetValue(IntClockSetupPeriod);
}

// Multiplies the current period, so repeated calls compound.
void TTrigger::DetuneInternalClock() { IntRate_->SetValue(IntRate_->GetValue() * IntClockDetuneFactor); }

}  // namespace vt
