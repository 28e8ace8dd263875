/*
 * Runs the acquisition engine as a state machine that the shell's idle call advances one step at a
 * time. AcquisitionIdleStep deals first with a link in communication error, then with a pending
 * wait, then with an acquisition still streaming. Otherwise, under Run or Single, it calls
 * AcqSequencerStep, which opens a cycle, an accumulation step, a delay-phase sweep and its passes
 * in turn. SetupChannelLayers prepares each pass by filling the channel records' scales and the
 * per-slot state, and StartInstrumentAcquisition starts it and arms a wait. Later idle steps pull
 * word blocks through ReadAcqStream into AddAcquiredPoint, which stores each point by the store
 * mode and queues contiguous runs for the display. BreakAcquisitionHook stops a running
 * acquisition, closes the cycle and restores records that a break left half written.
 */
#include "acq/SignalAcq.h"

#include <algorithm>

#include "acq/AcqSettings.h"
#include "acq/DerivedSignals.h"
#include "acq/MainCommandKeys.h"
#include "acq/SignalSources.h"
#include "core/AnalysisSettingKeys.h"
#include "core/CommandTree.h"
#include "core/InternalError.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "link/CommandSenders.h"
#include "link/DemoSimulator.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// Names this unit in the internal errors that the stream reader raises.
constexpr const char* Unit = "SignalAcq";
// A word is worth this many volts before attenuation.
constexpr double VoltsPerCode = 6.25e-5;
// A peak detection interval above this chooses the peak store mode, which also doubles the time
// per division a pass covers; at or below it the pass is sampled.
constexpr double PeakDoublingInterval = 2.2;

// The averaging modes 2 and 3 are also handed to the instrument as its average mode, and a pass
// whose instrument mode is 7 or more is never started.
enum TStoreMode : int {
    smSample = 0,
    smAvgStab = 1,
    smAvgMult = 2,
    smAvgMedian = 3,
    smEnvFirst = 4,
    smEnvMinMax = 5,
    smEnvMax = 6,
    smEnvMin = 7,
    smPeak = 8,
    smNone = 9,
};

// The instrument's block reader as a word source.
class TLinkWordSource final : public TAcqWordSource {
public:
    explicit TLinkWordSource(TShell& shell) : Shell_(shell) {}
    // The count is cleared first, so a read with no link, or a failed one, leaves no words to
    // consume.
    bool ReadAcqWords(const std::uint16_t*& words, std::uint16_t& count) override {
        TInstrumentLink* link = Shell_.Link();
        count = 0;
        return link && link->ReadBinaryBlock(words, count, false);
    }

private:
    TShell& Shell_;
};

}  // namespace

TSignalAcq::TSignalAcq() = default;

// Clears the engine from the link's acquisition hook.
TSignalAcq::~TSignalAcq() {
    if (Shell_ && Shell_->Link()) Shell_->Link()->SetAcquisition(nullptr);
}

// Registers the handler creation and refresh rows, the idle step, the cycle hooks and the
// housekeeping. Pass values set earlier through SetPassValues are kept; the other helpers are made
// anew.
void TSignalAcq::FillRows(TShell& shell) {
    Shell_ = &shell;
    LinkSource_ = std::make_unique<TLinkWordSource>(shell);
    if (!PassValues_) PassValues_ = std::make_unique<TAcqPassValues>(shell);
    DerivedInputs_ = std::make_unique<TDerivedInputs>(shell);
    Derived_ = std::make_unique<TDerivedSignals>(shell, *DerivedInputs_);
    shell.Registration.Add(TRegistrationRow::CreateAcqHandlers, [this](TShell& s) { CreateAcqHandlers(s, *this); });
    shell.Refresh.Add(TRefreshRow::RefreshAcqHandlers, [this](TShell& s) { RefreshAcqHandlers(s, *this); });
    shell.AcquisitionIdleStep = [this](TShell&) { return AcquisitionIdleStep(); };
    FillCycleHooks(shell);
    FillHousekeeping(shell);
    // The engine starts with no new data and neither Run nor Single.
    NewData_ = {};
    shell.RunOn = shell.SingleOn = false;
}

// The engine attaches to the link as its acquisition hook only here; the word source and pass
// values are made only if still missing.
void TSignalAcq::AttachToProgram(TShell& shell) {
    Shell_ = &shell;
    if (!LinkSource_) LinkSource_ = std::make_unique<TLinkWordSource>(shell);
    if (!PassValues_) PassValues_ = std::make_unique<TAcqPassValues>(shell);
    if (shell.Link()) shell.Link()->SetAcquisition(this);
}

void TSignalAcq::SetPassValues(std::unique_ptr<TAcqPassValues> values) { PassValues_ = std::move(values); }

