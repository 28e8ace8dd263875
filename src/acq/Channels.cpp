/*
 * Registers one set of command-tree handlers (on/off switches, real-valued edits, radio choices)
 * for each of two channels, and reacts to their changes. Reactions break the acquisition, send
 * commands to the instrument, and keep dependent handlers' disabled states and texts in step.
 * Scale and Offset are stored at the input but formatted and parsed through the channel's
 * attenuation factor, so the user works in probe-end units. Enabled states depend on whether the
 * channel's signal is on and on the serial side's TDR state: 0 for none, or 1 to 3 choosing the
 * Rho, Ohm or Gain pair. CreateChannelHandlers must run before the change methods, which
 * dereference the stored handler pointers.
 */
#include "acq/Channels.h"

#include <cmath>

#include "acq/SignalSources.h"
#include "acq/Timebase.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/Shell.h"
#include "core/StepSeries.h"
#include "core/WindowBindings.h"
#include "link/CommandSenders.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// The FormatMode values used here: ExponentMode for the measured settings and for the custom scale
// and offset texts, GeneralMode for the attenuation ratio and dB edits.
constexpr int ExponentMode = 3;
constexpr int GeneralMode = 0;
// How close a scale value must be to its edit's minimum or maximum for ScaleChanged to count it as
// at that limit and leave it unsnapped.
constexpr double LimitTolerance = 1e-10;

}  // namespace

// Only references are kept, so the shell and timebase must outlive this object.
TChannels::TChannels(TShell& shell, TTimebase& timebase) : Shell_(shell), Timebase_(timebase) {}

// ChannelIndex2 maps to Ch_[1]; every other value, ChannelIndex1 included, maps to Ch_[0].
std::size_t TChannels::Slot(int channel) { return channel == ChannelIndex2 ? 1 : 0; }

// -------------------------------------------------------------------------------------- registration

void TChannels::CreateChannelHandlers(TCommandTree& tree) {
    TSpider& root = tree.Root();
    // The left and right selectors both offer the two channels and are registered ahead of the
    // channels' own handlers.
    SelectL_ = &root.AddRadioHandler(ChannelMenuKeys.SelectL, {.Items = "Ch1,Ch2"});
    SelectR_ = &root.AddRadioHandler(ChannelMenuKeys.SelectR, {.Items = "Ch1,Ch2"});
    CreateOneChannel(tree, ChannelIndex1);
    CreateOneChannel(tree, ChannelIndex2);
}

