/*
 * Registers the acquisition settings in the command tree, keeps their availability in step with
 * one another, and answers the engine's questions about them. Each after-change breaks the running
 * acquisition, refreshes the top text and, where the instrument holds the value, sends it through
 * the senders. RefreshAcqHandlers reapplies every availability rule from the current values. The
 * settings are shared while sampling is simultaneous, both channel records are on and the
 * channels' deskew and routing agree; the getters then read Ch1's settings for either channel. The
 * file name handler keeps a path prefix and shows it with the wildcard extension of the current
 * file format.
 */
#include "acq/AcqSettings.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "acq/AcqSettingKeys.h"
#include "acq/SignalAcq.h"
#include "acq/SignalSources.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/FileNamePlacement.h"
#include "core/GeneratorSettingKeys.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TimebaseSettingKeys.h"
#include "link/CommandSenders.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// The file name setting is not part of AcqKeys, so it is found by this key alone.
const THandlerKey<TAcqFileNameHandler> FileNameKey{"Acq:FileName"};

// Bits of Acq:React's mask, in the order of its items "Beep,Save".
enum : std::uint32_t { reactBeep = 1u, reactSave = 2u };
// Item indexes of Acq:Sampl, Acq:RunUntil and Acq:FitTo, in the order of their registered items.
enum : int { samplSimult = 0, samplAltern = 1 };
enum : int { runUntilStopBtn = 0, runUntilNAcq = 1 };
enum : int { fitToMulti = 0, fitToSingle = 1 };

constexpr int TBModeB = 2;  // "A,AB,B" of `TB:Mode`

// Gives the menu number of a channel index: ChannelIndex2 gives 2 and any other value gives 1, so
// an unknown index reads as Ch1.
int ChannelOf(int channel) { return channel == ChannelIndex2 ? 2 : 1; }

TCommandTree* Tree(TShell& shell) { return shell.CommandTree(); }

// Finds a channel's acquisition setting through a pointer to a member of TAcqChannelKeys. Without
// T it returns what FindSetting yields for that key's type; with T it returns the setting cast to
// T. AcqChannelKeys picks Ch2's keys only for channel 3, and Ch1's for any other value.
template <class T = void, class K>
auto* ChannelSetting(TShell& shell, int channel, K TAcqChannelKeys::*setting) {
    if constexpr (std::is_void_v<T>)
        return FindSetting(Tree(shell), AcqChannelKeys(channel).*setting);
    else
        return FindSettingAs<T>(Tree(shell), AcqChannelKeys(channel).*setting);
}

// With no records every source reads off, so the settings are not shared and Sampl and MenuSel
// stay disabled.
bool ChannelOn(TShell& shell, int source) {
    const TSignalRecords* records = shell.Records();
    return records && records->SignalsOn().IsOn(source);
}

// Whether a switch is off; a choice is off at its first item.
bool SwitchOff(THandler* h) {
    if (const auto* onOff = dynamic_cast<TOnOffHandler*>(h)) return !onOff->GetOn();
    if (const auto* radio = dynamic_cast<TRadioSwHandler*>(h)) return radio->GetItemIndex() == 0;
    // Any other handler kind counts as off, and so does a null handler, since dynamic_cast of a
    // null pointer yields null.
    return true;
}

// A generator routing: none while absent, else whether it is off. Registered with its key it is a
// choice; the acquisition asks this for every pass, so the choice is read without a cast's search.
std::optional<bool> RoutingOff(TCommandTree* tree, const TChoiceKey& key) {
    if (!tree) return std::nullopt;
    if (THandler* h = tree->KeyedHandler(key)) return static_cast<const TRadioSwHandler*>(h)->GetItemIndex() == 0;
    // An unkeyed handler under the same key is of unknown kind, so it goes through SwitchOff's
    // checked casts instead.
    if (THandler* h = tree->UnkeyedHandler(key)) return SwitchOff(h);
    return std::nullopt;
}

// The per-channel settings that decide whether both channels can be acquired alike: the deskew
// (which the channel menu ties to the alternate mode) and whether each channel is the instrument's or
// a simulated source. An unregistered setting reads equal.
bool ChannelSettingsAgree(TShell& shell) {
    TCommandTree* tree = Tree(shell);
    const auto* d1 = FindSettingAs<TEditHandler>(tree, ChannelKeySet[0].Deskew);
    const auto* d2 = FindSettingAs<TEditHandler>(tree, ChannelKeySet[1].Deskew);
    // The deskews are compared only when both are registered; any difference at all counts as
    // disagreement.
    if (d1 && d2 && d1->GetValueAsDouble() != d2->GetValueAsDouble()) return false;
    const std::optional<bool> off1 = RoutingOff(tree, GeneratorKeys.RoutingCh1);
    const std::optional<bool> off2 = RoutingOff(tree, GeneratorKeys.RoutingCh2);
    // Disagreement needs both routings present and different; for example off1 = true with off2
    // absent agrees.
    return !(off1 && off2) || *off1 == *off2;
}