bool TSignalAcq::AcqReading() const {
    const TInstrumentLink* link = Shell_ ? Shell_->Link() : nullptr;
    return link && link->AcquisitionRunning();
}

// A real instrument pass reads the injected instrument source, or else the link's block reader.
// Any other pass reads the scripted simulator source, or else the shell's simulator.
TAcqWordSource* TSignalAcq::PassSource() {
    if (RealInstrumentPass_) return InstrumentSource_ ? InstrumentSource_ : LinkSource_.get();
    if (SimulatorSource_) return SimulatorSource_;
    return Shell().Simulator();
}

// ------------------------------------------------------------------------------------------ idle step

void TSignalAcq::SetWaitMs(int ms) {
    // The wait is an absolute deadline on the engine's clock, which the idle step compares
    // against; the wake asks the shell to call again when it falls due.
    WaitUntilMs_ = Clock_->NowMs() + ms;
    Shell().WakeIdleWithin(ms);
}

// Returns true only when the next step can run without waiting: after a block was read, after a
// sequencer step that armed no wait, or when the link's error step returns true under Run or
// Single.
bool TSignalAcq::AcquisitionIdleStep() {
    if (!Shell_) return false;
    TShell& shell = *Shell_;
    if (!shell.AcqEnabled) return false;
    TInstrumentLink* link = shell.Link();
    if (!link) return false;
    if (link->CommErrorFlag()) {
        // A pass that the error cut short is no complete pass: its cycle is given up.
        if (CycleOpen_) CloseCycle();
        // A pending wait is dropped, so the first step after the error does not wait on a stale
        // deadline.
        WaitUntilMs_ = -1;
        // When the link's own error step returns true, the idle step asks for another call at once
        // only if Run or Single is on.
        if (link->CommErrorIdleStep()) return shell.RunOn || shell.SingleOn;
        // Every 16 ms during the grace, then probes no closer together than a probe may take.
        const TLinkTiming& t = link->Timing();
        const int probeMs = link->LinkKind() == TInstrumentLinkKind::Usb ? t.UsbProbeTimeoutMs : t.TcpProbeTimeoutMs;
        // Example: with a probe timeout of 500 ms, calls made before CommErrIdleCalls is reached
        // wake every 16 ms, and later ones every 500 ms.
        shell.WakeIdleWithin(link->CommErrIdleCount() < t.CommErrIdleCalls ? PollWakeMs : std::max(PollWakeMs, probeMs));
        return false;
    }
    // A value of -1 means no wait; a wait that has fallen due is cleared so the step goes on.
    if (WaitUntilMs_ >= 0) {
        const std::int64_t now = Clock_->NowMs();
        if (now < WaitUntilMs_) {
            shell.WakeIdleWithin(static_cast<int>(WaitUntilMs_ - now));
            return false;
        }
        WaitUntilMs_ = -1;
    }
    // A failed read clears the link's running mark and closes the cycle without ending it. Single
    // therefore stays on, and the next sequencer step opens a new cycle.
    if (AcqReading()) {
        if (!ReadAcqStream()) {
            link->SetAcquisitionRunning(false);
            CloseCycle();
            shell.WakeIdleWithin(PollWakeMs);
            return false;
        }
        return true;
    }
    // Flag-register reading is held off while the engine drives passes.
    if (shell.RunOn || shell.SingleOn) {
        if (shell.Trigger.RefreshTrigIndicator) shell.Trigger.RefreshTrigIndicator(1);
        shell.FlagRegisterReadingEnabled = false;
        AcqSequencerStep();
        // Returns false when this step has just started a pass and armed its wait.
        return WaitUntilMs_ < 0;
    }
    // With neither Run nor Single on, the idle call runs the housekeeping table instead.
    shell.IdleHousekeeping.Run(shell);
    return false;
}

// ------------------------------------------------------------------------------------------ sequencer

void TSignalAcq::AcqSequencerStep() {
    // Each call does one thing: it opens a level that is not open, or ends the innermost level
    // that is finished, so several calls pass between a cycle's start and its end. No cycle opens
    // while neither ssCh1 nor ssCh2 is on.
    if (!CycleOpen_ && !BeginAcqCycle()) return;
    if (!StepOpen_) {
        if (!IsAccumulating()) {
            EndAcqCycle();
            return;
        }
        BeginAccumulationStep();
    }
    // A sweep is one delay phase. When no phase is left the step ends, and the next call decides
    // whether another step is needed.
    if (!SweepOpen_) {
        if (!NextDelayPhase()) {
            EndAccumulationStep();
            return;
        }
        ChooseAcqPassChannels();
    }
    // A sweep ends on the call after its last pass has finished streaming, because the idle step
    // reaches here only once the link has stopped reading.
    if (NeedAcqPass()) StartAcqPass();
    else EndAcqPasses();
}