void TChannels::CreateOneChannel(TCommandTree& tree, int channel) {
    TSpider& root = tree.Root();
    // A reference into Ch_, so the handler pointers assigned below land in this channel's slot.
    TChannelHandlers& c = Ch_[Slot(channel)];
    const TChannelKeys& keys = ChannelKeys(channel);
    // The channel's first signal index, given to every real edit as its ColorSource.
    const int color = ChannelSignalIndex(channel, 0);
    // Each callback captures this and the channel by value, so a handler always calls back into
    // this object for its own channel.
    const auto breakAfter = [this](THandler&) { Break(); };
    const auto redisplay = [this, channel](THandler&) { RedisplayScaleAndOffset(channel); };
    const auto switchChange = [this, channel](THandler&) { ChannelSwitchChanged(channel); };
    // A real setting of the table: limits, default, steps, resolution, units and digits.
    const auto real = [&](const TRealKey& key, TEditConfig config, THandlerCallback after) {
        return &root.AddDoubleEditHandler(key, {.Config = std::move(config), .ColorSource = color, .AfterChange = after});
    };

    // Both switches run ChannelSwitchChanged, which also disables Acquire while Display is on.
    c.Display = &root.AddOnOffHandler(keys.Display, {.AfterChange = switchChange});
    c.Acquire = &root.AddOnOffHandler(keys.Acquire, {.AfterChange = switchChange});
    // Stored in volts per division at the input. The coarse step follows the 1-2-5 series between
    // 0.002 and 0.5, and the fine step is proportional. ScaleChanged may snap the value and always
    // breaks the acquisition.
    c.Scale = real(keys.Scale,
                   {.Minimum = 0.002, .Default = 0.05, .Maximum = 0.5, .CoarseStep = 1, .CoarseKind = sk125,
                    .FineStep = 0.005, .FineKind = skProportional, .Resolution = 1e-7, .Units = "V",
                    .FormatMode = ExponentMode, .Digits = 4},
                   [this, channel](THandler& h) { ScaleChanged(h, channel); });
    // Offset runs from -1 to 1 V on a 0.025 coarse grid; a change sends the compensation command
    // instead of breaking the acquisition.
    c.Offset = real(keys.Offset,
                    {.Minimum = -1, .Default = 0, .Maximum = 1, .CoarseStep = 0.025, .CoarseKind = skGrid,
                     .FineStep = 0.001, .FineKind = skGrid, .Resolution = 0.0001, .Units = "V",
                     .FormatMode = ExponentMode, .Digits = 4},
                    [this, channel](THandler&) { SendOffsetComp(channel); });
    // The Rho, Ohm and Gain settings only break the acquisition when changed; RefreshEnabledStates
    // enables just the pair of the current TDR state.
    c.RhoScale = real(keys.RhoScale,
                      {.Minimum = 0.01, .Default = 0.5, .Maximum = 2, .CoarseStep = 1, .CoarseKind = sk125,
                       .FineStep = 0.001, .FineKind = skProportional, .Resolution = 1e-6, .Units = "Rho/div",
                       .FormatMode = ExponentMode, .Digits = 4},
                      breakAfter);
    c.RhoOffset = real(keys.RhoOffset,
                       {.Minimum = -8, .Default = 0, .Maximum = 8, .CoarseStep = 0.5, .CoarseKind = skLinear,
                        .FineStep = 0.1, .FineKind = skLinear, .Resolution = 0.001, .Units = "Rho",
                        .FormatMode = ExponentMode, .Digits = 4},
                       breakAfter);
    c.OhmScale = real(keys.OhmScale,
                      {.Minimum = 1, .Default = 20, .Maximum = 100, .CoarseStep = 1, .CoarseKind = sk125,
                       .FineStep = 0.1, .FineKind = skProportional, .Resolution = 0.1, .Units = "Ohm/div",
                       .FormatMode = ExponentMode, .Digits = 4},
                      breakAfter);
    c.OhmOffset = real(keys.OhmOffset,
                       {.Minimum = -400, .Default = 0, .Maximum = 400, .CoarseStep = 10, .CoarseKind = skLinear,
                        .FineStep = 1, .FineKind = skLinear, .Resolution = 0.1, .Units = "Ohm",
                        .FormatMode = ExponentMode, .Digits = 4},
                       breakAfter);
    c.GainScale = real(keys.GainScale,
                       {.Minimum = 0.01, .Default = 0.5, .Maximum = 100, .CoarseStep = 1, .CoarseKind = sk125,
                        .FineStep = 0.005, .FineKind = skProportional, .Resolution = 0.0001, .Units = "/div",
                        .FormatMode = ExponentMode, .Digits = 4},
                       breakAfter);
    c.GainOffset = real(keys.GainOffset,
                        {.Minimum = -400, .Default = 0, .Maximum = 400, .CoarseStep = 0.1, .CoarseKind = skGrid,
                         .FineStep = 0.001, .FineKind = skGrid, .Resolution = 0.0001, .FormatMode = ExponentMode,
                         .Digits = 4},
                        breakAfter);
    // BandChanged sends the chosen item index to the instrument unchanged.
    c.Band = &root.AddRadioHandler(keys.Band, {.Items = "Full,Narrow", .AfterChange =
                                                         [this, channel](THandler&) { BandChanged(channel); }});
    // The item index is compared with auOff, auRatio and auDb by ChannelAttenuationFactor,
    // ProbeUnitText and AttenuationUnitChanged.
    c.AttenUnit = &root.AddRadioHandler(
        keys.AttenUnit, {.Items = " Off , Ratio , DB", .AfterChange = [this, channel](THandler&) {
                                    AttenuationUnitChanged(channel);
                                }});
    // Attenuation changes only redisplay Scale and Offset, because the stored input-side values
    // stay the same while the texts formatted from them change.
    c.AttenRatio = real(keys.AttenRatio,
                        {.Minimum = 1e-4, .Default = 1, .Maximum = 1e6, .CoarseStep = 1, .CoarseKind = sk125,
                         .FineStep = 1e-4, .FineKind = skProportional, .Resolution = 1e-6, .Units = ":1",
                         .FormatMode = GeneralMode, .Digits = 7},
                        redisplay);
    // The factor is 10^(dB/20): 20 dB gives 10, -80 dB gives 1e-4 and 120 dB gives 1e6, the same
    // span as the ratio edit.
    c.AttenDB = real(keys.AttenDB,
                     {.Minimum = -80, .Default = 0, .Maximum = 120, .CoarseStep = 1, .CoarseKind = skDbLadder,
                      .FineStep = 0.2, .FineKind = skGrid, .Resolution = 0.05, .Units = "dB",
                      .FormatMode = GeneralMode, .Digits = 6},
                     redisplay);
    // ProbeUnitText maps the item index to V, W, A or ?.
    c.AttenDimens = &root.AddRadioHandler(
        keys.AttenDimens, {.Items = "Volt, Watt, Ampere, Unknown", .AfterChange = redisplay});
    // Deskew ranges from 0 to 100 ns and starts at 10 ns.
    c.Deskew = real(keys.Deskew,
                    {.Minimum = 0, .Default = 1e-8, .Maximum = 1e-7, .CoarseStep = 1e-9, .CoarseKind = skLinear,
                     .FineStep = 1e-12, .FineKind = skGrid, .Resolution = 1e-13, .Units = "s",
                     .FormatMode = ExponentMode, .Digits = 6},
                    breakAfter);

    // Scale and offset show and take the values the user sees at the probe's end, in the probe's unit
    // also while a TDR/TDT state shows the record in other units (those have settings of their own).
    c.Scale->SetOnFormat([this, channel](TEditHandler&, double v) {
        // The shown value is compression times attenuation factor times the stored value. A stored
        // 0.05 V/div with ratio 10 and compression 1 shows 0.5, followed by the probe unit and the
        // ByDiv language string.
        const double k = Shell_.Display().VerticalCompression();
        return FloatToEngStr(ExponentMode, 4, false, false, k * ChannelAttenuationFactor(channel) * v) +
               ProbeUnitText(channel) + Shell_.LangStr("ByDiv");
    });
    // The inverse of the format above: typing 0.5 with factor 10 and compression 1 stores 0.05.
    c.Scale->SetOnCorrectValue([this, channel](TEditHandler&, double v) {
        return v / ChannelAttenuationFactor(channel) / Shell_.Display().VerticalCompression();
    });
    c.Offset->SetOnFormat([this, channel](TEditHandler&, double v) {
        // The offset is shown negated and scaled. A stored 0.1 with factor 10 shows as -1.
        return FloatToEngStr(ExponentMode, 4, false, false, -ChannelAttenuationFactor(channel) * v) +
               ProbeUnitText(channel);
    });
    // Inverts the offset display: typing -1 with factor 10 stores 0.1.
    c.Offset->SetOnCorrectValue(
        [this, channel](TEditHandler&, double v) { return -v / ChannelAttenuationFactor(channel); });
}

