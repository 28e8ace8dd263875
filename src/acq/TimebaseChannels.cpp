/*
 * Binds the timebase and the channels into one program feature: it adds their registration,
 * late-registration and refresh rows, and it serves the instrument settings interface for the
 * senders. The timebase is constructed first and handed to the channels. Attaching makes this
 * object the senders' settings, and the destructor detaches it only if it is still the registered
 * one. Timebase values go through the timebase's handlers, while the trigger's holdoff and source
 * are read and written by setting key.
 */
#include "acq/TimebaseChannels.h"

#include "core/CommandTree.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TimebaseSettingKeys.h"

namespace vt {

TTimebaseChannelsFeature::TTimebaseChannelsFeature(TShell& shell)
    : Shell_(shell), Timebase_(shell), Channels_(shell, Timebase_) {}

TTimebaseChannelsFeature::~TTimebaseChannelsFeature() {
    TInstrumentSenders* senders = Shell_.Senders();
    // Clears the senders' settings only if this object set it and it has not been replaced since.
    if (Attached_ && senders && senders->Settings == this) senders->Settings = nullptr;
    // Drops the scale-refresh hook, whose lambda captures this object.
    Shell_.RefreshChannelScales = nullptr;
}

void TTimebaseChannelsFeature::FillRows(TShell& shell) {
    shell.Registration.Add(TRegistrationRow::CreateChannelHandlers,
                           [this](TShell& s) { Channels_.CreateChannelHandlers(*s.CommandTree()); });
    shell.Registration.Add(TRegistrationRow::CreateTimebaseHandlers,
                           [this](TShell& s) { Timebase_.CreateTimebaseHandlers(*s.CommandTree()); });
    shell.LateRegistration.Add(TLateRegistrationRow::ApplyTimebaseModelLimits,
                               [this](TShell&) { Timebase_.ApplyTimebaseModelLimits(); });
    shell.Refresh.Add(TRefreshRow::RefreshChannelHandlers, [this](TShell&) { Channels_.RefreshChannelHandlers(); });
    shell.Refresh.Add(TRefreshRow::RefreshTimebaseHandlers, [this](TShell&) { Timebase_.RefreshTimebaseHandlers(); });
    // The shell can refresh the channel scales through this hook until the destructor clears it.
    shell.RefreshChannelScales = [this] { Channels_.RefreshChannelScales(); };
}

void TTimebaseChannelsFeature::AttachToProgram(TShell& shell) {
    if (TInstrumentSenders* senders = shell.Senders()) {
        senders->Settings = this;
        Attached_ = true;
    }
}

double TTimebaseChannelsFeature::ChannelOffset(int channel) const { return Channels_.Offset(channel); }

double TTimebaseChannelsFeature::TrigHoldoff() const {
    return ReadSetting(Shell_.CommandTree(), TriggerKeys.Holdoff);
}

void TTimebaseChannelsFeature::SetTrigHoldoff(double value) {
    WriteSetting(Shell_.CommandTree(), TriggerKeys.Holdoff, value);
}

int TTimebaseChannelsFeature::TrigSource() const {
    // Only a plain choice counts, as the trigger registers it.
    auto* h = FindSetting(Shell_.CommandTree(), TriggerKeys.Source);
    // Without a registered source handler, the key's start value stands in.
    return h ? h->GetItemIndex() : TriggerKeys.Source.Start;
}

void TTimebaseChannelsFeature::SetTrigSource(int index) {
    WriteSetting(Shell_.CommandTree(), TriggerKeys.Source, index);
}

double TTimebaseChannelsFeature::TBScaleA() const { return GetValue(Timebase_.Scale(huTime, 0)); }
double TTimebaseChannelsFeature::TBScaleB() const { return GetValue(Timebase_.Scale(huTime, 1)); }
double TTimebaseChannelsFeature::TBDelay() const { return GetValue(Timebase_.Delay()); }

void TTimebaseChannelsFeature::SetTBScaleA(double value) {
    // Writes are skipped while the handler does not exist yet.
    if (auto* h = Timebase_.Scale(huTime, 0)) h->SetValue(value);
}
void TTimebaseChannelsFeature::SetTBScaleB(double value) {
    if (auto* h = Timebase_.Scale(huTime, 1)) h->SetValue(value);
}
void TTimebaseChannelsFeature::SetTBDelay(double value) {
    if (auto* h = Timebase_.Delay()) h->SetValue(value);
}

}  // namespace vt