// With shared settings, one count and one target serve both channels and both are counted.
// Otherwise a channel accumulates only if its timebase-A record is on, and only such channels are
// counted.
bool TSignalAcq::BeginAcqCycle() {
    TShell& shell = Shell();
    const TSignalsOn& on = shell.Records()->SignalsOn();
    if (!on.IsOn(ssCh1) && !on.IsOn(ssCh2)) return false;
    shell.FlagRegisterReadingEnabled = false;
    SharedAcq_ = AcqSettingsShared(shell);
    if (SharedAcq_) {
        AccumCount_[0] = 0;
        AccumTarget_[0] = GetAcqAccumulationCount(shell, ChannelIndex1);
        SharedAccumulating_ = true;
        ++AcqCount_[0];
        ++AcqCount_[1];
    } else {
        for (int ch : {ChannelIndex1, ChannelIndex2}) {
            const std::size_t k = Slot(ch);
            ChAccumulating_[k] = on.IsOn(ChannelSignalIndex(ch, 0));
            if (ChAccumulating_[k]) ++AcqCount_[k];
            AccumCount_[k] = 0;
            AccumTarget_[k] = GetAcqAccumulationCount(shell, ch);
        }
    }
    // Clears the inner levels, so a cycle cut short earlier leaves no open step or sweep behind.
    CycleOpen_ = true;
    StepOpen_ = false;
    SweepOpen_ = false;
    StartedInCycle_ = false;
    DisplayPending_ = true;
    CycleDone_ = true;
    return true;
}

bool TSignalAcq::IsAccumulating() const {
    return SharedAcq_ ? SharedAccumulating_ : (ChAccumulating_[0] || ChAccumulating_[1]);
}

// Phase 2 stands for "before the first sweep", so the next NextDelayPhase yields 0.
void TSignalAcq::BeginAccumulationStep() {
    StepOpen_ = true;
    SweepOpen_ = false;
    Phase_ = 2;
}

// Phases run 2, 0, 1: phase 0 is always swept, and phase 1 only with dual delay. Without dual
// delay, the call after phase 0 moves to 1 and returns false, which ends the step.
bool TSignalAcq::NextDelayPhase() {
    Phase_ = Phase_ == 2 ? 0 : Phase_ + 1;
    return Phase_ == 0 || (Phase_ == 1 && PassValues_->DualDelay());
}

void TSignalAcq::ChooseAcqPassChannels() {
    // With separate settings, the sweep starts with channel 1 if it still accumulates, and with
    // channel 2 otherwise.
    PassChannels_ = SharedAcq_ ? chCodeBoth : (ChAccumulating_[0] ? chCodeCh1 : chCodeCh2);
    PassesInSweep_ = 0;
    SweepOpen_ = true;
}

// A second pass is needed only when the first pass covered channel 1 alone and channel 2 still
// accumulates under separate settings.
bool TSignalAcq::NeedAcqPass() const {
    return PassesInSweep_ == 0 || (PassesInSweep_ == 1 && PassChannels_ == chCodeCh1 && !SharedAcq_ && ChAccumulating_[1]);
}

void TSignalAcq::StartAcqPass() {
    ++PassesInSweep_;
    // The second pass of a sweep switches to channel 2 alone.
    if (PassesInSweep_ == 2) PassChannels_ = chCodeCh2;
    if (PassChannels_ == chCodeCh1 || PassChannels_ == chCodeBoth) SetupChannelLayers(ChannelIndex1, Phase_);
    if (PassChannels_ == chCodeCh2 || PassChannels_ == chCodeBoth) SetupChannelLayers(ChannelIndex2, Phase_);
    StartInstrumentAcquisition(PassChannels_);
}

// Example: with a target of 3, the count goes 1, 2, 3 and accumulation stops after the third step.
// The readout is updated only while the link has no communication error.
void TSignalAcq::EndAccumulationStep() {
    StepOpen_ = false;
    TShell& shell = Shell();
    const bool linkOk = !(shell.Link() && shell.Link()->CommErrorFlag());
    if (SharedAcq_) {
        ++AccumCount_[0];
        if (linkOk) {
            shell.Display().TopTextShowAcqState(ChannelIndex1, false);
            shell.Display().TopTextShowAcqState(ChannelIndex2, false);
        }
        if (AccumCount_[0] >= AccumTarget_[0]) SharedAccumulating_ = false;
        return;
    }
    for (int ch : {ChannelIndex1, ChannelIndex2}) {
        const std::size_t k = Slot(ch);
        if (!ChAccumulating_[k]) continue;
        ++AccumCount_[k];
        if (linkOk) shell.Display().TopTextShowAcqState(ch, false);
        if (AccumCount_[k] >= AccumTarget_[k]) ChAccumulating_[k] = false;
    }
}