// ----------------------------------------------------------------------------------------- questions

bool TChannels::IsChannelOn(int channel) const {
    const TChannelHandlers& c = Handlers(channel);
    // Either switch counts, so a channel that acquires without being displayed is still on.
    return GetOn(c.Display) || GetOn(c.Acquire);
}

bool TChannels::IsSignalShown(int source) const {
    // The result is false when there are no records or the source's signal is off. Both tracks of
    // a channel also need that channel's Display switch, while any other source counts as soon as
    // its signal is on.
    const TSignalRecords* records = Shell_.Records();
    if (!records || !records->SignalsOn().IsOn(source)) return false;
    if (source == ssCh1 || source == ssCh1B2) return GetOn(Handlers(ChannelIndex1).Display);
    if (source == ssCh2 || source == ssCh2B2) return GetOn(Handlers(ChannelIndex2).Display);
    return true;
}

// Zero means no TDR/TDT state; 1, 2 and 3 select the Rho, Ohm and Gain settings in the methods
// below.
int TChannels::TdrState(int channel) const { return Shell_.Serial().TdrChannelState(channel); }

double TChannels::ChannelAttenuationFactor(int channel) const {
    // In any TDR state the factor is 1 whatever unit is chosen. Off, and any unknown unit index,
    // also give 1.
    if (TdrState(channel) != 0) return 1;
    const TChannelHandlers& c = Handlers(channel);
    switch (GetItemIndex(c.AttenUnit)) {
        case auRatio: return GetValue(c.AttenRatio);
        case auDb: return std::pow(10.0, GetValue(c.AttenDB) / 20);
        default: return 1;
    }
}

