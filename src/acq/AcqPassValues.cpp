/*
 * Answers per-channel, timebase, trigger, display, mask and TDR values by reading the shell's
 * command tree on each call, so each answer follows the current settings. Channel getters pick
 * their key by member pointer. For an index that is neither input channel, they return the first
 * channel key set's start value without reading the tree. The serial services' TDR state overrides
 * attenuation and units. HorizontalUnit yields the unit codes that TimeToUnit converts time into.
 */
#include "acq/AcqPassValues.h"

#include <cmath>

#include "acq/SignalSources.h"
#include "acq/TdrUnits.h"
#include "core/BitRates.h"
#include "core/ChannelSettingKeys.h"
#include "core/DisplaySettingKeys.h"
#include "core/GeneratorSettingKeys.h"
#include "core/SettingReaders.h"
#include "core/TdrSettingKeys.h"
#include "core/TimebaseSettingKeys.h"
#include "core/Shell.h"

namespace vt {

namespace {

bool IsInputChannel(int channel) { return channel == ChannelIndex1 || channel == ChannelIndex2; }

// A real setting of an input channel; another index reads as the start value.
double ChannelReal(TShell& shell, int channel, TRealKey TChannelKeys::*setting) {
    if (!IsInputChannel(channel)) return (ChannelKeySet[0].*setting).Start;
    return ReadSetting(shell.CommandTree(), ChannelKeys(channel).*setting);
}

// Same rule as ChannelReal, for choice keys.
int ChannelChoice(TShell& shell, int channel, TChoiceKey TChannelKeys::*setting) {
    if (!IsInputChannel(channel)) return (ChannelKeySet[0].*setting).Start;
    return ReadSetting(shell.CommandTree(), ChannelKeys(channel).*setting);
}

constexpr int ModeB = 2;

}  // namespace

double TAcqPassValues::Scale(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::Scale); }
double TAcqPassValues::Offset(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::Offset); }
double TAcqPassValues::RhoScale(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::RhoScale); }
double TAcqPassValues::RhoOffset(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::RhoOffset); }
double TAcqPassValues::OhmScale(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::OhmScale); }
double TAcqPassValues::OhmOffset(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::OhmOffset); }
double TAcqPassValues::GainScale(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::GainScale); }
double TAcqPassValues::GainOffset(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::GainOffset); }

// A channel in any non-zero TDR state has factor 1. Otherwise AttenUnit 1 reads the ratio, and
// AttenUnit 2 converts decibels as 10^(dB/20), so 20 dB gives 10. Other units give 1.
double TAcqPassValues::AttenuationFactor(int channel) const {
    if (Shell_.Serial().TdrChannelState(channel) != 0) return 1;
    switch (ChannelChoice(Shell_, channel, &TChannelKeys::AttenUnit)) {
        case 1: return ChannelReal(Shell_, channel, &TChannelKeys::AttenRatio);
        case 2: return std::pow(10.0, ChannelReal(Shell_, channel, &TChannelKeys::AttenDB) / 20);
        default: return 1;
    }
}

// TDR states 1, 2 and 3 give Rho, Ohm and an empty unit. Outside them, AttenUnit 0 gives V;
// otherwise the dimension choice picks V, W or A, and any other index gives ?.
std::string TAcqPassValues::UnitText(int channel) const {
    switch (Shell_.Serial().TdrChannelState(channel)) {
        case 1: return "Rho";
        case 2: return "Ohm";
        case 3: return "";
        default: break;
    }
    if (ChannelChoice(Shell_, channel, &TChannelKeys::AttenUnit) == 0) return "V";
    static const char* const Dimens[] = {"V", "W", "A", "?"};
    const int d = ChannelChoice(Shell_, channel, &TChannelKeys::AttenDimens);
    return Dimens[d >= 0 && d < 4 ? d : 3];
}

double TAcqPassValues::Deskew(int channel) const { return ChannelReal(Shell_, channel, &TChannelKeys::Deskew); }

bool TAcqPassValues::ChannelDisplayed(int channel) const {
    // Non-input indexes use the first key set's start value, as ChannelReal does.
    if (!IsInputChannel(channel)) return ChannelKeySet[0].Display.Start;
    return ReadSetting(Shell_.CommandTree(), ChannelKeys(channel).Display);
}

bool TAcqPassValues::ChannelSimulated(int channel) const {
    TCommandTree* tree = Shell_.CommandTree();
    // Any channel other than ChannelIndex2 reads the Ch1 routing. An on/off switch is tried first;
    // failing that, any non-zero choice (default 0) counts as simulated.
    const TChoiceKey& key = channel == ChannelIndex2 ? GeneratorKeys.RoutingCh2 : GeneratorKeys.RoutingCh1;
    // A bench without generators may give the channel a plain switch instead.
    if (const auto* on = FindSettingAs<TOnOffHandler>(tree, key)) return on->GetOn();
    return ReadSetting(tree, key, 0) != 0;
}

int TAcqPassValues::TimebaseMode() const { return ReadSetting(Shell_.CommandTree(), TimebaseKeys.Mode); }

bool TAcqPassValues::DualDelay() const {
    // Dual delay requires mode B as well as the setting.
    return TimebaseMode() == ModeB && ReadSetting(Shell_.CommandTree(), TimebaseKeys.DualDel);
}

double TAcqPassValues::ActiveTimeScale() const {
    TCommandTree* tree = Shell_.CommandTree();
    // Only the first entry of ScaleB or ScaleA is used.
    return TimebaseMode() == ModeB ? ReadSetting(tree, TimebaseKeys.ScaleB[0]) : ReadSetting(tree, TimebaseKeys.ScaleA[0]);
}