// CycleCounter_ runs from 0 to 9 and then wraps. A Single ends after one cycle, and its switch is
// notified.
void TSignalAcq::EndAcqCycle() {
    TShell& shell = Shell();
    CycleOpen_ = false;
    CycleCounter_ = (CycleCounter_ + 1) % 10;
    if (shell.SingleOn) {
        shell.SingleOn = false;
        NotifyHandler(MainCommandKeys.StopSingle);
    }
    // A cycle whose passes started nothing (peak detection over a long interval) must not spin Run.
    if (!StartedInCycle_) SetWaitMs(PollWakeMs);
    // The end-of-cycle hooks run last, after Single has been cleared and any wait armed.
    shell.AcqCycle.Run(shell);
}

// Drops all levels without counting anything or running the end-of-cycle hooks.
void TSignalAcq::CloseCycle() {
    CycleOpen_ = false;
    StepOpen_ = false;
    SweepOpen_ = false;
}

// --------------------------------------------------------------------------------------- pass set-up

int TSignalAcq::StoreModeFor(int channel) const {
    // first stays true until an accumulation step of this channel, or of the shared count, has
    // ended. The envelope modes use it to seed the record from a plain sample.
    TShell& shell = Shell();
    const bool first = AccumCount_[SharedAcq_ ? 0 : Slot(channel)] == 0;
    switch (GetAcqMode(shell, channel)) {
        case amSample: return smSample;
        case amAvgStab: return smAvgStab;
        case amAvgMult: return smAvgMult;
        case amAvgMedian: return smAvgMedian;
        case amEnvMinMax: return first ? smEnvFirst : smEnvMinMax;
        case amEnvMax: return first ? smSample : smEnvMax;
        case amEnvMin: return first ? smSample : smEnvMin;
        // Example: an interval of 3 gives smPeak, and one of 2 gives smSample.
        case amPeak: return GetPeakDetectInterval(shell, channel) > PeakDoublingInterval ? smPeak : smSample;
        default: return smNone;
    }
}

void TSignalAcq::SetupChannelLayers(int channel, int timebase) {
    TShell& shell = Shell();
    const TAcqPassValues& v = *PassValues_;
    const std::size_t k = Slot(channel);
    const TInstrumentLink* link = shell.Link();
    // This is set for each channel set up, so in a both-channel pass the channel set up last
    // decides where the pass reads.
    RealInstrumentPass_ = link && link->IsInstrumentConnected() && !v.ChannelSimulated(channel);

    StoreMode_ = StoreModeFor(channel);
    const int r = ChannelSignalIndex(channel, timebase);
    TSignalRecords& records = *shell.Records();
    TSignalObj& rec = records.Record(r);
    records.BeginAcquiredPass(r);
    // A pass that starts nothing brings no data: its record keeps its state.
    if (StoreMode_ != smPeak) NewData_[k][static_cast<std::size_t>(timebase)] = true;
    rec.SetChangedFlags();
    TdrReadoutPending_ = true;

    // The layer is drawn only if the record is on and the pass values show the channel.
    const bool shown = records.SignalsOn().IsOn(r) && v.ChannelDisplayed(channel);
    const int style = shell.Display().SourceDisplayStyle(r);
    rec.SetLength(GetAcqCount(shell, channel));

    // Units and scales.
    const double atten = v.AttenuationFactor(channel);
    rec.SetVertUnit(v.UnitText(channel));
    const int tdrUnit = shell.Serial().TdrChannelState(channel);
    rec.SetTdrUnit(tdrUnit);
    // Example: attenuation 10 gives a gain of 6.25e-4, so word 1600 scales to 1.0 before the
    // offset. Words are read as signed 16-bit values, so 0xFFFF counts as -1.
    WordGain_[k] = atten * VoltsPerCode;
    WordOffset_[k] = -atten * v.Offset(channel);
    if (v.TdrMode() != 0) {
        rec.SetTdrScale(v.TdrStepAmplitude(channel));
        rec.SetTdrOffset(v.TdrBaseLine(channel));
    }
    // Unit 0 keeps the attenuated volts scale, 1 uses the rho scale, 3 the gain scale, and any
    // other value the ohm scale.
    switch (tdrUnit) {
        case 0:
            rec.SetVertScale(atten * v.Scale(channel));
            rec.SetVertOffset(-atten * v.Offset(channel));
            break;
        case 1:
            rec.SetVertScale(v.RhoScale(channel));
            rec.SetVertOffset(-v.RhoOffset(channel));
            break;
        case 3:
            rec.SetVertScale(v.GainScale(channel));
            rec.SetVertOffset(-v.GainOffset(channel));
            break;
        default:
            rec.SetVertScale(v.OhmScale(channel));
            rec.SetVertOffset(-v.OhmOffset(channel));
            break;
    }
    PassLayer_[k] = shown;
    if (shown) shell.Display().SetAcqLayerScales(r, style, rec.GetDecimatedLength(), rec.VertScale(), rec.VertOffset());

    // Horizontal: the pass's delay is the channel's time origin; the record's origin leaves out the
    // deskew.
    PassDelay_ = v.TimeOrigin(channel, timebase);
    double perDivision = v.ActiveTimeScale();
    if (StoreMode_ == smPeak) perDivision *= 2;
    // Example: 1e-6 per division over 1024 points gives 1e-6 / 50 * 512 / 1024 = 1e-8, or 2e-8 in
    // peak mode. A zero length is taken as 1.
    double interval = perDivision / 50 * 512 / std::max(rec.Length(), 1);
    double origin = PassDelay_ - v.Deskew(channel);
    static const char* const HorUnits[] = {"s", "Bit", "m", "ft", "in"};
    // Units out of range are clamped into the table, and units 2 and up also carry the dielectric.
    const int unit = std::clamp(v.HorizontalUnit(), 0, 4);
    if (unit != 0) {
        origin = v.TimeToUnit(unit, origin);
        interval = v.TimeToUnit(unit, interval);
    }
    if (unit >= 2) rec.SetDielectric(v.TdrDielectric());
    rec.SetHorUnit(HorUnits[unit]);
    rec.SetOrigin(origin);
    rec.SetSampleInterval(interval);

    rec.SetSpectrum(false);
    PassRecord_[k] = &rec;
    PassSource_[k] = r;
    // Mask testing of this pass's points is on only when the mask compares against this very
    // record.
    MaskOnChannel_[k] = v.MaskTestOn() && v.MaskCompareSource() == r;

    const int averages = GetAcqIntSetting(shell, channel);
    if (StoreMode_ == smAvgStab) {
        // The stabilised depth grows by one per pass up to the setting: with 4 averages it goes 1,
        // 2, 3, 4, 4. A lowered setting cuts it back at once.
        if (AvgDepth_[k] < averages) ++AvgDepth_[k];
        else AvgDepth_[k] = averages;
        shell.Display().TopTextShowAcqState(channel, false);
    }
    // Only the multiple and median averages are passed to the instrument; every other mode asks it
    // for single acquisitions.
    if (StoreMode_ == smAvgMult || StoreMode_ == smAvgMedian) {
        InstrumentAverages_ = averages;
        InstrumentAvgMode_ = StoreMode_;
    } else {
        InstrumentAverages_ = 1;
        InstrumentAvgMode_ = StoreMode_ == smPeak ? 7 : 0;
    }
    // The count restarts at zero, so every pass writes its record from the first point.
    PointsExpected_ = rec.Length();
    PointsReceived_ = 0;
}

