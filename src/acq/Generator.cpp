/*
 * Registers the generator's settings in the command tree, keeps their enabled states consistent
 * with the chosen mode, and sends each change to the instrument as whole clock counts or raw
 * codes. FillRows hooks CreateGeneratorHandlers into the shell's registration and
 * UpdateGeneratorControls into its refresh. Each handler's AfterChange runs a *Changed or Send*
 * method: it enables or disables dependent handlers, adjusts their maximums, and sends only while
 * the shell has senders. Registered_ makes creation happen once and keeps both update methods idle
 * until then. TakingBack_ stops a zero value written back from the instrument from being queried
 * again.
 */
#include "acq/Generator.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "acq/AcqSettingKeys.h"
#include "core/CalibrationSettingKeys.h"
#include "core/CommandTree.h"
#include "core/EditHandlers.h"
#include "core/EngineeringText.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TdrSettingKeys.h"
#include "core/TimebaseSettingKeys.h"
#include "link/AdjustmentCommands.h"
#include "link/CommandSenders.h"
#include "link/InstrumentIdentity.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

constexpr int ExponentMode = 3;
constexpr double GenMaximumTime = 0.000524;
constexpr double MinimumWidth = 1.6e-8;
// Only the width's display adds this; the count sent for the width is not changed by it.
constexpr double WidthExtra = 2e-9;  // the instrument's pulse is 2 ns longer than the counted clocks
// One deskew code step in percent: 26864 shows as (26864 - 1300) * 0.0019559 ≈ 50%, and the edit's
// range 1300..52428 spans 0..100%.
constexpr double DeskewPercent = 0.0019558754498513534;
constexpr double DeskewZero = 1300;
// Offset codes map linearly onto 0..5 V: the default 1500 shows as 1500 * 5 / 65535 ≈ 0.1144 V,
// and the maximum 52428 as about 4.000 V.
constexpr double OffsetFullScale = 5;
constexpr double OffsetCodes = 65535;
// While the timebase calibration is not registered: a typical coarse step, never a division by 0.
constexpr double CoarseTBAbsent = 4.6e-9;
constexpr int TrigSourceIntClock = 2;

// The numeric edit configuration every generator edit starts from; only the format mode is fixed.
TEditConfig Numeric(double minimum, double def, double maximum, int coarseKind, double coarse, int fineKind,
                    double fine, double resolution, const char* units, int digits) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseStep = coarse, .CoarseKind = coarseKind,
            .FineStep = fine, .FineKind = fineKind, .Resolution = resolution, .Units = units,
            .FormatMode = ExponentMode, .Digits = digits};
}

std::string Eng(double v) { return FloatToEngStr(ExponentMode, 4, false, false, v); }

// A time as the nearest whole number of generator clocks, ties to even; every time setting reaches
// the instrument through this rounding.
std::int64_t Count(double time) { return RoundHalfEven(time / GenClock); }

// A count the instrument takes is never negative.
std::int64_t NotBelowZero(std::int64_t count) { return std::max<std::int64_t>(count, 0); }

}  // namespace

// Without an identity, or with one that lacks the generator option, the mode reads as off whatever
// the stored setting holds.
int GenModeEffective(TShell& shell) {
    const TInstrumentIdentityUnit* identity = shell.Identity();
    if (!identity || !identity->Identity.HasOptGenerators()) return gmOff;
    return ReadSetting(shell.CommandTree(), GeneratorOutputKeys.Mode);
}

bool IsGenPulseMode(TShell& shell) { return GenModeEffective(shell) > gmCoarseTB; }

void TGenerator::FillRows(TShell& shell) {
    shell.Registration.Add(TRegistrationRow::CreateGeneratorHandlers, [this](TShell& s) {
        if (TCommandTree* tree = s.CommandTree()) CreateGeneratorHandlers(*tree);
    });
    shell.Refresh.Add(TRefreshRow::UpdateGeneratorControls, [this](TShell&) { UpdateGeneratorControls(); });
}

bool TGenerator::ReadingCalibration() const { return Calibration_ && Calibration_->Reading(); }