std::string TChannels::ChannelUnitText(int channel) const {
    // The unit of the record as shown: Rho or Ohm in states 1 and 2, none in state 3, otherwise
    // the probe's unit.
    switch (TdrState(channel)) {
        case 1: return "Rho";
        case 2: return "Ohm";
        case 3: return "";
        default: return ProbeUnitText(channel);
    }
}

std::string TChannels::ProbeUnitText(int channel) const {
    // A TDR/TDT state takes the probe's attenuation out (factor 1): its settings are plain volts.
    if (TdrState(channel) != 0) return "V";
    const TChannelHandlers& c = Handlers(channel);
    if (GetItemIndex(c.AttenUnit) == auOff) return "V";
    static const char* const Dimens[] = {"V", "W", "A", "?"};
    const int d = GetItemIndex(c.AttenDimens);
    // An index outside 0..3, such as -1 when nothing is chosen, falls back to "?".
    return Dimens[d >= 0 && d < 4 ? d : 3];
}

std::string TChannels::ChannelScaleUnitPrefix(int channel) const {
    // Inserted between "Ch<n>:" and "Scale" or "Offset" in UpdateChannelScaleMnemonics; state 2 on
    // channel number 1 gives "Ch1:OhmScale".
    switch (TdrState(channel)) {
        case 1: return "Rho";
        case 2: return "Ohm";
        case 3: return "Gain";
        default: return "";
    }
}

// The stored input-side value, not the negated and scaled one the edit shows.
double TChannels::Offset(int channel) const { return GetValue(Handlers(channel).Offset); }

double TChannels::Deskew(int channel) const { return GetValue(Handlers(channel).Deskew); }

// ------------------------------------------------------------------------------------------- changes

void TChannels::Break() {
    // Does nothing when there is no instrument link.
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(false);
}