// While the settings are shared, Ch1's settings answer for whichever channel is asked.
int EffectiveChannel(TShell& shell, int channel) {
    return AcqSettingsShared(shell) ? ChannelIndex1 : channel;
}

// Without a link there is nothing to break, and the change goes on.
void Break(TShell& shell) {
    if (TInstrumentLink* link = shell.Link()) link->BreakAcquisition(true);
}

void SetDisabled(THandler* h, bool disabled) {
    if (h) h->SetDisabled(disabled);
}

// Null when the file name setting is not registered; each caller checks it.
TAcqFileNameHandler* FileNameHandler(TShell& shell) { return FindSetting(Tree(shell), FileNameKey); }

// The availability of a channel's settings by its mode; the mode itself is not read through the
// shared settings, since each channel keeps its own.
void ApplyModeAvailability(TShell& shell, int channel) {
    const int mode = GetItemIndex(ChannelSetting(shell, channel, &TAcqChannelKeys::Mode));
    // Ch2's settings are greyed while shared, since Ch1's then stand for both channels.
    const bool hidden = channel == ChannelIndex2 && AcqSettingsShared(shell);
    const bool averaging = mode == amAvgStab || mode == amAvgMult || mode == amAvgMedian;
    const bool envelope = mode == amEnvMinMax || mode == amEnvMax || mode == amEnvMin;
    auto* navg = ChannelSetting<TEditHandler>(shell, channel, &TAcqChannelKeys::NAvg);
    SetDisabled(navg, hidden || !averaging);
    // Median averaging raises the least count to 8; the other modes keep the registered minimum of
    // 2.
    if (navg) navg->SetMinValue(mode == amAvgMedian ? 8 : 2);
    SetDisabled(ChannelSetting(shell, channel, &TAcqChannelKeys::NEnv), hidden || !envelope);
    SetDisabled(ChannelSetting(shell, channel, &TAcqChannelKeys::PkInterval), hidden || mode != amPeak);
    // Peak detection uses the fixed LNonChanged length, so the record length is greyed in that
    // mode.
    SetDisabled(ChannelSetting(shell, channel, &TAcqChannelKeys::RecLen), hidden || mode == amPeak);
}

// GetAcqCount yields RecLen (registered from 32 to 4096) or the fixed peak length, which fit the
// 16-bit value sent.
void SendRecordLength(TShell& shell, int channel) {
    if (TInstrumentSenders* senders = shell.Senders())
        senders->SendAcqRecordLength(static_cast<std::uint16_t>(GetAcqCount(shell, channel)));
}

// The mode decides both which counts are available and which length is sent, so the availability
// is reapplied before SendRecordLength reads the count through GetAcqCount.
void ModeChanged(TShell& shell, TSignalAcq& acq, int channel) {
    acq.SetRedrawFlags();
    Break(shell);
    ApplyModeAvailability(shell, channel);
    shell.Display().TopTextUpdateAll();
    Break(shell);
    SendRecordLength(shell, channel);
}

void SamplChanged(TShell& shell, TSignalAcq& acq) {
    Break(shell);
    acq.SetRedrawFlags();
    const bool on1 = ChannelOn(shell, ssCh1);
    const bool on2 = ChannelOn(shell, ssCh2);
    TCommandTree* tree = Tree(shell);
    // Simultaneous or alternate sampling is offered only while both records are on and the
    // channels' deskew and routing agree.
    SetDisabled(FindSetting(tree, AcqKeys.Sampl), !(on1 && on2 && ChannelSettingsAgree(shell)));
    const bool shared = AcqSettingsShared(shell);
    auto* menuSel = FindSetting(tree, AcqKeys.MenuSel);
    SetDisabled(menuSel, shared || !(on1 && on2));
    // With settings shared or only Ch1 on, the menu is pinned to Ch1; with only Ch2 on, to Ch2;
    // with both on, or neither, the selection stays as it is.
    if (menuSel) {
        if (shared || (on1 && !on2)) menuSel->SetItemIndex(0);
        else if (on2 && !on1) menuSel->SetItemIndex(1);
    }
    // Ch2's mode is greyed while shared, and ModeChanged for Ch2 reapplies the availability of
    // Ch2's counts and sends the record length.
    SetDisabled(ChannelSetting(shell, ChannelIndex2, &TAcqChannelKeys::Mode), shared);
    ModeChanged(shell, acq, ChannelIndex2);
    shell.Display().TopTextUpdateAll();
}