// A registered value that is zero or negative falls back to the typical step, so the step-delay
// format and correction never divide by zero.
double TGenerator::CoarseTB() const {
    const double t = ReadSetting(Shell_.CommandTree(), CalibrationKeys.CoarseTB, CoarseTBAbsent);
    return t > 0 ? t : CoarseTBAbsent;
}

// ------------------------------------------------------------------------------------ registration

void TGenerator::CreateGeneratorHandlers(TCommandTree& tree) {
    // The handlers are added once; a second registration pass does nothing.
    if (Registered_) return;
    Registered_ = true;
    TSpider& root = tree.Root();
    // Adapts a no-argument action to the handler callback signature.
    const auto after = [](auto fn) { return [fn](THandler&) { fn(); }; };
    const TGeneratorOutputKeySet& keys = GeneratorOutputKeys;
    Mode_ = &root.AddRadioHandler(keys.Mode, {.Items = "Off,Step,CoarseTB,Pulse,NRZ,RZ",
                                               .AfterChange = after([this] { ModeChanged(); })});
    // Every time edit shares the upper bound GenMaximumTime and snapped 1-2-5 coarse steps; its
    // fine step and minimum follow its clock grid.
    const auto time = [&](const TRealKey& key, double minimum, double def, double grid, double resolution,
                          std::function<void()> change) {
        return &root.AddDoubleEditHandler(
            key, {.Config = Numeric(minimum, def, GenMaximumTime, skSnapped125, 1, skGrid, grid, resolution, "s", 4),
                  .AfterChange = after(std::move(change))});
    };
    PulsePeriod_ = time(keys.PulsePeriod, 8e-9, 1e-6, 8e-9, 2.4e-8, [this] { PulsePeriodChanged(); });
    NrzClock_ = time(keys.NrzClock, 8e-9, 1e-6, 8e-9, 2.4e-8, [this] { NrzClockChanged(); });
    RzClock_ = time(keys.RzClock, 1.6e-8, 1e-6, 1.6e-8, 4.8e-8, [this] { RzClockChanged(); });
    // Integer steps 0..15, shown and typed as a time: with the fallback step, 2 steps show as 9.2
    // ns, and a typed time is divided by CoarseTB back into steps.
    TEditConfig steps = Numeric(0, 2, 15, skGrid, 1, skNone, 0, 1, "", 4);
    steps.OnFormat = [this](TEditHandler&, double v) { return Eng(v * CoarseTB()) + "s"; };
    steps.OnCorrect = [this](TEditHandler&, double v) { return v / CoarseTB(); };
    StepsDelay_ = &root.AddIntEditHandler(keys.StepsDelay,
                                          {.Config = steps, .AfterChange = after([this] { SendStepDelay(); })});
    Delay_ = time(keys.Delay, 0, 8e-9, 8e-9, 2.4e-8, [this] { SendDelay(); });
    TEditConfig width = Numeric(MinimumWidth, 1e-6, GenMaximumTime, skSnapped125, 1, skGrid, 8e-9, 2.4e-8, "", 4);
    // Shows the width the instrument will produce: the value rounded to whole clocks, plus the 2
    // ns the pulse adds.
    width.OnFormat = [](TEditHandler&, double v) {
        return Eng(static_cast<double>(Count(v)) * GenClock + WidthExtra) + "s";
    };
    PulseWidth_ = &root.AddDoubleEditHandler(keys.PulseWidth,
                                             {.Config = width, .AfterChange = after([this] { WidthChanged(); })});
    Length_ = &root.AddRadioHandler(keys.Length, {.Items = "p2e7m1,p2e10m1,p2e11m1,p2e15m1",
                                                   .AfterChange = after([this] { SendPatternLength(); })});
    TrigPrbs_ = &root.AddRadioHandler(keys.TrigPrbs,
                                      {.Items = "Clock,Pattern", .AfterChange = after([this] { TrigPrbsChanged(); })});
    CreateOutput(tree, 1);
    CreateOutput(tree, 2);
}