int TSignalAcq::WaitAfterStartMs() const {
    // Example: 2000 expected points give k = 10, or 50 while the application is inactive; a
    // holdoff of 0.01 adds 7, for a wait of 17 ms.
    int k = std::max<int>(1, static_cast<int>(RoundHalfEven(PointsExpected_ * 0.005)));
    if (!Shell().AppActive) k *= 5;
    return static_cast<int>(Trunc(PassValues_->Holdoff() * 700)) + k;
}

void TSignalAcq::StartInstrumentAcquisition(int passChannels) {
    TShell& shell = Shell();
    // Slot 2 takes a channel-1 word and slot 3 a channel-2 word. Both channels interleave as 2, 3,
    // while a single channel uses its own slot alone.
    FirstSlot_ = passChannels == chCodeCh2 ? 3 : 2;
    LastSlot_ = passChannels == chCodeCh1 ? 2 : 3;
    CurrentSlot_ = FirstSlot_;
    SurplusBeeped_ = false;
    // Peak passes stop here: nothing starts, no wait is armed, and StartedInCycle_ stays false.
    if (InstrumentAvgMode_ >= 7) return;
    TInstrumentLink* link = shell.Link();
    if (!link) return;
    {
        // While this flag is set, BreakAcquisitionHook ignores the break that the link runs before
        // these commands. The local destructor clears it even if the start throws.
        InOwnStart_ = true;
        struct TReset {
            bool& Flag;
            ~TReset() { Flag = false; }
        } reset{InOwnStart_};
        SyncSampleMode(shell);
        link->StartAcquisition(static_cast<std::uint8_t>(passChannels), static_cast<std::uint16_t>(PointsExpected_),
                               static_cast<std::uint16_t>(InstrumentAverages_), PassDelay_, RealInstrumentPass_);
    }
    // If the link has not started, no wait is armed, and the next step moves on.
    if (!link->AcquisitionRunning()) return;
    StartedInCycle_ = true;
    LastWaitMs_ = WaitAfterStartMs();
    SetWaitMs(LastWaitMs_);
}