void RunUntilChanged(TShell& shell) {
    TCommandTree* tree = Tree(shell);
    // NAcq and the end-of-run reactions apply only when the run ends after N acquisitions.
    const bool nacq = ReadSetting(tree, AcqKeys.RunUntil) == runUntilNAcq;
    SetDisabled(FindSetting(tree, AcqKeys.NAcq), !nacq);
    SetDisabled(FindSetting(tree, AcqKeys.React), !nacq);
}

// While Save is on, automatic saves need a prefix: without one they would land in the working folder.
void EnsurePrefixWhileSaving(TShell& shell) {
    if (!AcqEndSaveOn(shell)) return;
    // An empty name keeps a non-empty prefix; with none it becomes Folder_ + "Noname" through
    // PrefixOf.
    if (TAcqFileNameHandler* name = FileNameHandler(shell); name && name->Prefix().empty()) name->SetFileName("");
}

// The dialog opens at the current prefix and folder with the filter of the current file format; on
// acceptance the chosen filter sets the format and the chosen name the prefix.
void OpenSaveDialog(TShell& shell, TCheckSwHandler& react) {
    TAcqFileNameHandler* name = FileNameHandler(shell);
    auto* format = FindSetting(Tree(shell), AcqKeys.FileFormat);
    TSaveDialogRequest request;
    request.Title = shell.LangStr("SaveWaveformAs");
    request.Filter = AcqFileFilter;
    request.FilterIndex = GetItemIndex(format);
    if (name) {
        request.Name = name->Prefix();
        request.Folder = name->Folder();
    }
    if (!shell.User().ExecSaveDialog(request)) {
        // Cancelling clears item 1, Save, again, so no save stays armed without a chosen name.
        react.SetBit(1, false);
        return;
    }
    if (format) format->SetItemIndex(request.FilterIndex);
    if (name) name->SetFileName(request.Name);
}

}  // namespace

// For example ChannelIndex2 with "Mode" gives "Acq:Ch2:Mode"; any other index gives an "Acq:Ch1:"
// path.
std::string AcqChannelPath(int channel, const char* name) {
    return "Acq:Ch" + std::to_string(ChannelOf(channel)) + ":" + name;
}

// ------------------------------------------------------------------------------------- file name

TAcqFileNameHandler::TAcqFileNameHandler(std::string folder, std::string root)
    : Folder_(std::move(folder)), Root_(std::move(root)) {}

void TAcqFileNameHandler::ExecuteCommand(std::string_view parameter, bool isQuery, std::string& reply, bool internal) {
    // A set with an empty parameter does nothing; an empty query only replies the current value.
    if (parameter.empty() && !isQuery) return;
    if (!parameter.empty()) {
        MarkWho(internal);
        const std::string before = Prefix_;
        // A refused name leaves the prefix unchanged, so the comparison below then saves no undo
        // step.
        SetFileName(parameter);
        // A setup's recall is undone whole, this name with it.
        if (Prefix_ != before && UndoWanted()) SaveForUndo(ShownValueOf(before));
    }
    if (!isQuery) return;
    // Without a tree the reply always gets the space that an enabled header would put before the
    // value.
    if (Tree() == nullptr || Tree()->HeaderOn()) reply += ' ';
    reply += ShownValue();
}

// Returns false and keeps the old prefix when PrefixOf refuses the name.
bool TAcqFileNameHandler::SetFileName(std::string_view name) {
    std::optional<std::string> prefix = PrefixOf(name);
    if (!prefix) return false;
    Prefix_ = std::move(*prefix);
    return true;
}

