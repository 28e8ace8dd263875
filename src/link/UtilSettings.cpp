/*
 * Registers the command-tree handlers for the utility settings: the calibrator voltage, the clock
 * period, the calibration schedule, the generator routing and four pattern generators. It keeps
 * their enabling, limits and values in step with each other. Each handler's AfterChange callback
 * calls one of the *Changed helpers, which look handlers up by key in the shell's command tree;
 * most of them do nothing when a handler is missing. The Refresh, Apply, Restrict and SetChannel
 * functions only adjust handlers that CreateUtilHandlers has already registered. Changes that
 * affect the generated output also ask the demo simulator, if there is one, to rebuild its pattern
 * generators.
 */
#include "link/UtilSettings.h"

#include <cmath>
#include <memory>

#include "core/BitRates.h"
#include "core/CalibrationSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DotNumberText.h"
#include "core/GeneratorSettingKeys.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TimebaseSettingKeys.h"
#include "link/CommandSenders.h"
#include "link/DemoSimulator.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"
#include "link/UtilSettingKeys.h"

namespace vt {

namespace {

constexpr int TrigSourceIntClock = 2;
constexpr int ExponentMode = 3;  // engineering form: a prefix for each power of a thousand
// These are indices into the VCalMode items "Off,DC,UniMeander,BiMeander" registered in
// CreateUtilHandlers.
enum : int { vcalOff = 0, vcalBiMeander = 3 };
// This is the index of Clock in the HCalMode items "Off,Clock,IntChan,IntChShift".
enum : int { hcalClock = 1 };
// These are the bits of the CalibrWhen check list, in its item order PowerOn, Period, Temperat.
enum : std::uint32_t { calPowerOn = 1, calPeriod = 2, calTemperat = 4 };
constexpr std::uint32_t OffItem = 1;  // item "Off" of the routings

TCommandTree& Tree(TShell& shell) { return *shell.CommandTree(); }

template <class H, class K>
H* Find(TShell& shell, const K& key) {
    return FindSettingAs<H>(shell.CommandTree(), key);
}

void Reconfigure(TShell& shell) {
    // Without a simulator nothing is rebuilt.
    if (TTutorial* simulator = shell.Simulator()) simulator->DemoSetupPatternGenerators();
}

// False when the shell has no link.
bool Connected(TShell& shell) { return shell.Link() && shell.Link()->IsInstrumentConnected(); }

void SetEnabled(THandler* h, bool enabled) {
    if (h) h->SetDisabled(!enabled);
}

// Algorithm of the calibrator mode: the voltage's enabling, limits and display.
void CalibratorModeChanged(TShell& shell) {
    auto* mode = Find<TRadioSwHandler>(shell, UtilKeys.VCalMode);
    auto* volt = Find<TDoubleEditHandler>(shell, UtilKeys.VCalVolt);
    if (!mode || !volt) return;
    // The voltage is editable in every mode except Off.
    volt->SetDisabled(mode->GetItemIndex() == vcalOff);
    // In BiMeander mode a negative voltage is flipped, for example -0.3 becomes 0.3, the minimum
    // becomes 0 and a custom display format is set.
    if (mode->GetItemIndex() == vcalBiMeander) {
        if (volt->GetValue() < 0) volt->SetValue(-volt->GetValue());
        volt->SetMinValue(0);
        volt->SetDefaultValue(0.2);
        volt->SetOnFormat([](TEditHandler&, double v) { return "\xC2\xB1" + FloatToStrDot(v) + "V"; });
    } else {
        volt->SetMinValue(-1);
        volt->SetDefaultValue(0);
        // Clearing the formatter restores the default display.
        volt->SetOnFormat({});
    }
}

// Algorithm of the clock mode: the period's enabling and its minimum by the trigger source.
void ClockModeChanged(TShell& shell) {
    auto* mode = Find<TRadioSwHandler>(shell, UtilKeys.HCalMode);
    auto* period = Find<TDoubleEditHandler>(shell, UtilKeys.ClcPeriod);
    if (!mode || !period) return;
    // The period is editable only in Clock mode.
    period->SetDisabled(mode->GetItemIndex() != hcalClock);
    const bool intClock = ReadSetting(shell.CommandTree(), TriggerKeys.Source, 0) == TrigSourceIntClock;
    // With any other trigger source the minimum returns to 8e-8. With the internal clock in Clock
    // mode, the period takes the trigger's internal rate and the floor rises to 1e-5. With the
    // internal clock in other modes, the limits are left as they were.
    if (!intClock) {
        period->SetMinValue(8e-8);
    } else if (mode->GetItemIndex() == hcalClock) {
        period->SetMinValue(1e-5);
        period->SetValue(ReadSetting(shell.CommandTree(), TriggerKeys.IntRate, 1e-5));
    }
}

void ClockPeriodChanged(TShell& shell, TDoubleEditHandler& h) {
    // A spin step snaps the value to the next ladder rung, for example stepping up from 3e-7 gives
    // 4e-7; this is skipped while RunActive is true.
    if (h.StepDirection() != 0 && !h.RunActive()) h.SetValue(ClcPeriodLadder(h.GetValue(), h.StepDirection() == 1));
    const TWhoChanged who = h.GetWhoChangedRaw();
    // Only changes made through the switcher, a remote command or a command list are passed on.
    if (who != wcvSwitcher && who != wcvRemote && who != wcvCommandList) return;
    // With the internal clock as trigger source, the trigger's own rate setting takes the value;
    // otherwise the rate goes out through the shell's senders, when there are any.
    if (ReadSetting(shell.CommandTree(), TriggerKeys.Source, 0) == TrigSourceIntClock) {
        if (auto* rate = Find<TEditHandler>(shell, TriggerKeys.IntRate)) rate->SetValue(h.GetValue());
    } else if (TInstrumentSenders* senders = shell.Senders()) {
        senders->SendTrigIntRate(h.GetValue());
    }
}

void ScheduleChanged(TShell& shell) {
    // Each edit follows its own bit in the check mask; for example, mask 5 (PowerOn and Temperat)
    // enables only the temperature edit.
    const std::uint32_t mask = GetMask(Find<TCheckSwHandler>(shell, CalibrationKeys.CalibrWhen));
    SetEnabled(Find<THandler>(shell, CalibrationKeys.CalPeriod), (mask & calPeriod) != 0);
    SetEnabled(Find<THandler>(shell, CalibrationKeys.TempChange), (mask & calTemperat) != 0);
}

void RoutingChanged(TShell& shell, TRadioSwHandler& routing) {
    // The routing items are Off,A,B,C,D, so index g in 1..4 sets the Select list (A..D) to g-1,
    // while Off leaves the selection alone.
    const int generator = routing.GetItemIndex();
    if (generator >= 1 && generator <= 4)
        if (auto* select = Find<TRadioSwHandler>(shell, GeneratorKeys.Select)) select->SetItemIndex(generator - 1);
    Reconfigure(shell);
}

void StandardRateChanged(TShell& shell, int g) {
    const TGeneratorKeys* keys = GeneratorKeysOf(g);
    if (!keys) return;
    auto* stdFreq = Find<TRadioSwHandler>(shell, keys->StdFreq);
    // Item 0 is Custom, so nothing happens for Custom or a disabled list; item i maps to standard
    // rate i-1, and an index beyond the rate table is ignored.
    if (!stdFreq || stdFreq->IsDisabled() || stdFreq->GetItemIndex() == 0) return;
    const TBitRateValue& rates = StandardBitRates();
    const int i = stdFreq->GetItemIndex() - 1;
    if (i < rates.Count())
        if (auto* f = Find<TEditHandler>(shell, keys->Frequency)) f->SetValue(rates.GetRate(i));
}

// A generator's waveform; none (0) for another number.
int GeneratorWaveform(TShell& shell, int g) {
    const TGeneratorKeys* keys = GeneratorKeysOf(g);
    return keys ? ReadSetting(shell.CommandTree(), keys->Waveform, 0) : 0;
}

void WaveformChanged(TShell& shell, int g) {
    const int w = GeneratorWaveform(shell, g);
    // Pulse enables the width; Pulse or PRBS enable the shape edits; only PRBS enables the PRBS
    // lists and the standard rate; TDR and TDT disable amplitude and frequency.
    const bool pulse = w == gwPulse, prbs = w == gwPrbs, tdrTdt = w == gwTdr || w == gwTdt;
    if (const TGeneratorKeys* k = GeneratorKeysOf(g)) {
        SetEnabled(Find<THandler>(shell, k->PulseWidth), pulse);
        for (const TRealKey* s : {&k->RiseTime, &k->FallTime, &k->PosOvershot, &k->NegOvershot, &k->Droop})
            SetEnabled(Find<THandler>(shell, *s), pulse || prbs);
        for (const TChoiceKey* s : {&k->StdFreq, &k->PrbsMode, &k->PrbsTrigger, &k->PrbsLength})
            SetEnabled(Find<THandler>(shell, *s), prbs);
        SetEnabled(Find<THandler>(shell, k->Amplitude), !tdrTdt);
        SetEnabled(Find<THandler>(shell, k->Frequency), !tdrTdt);
    }
    Reconfigure(shell);
}

// The argument order differs from the field order, because here each step kind comes before its
// step.
TEditConfig Numeric(double lo, double def, double hi, int coarseKind, double coarse, int fineKind, double fine,
                    double resolution, const char* units) {
    return TEditConfig{.Minimum = lo, .Default = def, .Maximum = hi, .CoarseStep = coarse, .CoarseKind = coarseKind,
                       .FineStep = fine, .FineKind = fineKind, .Resolution = resolution, .Units = units};
}

// GeneratorKeysOf(g) is dereferenced without a check, so g must name a generator; the callers pass
// 1..4.
void RegisterGenerator(TShell& shell, int g) {
    TSpider& root = Tree(shell).Root();
    const TGeneratorKeys& k = *GeneratorKeysOf(g);
    // Edits that change the generated waveform pass this callback so the simulator's patterns are
    // rebuilt.
    auto sim = [&shell](THandler&) { Reconfigure(shell); };
    auto real = [&](const TRealKey& key, const TEditConfig& config, THandlerCallback after = {}) {
        root.AddDoubleEditHandler(key, {.Config = config, .AfterChange = std::move(after)});
    };
    auto integer = [&](const TIntKey& key, const TEditConfig& config, THandlerCallback after = {}) {
        root.AddIntEditHandler(key, {.Config = config, .AfterChange = std::move(after)});
    };
    root.AddRadioHandler(k.Waveform, {.Items = "Sinewave,Pulse,PRBS,TDR,TDT",
                                      .AfterChange = [&shell, g](THandler&) { WaveformChanged(shell, g); }});
    real(k.Amplitude, Numeric(0.001, 1, 2, sk125, 0, skProportional, 0.005, 0.0005, "V"));
    real(k.Frequency, Numeric(50, 1e9, 5e10, sk125, 0, skProportional, 0.005, 1, "Hz"), [&shell, g](THandler& h) {
        Reconfigure(shell);
        // A frequency set by anything other than the program switches StdFreq back to Custom.
        if (h.GetWhoChangedRaw() != wcvProgram)
            if (auto* stdFreq = Find<TRadioSwHandler>(shell, GeneratorKeysOf(g)->StdFreq)) stdFreq->SetItemIndex(0);
    });
    integer(k.TdrOvershot, Numeric(0, 10, 50, skGrid, 5, skGrid, 1, 1, "%"));
    integer(k.TdrSkol, Numeric(-20, 0, 20, skGrid, 5, skGrid, 1, 1, "%"));
    root.AddRadioHandler(k.TdrCircuit, {.Items = "Off,Open,Short,R50,Rx,RR5015050,Lx,Cx"});
    root.AddRadioHandler(k.TdtCircuit, {.Items = "Off,Stimul,DB6NS3,RR5015050,Lx,Cx"});
    real(k.Jitter, Numeric(1e-14, 1e-12, 5e-5, skProportional, 0.1, skProportional, 0.01, 1e-14, "s"));
    real(k.PulseWidth, Numeric(2e-11, 1e-9, 0.0005, sk125, 0, skProportional, 0.01, 1e-12, "s"), sim);
    real(k.RiseTime, Numeric(1e-11, 1e-10, 0.0001, sk125, 0, skProportional, 0.01, 1e-12, "s"), sim);
    real(k.FallTime, Numeric(1e-11, 1e-10, 0.0001, sk125, 0, skProportional, 0.01, 1e-12, "s"), sim);
    real(k.Phase, Numeric(-180, 0, 180, skGrid, 15, skGrid, 0.5, 0.1, "\xC2\xB0"));
    real(k.DeltaPhase, Numeric(-5, 0, 5, skGrid, 0.05, skGrid, 0.001, 0.0001, "\xC2\xB0"));
    real(k.Offset, Numeric(-1, 0, 1, skGrid, 0.01, skGrid, 0.0005, 0.0001, "V"));
    // Millivolts of noise read "2 mV" as every other voltage does, not "0.002 V".
    TEditConfig noise = Numeric(0.0001, 0.001, 0.1, skProportional, 0.1, skProportional, 0.01, 0.0001, "V");
    noise.FormatMode = ExponentMode;
    real(k.Noise, noise);
    real(k.PosOvershot, Numeric(-70, 0, 300, skGrid, 5, skGrid, 0.1, 0.01, "%"), sim);
    real(k.NegOvershot, Numeric(-29, 0, 300, skGrid, 5, skGrid, 0.1, 0.01, "%"), sim);
    real(k.Droop, Numeric(-10, 0, 70, skGrid, 5, skGrid, 0.1, 0.01, "%"), sim);
    // Custom comes first as item 0, before the standard rates, which matches the index shift in
    // StandardRateChanged.
    auto& stdFreq = root.AddRadioHandler(k.StdFreq, {.Items = "Custom," + StandardBitRates().GetListText(),
                                                     .AfterChange = [&shell, g](THandler&) { StandardRateChanged(shell, g); }});
    // Generators 1 and 2 start with the standard-rate list disabled.
    if (g <= 2) stdFreq.SetDisabled(true);
    root.AddRadioHandler(k.PrbsMode, {.Items = "NRZ,RZ", .AfterChange = sim});
    root.AddRadioHandler(k.PrbsTrigger, {.Items = "Takt,Kadr"});
    root.AddRadioHandler(k.PrbsLength, {.Items = "5,7,11,15", .AfterChange = sim});
    root.AddRadioHandler(k.PrbsLenMode, {.Items = "2NMinus1,2PowerN", .AfterChange = sim});
    real(k.PeriodJitter, Numeric(0, 5, 50, skGrid, 1, skGrid, 0.1, 0.05, "%"));
    real(k.InterSymbIJ, Numeric(-25, 0, 25, skGrid, 1, skGrid, 0.1, 0.05, "%"), sim);
    real(k.DutyCycleDist, Numeric(-20, 0, 20, skGrid, 2, skGrid, 0.1, 0.05, "%"), sim);
    real(k.SubRateJit, Numeric(0, 5, 25, skGrid, 1, skGrid, 0.1, 0.05, "%"), sim);
    integer(k.SubRateDiv, Numeric(2, 8, 32, skGrid, 1, skGrid, 1, 1, ""), sim);
}

}  // namespace

// Reruns the clock-mode logic so the period's enabling and minimum follow the current trigger
// source.
void ApplyUtilClockLimits(TShell& shell) { ClockModeChanged(shell); }

// Moves a clock period along the ladder 8e-8, 2e-7, 4e-7, 1e-6, then 2, 5 and 10 times each power
// of ten. A value near a rung, within the gaps below 1e-6 or within 1e-9 above, is returned
// unchanged. For example, stepping up from 3e-6 passes 1e-6 and 2e-6, finds 3e-6 below 5e-6 and
// returns 5e-6; stepping down returns 2e-6. After 40 rungs, v is returned as it is.
double ClcPeriodLadder(double v, bool up) {
    if (v < 1.99e-7) return up ? 2e-7 : 8e-8;
    if (v >= 2.01e-7 && v < 3.99e-7) return up ? 4e-7 : 2e-7;
    if (v >= 4.01e-7 && v < 9.99e-7) return up ? 1e-6 : 4e-7;
    if (v < 1.001e-6) return v;  // within the tolerance of 2e-7, 4e-7 or 1e-6
    // 1e-6, 2e-6, 5e-6, 1e-5 ...: the ladder values around v.
    double below = 1e-6;
    for (int k = 0; k < 40; ++k) {
        // The repeating factors 2, 2.5 and 2 give the rungs 1, 2 and 5 in each decade.
        static constexpr double Factors[] = {2, 2.5, 2};
        const double above = below * Factors[k % 3];
        if (std::fabs(v - below) <= 1e-9 || std::fabs(v - above) <= 1e-9) return v;
        if (v < above) return up ? above : below;
        below = above;
    }
    return v;
}

void CreateUtilHandlers(TShell& shell) {
    TSpider& root = Tree(shell).Root();
    // The link state at registration time picks the schedule's initial mask and the routings'
    // initial items; ApplyGssDefaultsForLink sets the same values again later.
    const bool connected = Connected(shell);
    // Choosing a language only raises the shell's LanguageSwitchRequest flag here.
    root.AddRadioHandler(UtilKeys.Lang, {.Items = "1",
                                         .AfterChange = [&shell](THandler&) { shell.LanguageSwitchRequest = true; }});
    root.AddRadioHandler(UtilKeys.VCalMode, {.Items = "Off,DC,UniMeander,BiMeander",
                                           .AfterChange = [&shell](THandler&) { CalibratorModeChanged(shell); }});
    root.AddDoubleEditHandler(UtilKeys.VCalVolt, {.Config = Numeric(-1, 0, 1, skLinear, 0.025, skGrid, 0.001, 0.0001, "V")});
    root.AddRadioHandler(UtilKeys.HCalMode, {.Items = "Off,Clock,IntChan,IntChShift",
                                           .AfterChange = [&shell](THandler&) { ClockModeChanged(shell); }});
    root.AddDoubleEditHandler(UtilKeys.ClcPeriod,
                              {.Config = Numeric(8e-8, 1e-5, 0.002, skGrid, 4e-8, skGrid, 4e-8, 4e-8, "s"),
                               .AfterChange = [&shell](THandler& h) {
                                   // The cast holds because this callback is attached only to the
                                   // double edit registered just above.
                                   ClockPeriodChanged(shell, static_cast<TDoubleEditHandler&>(h));
                               }});
    // The schedule and the routing start by whether an instrument is connected.
    root.Add(CalibrationKeys.CalibrWhen,
             std::make_unique<TCheckSwHandler>(TCheckOptions{.Items = "PowerOn,Period,Temperat",
                                                             .InitialMask = connected ? (calPowerOn | calTemperat) : 0u,
                                                             .AfterChange = [&shell](THandler&) { ScheduleChanged(shell); }}));
    root.AddDoubleEditHandler(CalibrationKeys.CalPeriod, {.Config = Numeric(0.25, 4, 16, skPowerOf2, 0, skNone, 0, 0.01, "h")});
    root.AddDoubleEditHandler(CalibrationKeys.TempChange,
                              {.Config = Numeric(0.5, 3, 10, skGrid, 1, skGrid, 0.5, 0.01, "\xC2\xB0" "C")});
    // When connected, both routings start on Off. When not connected, channel 1 starts on A,
    // channel 2 on B, and Off (item 0, bit 1) is disabled.
    for (int ch = 0; ch < 2; ++ch)
        root.Add(ch == 0 ? GeneratorKeys.RoutingCh1 : GeneratorKeys.RoutingCh2,
                 std::make_unique<TRadioSwHandler>(TRadioOptions{
                     .Items = "Off,A,B,C,D", .Initial = connected ? 0 : ch + 1, .DisabledMask = connected ? 0u : OffItem,
                     .AfterChange = [&shell](THandler& h) { RoutingChanged(shell, static_cast<TRadioSwHandler&>(h)); }}));
    root.AddRadioHandler(GeneratorKeys.Select, {.Items = "A,B,C,D"});
    for (int g = 1; g <= 4; ++g) RegisterGenerator(shell, g);
}

// Reruns the dependent-state helpers so that handlers whose values were loaded get matching
// enabling and limits.
void RefreshUtilHandlers(TShell& shell, bool ch1Shown) {
    CalibratorModeChanged(shell);
    ClockModeChanged(shell);
    ScheduleChanged(shell);
    const TInstrumentIdentityUnit* identity = shell.Identity();
    const bool generators = identity && identity->Identity.HasOptGenerators();
    for (int g = 1; g <= 4; ++g) {
        if (auto* w = Find<TRadioSwHandler>(shell, GeneratorKeysOf(g)->Waveform)) {
            // TDR stays disabled in every generator's waveform list unless the identity reports
            // the generators option; other disabled bits are kept.
            const std::uint32_t tdr = 1u << gwTdr;
            w->SetDisabledMask(generators ? (w->GetDisabledMask() & ~tdr) : (w->GetDisabledMask() | tdr));
        }
        WaveformChanged(shell, g);
        StandardRateChanged(shell, g);
    }
    // When ch1Shown is true, the selected generator is reset to A.
    if (ch1Shown)
        if (auto* select = Find<TRadioSwHandler>(shell, GeneratorKeys.Select)) select->SetItemIndex(0);
}

void ApplyGssDefaultsForLink(TShell& shell) {
    // Applies the same link-dependent routing values as CreateUtilHandlers, and when not connected
    // also clears the calibration schedule.
    const bool connected = Connected(shell);
    for (int ch = 0; ch < 2; ++ch) {
        auto* routing = Find<TRadioSwHandler>(shell, ch == 0 ? GeneratorKeys.RoutingCh1 : GeneratorKeys.RoutingCh2);
        if (!routing) continue;
        routing->SetDisabledMask(connected ? (routing->GetDisabledMask() & ~OffItem) : (routing->GetDisabledMask() | OffItem));
        routing->SetItemIndex(connected ? 0 : ch + 1);
    }
    if (!connected)
        if (auto* when = Find<TCheckSwHandler>(shell, CalibrationKeys.CalibrWhen)) when->SetMask(0);
}

int GetSelectedGssWaveform(TShell& shell) {
    // Select holds 0..3 for A..D, so adding 1 gives the generator number; a missing setting reads
    // as generator 1.
    const int g = ReadSetting(shell.CommandTree(), GeneratorKeys.Select, 0) + 1;
    return GeneratorWaveform(shell, g);
}

// Kind 1 allows only TDR: a TDT selection moves to TDR and TDT is disabled. Kind 2 does the
// reverse. Any other kind enables both. Other disabled bits are kept.
void RestrictGssWaveformsForTdr(TShell& shell, int kind) {
    const std::uint32_t tdr = 1u << gwTdr, tdt = 1u << gwTdt;
    for (int g = 1; g <= 4; ++g) {
        auto* w = Find<TRadioSwHandler>(shell, GeneratorKeysOf(g)->Waveform);
        if (!w) continue;
        std::uint32_t mask = w->GetDisabledMask() & ~(tdr | tdt);
        if (kind == 1) {
            if (w->GetItemIndex() == gwTdt) w->SetItemIndex(gwTdr);
            mask |= tdt;
        } else if (kind == 2) {
            if (w->GetItemIndex() == gwTdr) w->SetItemIndex(gwTdt);
            mask |= tdr;
        }
        w->SetDisabledMask(mask);
    }
}

namespace {
// Channel 3 uses the second routing and any other channel the first; the routing item gives the
// generator (1..4 for A..D), so Off or an unread routing (0) changes nothing.
void SetCircuit(TShell& shell, int channel, int value, TChoiceKey TGeneratorKeys::*circuit) {
    const int g = ReadSetting(shell.CommandTree(), channel == 3 ? GeneratorKeys.RoutingCh2 : GeneratorKeys.RoutingCh1, 0);
    if (g < 1 || g > 4) return;
    if (auto* h = Find<TRadioSwHandler>(shell, GeneratorKeysOf(g)->*circuit)) h->SetItemIndex(value);
}
}  // namespace

// Sets the TDR circuit of the generator routed to the channel; the next function sets the TDT
// circuit through the same routing.
void SetChannelGeneratorFlag(TShell& shell, int channel, int value) { SetCircuit(shell, channel, value, &TGeneratorKeys::TdrCircuit); }
void SetChannelGeneratorFlag2(TShell& shell, int channel, int value) { SetCircuit(shell, channel, value, &TGeneratorKeys::TdtCircuit); }

}  // namespace vt