void TSignalAcq::SendAcquisitionSettings(std::uint8_t channels, std::uint16_t recordLength, std::uint16_t averages,
                                         double delay) {
    if (TInstrumentSenders* senders = Shell_ ? Shell_->Senders() : nullptr)
        senders->SendAcquisitionSettings(channels, recordLength, averages, delay);
}

void TSignalAcq::StartSimulatedAcquisition() {
    // A scripted source stands in for the simulator in tests.
    if (SimulatorSource_) return;
    if (TTutorial* sim = Shell_ ? Shell_->Simulator() : nullptr) sim->DemoStartAcquisition();
}

// ----------------------------------------------------------------------------------------- the stream

void TSignalAcq::ShowTrigWords(int words) {
    // Shows the count of words read only when the trigger mode is 1 and the trigger source is 0.
    const auto& show = Shell_->Trigger.ShowTrigPresence;
    if (show && PassValues_->TrigMode() == 1 && PassValues_->TrigSource() == 0) show(words);
}

// Returns false only when there is no source or its read fails. A block may end in the middle of a
// point, because CurrentSlot_ and SlotWords_ carry the partial point over to the next block.
bool TSignalAcq::ReadAcqStream() {
    TAcqWordSource* source = PassSource();
    const std::uint16_t* words = nullptr;
    std::uint16_t n = 0;
    if (!source || !source->ReadAcqWords(words, n)) return false;
    // A block longer than MaxBlockWords raises an internal error.
    if (n > MaxBlockWords) VT_INTERNAL_ERROR(Unit, "Too many words in one block");
    // The record's points a block stores are cold by the time it comes: their lines are asked for at
    // once, so that the stores below do not each wait on memory in turn.
    for (std::size_t k = 0; k < 2; ++k)
        if (PassRecord_[k] && PassChannels_ != (k == 0 ? chCodeCh2 : chCodeCh1)) {
            // Every eighth point is requested, up to the last point this block can fill, and only
            // for records that the pass covers.
            const double* data = std::as_const(*PassRecord_[k]).Data1();
            const int end = std::min(PointsReceived_ + static_cast<int>(n), MaxSignalPoints);
            for (int i = PointsReceived_; i < end; i += 8) __builtin_prefetch(data + i, 1);
        }
    TDisplayServices& display = Shell().Display();
    // Runs are kept per block, so each block's display update begins and ends around its own
    // points.
    PlotFirst_ = PlotEnd_ = {};
    if (n > 0) display.BeginSignalLayersUpdate();
    for (int i = 0; i < n; ++i) {
        const std::uint16_t w = words[i];
        if (w == FillerWord) continue;
        // The end word flushes the queued runs, ends the pass for each record the pass covered,
        // and reports the words consumed including itself. Words after it in the block are not
        // processed.
        if (w == EndOfAcquisitionWord) {
            PlotQueued();
            if (TInstrumentLink* link = Shell().Link()) link->SetAcquisitionRunning(false);
            if (PointsReceived_ > PointsExpected_) VT_INTERNAL_ERROR(Unit, "More points than expected");
            TSignalRecords& records = *Shell().Records();
            if (PassChannels_ != chCodeCh2 && PassRecord_[0]) records.EndAcquiredPass(PassSource_[0]);
            if (PassChannels_ != chCodeCh1 && PassRecord_[1]) records.EndAcquiredPass(PassSource_[1]);
            display.EndSignalLayersUpdate();
            ShowTrigWords(i + 1);
            return true;
        }
        // Example: a both-channel pass reading a, b, c, d stores the points (a, b) and (c, d); a
        // lone a waits for its pair.
        SlotWords_[static_cast<std::size_t>(CurrentSlot_ - 2)] = w;
        if (CurrentSlot_ != LastSlot_) {
            ++CurrentSlot_;
            continue;
        }
        if (PointsReceived_ >= PointsExpected_) {
            // Surplus words are dropped, yet the end word behind them still ends the pass.
            if (!SurplusBeeped_) {
                SurplusBeeped_ = true;
                Shell().User().Beep();
            }
            continue;
        }
        CurrentSlot_ = FirstSlot_;
        if (PassChannels_ != chCodeCh2) AddAcquiredPoint(ChannelIndex1, SlotWords_[0]);
        if (PassChannels_ != chCodeCh1) AddAcquiredPoint(ChannelIndex2, SlotWords_[1]);
        ++PointsReceived_;
    }
    // A block without an end word still flushes its runs, so the display keeps up while the pass
    // goes on.
    PlotQueued();
    if (n > 0) display.EndSignalLayersUpdate();
    ShowTrigWords(n);
    return true;
}

