/*
 * Owns the display's trace-style, persistence, format, screen-placement and graticule settings and
 * turns their changes into calls on the scope panel. FillRows registers the creation step, display
 * settings then colour settings, and the refresh step with the shell; CreateDisplaySettings builds
 * the handlers and keeps pointers to them for the other methods. A style or time change goes
 * through StyleStep, which reapplies enabling and the panel's persistence or grade values, then
 * TraceModeRule, which in AllLocked mode copies the selected trace's style and time to the other
 * traces. A format change sets the XY source, the screen-choice enabling and the panel's screen
 * mode, then moves each placed source to its AssignedScreen.
 */
#include "display/DisplaySettings.h"

#include <memory>

#include "acq/SignalSources.h"
#include "core/CommandTree.h"
#include "core/DisplaySettingKeys.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "display/ColorSettingKeys.h"
#include "display/ColorSettings.h"
#include "display/DisplayPanel.h"
#include "display/ScopeDisplayServices.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

constexpr const char* SourceItems = "Ch1,Ch1B2,Ch2,Ch2B2,F1,F2,F3,F4,M1,M2,M3,M4,S1,S2,XY,DB,Hist,Const,None";
constexpr const char* StyleItems = "Dots,Vectors,VarPersist,InfinPers,VarGrayScal,InfGrayScal,VColorGrad,IColorGrad";
constexpr std::uint32_t MemoryStylesDisabled = 252;  // M1..M4: only Dots and Vectors
constexpr std::uint32_t DatabaseStylesDisabled = 87;  // InfinPers, InfGrayScal, IColorGrad
constexpr std::uint32_t Screen2Disabled = 12;         // screens 3 and 4
// Persistence in seconds given to the panel for the infinite-persistence style.
constexpr double InfinitePersistence = 1000000.0;
// Palette choices passed to SetColorGradeStyle: 0 for the colour-grade styles, 1 for the
// grey-scale styles.
constexpr int PaletteOfGradeColours = 0;
constexpr int PaletteOfTraceShades = 1;

// Sets bits first..last inclusive: first 2 and last 4 give binary 11100, which is 28. last must
// stay below 32 for the shift to be defined.
std::uint32_t SourcesFrom(int first, int last) {
    std::uint32_t mask = 0;
    for (int s = first; s <= last; ++s) mask |= std::uint32_t{1} << s;
    return mask;
}

// Inclusive range ssM1..ssM4.
bool IsMemory(int source) { return source >= ssM1 && source <= ssM4; }

// The display's own settings that nothing else reads.
const TSourceKey TraceSelKey{"Displ:TraceSel", ssCh1};
const TChoiceKey DBStyleKey{"Displ:DBStyle", dsInfGrayScal};

// A choice whose unavailable items are refused from commands and setups: the value stays.
template <class TPlace>
TRadioSwHandler& AddAvailableItemsRadio(TCommandTree& tree, const TPlace& place, const TRadioOptions& options) {
    return tree.Root().AddRefusing<TRadioSwHandler>(
        place,
        {.Refuses = [](const TRadioSwHandler& self, std::string_view value) {
             // A name that matches no item (index -1) is not refused here; only a known item whose
             // bit is set in the disabled mask is.
             const int index = self.FindItem(value);
             return index >= 0 && (self.GetDisabledMask() & GetMaskForButtinNr(index)) != 0;
         },
         .SetupLinesToo = true},
        options);
}

// Coarse steps follow a 1-2-5 sequence, fine steps a grid of the given size; values resolve to 1
// ms, in seconds.
TEditConfig TimeConfig(double minimum, double def, double maximum, double fine) {
    return {.Minimum = minimum, .Default = def, .Maximum = maximum, .CoarseStep = 1, .CoarseKind = sk125,
            .FineStep = fine, .FineKind = skGrid, .Resolution = 0.001, .Units = "s"};
}

}  // namespace


TDisplaySettings::TDisplaySettings(TShell& shell) : Shell_(shell) {}