std::optional<std::string> TAcqFileNameHandler::PrefixOf(std::string_view name) const {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // The shown value, as a setup file holds it: the prefix before its "*".
    for (const std::string_view shown : {"*.wfm", "*.txt", "*.txty"}) {
        // The suffix must match at the end: "run*.wfm" loses "*.wfm" and goes on as "run", while a
        // lone "*.wfm" yields an empty prefix at once.
        if (name.size() < shown.size() || name.substr(name.size() - shown.size()) != shown) continue;
        name.remove_suffix(shown.size());
        if (name.empty()) return std::string();
        break;
    }
    // A name of only spaces keeps the current prefix, or gives Folder_ + "Noname" when there is
    // none yet.
    if (name.empty()) return Prefix_.empty() ? Folder_ + "Noname" : Prefix_;
    std::optional<std::string> placed = PlaceFileName(name, Folder_, Root_);
    if (!placed) return std::nullopt;
    std::string path = std::move(*placed);
    // With no slash rfind yields npos, and adding 1 wraps it to 0, so the whole path counts as the
    // last name.
    const std::size_t base = path.rfind('/') + 1;
    const std::size_t dot = path.rfind('.');
    // Only a dot after the start of the last name is cut: "a.b/run.wfm" gives "a.b/run", while
    // "a.b/run" and "a/.x" are kept whole.
    if (dot != std::string::npos && dot > base) path.erase(dot);
    return path;
}

std::string TAcqFileNameHandler::ShownValue() const { return ShownValueOf(Prefix_); }

std::string TAcqFileNameHandler::ShownValueOf(const std::string& prefix) const {
    static constexpr const char* Extensions[] = {".wfm", ".txt", ".txty"};
    // The format is clamped to 0..2, so any reading still picks an extension; for example prefix
    // "w/run" with Verbose shows "w/run*.txt".
    const int format = std::clamp(ReadSetting(Tree(), AcqKeys.FileFormat), 0, 2);
    return prefix + "*" + Extensions[format];
}

// ---------------------------------------------------------------------------------- registration