// Points beyond MaxSignalPoints - 1 are dropped.
void TSignalAcq::AddAcquiredPoint(int channel, std::uint16_t word) {
    const int i = PointsReceived_;
    const std::size_t k = Slot(channel);
    // Words of a start this engine did not set up have no record to go to.
    if (i > MaxSignalPoints - 1 || !PassRecord_[k]) return;
    TSignalObj& rec = *PassRecord_[k];
    const double v = ScaleRawValue(channel, word);
    // Read through the const view: the writable one would count every point as changed. Only the
    // modes that keep something of the stored point read it: in a sampled pass it is cold, and its
    // read would wait on memory at every point.
    const double* data = std::as_const(rec).Data1();
    switch (StoreMode_) {
        case smAvgStab: {
            const double p = data[i];
            const int depth = std::max(AvgDepth_[k], 1);
            // Running average: at depth 1 the new value replaces the old one; at depth 4, an old
            // 1.0 and a new 2.0 store 1.25.
            rec.SetPoint(i, p + (v - p) / depth);
            break;
        }
        case smEnvFirst:
        case smEnvMinMax: {
            const double p = data[i];
            // Pairs of points: the even one the minimum, the odd one the maximum.
            if (i & 1) {
                if (v < data[i - 1]) rec.SetPoint(i - 1, v);
                else if (v > p) rec.SetPoint(i, v);
            } else if (StoreMode_ == smEnvFirst) {
                // A first-pass even point seeds both halves of its pair, and the odd point that
                // follows compares against it: 0.2 then 0.5 gives the pair (0.2, 0.5).
                rec.SetPoint(i, v);
                if (i + 1 < MaxSignalPoints) rec.SetPoint(i + 1, v);
            } else {
                // In later passes, an even value below the stored minimum lowers it, and one above
                // the stored maximum raises it.
                if (v < p) rec.SetPoint(i, v);
                else if (i + 1 < MaxSignalPoints && v > data[i + 1]) rec.SetPoint(i + 1, v);
            }
            // The pair is plotted and mask-tested together once its odd point is stored, and the
            // return skips the single-point queuing below.
            if (i & 1) {
                const int r = PassSource_[k];
                if (PassLayer_[k]) {
                    QueuePlot(k, i - 1);
                    QueuePlot(k, i);
                }
                if (MaskOnChannel_[k]) {
                    Shell().Serial().MaskTestSample(r, i - 1);
                    Shell().Serial().MaskTestSample(r, i);
                }
            }
            return;
        }
        case smEnvMax:
            // The max and min envelopes keep a stored point unless the new value goes past it.
            if (data[i] < v) rec.SetPoint(i, v);
            break;
        case smEnvMin:
            if (data[i] > v) rec.SetPoint(i, v);
            break;
        case smNone:
            break;
        default:
            rec.SetPoint(i, v);
            break;
    }
    // The layer is scaled in the record's unit: a TDR record shows rho, ohm or gain, not volts.
    if (PassLayer_[k]) QueuePlot(k, i);
    if (MaskOnChannel_[k]) Shell().Serial().MaskTestSample(PassSource_[k], i);
}

void TSignalAcq::QueuePlot(std::size_t k, int i) {
    // A point that does not continue the open run flushes that run first. Example: a run with
    // first 4 and end 6 takes point 6 and ends at 7, while point 9 flushes it and starts a new run
    // with first 9 and end 10.
    if (PlotEnd_[k] > PlotFirst_[k] && i != PlotEnd_[k]) PlotQueued();
    if (PlotEnd_[k] == PlotFirst_[k]) PlotFirst_[k] = i;
    PlotEnd_[k] = i + 1;
}

void TSignalAcq::PlotQueued() {
    for (std::size_t k = 0; k < 2; ++k) {
        const int first = PlotFirst_[k];
        const int end = PlotEnd_[k];
        // Both ends are cleared before any skip, so no stale run survives into the next block.
        PlotFirst_[k] = PlotEnd_[k] = 0;
        if (end <= first || !PassRecord_[k]) continue;
        // A stored point is not changed again within its pass: the values are the ones just stored.
        const TSignalObj& rec = *PassRecord_[k];
        // PlotValues_ is resized for each run and kept between calls.
        PlotValues_.resize(static_cast<std::size_t>(end - first));
        for (int j = first; j < end; ++j) PlotValues_[static_cast<std::size_t>(j - first)] = rec.GetPoint(j);
        Shell().Display().PutAcqPoints(PassSource_[k], first, PlotValues_);
    }
}

void TSignalAcq::ResetAccumulation() {
    // Zeroing the depths restarts stabilised averaging at depth 1, and zeroing the counts makes
    // the next envelope pass seed its record.
    AvgDepth_ = {};
    AccumCount_ = {};
}

// ------------------------------------------------------------------------------------------- the break

void TSignalAcq::BreakAcquisition(bool /*closing*/) { BreakAcquisitionHook(true); }