TDisplaySettings::~TDisplaySettings() {
    // Detaches from the display services only if they still point at this object, so a newer
    // TDisplaySettings stays registered.
    if (auto* services = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display()); services && services->Settings() == this)
        services->SetSettings(nullptr);
    // A listener id of 0 means none was added, so nothing is removed.
    if (TSignalRecords* records = Shell_.Records(); records && SignalsListener_ != 0)
        records->SignalsOn().RemoveChangeListener(SignalsListener_);
}

void TDisplaySettings::FillRows(TShell& shell) {
    // Registering here lets the colour settings reach this object through Settings() to run
    // Enabling.
    if (auto* services = dynamic_cast<TScopeDisplayServices*>(&shell.Display())) services->SetSettings(this);
    shell.Registration.Add(TRegistrationRow::CreateDisplayHandlers, [this](TShell& s) {
        CreateDisplaySettings(*s.CommandTree());
        // The screen colours register after the display settings.
        CreateColorSettings(s);
    });
    // Display handlers refresh first, then the colour settings for the same display.
    shell.Refresh.Add(TRefreshRow::RefreshDisplayHandlers, [this](TShell& s) {
        RefreshDisplayHandlers();
        if (auto* display = dynamic_cast<TScopeDisplayServices*>(&s.Display())) RefreshColorSettings(s, *display);
    });
}

void TDisplaySettings::AttachToProgram(TShell& shell) {
    TSignalRecords* records = shell.Records();
    // Without records, or with a listener already attached, nothing is added, so repeated calls
    // register once.
    if (!records || SignalsListener_ != 0) return;
    // Any change in which signals are on recomputes the screen-choice enabling.
    SignalsListener_ = records->SignalsOn().AddChangeListener([this](int) { ScreenChoiceEnabling(); });
}

// ----------------------------------------------------------------------------------- questions

TScopeCRT* TDisplaySettings::Panel() const {
    auto* services = dynamic_cast<TScopeDisplayServices*>(&Shell_.Display());
    return services ? services->Panel() : nullptr;
}

// Started is true once acquisition is enabled; style and time changes skip the trace-mode rule
// until then.
bool TDisplaySettings::Started() const { return Shell_.AcqEnabled; }

int TDisplaySettings::StyleOf(int source) const {
    // A source outside the styled range, or one without a style handler, reads as VarPersist.
    if (source < 0 || source >= StyledSourceCount || !Traces_[static_cast<std::size_t>(source)].Style) return dsVarPersist;
    return Traces_[static_cast<std::size_t>(source)].Style->GetItemIndex();
}

int TDisplaySettings::Format() const { return Format_ ? Format_->GetItemIndex() : dfYT; }

int TDisplaySettings::SelectedTrace() const {
    // Without a selector, or with a selection outside the styled range, Ch1 is used.
    const int s = TraceSel_ ? TraceSel_->GetSource() : ssCh1;
    return s >= 0 && s < StyledSourceCount ? s : ssCh1;
}

// A missing mode handler counts as AllLocked; item 0 is AllLocked.
bool TDisplaySettings::AllLocked() const { return !TraceMode_ || TraceMode_->GetItemIndex() == 0; }

int TDisplaySettings::Screen2NumberOfSignal(int source) const {
    // Screen numbers are one-based: item indices 0..3 give screens 1..4, and any out-of-range
    // source or missing handler gives 1.
    if (source < 0 || source >= PlacedSourceCount || !Screen2_[static_cast<std::size_t>(source)]) return 1;
    return Screen2_[static_cast<std::size_t>(source)]->GetItemIndex() + 1;
}

int TDisplaySettings::Screen4NumberOfSignal(int source) const {
    if (source < 0 || source >= PlacedSourceCount || !Screen4_[static_cast<std::size_t>(source)]) return 1;
    return Screen4_[static_cast<std::size_t>(source)]->GetItemIndex() + 1;
}

// Maps a style or time handler back to its source by address; -1 when no trace owns it.
int TDisplaySettings::TraceOfHandler(const THandler& h) const {
    for (int s = 0; s < StyledSourceCount; ++s) {
        const TTraceHandlers& t = Traces_[static_cast<std::size_t>(s)];
        if (&h == t.Style || &h == t.PersistTime || &h == t.RefreshTime) return s;
    }
    return -1;
}