void CreateAcqHandlers(TShell& shell, TSignalAcq& acq) {
    // The lambdas below hold the shell and the engine by pointer, so both must outlive the
    // registered handlers.
    TSpider& root = shell.CommandTree()->Root();
    TShell* s = &shell;
    TSignalAcq* engine = &acq;
    // MenuSel and LNonChanged live under "SHADOW:" and are never saved with a setup.
    root.AddRadioHandler(AcqKeys.MenuSel, {.Items = "Ch1,Ch2"}).SetNoSave(true);
    // Minimum, default and maximum all equal the key's start value, 512, so the peak detection
    // length cannot be edited away from it.
    const double peakLength = AcqKeys.LNonChanged.Start;
    root.AddIntEditHandler(AcqKeys.LNonChanged,
                           {.Config = {.Minimum = peakLength, .Default = peakLength, .Maximum = peakLength}})
        .SetNoSave(true);
    // Changing the fit first applies the trigger's holdoff minimum, where that feature provides
    // one, then writes AcqFitToHoldoff to the holdoff.
    root.AddRadioHandler(AcqKeys.FitTo, {.Items = "Multi,Single", .AfterChange = [s, engine](THandler&) {
                                         Break(*s);
                                         engine->SetRedrawFlags();
                                         s->Display().TopTextUpdateAll();
                                         if (s->Trigger.ApplyHoldoffMinimum) s->Trigger.ApplyHoldoffMinimum();
                                         WriteSetting(s->CommandTree(), TriggerKeys.Holdoff, AcqFitToHoldoff);
                                     }});
    root.AddRadioHandler(AcqKeys.Sampl,
                         {.Items = "Simult,Altern", .AfterChange = [s, engine](THandler&) { SamplChanged(*s, *engine); }});
    root.AddRadioHandler(AcqKeys.RunUntil, {.Items = "StopBtn,NAcq", .AfterChange = [s](THandler&) { RunUntilChanged(*s); }});
    // Acquisitions to run, 1 to 65535, stepped coarsely in powers of two and finely by one.
    root.AddIntEditHandler(AcqKeys.NAcq, {.Config = {.Minimum = 1,
                                                 .Default = 32,
                                                 .Maximum = 65535,
                                                 .CoarseKind = skPowerOf2,
                                                 .FineStep = 1,
                                                 .FineKind = skGrid}});
    // The bits before the change, for the after-change to see which were newly set.
    auto oldReact = std::make_shared<std::uint32_t>(0);
    // Only bits newly set by the change act: Beep sounds once, and Save opens the save dialog only
    // when the change came from wcvSwitcher, not from a command or setup line. The prefix rule
    // runs after every change.
    root.AddCheckHandler(AcqKeys.React, {.Items = "Beep,Save",
                                     .BeforeChange = [oldReact](THandler& h) {
                                         *oldReact = static_cast<TCheckSwHandler&>(h).GetMask();
                                     },
                                     .AfterChange = [s, oldReact](THandler& h) {
                                         auto& react = static_cast<TCheckSwHandler&>(h);
                                         const std::uint32_t now = react.GetMask();
                                         const std::uint32_t was = *oldReact;
                                         *oldReact = now;
                                         if ((now & reactBeep) && !(was & reactBeep)) s->User().Beep();
                                         if ((now & reactSave) && !(was & reactSave) &&
                                             react.GetWhoChangedRaw() == wcvSwitcher)
                                             OpenSaveDialog(*s, react);
                                         EnsurePrefixWhileSaving(*s);
                                     }});
    root.AddRadioHandler(AcqKeys.FileFormat, {.Items = "Binary,Verbose,YOnly"});
    // A name the placement refuses replies "ERROR", asked with a query or a setup line too.
    root.AddRefusing<TAcqFileNameHandler>(
        FileNameKey,
        {.Refuses = [](const TAcqFileNameHandler& self, std::string_view value) { return !self.PrefixOf(value); },
         .SetupLinesToo = true,
         .QueriesToo = true,
         .Untrimmed = true},
        shell.Folders.WaveformFilesFolder, shell.Folders.InstallFolder);

    // Each channel gets its own handlers; ch is captured by value, so each lambda acts on its own
    // channel.
    for (int ch : {ChannelIndex1, ChannelIndex2})
        root.AddRadioHandler(AcqChannelKeys(ch).Mode,
                             {.Items = AcqModeItems, .AfterChange = [s, engine, ch](THandler&) { ModeChanged(*s, *engine, ch); }});
    for (int ch : {ChannelIndex1, ChannelIndex2})
        root.AddIntEditHandler(AcqChannelKeys(ch).NAvg,
                               {.Config = {.Minimum = 2, .Default = 32, .Maximum = 4096, .CoarseKind = skPowerOf2},
                                .AfterChange = [s](THandler& h) {
                                    Break(*s);
                                    s->Display().TopTextUpdateAll();
                                    if (TInstrumentSenders* senders = s->Senders())
                                        senders->SendAcqAverages(
                                            static_cast<std::uint16_t>(static_cast<TIntEditHandler&>(h).GetValue()));
                                }});
    for (int ch : {ChannelIndex1, ChannelIndex2})
        root.AddIntEditHandler(
            AcqChannelKeys(ch).NEnv,
            {.Config = {.Minimum = 2,
                        .Default = 32,
                        .Maximum = 8192,
                        .CoarseKind = skPowerOf2,
                        .OnFormat = [s](TEditHandler& h, double v) {
                            // Counts above AcqEnvContinuousAbove show as continuous;
                            // GetAcqAccumulationCount then gives AcqEnvContinuousCount.
                            if (v > AcqEnvContinuousAbove) return s->LangStr("Continuously");
                            return FloatToEngStr(h.FormatMode(), h.Digits(), true, false, v) + h.Units();
                        }},
             .AfterChange = [s](THandler&) {
                 Break(*s);
                 s->Display().TopTextUpdateAll();
             }});
    // Peak detection interval from 20 ps to 10 µs in 1-2-5 steps, at a resolution of 1 ps.
    for (int ch : {ChannelIndex1, ChannelIndex2})
        root.AddDoubleEditHandler(AcqChannelKeys(ch).PkInterval,
                                  {.Config = {.Minimum = 2e-11,
                                              .Default = 1e-8,
                                              .Maximum = 1e-5,
                                              .CoarseKind = sk125,
                                              .Resolution = 1e-12,
                                              .Units = "s",
                                              .FormatMode = 3,
                                              .Digits = 5},
                                   .AfterChange = [s](THandler&) {
                                       Break(*s);
                                       s->Display().TopTextUpdateAll();
                                   }});
    for (int ch : {ChannelIndex1, ChannelIndex2})
        root.AddIntEditHandler(AcqChannelKeys(ch).RecLen,
                               {.Config = {.Minimum = 32, .Default = 512, .Maximum = 4096, .CoarseKind = skPowerOf2},
                                .AfterChange = [s, engine, ch](THandler&) {
                                    // A new record length changes the traces' layout, so they are
                                    // redrawn and the length is sent for this channel.
                                    engine->SetRedrawFlags();
                                    Break(*s);
                                    s->Display().TopTextUpdateAll();
                                    SendRecordLength(*s, ch);
                                }});
}