void TChannels::ScaleChanged(THandler& h, int channel) {
    TChannelHandlers& c = Ch_[Slot(channel)];
    // FedByOEConverter may be empty; snapping and the offset follow-up happen only when it is set
    // and returns true for this channel.
    if (FedByOEConverter && FedByOEConverter(channel)) {
        auto& edit = static_cast<TDoubleEditHandler&>(h);
        // Only coarse steps from a switcher are snapped; fine steps and typed values are left as
        // they are.
        if (h.GetWhoChangedRaw() == wcvSwitcher && !edit.FineAction()) {
            const double v = edit.GetValue();
            // Values at either limit are exempt, so 0.002 and 0.5 stay reachable even when their
            // probe-end value is off the series.
            const bool atLimit = std::fabs(v - edit.MinValue()) < LimitTolerance ||
                                 std::fabs(v - edit.MaxValue()) < LimitTolerance;
            if (!atLimit) {
                const double factor = ChannelAttenuationFactor(channel);
                // The value is brought onto the series at the probe end by CorrectNewVal1_2_5 and
                // then divided back to the input side.
                edit.SetValue(CorrectNewVal1_2_5(v * factor) / factor);
            }
        }
        // The offset follows as -3 times the scale; 0.05 V/div gives -0.15 V.
        c.Offset->SetValue(-3 * c.Scale->GetValue());
    }
    Break();
}

void TChannels::SendOffsetComp(int channel) {
    // The stored offset is sent negated: 0.1 is sent as -0.1. Nothing is sent without senders.
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendChannelComp(channel, -Offset(channel));
}

void TChannels::ChannelSwitchChanged(int channel) {
    TChannelHandlers& c = Ch_[Slot(channel)];
    const int other = OtherChannelIndex(channel);
    c.Acquire->SetDisabled(c.Display->GetOn());
    if (TSignalRecords* records = Shell_.Records()) {
        TSignalsOn& on = records->SignalsOn();
        const bool channelOn = IsChannelOn(channel);
        on.SetOn(ChannelSignalIndex(channel, 0), channelOn);
        // The B-track signal is on only while the channel is on, the timebase is in mode B, and
        // DualDel is on.
        on.SetOn(ChannelSignalIndex(channel, 1),
                 channelOn && Timebase_.Mode() == tbmB && GetOn(Timebase_.DualDel()));
        // One channel always acquires.
        const TChannelHandlers& o = Handlers(other);
        // When this channel has just gone off and the other is off too, the other is forced to
        // acquire. The o.Acquire check skips this while the other's handlers are not yet
        // registered.
        if (!channelOn && o.Acquire && !IsChannelOn(other)) {
            on.SetOn(ChannelSignalIndex(other, 0), true);
            o.Acquire->SetOn(true);
        }
    }
    RefreshEnabledStates(channel);
    // Only a change on channel 2 refreshes the timebase state.
    if (channel == ChannelIndex2) Timebase_.RefreshTimebaseState(true);
    Break();
    Shell_.Serial().RefreshTdrChannelChoice();
    // Sent last, after the break and the TDR choice refresh, so the instrument receives the final
    // on/off pair.
    SendAcqChannels();
}

void TChannels::SendAcqChannels() {
    TInstrumentSenders* s = Shell_.Senders();
    // Ch_[1].Display is set only once both channels are registered, so nothing is sent before
    // that.
    if (!s || !Ch_[1].Display) return;
    const bool ch1 = IsChannelOn(ChannelIndex1);
    const bool ch2 = IsChannelOn(ChannelIndex2);
    // Both on gives chCodeBoth and only channel 2 gives chCodeCh2. Channel 2 off gives chCodeCh1
    // even when channel 1 is off too.
    s->SendAcqChannels(!ch2 ? chCodeCh1 : ch1 ? chCodeBoth : chCodeCh2);
}