// -------------------------------------------------------------------------------- registration

void TDisplaySettings::CreateDisplaySettings(TCommandTree& tree) {
    TSpider& root = tree.Root();
    TraceMode_ = &root.AddRadioHandler(DisplayKeys.TraceMode, {.Items = "AllLocked,PerTrace",
                                                           .AfterChange = [this](THandler&) { TraceModeRule(); }});
    TraceSel_ = &root.AddSignalSourceHandler(TraceSelKey, {.Items = SourceItems, .ExcludedMask = SourcesFrom(ssDB, ssNone)});
    for (int s = 0; s < StyledSourceCount; ++s) {
        const TDisplayTraceKeys& keys = DisplayTraceKeys(s);
        TTraceHandlers& t = Traces_[static_cast<std::size_t>(s)];
        // Memory sources get MemoryStylesDisabled as their disabled mask, which blocks every style
        // above Vectors for them.
        t.Style = &root.AddRadioHandler(keys.Style, {.Items = StyleItems,
                                                         .DisabledMask = IsMemory(s) ? MemoryStylesDisabled : 0,
                                                         .AfterChange = [this, s](THandler&) { StyleChanged(s); }});
        t.PersistTime = &root.AddDoubleEditHandler(
            keys.PersistTime, {.Config = TimeConfig(0.1, 2, 20, 0.1),
                                   .AfterChange = [this](THandler& h) { PersistTimeChanged(h); }});
        t.RefreshTime = &root.AddDoubleEditHandler(
            keys.RefreshTime, {.Config = TimeConfig(1, 20, 200, 1),
                                   .AfterChange = [this](THandler& h) { RefreshTimeChanged(h); }});
    }
    // Unlike the trace styles, the database style refuses commands and setup lines that name one
    // of its disabled styles.
    DBStyle_ = &AddAvailableItemsRadio(
        tree, DBStyleKey, {.Items = StyleItems, .Initial = DBStyleKey.Start, .DisabledMask = DatabaseStylesDisabled});
    ResetAll_ = &root.AddRightCommandHandler("Displ:ResetAll", [this](THandler&) { ResetAll(); });
    Format_ = &root.AddRadioHandler(DisplayKeys.Format, {.Items = "YT,2YT,4YT,XY,CombYTXY,Comb2YTXY",
                                                     .AfterChange = [this](THandler&) { FormatChanged(); }});
    // The placed-waveform choice excludes XY through DB and Const through None.
    Wfm_ = &tree.Root().AddSignalSourceHandler(
        DisplayKeys.PlacedWaveform,
        {.Items = SourceItems, .ExcludedMask = SourcesFrom(ssXY, ssDB) | SourcesFrom(ssConst, ssNone)});
    for (int s = 0; s < PlacedSourceCount; ++s) {
        const TDisplayPlaceKeys& keys = DisplayPlaceKeys(s);
        // Screen2 and Screen4 choices share one callback, and ScreenMoved finds the source by
        // comparing handler addresses.
        const auto moved = [this](THandler& h) { ScreenMoved(h); };
        Screen4_[static_cast<std::size_t>(s)] =
            &root.AddRadioHandler(keys.Screen4, {.Items = "1,2,3,4", .AfterChange = moved});
        Screen2_[static_cast<std::size_t>(s)] = &AddAvailableItemsRadio(
            tree, keys.Screen2,
            {.Items = "1,2,3,4", .Initial = keys.Screen2.Start, .DisabledMask = Screen2Disabled, .AfterChange = moved});
    }
    // X and Y axis choices exclude XY and everything after it.
    XAxis_ = &tree.Root().AddSignalSourceHandler(DisplayKeys.XAxis, {.Items = SourceItems, .ExcludedMask = SourcesFrom(ssXY, ssNone)});
    YAxis_ = &tree.Root().AddSignalSourceHandler(DisplayKeys.YAxis, {.Items = SourceItems, .ExcludedMask = SourcesFrom(ssXY, ssNone)});
    Gratic_ = &root.AddRadioHandler(DisplayKeys.Gratic, {.Items = "Grid,Frame,Axis,Off", .AfterChange = [this](THandler& h) {
                                                         TScopeCRT* panel = Panel();
                                                         if (!panel) return;
                                                         const int style = static_cast<TRadioSwHandler&>(h).GetItemIndex();
                                                         // The graticule style is applied to every screen
                                                         // 1..MaxScreens at once.
                                                         for (int n = 1; n <= MaxScreens; ++n) panel->SetGraticuleStyle(n, style);
                                                     }});
}