void TSignalAcq::BreakAcquisitionHook(bool afterBreak) {
    // The hook does nothing while the engine's own start is sending commands, or before the shell
    // is known.
    if (!Shell_ || InOwnStart_) return;
    TShell& shell = *Shell_;
    if (TInstrumentLink* link = shell.Link(); link && link->AcquisitionRunning()) {
        // BreakRunningAcquisition gets 3 while the main window closes, 1 during a stop, and 0
        // otherwise.
        const int maxReads = shell.MainWindowClosing ? 3 : shell.StopInProgress ? 1 : 0;
        link->BreakRunningAcquisition(maxReads);
        // The simulator's own mark goes with the link's.
        if (TTutorial* sim = shell.Simulator()) sim->SetAcquisitionRunning(false);
        // Flag-register reading is allowed again once the acquisition is stopped, unless the
        // program has ended.
        if (!shell.ProgramEnded) shell.FlagRegisterReadingEnabled = true;
    }
    WaitUntilMs_ = -1;
    CloseCycle();
    RestoreBrokenPasses();
    // The after-break reset runs only while acquisition stays enabled and the program goes on.
    if (shell.AcqEnabled && !shell.ProgramEnded && afterBreak) AfterAcquisitionBreak();
    // A stop ends the cycle count here: the next Run counts from 1.
    if (!shell.RunOn && !shell.SingleOn) StopReadouts();
}

void TSignalAcq::RestoreBrokenPasses() {
    TSignalRecords* records = Shell().Records();
    if (!records) return;
    TDisplayServices& display = Shell().Display();
    // Walks every record index from ssCh1 to ssCh2B2 and restores each one that the records report
    // as broken.
    for (int r = ssCh1; r <= ssCh2B2; ++r) {
        if (!records->RestoreBrokenPass(r)) continue;
        // The points the broken pass plotted go: a trace it drew into shows the restored record.
        if (Shell().ProgramEnded || !records->SignalsOn().IsOn(r) || !display.SignalLayerDrawn(r)) continue;
        display.DrawSignalLayer(r, display.SourceDisplayStyle(r), LayerPointsOf(records->Record(r)));
    }
}

void TSignalAcq::AfterAcquisitionBreak() {
    TShell& shell = Shell();
    ResetAccumulation();
    TCommandTree* tree = shell.CommandTree();
    // Measurement statistics restart only while the measurement display is on.
    if (ReadSetting(tree, AnalysisKeys.MeasDisplay) != 0) {
        shell.Display().InvalidateHisticons();
        shell.Analysis().RestartMeasStatistics();
    }
    // The eye switches the histogram off: its own mode alone decides.
    if (ReadSetting(tree, AnalysisKeys.EyeMeasure) != 0) shell.Serial().RestartEyeAccumulation();
}

// Breaks without the after-break reset, then enables reading itself, because the hook does so only
// when an acquisition was running.
void TSignalAcq::StartFlagRegisterReading() {
    if (!Shell_) return;
    Shell_->FlagRegisterMode = true;
    BreakAcquisitionHook(false);
    Shell_->FlagRegisterReadingEnabled = true;
}

void TSignalAcq::StopFlagRegisterReading() {
    Shell().FlagRegisterMode = false;
    Shell().FlagRegisterReadingEnabled = false;
}

void TSignalAcq::NotifyHandler(const THandlerKey<TMainCommandHandler>& key) {
    if (THandler* h = FindSettingAs<THandler>(Shell().CommandTree(), key)) h->NotifySwitchers();
}

// The switch is notified so that its handler's switchers follow the flag.
void TSignalAcq::StopRunMode() {
    Shell().RunOn = false;
    NotifyHandler(MainCommandKeys.Run);
}

void TSignalAcq::StopRunAndSingle() {
    StopRunMode();
    Shell().SingleOn = false;
    NotifyHandler(MainCommandKeys.StopSingle);
}

void TSignalAcq::StopReadouts() {
    // With no counted cycle nothing is shown; otherwise both readouts show the stopped state
    // before the counts are cleared.
    if (AcqCount_[0] == 0 && AcqCount_[1] == 0) return;
    Shell().Display().TopTextShowAcqState(ChannelIndex1, true);
    Shell().Display().TopTextShowAcqState(ChannelIndex2, true);
    AcqCount_ = {};
}

void TSignalAcq::AfterCycleWhenStopped() {
    Shell().FlagRegisterReadingEnabled = true;
    StopReadouts();
}

// Returns false when the trigger provides no answer.
bool TSignalAcq::PatternLockActive() {
    return Shell_ && Shell_->Trigger.PatternLockActive && Shell_->Trigger.PatternLockActive();
}

void TSignalAcq::RecheckPatternLock() {
    if (Shell_ && Shell_->Trigger.RecheckPatternLock) Shell_->Trigger.RecheckPatternLock();
}

}  // namespace vt