void TChannels::RefreshEnabledStates(int channel) {
    TChannelHandlers& c = Ch_[Slot(channel)];
    const TSignalRecords* records = Shell_.Records();
    // Follows the channel's first signal in the records when they exist, and its switches
    // otherwise.
    const bool on = records ? records->SignalsOn().IsOn(ChannelSignalIndex(channel, 0)) : IsChannelOn(channel);
    const int state = TdrState(channel);
    // Scale and Offset are editable only outside a TDR state; each Rho, Ohm and Gain pair only in
    // its own state and while the channel is on.
    c.Scale->SetDisabled(!on || state != 0);
    c.Offset->SetDisabled(!on || state != 0);
    c.RhoScale->SetDisabled(!(on && state == 1));
    c.RhoOffset->SetDisabled(!(on && state == 1));
    c.OhmScale->SetDisabled(!(on && state == 2));
    c.OhmOffset->SetDisabled(!(on && state == 2));
    c.GainScale->SetDisabled(!(on && state == 3));
    c.GainOffset->SetDisabled(!(on && state == 3));
    c.Band->SetDisabled(!on);
    c.Deskew->SetDisabled(!on);
    c.AttenUnit->SetDisabled(!on);
    // Ends by refreshing the attenuation edits and redisplaying Scale and Offset before the top
    // text is updated.
    AttenuationUnitChanged(channel);
    Shell_.Display().TopTextShowColumns();
}

void TChannels::AttenuationUnitChanged(int channel) {
    TChannelHandlers& c = Ch_[Slot(channel)];
    Break();
    // With Display off, both signal layers are freed even if the channel still acquires.
    if (!c.Display->GetOn()) {
        Shell_.Display().FreeSignalLayer(ChannelSignalIndex(channel, 0));
        Shell_.Display().FreeSignalLayer(ChannelSignalIndex(channel, 1));
    }
    const TSignalRecords* records = Shell_.Records();
    const bool on = records ? records->SignalsOn().IsOn(ChannelSignalIndex(channel, 0)) : IsChannelOn(channel);
    const int unit = c.AttenUnit->GetItemIndex();
    c.AttenRatio->SetDisabled(!(on && unit == auRatio));
    c.AttenDB->SetDisabled(!(on && unit == auDb));
    // The dimension choice applies to both ratio and dB, so only Off disables it.
    c.AttenDimens->SetDisabled(!(on && unit != auOff));
    RedisplayScaleAndOffset(channel);
}

void TChannels::RedisplayScaleAndOffset(int channel) {
    TChannelHandlers& c = Ch_[Slot(channel)];
    // Called after any attenuation or dimension change, since the stored values stay fixed while
    // their formatted texts depend on the factor and unit.
    c.Scale->NotifySwitchers();
    c.Offset->NotifySwitchers();
}

void TChannels::BandChanged(int channel) {
    // The band index is sent only when senders exist; the top text and the break happen
    // regardless.
    if (TInstrumentSenders* s = Shell_.Senders()) s->SendChannelBand(channel, Handlers(channel).Band->GetItemIndex());
    Shell_.Display().TopTextShowColumns();
    Break();
}

void TChannels::UpdateChannelScaleMnemonics(int channel) {
    Break();
    RefreshEnabledStates(channel);
    if (TWindowBindings* w = Shell_.WindowBindings()) {
        const int number = ChannelNumber(channel);
        // The scale and offset edits of the window are rebound to the mnemonics of the current TDR
        // state.
        const std::string prefix = "Ch" + std::to_string(number) + ":" + ChannelScaleUnitPrefix(channel);
        w->BindChannelScaleEdit(number, prefix + "Scale");
        w->BindChannelOffsetEdit(number, prefix + "Offset");
        w->RefreshSideMenu(mkChannels);
    }
}

void TChannels::RefreshChannelHandlers() {
    // Does nothing until both channels are registered; then, for each channel, sends the
    // compensation, rebinds the mnemonics and enabled states, reapplies the switches and resends
    // the band.
    if (!Ch_[1].Display) return;
    for (int channel : {ChannelIndex1, ChannelIndex2}) {
        SendOffsetComp(channel);
        UpdateChannelScaleMnemonics(channel);
        ChannelSwitchChanged(channel);
        BandChanged(channel);
    }
}

void TChannels::RefreshChannelScales() {
    // Only reformats; no settings or commands change.
    for (int channel : {ChannelIndex1, ChannelIndex2}) RedisplayScaleAndOffset(channel);
}

}  // namespace vt