// ---------------------------------------------------------------------------------- algorithms

void TDisplaySettings::TraceModeRule() {
    if (!TraceMode_ || !TraceSel_) return;
    // In AllLocked a memory selection moves to Ch1; each other trace then takes the selected
    // style, with memory traces set to Dots when the style is above Vectors, and only the time
    // that style uses is copied. With Ch1 on VColorGrad, M1 gets Dots while the other traces get
    // VColorGrad and Ch1's refresh time.
    if (AllLocked()) {
        if (IsMemory(TraceSel_->GetSource())) TraceSel_->SetSource(ssCh1);
        const int sel = SelectedTrace();
        const int style = StyleOf(sel);
        const TTraceHandlers& from = Traces_[static_cast<std::size_t>(sel)];
        for (int s = 0; s < StyledSourceCount; ++s) {
            if (s == sel) continue;
            TTraceHandlers& to = Traces_[static_cast<std::size_t>(s)];
            to.Style->SetItemIndex(IsMemory(s) && style > dsVectors ? dsDots : style);
            if (style == dsVarPersist) to.PersistTime->SetValue(from.PersistTime->GetValue());
            else if (style == dsVarGrayScal || style == dsVColorGrad) to.RefreshTime->SetValue(from.RefreshTime->GetValue());
        }
    }
    // The trace selector is editable only in PerTrace mode.
    TraceSel_->SetDisabled(AllLocked());
    Shell_.Display().TopTextShowDisplayStyle();
}

void TDisplaySettings::StyleChanged(int source) {
    if (!Started()) return;
    // Read before StyleStep, which may change the style itself; changes made by the program run
    // StyleStep but not the rule.
    const bool byProgram = Traces_[static_cast<std::size_t>(source)].Style->GetWhoChangedRaw() == wcvProgram;
    StyleStep(source);
    if (!byProgram) TraceModeRule();
}

void TDisplaySettings::StyleStep(int source) {
    TTraceHandlers& t = Traces_[static_cast<std::size_t>(source)];
    // Enabling runs first, so the selected trace's time edits and the grade-defaults command match
    // its style before the panel is updated.
    Enabling();
    if (IsMemory(source)) {
        // Memory traces are forced back to Dots when a style above Vectors arrives, and their
        // signal layer is freed.
        if (t.Style->GetItemIndex() > dsVectors) t.Style->SetItemIndex(dsDots);
        if (TScopeCRT* panel = Panel()) panel->FreeSignalLayer(source);
    }
    switch (t.Style->GetItemIndex()) {
        case dsVarPersist: PanelPersistTime(source, t.PersistTime->GetValue()); break;
        case dsInfinPers: PanelPersistTime(source, InfinitePersistence); break;
        case dsVarGrayScal:
            PanelGradeParam(source, t.RefreshTime->GetValue());
            PanelGradeStyle(source, PaletteOfTraceShades);
            break;
        case dsInfGrayScal:
            // The infinite grade styles send 0 as the grade parameter instead of a refresh time.
            PanelGradeParam(source, 0);
            PanelGradeStyle(source, PaletteOfTraceShades);
            break;
        case dsVColorGrad:
            PanelGradeParam(source, t.RefreshTime->GetValue());
            PanelGradeStyle(source, PaletteOfGradeColours);
            break;
        case dsIColorGrad:
            PanelGradeParam(source, 0);
            PanelGradeStyle(source, PaletteOfGradeColours);
            break;
        // Dots and Vectors send no persistence or grade values to the panel.
        default: break;
    }
}

void TDisplaySettings::PersistTimeChanged(THandler& h) {
    const int source = TraceOfHandler(h);
    // Handlers that belong to no trace are ignored.
    if (source < 0) return;
    PanelPersistTime(source, static_cast<TDoubleEditHandler&>(h).GetValue());
    if (Started() && h.GetWhoChangedRaw() != wcvProgram) TraceModeRule();
}