void TGenerator::CreateOutput(TCommandTree& tree, int n) {
    TSpider& root = tree.Root();
    // The lambdas below capture a reference to this Out_ element, which lives as long as the
    // generator.
    TOutput& o = Out_[n - 1];
    const TGeneratorOutKeys& keys = GeneratorOutputKeys.Out[static_cast<std::size_t>(n - 1)];
    // Wraps an action so that a change made while the shell has no senders is not sent.
    const auto send = [this](auto fn) {
        return [this, fn](THandler&) {
            if (TInstrumentSenders* s = Shell_.Senders()) fn(*s);
        };
    };
    o.Polarity = &root.AddRadioHandler(keys.Polarity, {.Items = "Pos,Neg", .AfterChange = send([&o, n](TInstrumentSenders& s) {
                                                               s.SendGenPolarity(n, o.Polarity->GetItemIndex());
                                                           })});
    TEditConfig deskew = Numeric(1300, 26864, 52428, skGrid, 100, skGrid, 1, 1, "", 4);
    deskew.OnFormat = [](TEditHandler&, double v) { return Eng((v - DeskewZero) * DeskewPercent) + "%"; };
    deskew.OnCorrect = [](TEditHandler&, double p) { return p / DeskewPercent + DeskewZero; };
    o.Deskew = &root.AddIntEditHandler(keys.Deskew, {.Config = deskew,
                                                         .AfterChange = send([&o, n](TInstrumentSenders& s) {
                                                             s.SendGenDeskew(n, o.Deskew->GetValue());
                                                         })});
    // The offset mode decides which of Offset, PositiveZero and NegativeZero is editable (see
    // OffsetModeChanged).
    o.ModeOffset = &root.AddRadioHandler(keys.ModeOffset, {.Items = "Pos,Neg,Var", .AfterChange = [this, n](THandler&) {
                                                                   OffsetModeChanged(n);
                                                               }});
    TEditConfig offset = Numeric(1250, 1500, 52428, skGrid, 250, skGrid, 1, 1, "", 4);
    offset.OnFormat = [](TEditHandler&, double v) { return Eng(v * OffsetFullScale / OffsetCodes) + "V"; };
    offset.OnCorrect = [](TEditHandler&, double v) { return v / OffsetFullScale * OffsetCodes; };
    o.Offset = &root.AddIntEditHandler(keys.Offset, {.Config = offset,
                                                         .AfterChange = send([&o, n](TInstrumentSenders& s) {
                                                             s.SendGenOffset(n, o.Offset->GetValue());
                                                         })});
    const auto zero = [&](const TIntKey& key, bool positive) {
        return &root.AddIntEditHandler(key, {.Config = Numeric(0, 0, 65535, skGrid, 250, skGrid, 1, 1, "", 5),
                                             .AfterChange = [this, n, positive](THandler&) { ZeroChanged(n, positive); }});
    };
    const TGenZeroKeys& zeroKeys = CalibrationKeys.GenZero[static_cast<std::size_t>(n - 1)];
    o.PositiveZero = zero(zeroKeys.Positive, true);
    o.NegativeZero = zero(zeroKeys.Negative, false);
}

// ----------------------------------------------------------------------------------------- counts

int TGenerator::GenPeriodCount() const {
    // Only the pulse and pattern modes have a period; every other mode gives 0, which disables
    // Width and Delay.
    switch (GetItemIndex(Mode_)) {
        case gmPulse: return static_cast<int>(Count(PulsePeriod_->GetValue()));
        case gmNRZ: return static_cast<int>(Count(NrzClock_->GetValue()));
        case gmRZ: return static_cast<int>(Count(RzClock_->GetValue()));
        default: return 0;
    }
}

void TGenerator::WidthEnabling() {
    const int m = Mode_->GetItemIndex();
    // Width is editable only in pulse mode with a period of at least 5 clocks.
    PulseWidth_->SetDisabled(m != gmPulse || GenPeriodCount() < 5);
}

void TGenerator::DelayEnabling() {
    const int m = Mode_->GetItemIndex();
    // In a pattern mode triggered on the pattern (index 1), the delay is not editable.
    const bool pattern = (m == gmNRZ || m == gmRZ) && TrigPrbs_->GetItemIndex() == 1;
    Delay_->SetDisabled(m <= gmCoarseTB || GenPeriodCount() < 4 || pattern);
}