double TAcqPassValues::TimeOrigin(int channel, int timebase) const {
    const double deskew = Deskew(channel);
    // Outside mode B the origin is just the deskew. In mode B it is ScaleA[0] × (Delay, plus
    // DeltaDel for timebase 1) + deskew. With ScaleA 1e-9, Delay 2, DeltaDel 0.5 and deskew 0,
    // timebase 1 gives 2.5e-9 and timebase 0 gives 2e-9.
    if (TimebaseMode() != ModeB) return deskew;
    TCommandTree* tree = Shell_.CommandTree();
    const double delay =
        ReadSetting(tree, TimebaseKeys.Delay) + (timebase == 1 ? ReadSetting(tree, TimebaseKeys.DeltaDel) : 0.0);
    return ReadSetting(tree, TimebaseKeys.ScaleA[0]) * delay + deskew;
}

int TAcqPassValues::HorizontalUnit() const {
    const TSerialServices& s = Shell_.Serial();
    // With TDR active, distance unit 0 maps to 0 (plain time in TimeToUnit), 1 to meters (2), 2 to
    // feet (3) and any other to inches (4). Without TDR, Units 1 gives the bit-rate unit 1, and
    // anything else gives 0.
    if (s.IsTdrActive()) {
        switch (s.TdrDistanceUnit()) {
            case 0: return 0;
            case 1: return 2;
            case 2: return 3;
            default: return 4;
        }
    }
    return ReadSetting(Shell_.CommandTree(), TimebaseKeys.Units) == 1 ? 1 : 0;
}

double TAcqPassValues::TimeToUnit(int unit, double time) const {
    const TSerialServices& s = Shell_.Serial();
    switch (unit) {
        case 1:
            // Unit 1 multiplies time by the rate the BitRate choice indexes in the standard table.
            // Units 2 to 4 use the TDR transmission and velocity factor. Any other unit returns
            // time unchanged.
            return time * StandardBitRates().GetRate(ReadSetting(Shell_.CommandTree(), TimebaseKeys.BitRate));
        case 2: return TdrTimeToMeters(time, s.TdrTransmission(), s.TdrVelocityFactor());
        case 3: return TdrTimeToFeet(time, s.TdrTransmission(), s.TdrVelocityFactor());
        case 4: return TdrTimeToInches(time, s.TdrTransmission(), s.TdrVelocityFactor());
        default: return time;
    }
}

double TAcqPassValues::Holdoff() const { return ReadSetting(Shell_.CommandTree(), TriggerKeys.Holdoff); }
int TAcqPassValues::TrigMode() const { return ReadSetting(Shell_.CommandTree(), TriggerKeys.Mode); }
int TAcqPassValues::TrigSource() const { return ReadSetting(Shell_.CommandTree(), TriggerKeys.Source); }

int TAcqPassValues::DisplayFormat() const { return ReadSetting(Shell_.CommandTree(), DisplayKeys.Format); }
int TAcqPassValues::XAxisSource() const { return ReadSetting(Shell_.CommandTree(), DisplayKeys.XAxis); }
int TAcqPassValues::YAxisSource() const { return ReadSetting(Shell_.CommandTree(), DisplayKeys.YAxis); }
bool TAcqPassValues::MaskTestOn() const { return ReadSetting(Shell_.CommandTree(), MaskKeys.Test); }

int TAcqPassValues::MaskCompareSource() const {
    // CompareWith 1 compares against ssCh2; any other value compares against ssCh1.
    return ReadSetting(Shell_.CommandTree(), MaskKeys.CompareWith) == 1 ? ssCh2 : ssCh1;
}

int TAcqPassValues::TdrMode() const { return ReadSetting(Shell_.CommandTree(), TdrKeys.Mode); }

// The step a reading is measured against: the reflection step (TDR) or the transmitted one (TDT),
// negative when the channel's step is inverted (a generator output always is).
double TAcqPassValues::TdrStepAmplitude(int channel) const {
    TCommandTree* tree = Shell_.CommandTree();
    // TdrMode 2 selects the TDT references, and any other mode the TDR ones. A non-input channel
    // gets a positive unit step.
    const bool tdt = TdrMode() == 2;
    if (!IsInputChannel(channel)) return 1;
    const TTdrChannelKeys& keys = TdrChannelKeys(channel);
    // Read as a full step while the analysis is absent.
    const double amplitude = ReadSetting(tree, tdt ? keys.RefTDTAmpl : keys.RefAmpl, 1.0);
    const bool inverted = ReadSetting(tree, keys.Polar) == 1;
    return inverted ? -amplitude : amplitude;
}

double TAcqPassValues::TdrBaseLine(int channel) const {
    const bool tdt = TdrMode() == 2;
    // Non-input channels have a zero baseline. Input channels read the TDT zero or the TDR
    // baseline by the same mode rule, defaulting to 0.
    if (!IsInputChannel(channel)) return 0;
    const TTdrChannelKeys& keys = TdrChannelKeys(channel);
    return ReadSetting(Shell_.CommandTree(), tdt ? keys.RefTDTZero : keys.BaseLine, 0.0);
}

double TAcqPassValues::TdrDielectric() const {
    TCommandTree* tree = Shell_.CommandTree();
    // Unit 1 reads the dielectric constant directly. Otherwise it is 1/v² from the velocity
    // factor, so v 0.5 gives 4; v 0 gives 1.
    if (ReadSetting(tree, TdrKeys.Unit) == 1) return ReadSetting(tree, TdrKeys.DielConst);
    const double v = ReadSetting(tree, TdrKeys.Velos);
    return v != 0 ? 1 / (v * v) : 1;
}

}  // namespace vt