void TDisplaySettings::RefreshTimeChanged(THandler& h) {
    const int source = TraceOfHandler(h);
    if (source < 0) return;
    const int style = StyleOf(source);
    // Infinite grade styles always send 0, whatever refresh time was entered.
    const bool infinite = style == dsInfGrayScal || style == dsIColorGrad;
    PanelGradeParam(source, infinite ? 0 : static_cast<TDoubleEditHandler&>(h).GetValue());
    if (Started() && h.GetWhoChangedRaw() != wcvProgram) TraceModeRule();
}

void TDisplaySettings::Enabling() {
    if (!TraceSel_) return;
    const TTraceHandlers& t = Traces_[static_cast<std::size_t>(SelectedTrace())];
    const int style = t.Style->GetItemIndex();
    // The grade-defaults command is enabled only while the selected trace uses a colour-grade
    // style.
    if (THandler* grade = FindSetting(Shell_.CommandTree(), ColorKeys.GradeDefaults))
        grade->SetDisabled(style != dsVColorGrad && style != dsIColorGrad);
    // While a database is on, the time edits keep their current enabling.
    if (!DataBase_.On()) {
        t.PersistTime->SetDisabled(style != dsVarPersist);
        t.RefreshTime->SetDisabled(style != dsVarGrayScal && style != dsVColorGrad);
    }
    // Listeners are called from a copy, so a listener may add or remove listeners while they run.
    const auto listeners = EnablingListeners_;
    for (const auto& [id, listener] : listeners) listener();
}

int TDisplaySettings::AddEnablingListener(std::function<void()> listener) {
    EnablingListeners_.emplace_back(NextListenerId_, std::move(listener));
    // Ids count up from NextListenerId_; the returned id is the one to pass to
    // RemoveEnablingListener.
    return NextListenerId_++;
}

void TDisplaySettings::RemoveEnablingListener(int id) {
    // Removes every entry with that id; an unknown id changes nothing.
    std::erase_if(EnablingListeners_, [id](const auto& l) { return l.first == id; });
}

void TDisplaySettings::FormatChanged() {
    if (!Format_) return;
    const int format = Format();
    // XY, CombYTXY and Comb2YTXY all need the XY source on.
    const bool xy = format == dfXY || format == dfCombYTXY || format == dfComb2YTXY;
    if (TSignalRecords* records = Shell_.Records()) records->SignalsOn().SetOn(ssXY, xy);
    Shell_.Analysis().SyncHistPlacementWithSource(-1);
    // The placed-waveform choice is enabled only for 2YT, 4YT and Comb2YTXY.
    Wfm_->SetDisabled(format != df2YT && format != df4YT && format != dfComb2YTXY);
    ScreenChoiceEnabling();
    XAxis_->SetDisabled(!xy);
    YAxis_->SetDisabled(!xy);
    if (TScopeCRT* panel = Panel()) panel->SetScreenMode(format);
    ScreenAssignment();
}

void TDisplaySettings::ScreenChoiceEnabling() {
    if (!Format_) return;
    const int format = Format();
    const TSignalRecords* records = Shell_.Records();
    for (int s = 0; s < PlacedSourceCount; ++s) {
        const bool on = records && records->SignalsOn().IsOn(s);
        // A placement choice is enabled only for a source that is on and only in the format that
        // uses it: Screen2 for 2YT and Comb2YTXY, Screen4 for 4YT.
        Screen2_[static_cast<std::size_t>(s)]->SetDisabled(!(on && (format == df2YT || format == dfComb2YTXY)));
        Screen4_[static_cast<std::size_t>(s)]->SetDisabled(!(on && format == df4YT));
    }
}