// ---------------------------------------------------------------------------------------- changes

void TGenerator::PulsePeriodChanged() {
    WidthEnabling();
    DelayEnabling();
    const int c = GenPeriodCount();
    // Both width and delay must leave 16 ns of the period. The width keeps at least its minimum
    // and the delay at least 0 when the period is shorter.
    const double x = c * GenClock - 1.6e-8;
    PulseWidth_->SetMaxValue(std::max(x, MinimumWidth));
    Delay_->SetMaxValue(std::max(x, 0.0));
    // The instrument takes the period as clocks minus 2, never below 0.
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenPeriod(NotBelowZero(c - 2));
}

void TGenerator::NrzClockChanged() {
    const int c = GenPeriodCount();
    Delay_->SetMaxValue(std::max((c - 2) * GenClock, 0.0));
    DelayEnabling();
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenPeriod(NotBelowZero(c - 2));
}

void TGenerator::RzClockChanged() {
    NrzClockChanged();
    // In RZ the width follows the clock: a 10-clock period sends 10 / 2 - 1 = 4.
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenWidth(NotBelowZero(GenPeriodCount() / 2 - 1));
}

void TGenerator::WidthChanged() {
    // In RZ the width comes from RzClockChanged, so the width edit is not sent.
    if (Mode_->GetItemIndex() == gmRZ) return;
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenWidth(NotBelowZero(Count(PulseWidth_->GetValue()) - 1));
}

void TGenerator::SendStepDelay() {
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenStepDelay(StepsDelay_->GetValue());
}

void TGenerator::SendDelay() {
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenDelay(Count(Delay_->GetValue()));
}

void TGenerator::SendPatternLength() {
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenPatternLength(Length_->GetItemIndex());
}

void TGenerator::TrigPrbsChanged() {
    DelayEnabling();
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenTrigger(TrigPrbs_->GetItemIndex());
}

void TGenerator::ModeChanged() {
    const int m = Mode_->GetItemIndex();
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenMode(m);
    // The order matters: the mode is sent first, then enabling is settled, then the trigger
    // coupling runs, and only then are period and width resent for the new mode.
    PulsePeriod_->SetDisabled(m < gmPulse);
    StepsDelay_->SetDisabled(m != gmStep);
    DelayEnabling();
    WidthEnabling();
    const bool pattern = m == gmNRZ || m == gmRZ;
    Length_->SetDisabled(!pattern);
    TrigPrbs_->SetDisabled(!pattern);
    TriggerCoupling();
    switch (m) {
        case gmPulse: PulsePeriodChanged(), WidthChanged(); break;
        case gmNRZ: NrzClockChanged(), WidthChanged(); break;
        case gmRZ: RzClockChanged(); break;
        default: break;
    }
    // Step mode needs at least 2 steps; a smaller stored value is raised to 2.
    if (m == gmStep && StepsDelay_->GetValue() < 2) StepsDelay_->SetValue(2);
}

void TGenerator::TriggerCoupling() {
    TCommandTree* tree = Shell_.CommandTree();
    auto* source = FindSettingAs<TRadioSwHandler>(tree, TriggerKeys.Source);
    const int effective = GenModeEffective(Shell_);
    // In the pulse and pattern modes the generator drives the trigger, so all four trigger
    // handlers are disabled and left disabled.
    if (effective > gmCoarseTB) {
        for (THandler* h : {FindSettingAs<THandler>(tree, TriggerKeys.Source), FindSettingAs<THandler>(tree, TriggerKeys.ExtLevel),
                            FindSettingAs<THandler>(tree, TriggerKeys.IntRate), FindSettingAs<THandler>(tree, TriggerKeys.Slope)})
            if (h) h->SetDisabled(true);
        return;
    }
    // Only the source handler is re-enabled here; the trigger's own source-change hook then
    // settles the rest.
    if (source) source->SetDisabled(false);
    if (Shell_.Trigger.SourceChanged) Shell_.Trigger.SourceChanged();
    // Step and CoarseTB force the trigger source to the internal clock item.
    if ((effective == gmStep || effective == gmCoarseTB) && source) source->SetItemIndex(TrigSourceIntClock);
}