// Reapplies every rule the after-changes keep, from the current values, without changing any
// value; it also breaks the acquisition and sends both record lengths.
void RefreshAcqHandlers(TShell& shell, TSignalAcq& acq) {
    ModeChanged(shell, acq, ChannelIndex1);
    SamplChanged(shell, acq);  // runs the change of Ch2's mode
    RunUntilChanged(shell);
    EnsurePrefixWhileSaving(shell);
}

// ------------------------------------------------------------------------------------------ getters

bool AcqSettingsShared(TShell& shell) {
    // Shared only while all of these hold; any one failing gives each channel its own settings.
    return ReadSetting(Tree(shell), AcqKeys.Sampl) == samplSimult && ChannelOn(shell, ssCh1) &&
           ChannelOn(shell, ssCh2) && ChannelSettingsAgree(shell);
}

int GetAcqMode(TShell& shell, int channel) {
    return GetItemIndex(ChannelSetting(shell, EffectiveChannel(shell, channel), &TAcqChannelKeys::Mode));
}

int GetAcqIntSetting(TShell& shell, int channel) {
    return static_cast<int>(ReadSetting(Tree(shell), AcqChannelKeys(EffectiveChannel(shell, channel)).NAvg));
}

double GetAcqRealSetting(TShell& shell, int channel) {
    return ReadSetting(Tree(shell), AcqChannelKeys(EffectiveChannel(shell, channel)).PkInterval);
}

// Peak detection always returns the fixed LNonChanged length, 512 unless changed, whatever RecLen
// holds.
int GetAcqCount(TShell& shell, int channel) {
    if (GetAcqMode(shell, channel) == amPeak)
        return static_cast<int>(ReadSetting(Tree(shell), AcqKeys.LNonChanged));
    return static_cast<int>(ReadSetting(Tree(shell), AcqChannelKeys(EffectiveChannel(shell, channel)).RecLen));
}

int GetAcqAccumulationCount(TShell& shell, int channel) {
    // Of the averaging modes only amAvgStab accumulates NAvg records; the others and every
    // non-envelope mode count 1.
    switch (GetAcqMode(shell, channel)) {
        case amAvgStab: return GetAcqIntSetting(shell, channel);
        case amEnvMinMax:
        case amEnvMax:
        case amEnvMin: {
            const int n =
                static_cast<int>(ReadSetting(Tree(shell), AcqChannelKeys(EffectiveChannel(shell, channel)).NEnv));
            // For example NEnv at 8192, above AcqEnvContinuousAbove, gives AcqEnvContinuousCount
            // instead.
            return n > AcqEnvContinuousAbove ? AcqEnvContinuousCount : n;
        }
        default: return 1;
    }
}

double GetPeakDetectInterval(TShell& shell, int channel) {
    TCommandTree* tree = Tree(shell);
    // Mode B uses the first B window's scale, every other mode the first A scale.
    const double scale = ReadSetting(tree, TimebaseKeys.Mode) == TBModeB ? ReadSetting(tree, TimebaseKeys.ScaleB[0])
                                                                         : ReadSetting(tree, TimebaseKeys.ScaleA[0]);
    // For example a scale of 1e-7 s and an interval of 1e-10 give 1e-7 / 25 / 1e-10 = 40.
    return scale / 25 / GetAcqRealSetting(shell, channel);
}

bool AcqIsPlainSampling(TShell& shell, bool autoScaleRunning) {
    // Only FitTo Single without a running auto scale is not plain sampling.
    return !(ReadSetting(Tree(shell), AcqKeys.FitTo) == fitToSingle && !autoScaleRunning);
}

bool AcqEndBeepOn(TShell& shell) { return (ReadSetting(Tree(shell), AcqKeys.React) & reactBeep) != 0; }
bool AcqEndSaveOn(TShell& shell) { return (ReadSetting(Tree(shell), AcqKeys.React) & reactSave) != 0; }

int AcqMenuChannel(TShell& shell) {
    // Item 1 means Ch2; any other reading means Ch1.
    return ReadSetting(Tree(shell), AcqKeys.MenuSel) == 1 ? ChannelIndex2 : ChannelIndex1;
}

std::string AcqFilePrefix(TShell& shell) {
    const TAcqFileNameHandler* name = FileNameHandler(shell);
    // Empty when the file name setting is not registered.
    return name ? name->Prefix() : std::string();
}

void SyncSampleMode(TShell& shell) {
    if (TInstrumentSenders* senders = shell.Senders())
        senders->SendAcqSampleModeIfChanged(
            static_cast<std::uint8_t>(ReadSetting(Tree(shell), AcqKeys.FitTo)));
}

}  // namespace vt