int TDisplaySettings::AssignedScreen(int source) const {
    const int format = Format();
    // 2YT and Comb2YTXY give two screens, 4YT four, XY none (screen 0), and any other format one.
    // Any mask polygon forces one screen, so 4YT with a mask puts every source on screen 1.
    int screens = format == df2YT || format == dfComb2YTXY ? 2 : format == df4YT ? 4 : format == dfXY ? 0 : 1;
    if (Shell_.Serial().MaskPolygonCount() > 0) screens = 1;
    switch (screens) {
        case 0: return 0;
        case 2: return Screen2NumberOfSignal(source);
        case 4: return Screen4NumberOfSignal(source);
        default: return 1;
    }
}

void TDisplaySettings::ScreenAssignment() {
    TScopeCRT* panel = Panel();
    if (!panel) return;
    // Every placed source is moved again, so a format change reaches sources whose choices did not
    // change.
    for (int s = 0; s < PlacedSourceCount; ++s) panel->MoveSignalToScreen(s, AssignedScreen(s));
}

void TDisplaySettings::ScreenMoved(THandler& h) {
    int source = -1;
    // Finds the source whose Screen2 or Screen4 handler changed; the loop stops at the first
    // match.
    for (int s = 0; s < PlacedSourceCount && source < 0; ++s)
        if (&h == Screen2_[static_cast<std::size_t>(s)] || &h == Screen4_[static_cast<std::size_t>(s)]) source = s;
    if (source < 0) return;
    // Acquisition is broken before the histogram placement is synced and the signal moves to its
    // screen.
    if (TInstrumentLink* link = Shell_.Link()) link->BreakAcquisition(true);
    Shell_.Analysis().SyncHistPlacementWithSource(source);
    // The move follows the format: a choice of the other format keeps the source where it is.
    if (TScopeCRT* panel = Panel()) panel->MoveSignalToScreen(source, AssignedScreen(source));
}

void TDisplaySettings::ResetAll() {
    // Resets only the selected trace, to VarPersist with 2 s persistence; the rule then spreads it
    // in AllLocked mode once acquisition is enabled.
    const TTraceHandlers& t = Traces_[static_cast<std::size_t>(SelectedTrace())];
    t.Style->SetItemIndex(dsVarPersist);
    t.PersistTime->SetValue(2);
    if (Started()) TraceModeRule();
}

void TDisplaySettings::SetDatabase(bool on, const std::string& name) {
    // Nothing happens when the state stays the same: off to off, or on with the same source name.
    if (!on && !DataBase_.On()) return;
    if (on && DataBase_.On() && DataBase_.GetSourceName() == name) return;
    TCommandTree* tree = Shell_.CommandTree();
    if (auto* record = FindSetting(tree, DisplayKeys.Database))
        record->SaveStateForUndo(true);
    DataBase_.Store(on, name);
    // Before the handlers exist the new state is only stored, without enabling or marker updates.
    if (!TraceSel_) return;
    Enabling();
    Shell_.Analysis().UpdateMarkerTypeChoice();
}

void TDisplaySettings::RefreshDisplayHandlers() {
    // Before CreateDisplaySettings has run there is nothing to refresh.
    if (!TraceMode_) return;
    // The style steps without the rule, which runs once after them. XY's too: per trace, nothing else
    // hands its times and palette to a new panel.
    for (int s = 0; s <= ssXY; ++s) StyleStep(s);
    TraceModeRule();
    // FormatChanged follows, resetting the XY source, the enabling and the panel's screen mode,
    // then reassigning every placed source.
    FormatChanged();
}

// ------------------------------------------------------------------------------- panel values

void TDisplaySettings::PanelPersistTime(int source, double seconds) {
    TScopeCRT* panel = Panel();
    // Only sources 0..XYLayerSlot have panel layers; other sources are ignored by all three panel
    // setters.
    if (panel && source >= 0 && source <= XYLayerSlot)
        panel->SetPersistTime(source, seconds);
}

void TDisplaySettings::PanelGradeParam(int source, double seconds) {
    TScopeCRT* panel = Panel();
    if (panel && source >= 0 && source <= XYLayerSlot)
        panel->SetColorGradeParam(source, seconds);
}

void TDisplaySettings::PanelGradeStyle(int source, int choice) {
    TScopeCRT* panel = Panel();
    if (panel && source >= 0 && source <= XYLayerSlot)
        panel->SetColorGradeStyle(source, choice);
}

}  // namespace vt