void TGenerator::OffsetModeChanged(int n) {
    TOutput& o = Out_[n - 1];
    const int m = o.ModeOffset->GetItemIndex();
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenOffsetMode(n, m);
    const bool d = o.ModeOffset->IsDisabled();
    // When the mode handler itself is disabled, all three are disabled. Otherwise Var (2) opens
    // Offset, Pos (0) the positive zero and Neg (1) the negative zero.
    o.Offset->SetDisabled(d || m != 2);
    o.PositiveZero->SetDisabled(d || m != 0);
    o.NegativeZero->SetDisabled(d || m != 1);
}

void TGenerator::ZeroChanged(int n, bool positive) {
    // Changes made while reading calibration, or by the write-back below, are neither marked nor
    // queried.
    if (ReadingCalibration() || TakingBack_) return;
    if (Calibration_) Calibration_->FlashChange().SetCalibrChanged(true);
    TInstrumentLink* link = Shell_.Link();
    if (!link || !link->IsInstrumentConnected()) return;
    TIntEditHandler* zero = positive ? Out_[n - 1].PositiveZero : Out_[n - 1].NegativeZero;
    const std::int32_t value = zero->GetValue();
    const std::string query = "Gen:Out" + std::to_string(n) + ":" + (positive ? "PosZero" : "NegZero");
    // The instrument answers with the value it accepted. If it accepts 39990 for a requested
    // 40000, the edit is set to 39990.
    const std::int32_t accepted = link->QueryIntParam(query, value);
    // An unreadable reply is no value of the instrument's.
    if (accepted == QueryFailedInt || accepted == value) return;
    // The flag makes the AfterChange fired by this SetValue return at once instead of querying
    // again.
    TakingBack_ = true;
    zero->SetValue(accepted);
    TakingBack_ = false;
}

// ---------------------------------------------------------------------------------------- refresh

void TGenerator::UpdateGeneratorControls() {
    if (!Registered_) return;
    // Replays every generator setting to the instrument, with the mode first so that enabling and
    // limits are settled before the dependent values are sent.
    ModeChanged();
    SendStepDelay();
    SendDelay();
    WidthChanged();
    SendPatternLength();
    TrigPrbsChanged();
    for (int n = 1; n <= 2; ++n) {
        TOutput& o = Out_[n - 1];
        if (TInstrumentSenders* s = Shell_.Senders()) {
            s->SendGenPolarity(n, o.Polarity->GetItemIndex());
            s->SendGenDeskew(n, o.Deskew->GetValue());
        }
        OffsetModeChanged(n);
        if (TInstrumentSenders* s = Shell_.Senders()) s->SendGenOffset(n, o.Offset->GetValue());
    }
}

void TGenerator::UpdateGeneratorOutputs() {
    const TInstrumentIdentityUnit* identity = Shell_.Identity();
    // Does nothing before registration or without the generator option.
    if (!Registered_ || !identity || !identity->Identity.HasOptGenerators()) return;
    TCommandTree* tree = Shell_.CommandTree();
    const bool active = Shell_.Serial().IsTdrActive();
    const auto feeds = [&](std::string_view generator) {
        if (!active) return false;
        for (const TTdrChannelKeys& keys : TdrKeys.Channel) {
            const auto* h = FindSetting(tree, keys.Destination);
            // A channel whose destination list lacks the generator's name never matches, because
            // FindItem below 0 is rejected first.
            if (h && h->FindItem(generator) >= 0 && h->GetItemIndex() == h->FindItem(generator)) return true;
        }
        return false;
    };
    const bool g1 = feeds("G1");
    const bool g2 = feeds("G2");
    Mode_->SetDisabled(g1 || g2);
    // While TDR feeds a generator, the mode is locked to Step and the fed output's polarity to Neg
    // (index 1). An output not fed is re-enabled.
    if (g1 || g2) Mode_->SetItemIndex(gmStep);
    Out_[0].Polarity->SetDisabled(g1);
    if (g1) Out_[0].Polarity->SetItemIndex(1);
    Out_[1].Polarity->SetDisabled(g2);
    if (g2) Out_[1].Polarity->SetItemIndex(1);
}

}  // namespace vt
