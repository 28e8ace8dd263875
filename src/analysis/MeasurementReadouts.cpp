/*
 * Shows the measurement list on the display: values in the bottom strip, statistics and histicons,
 * an annotation for one chosen slot, and the definition layer of the source the settings select.
 * Install hooks the object into the display services as a readout provider, as drag sinks and as
 * the histicon callbacks; the destructor removes these hooks only if Install reached them. A
 * measurement pass calls MeasureSlotsOfSource, which redraws the strip labels first when needed,
 * then computes, stores and writes each matching slot. Drags on the definition layers do not move
 * anything directly: they write per-source settings through the command tree, and the next pass
 * reads those settings back. The level and threshold writers choose the order of their writes from
 * the current settings.
 */
#include "analysis/MeasurementReadouts.h"

#include <algorithm>
#include <cmath>

#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "analysis/MeasSettings.h"
#include "analysis/MeasurementList.h"
#include "analysis/MeasurementSourceKeys.h"
#include "analysis/MeasurementStatistics.h"
#include "core/AnalysisSettingKeys.h"
#include "core/ChannelSettingKeys.h"
#include "core/CommandTree.h"
#include "core/Decibels.h"
#include "core/DotNumberText.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "display/AnnotationLayer.h"
#include "display/Annotations.h"
#include "display/DisplayPanel.h"
#include "display/MarkerLayers.h"
#include "display/ScopeDisplayServices.h"

namespace vt {

namespace {

constexpr int MeasLabelGroup = 1;  // the strip's labels-drawn flag the measurements own
constexpr std::int32_t White = 0xFFFFFF;
// Values written to, or compared with, per-source settings: the level method, the threshold mode,
// the margin mode and the FFT method; the owner tag is stored in the annotation state.
constexpr int MethodMarker = 2;
constexpr int ThreshCustom = 2;
constexpr int MargModeMarker = 1;
constexpr int FftPeak = 1;
constexpr int AnnotationOwner = 1;

// Only the dual groups use Source2, so a second source counts only for these groups.
bool IsDual(int group) { return group == mgXDual || group == mgYDual; }

}  // namespace

// Holds references only; nothing is registered with the display until Install runs.
TMeasReadouts::TMeasReadouts(TShell& shell, TMeasCalc& calc, TMeasList& list) : Shell_(shell), Calc_(calc), List_(list) {}

TMeasReadouts::~TMeasReadouts() {
    // If Install returned early, the display slots were never set, so they are left as they are.
    if (!Installed_) return;
    if (TScopeDisplayServices* display = Display()) {
        // The provider slot and every callback below hold this object, so each one is reset before
        // the object goes away.
        display->ReadoutProviders()[static_cast<std::size_t>(TReadoutKind::Measurements)] = nullptr;
        display->MeasDragSink = {};
        display->FftDragSink = {};
        display->HisticonsInvalidated = {};
        display->Colors().RecolourHisticons = {};
        if (TScopeCRT* panel = display->Panel()) {
            panel->OverlayDrags().Meas = {};
            panel->OverlayDrags().Fft = {};
        }
    }
}

// Does nothing when the shell's display is not a TScopeDisplayServices. Installed_ is set only
// after that check, so the destructor clears exactly what was set here.
void TMeasReadouts::Install() {
    TScopeDisplayServices* display = Display();
    if (!display) return;
    Installed_ = true;
    display->ReadoutProviders()[static_cast<std::size_t>(TReadoutKind::Measurements)] = this;
    display->MeasDragSink = {[this](int part) { GrabMeasPart(part); },
                             [this](int part, int x, int y) { DragMeasPart(part, x, y); }};
    // The FFT sink has no grab handler, so FFT drags never refresh GrabLeft_ or GrabRight_.
    display->FftDragSink = {{}, [this](int part, int x, int y) { DragFftPart(part, x, y); }};
    display->HisticonsInvalidated = [this] { InvalidateHisticons(); };
    display->Colors().RecolourHisticons = [this] { RedrawHisticons(); };
    if (TScopeCRT* panel = display->Panel()) {
        // The panel keeps its own copies of the sinks just built, and the destructor resets those
        // copies as well.
        panel->OverlayDrags().Meas = display->MeasDragSink;
        panel->OverlayDrags().Fft = display->FftDragSink;
    }
}

// ------------------------------------------------------------------------------------- access

TScopeDisplayServices* TMeasReadouts::Display() const { return dynamic_cast<TScopeDisplayServices*>(&Shell_.Display()); }

TScopeCRT* TMeasReadouts::Panel() const {
    TScopeDisplayServices* display = Display();
    return display ? display->Panel() : nullptr;
}

TNizText* TMeasReadouts::Strip() const {
    TScopeCRT* panel = Panel();
    return panel ? &panel->BottomStrip() : nullptr;
}

const TSignalObj* TMeasReadouts::Record(int source) const {
    const TSignalRecords* records = Shell_.Records();
    // Out-of-range sources, or a shell without records, give null and not a lookup.
    return records && source >= 0 && source < SignalRecordCount ? records->FindRecord(source) : nullptr;
}

bool TMeasReadouts::SourceShown(int source) const {
    const TSignalRecords* records = Shell_.Records();
    // A source that is switched off is never shown, whatever its channel's display setting.
    if (!records || source < 0 || source >= SignalRecordCount || !records->SignalsOn().IsOn(source)) return false;
    // This depends on the source numbering: everything up to ssCh1B2 follows channel 1's display
    // key, everything up to ssCh2B2 follows channel 2's, and the rest only need to be switched on.
    if (source <= ssCh1B2) return ReadSetting(Shell_.CommandTree(), ChannelKeySet[0].Display);
    if (source <= ssCh2B2) return ReadSetting(Shell_.CommandTree(), ChannelKeySet[1].Display);
    return true;
}

int TMeasReadouts::DisplaySetting() const { return ReadSetting(Shell_.CommandTree(), AnalysisKeys.MeasDisplay); }

int TMeasReadouts::DisplSrc() const { return ReadSetting(Shell_.CommandTree(), AnalysisKeys.MeasDisplSrc); }

bool TMeasReadouts::ViewOn() const { return ReadSetting(Shell_.CommandTree(), AnalysisKeys.MeasView); }

std::int32_t TMeasReadouts::SourceRGB(int source) const {
    TScopeDisplayServices* display = Display();
    // Without a display, every source draws in white.
    return display ? static_cast<std::int32_t>(display->Colors().SourceRGB(source).Value) : White;
}

void TMeasReadouts::Out(const std::string& text, TPixelRect rect, int slot, std::int32_t colour) {
    // With no strip, the text is dropped without a trace. Labels and headers pass -1 as the slot,
    // and values pass their own slot.
    if (TNizText* strip = Strip()) strip->DelayedTextOut(text, rect, slot, colour);
}

void TMeasReadouts::Write(const TIntKey& key, double value) { WriteSetting(Shell_.CommandTree(), key, value); }
void TMeasReadouts::Write(const TRealKey& key, double value) { WriteSetting(Shell_.CommandTree(), key, value); }

// ------------------------------------------------------------------------------------ the pass

bool TMeasReadouts::IsSourceMeasured(int source) {
    // A linear scan of the list; it stops at the first slot that uses the source as its main
    // source, or as its second source in a dual group.
    for (int i = 0; i < List_.Count(); ++i) {
        const TParameterOfMeas& p = *List_.Slot(i);
        if (p.Source == source || (IsDual(p.Group) && p.Source2 == source)) return true;
    }
    return false;
}

void TMeasReadouts::MeasureSlotsOfSource(int source, bool all) {
    const bool statistic = DisplaySetting() == mdStatistic;
    TNizText* strip = Strip();
    // The labels are drawn before any values because DrawMeasStrip clears the strip; drawing them
    // later would wipe the values just written.
    if (FullRedraw_ || (strip && !strip->LabelDrawn(MeasLabelGroup))) DrawMeasStrip();
    // Set on every pass, even when no slot uses this source; nothing in this class resets it.
    Updated_ = true;
    Calc_.RaiseJitterRestart();
    for (int slot = 0; slot < List_.Count(); ++slot) {
        TParameterOfMeas& p = *List_.Slot(slot);
        // With all set, every slot is measured whatever its source.
        if (!all && p.Source != source && !(IsDual(p.Group) && p.Source2 == source)) continue;
        const double value = List_.CalcMeasurement(slot);
        List_.StoreMeasValue(slot, p.UnitText, value);
        const std::string text = TMeasList::ValueText(value, p.UnitText);
        List_.SetResultText(slot, text);
        // The limit parameters are refreshed once per slot, at the moment its statistics hold
        // exactly 10 samples; LimitPrimed blocks any repeat.
        if (slot < MeasStatisticSlotCount && !p.LimitPrimed && p.Statistics && p.Statistics->Count == 10) {
            p.LimitPrimed = true;
            List_.Limits().RefreshLimitParameters();
        }
        // In the statistic display, slots past the statistic rows are still computed and stored
        // but get no cell.
        if (statistic && slot >= MeasStatisticSlotCount) continue;
        // The value goes in column 2 of the statistic grid, or in the value half of a parameter
        // cell.
        Out(text, statistic ? NizCellRect(slot, 2) : ParamCellRect(slot, true), slot, SourceRGB(p.Source));
        // Undefined values leave the statistic cells and the limit centre as they were.
        if (statistic && !IsUndefinedValue(value)) {
            DrawMeasStatCells(slot);
            if (List_.Limits().CentreFollowsMean(slot) && p.Statistics)
                List_.Limits().SetCenterVal(slot, p.Statistics->Mean);
        }
    }
}

// ---------------------------------------------------------------------------------- the strip

void TMeasReadouts::MarkFullRedraw() { FullRedraw_ = true; }

void TMeasReadouts::DrawMeasStrip() {
    const int display = DisplaySetting();
    const bool statistic = display == mdStatistic;
    // The histicons are marked undrawn before the strip is cleared, so a later show paints them
    // again.
    InvalidateHisticons();
    TNizText* strip = Strip();
    if (strip) strip->Clear();
    // In the statistic display, the header row appears even when the list is empty.
    if (statistic) DrawMeasStatHeaders(List_.Limits().TestOn() ? shmLimitTest : shmPlain);
    if (display != mdOff) {
        for (int slot = 0; slot < List_.Count(); ++slot) {
            if (statistic && slot >= MeasStatisticSlotCount) break;
            const TPixelRect cell = statistic ? NizCellRect(slot, 1) : ParamCellRect(slot, false);
            // Labels go in column 1 of the grid, or in the label half of a parameter cell.
            Out(List_.GetMeasLabel(slot), cell, -1, SourceRGB(List_.Slot(slot)->Source));
        }
    }
    // Together with the label flag, this stops MeasureSlotsOfSource from redrawing again until
    // MarkFullRedraw is called or the strip drops the flag.
    FullRedraw_ = false;
    if (strip) strip->SetLabelDrawn(MeasLabelGroup, true);
}

void TMeasReadouts::DrawMeasStatHeaders(int mode) {
    const bool eyeStatistic = ReadSetting(Shell_.CommandTree(), AnalysisKeys.EyeStatistic);
    // Headers sit in row -1 of the grid, in white, with their text looked up in the language
    // table.
    auto header = [this](int column, const char* key) { Out(Shell_.LangStr(key), NizCellRect(-1, column), -1, White); };
    header(2, "SpCurrent");
    if (mode == shmEye) header(3, eyeStatistic ? "Cycles_Wfms" : "TotalMeas");
    else header(3, "TotalWfms");
    header(4, mode == shmLimitTest ? "TestedWfms" : "SpMinimum");
    header(5, mode == shmLimitTest ? "Failures" : "SpMaximum");
    // The eye readout without eye statistics leaves columns 6 and 7 without headers.
    if (mode != shmEye || eyeStatistic) {
        header(6, "SpMean");
        header(7, "StdDeviation");
    }
}

void TMeasReadouts::DrawMeasStatCells(int slot) {
    const TParameterOfMeas* p = List_.Slot(slot);
    if (!p || !p->Statistics || slot >= MeasStatisticSlotCount) return;
    const TStatH& s = *p->Statistics;
    const std::int32_t colour = SourceRGB(p->Source);
    // Column 3 holds the sample count, formatted with %5d.
    Out(FormatDot("%5d", static_cast<int>(s.Count)), NizCellRect(slot, 3), -1, colour);
    const bool testOn = List_.Limits().TestOn();
    // While the limit test runs, an inactive slot shows N / A in the tested and failed columns; an
    // active slot leaves these columns to DrawLimitCount.
    if (testOn && !List_.Limits().Activ(slot)) {
        Out("N / A", NizCellRect(slot, 4), -1, colour);
        Out("N / A", NizCellRect(slot, 5), -1, colour);
    }
    // Min and max are written only when the limit test is off and the histicon is not occupying
    // the slot.
    if (!testOn && !p->HisticonOn) DrawMeasMinMax(slot);
    Out(TMeasList::ValueText(s.Mean, p->UnitText), NizCellRect(slot, 6), -1, colour);
    // A single sample has no deviation, so the language's Undefined text is shown instead.
    Out(s.Count == 1 ? Shell_.LangStr("Undefined") : TMeasList::ValueText(s.StdDev, p->UnitText), NizCellRect(slot, 7),
        -1, colour);
}

void TMeasReadouts::DrawMeasMinMax(int slot) {
    const TParameterOfMeas* p = List_.Slot(slot);
    if (!p || slot >= MeasStatisticSlotCount) return;
    const std::int32_t colour = SourceRGB(p->Source);
    // Without samples both cells get empty text, which blanks out earlier values.
    const bool any = p->Statistics && p->Statistics->Count > 0;
    Out(any ? TMeasList::ValueText(p->Statistics->Min, p->UnitText) : "", NizCellRect(slot, 4), -1, colour);
    Out(any ? TMeasList::ValueText(p->Statistics->Max, p->UnitText) : "", NizCellRect(slot, 5), -1, colour);
}

void TMeasReadouts::DrawLimitCount(int slot, int column, std::uint32_t count) {
    const TParameterOfMeas* p = List_.Slot(slot);
    // This reads the display mode from the list, not from the setting that the other methods read.
    if (!p || slot >= MeasStatisticSlotCount || List_.Display() != mdStatistic) return;
    Out(FormatDot("%5d", static_cast<int>(count)), NizCellRect(slot, column), -1, SourceRGB(p->Source));
}

void TMeasReadouts::ShowMeasStatistic(int slot) {
    TParameterOfMeas* p = List_.Slot(slot);
    if (!p || !p->Statistics || slot >= MeasStatisticSlotCount) return;
    // The histicon and the min/max text take turns: either the icon is shown, or the cells are
    // rewritten.
    p->Statistics->SetHisticonShown(p->HisticonOn);
    if (p->HisticonOn) p->Statistics->ShowHisticon();
    else DrawMeasMinMax(slot);
}

void TMeasReadouts::ShowAllMeasStatistics() {
    for (int slot = 0; slot < MeasStatisticSlotCount && slot < List_.Count(); ++slot) {
        // Every histicon is switched off, so each statistic row goes back to showing min and max.
        List_.Slot(slot)->HisticonOn = false;
        ShowMeasStatistic(slot);
    }
}

void TMeasReadouts::InvalidateHisticons() {
    // Only icons that already exist are touched; a slot without statistics or without an icon is
    // skipped.
    for (int slot = 0; slot < MeasStatisticSlotCount && slot < List_.Count(); ++slot)
        if (TParameterOfMeas* p = List_.Slot(slot); p->Statistics && p->Statistics->Histicon())
            p->Statistics->Histicon()->SetDrawn(false);
}

void TMeasReadouts::RedrawHisticons() {
    for (int slot = 0; slot < MeasStatisticSlotCount && slot < List_.Count(); ++slot) {
        TParameterOfMeas& p = *List_.Slot(slot);
        if (!p.Statistics) continue;
        if (THisticon* icon = p.Statistics->Histicon()) {
            // Every existing icon is repainted in its source's current colour, but only slots with
            // HisticonOn are shown again.
            icon->SetDrawn(false);
            icon->SetColor(TColor(static_cast<std::uint32_t>(SourceRGB(p.Source))));
        }
        if (p.HisticonOn) p.Statistics->ShowHisticon();
    }
}

void TMeasReadouts::PlaceHisticon(int slot) {
    TParameterOfMeas* p = List_.Slot(slot);
    if (!p || !p->Statistics || slot >= MeasStatisticSlotCount) return;
    // Placing an icon does not show it; its shown state is then synced to the slot's flag.
    p->Statistics->PlaceHisticon(slot);
    p->Statistics->SetHisticonShown(p->HisticonOn);
}

// -------------------------------------------------------------------------------- annotations

int TMeasReadouts::AnnotatedSlot() const {
    TScopeDisplayServices* display = Display();
    // -1 means no measurement is annotated, and it is also the answer when there is no display.
    return display ? display->Annotations().AnnotatedMeas : -1;
}

// Builds the slot's annotation labels from its group and Kind. point labels positions on the
// slot's own source, and level labels them on a given source, here always Source2. The number is
// the label position and the last argument the marker shape.
void TMeasReadouts::DefineAnnotation(int slot) {
    TScopeDisplayServices* display = Display();
    TParameterOfMeas* p = List_.Slot(slot);
    if (!display || !p) return;
    TAnnotationState& state = display->Annotations();
    TAnnLabelArray& a = p->Annotation;
    const int src = p->Source;
    auto lang = [this](const char* key) { return Shell_.LangStr(key); };
    auto point = [&](int n, const std::string& text, int shape, bool highlight = false) {
        DefinePointAnnotation(state, a, n, src, highlight, text, shape);
    };
    auto level = [&](int n, int source, const std::string& text, int shape) {
        DefineLevelAnnotation(state, a, n, source, false, text, shape);
    };
    const int k = p->Kind;
    switch (p->Group) {
        case mgX:
            if (k == 6 || k == 7) {
                point(1, lang("an_L_Cross"), 0);
                point(2, lang("an_R_Cross"), 1);
                // The same sign-prefixed width text labels positions 3 and 4; for example, Kind 6
                // gives " + " followed by the width word.
                const std::string width = (k == 6 ? " + " : " - ") + lang("anWidth");
                point(3, width, 2, true);
                point(4, width, 3, true);
            } else if (k == 8 || k == 9) {
                point(1, (k == 8 ? " + " : " - ") + lang("an_Cross"), 0);
            } else if (k == 12 || k == 13) {
                point(1, (k == 12 ? " + " : " - ") + lang("an_Peak"), 0);
            } else if (k >= 14) {
                point(1, lang("an_L"), 6);
                point(2, lang("an_R"), 7);
            } else {
                point(1, lang("an_L_Cross"), 0);
                point(2, lang("an_R_Cross"), 1);
            }
            break;
        case mgXFft:
            point(1, lang("anPeakL_Ques"), 1);
            point(3, lang("F1"), 0, true);
            // Only Kind 1 adds the right-peak label at position 2.
            if (k == 1) point(2, lang("anPeakR_Ques"), 1);
            break;
        case mgXDual:
            point(1, lang("an_L_Cross"), 0);
            level(2, p->Source2, lang("an_R_Cross"), 1);
            // Kinds 8 and up add a second crossing at position 3.
            if (k >= 8) point(3, lang("an_Cross2"), 0);
            break;
        case mgY: {
            // Indexed by Kind from 0 to 9. The null entries at 2 and 5 fall through to the paired
            // cases below, so Kind 2 gives Max and Min, and Kind 5 gives Top and Base.
            static constexpr const char* single[] = {"Max", "Min", nullptr, "an_Top", "an_Base", nullptr,
                                                     "Middle", "Mean", "dcRMS", "acRMS"};
            if (k <= 9 && single[k]) {
                point(1, lang(single[k]), 4);
            } else if (k == 2) {
                point(1, lang("Max"), 4);
                point(2, lang("Min"), 4);
            } else if (k == 5) {
                point(1, lang("an_Top"), 4);
                point(2, lang("an_Base"), 4);
            } else if (k >= 11 && k <= 13) {
                // Indexed by Kind minus 11, so Kind 12 picks CycleDcRMS.
                static constexpr const char* cycle[] = {"CycleMean", "CycleDcRMS", "CycleAcRMS"};
                point(1, lang(cycle[k - 11]), 5);
            } else if (k == 14) {
                point(1, lang("an_L_Cross"), 0);
                point(2, lang("an_R_Cross"), 1);
            } else if (k == 15 || k == 16) {
                point(1, lang("an_Top"), 4);
                point(2, lang("an_Base"), 4);
                point(3, (k == 15 ? " + " : " - ") + lang("an_Peak"), 0);
            }
            break;
        }
        case mgYFft:
            point(3, lang("F1"), 0, true);
            // F1 is always labelled; the left peak appears for Kinds up to 1, and the right peak
            // only for Kind 1.
            if (k <= 1) point(1, lang("anPeakL_Ques"), 1);
            if (k == 1) point(2, lang("anPeakR_Ques"), 1);
            break;
        case mgYDual:
            // The source's levels on its point layer, the second source's on its level layer.
            point(1, lang("an_Top1"), 4);
            point(2, lang("an_Base1"), 4);
            level(3, p->Source2, lang("an_Top2"), 4);
            level(4, p->Source2, lang("an_Base2"), 4);
            break;
        default: break;
    }
}

void TMeasReadouts::ShowMeasAnnotation(int slot) {
    TScopeDisplayServices* display = Display();
    // Asking again for the slot that is already annotated changes nothing, so its labels are not
    // rebuilt.
    if (!display || !List_.Slot(slot) || display->Annotations().AnnotatedMeas == slot) return;
    ClearAnnotations(*display);
    TAnnotationState& state = display->Annotations();
    // The annotation state is set before DefineAnnotation, which adds labels into that same state.
    state.AnnotatedMeas = slot;
    state.Owner = AnnotationOwner;
    List_.Slot(slot)->Annotation = {};
    DefineAnnotation(slot);
}

void TMeasReadouts::RefreshMeasAnnotation() {
    TScopeDisplayServices* display = Display();
    const int slot = AnnotatedSlot();
    // Skipped when the display is off, or when the annotated slot, -1 included, gives no list
    // entry.
    if (!display || DisplaySetting() == mdOff || !List_.Slot(slot)) return;
    ClearAnnotations(*display);
    display->Annotations().Owner = AnnotationOwner;
    List_.Slot(slot)->Annotation = {};
    DefineAnnotation(slot);
}

// ------------------------------------------------------------------------------------- popup

TStripMenu TMeasReadouts::BuildMeasPopupMenu(int slot) {
    TStripMenu menu;
    const TParameterOfMeas* p = List_.Slot(slot);
    if (!p) return menu;
    // The menu items below are checked and enabled from these two states.
    const bool annotated = AnnotatedSlot() == slot;
    const bool defShown = p->Source == DisplSrc() && ViewOn();
    auto item = [&](const std::string& key, const char* command, bool checked, bool enabled) {
        TStripMenuItem i;
        i.Caption = Shell_.LangStr(key);
        i.Command = command;
        i.Checked = checked;
        i.Enabled = enabled;
        menu.push_back(std::move(i));
    };
    auto separator = [&] {
        TStripMenuItem i;
        i.Separator = true;
        menu.push_back(std::move(i));
    };
    // The label item is the default command; it is checked only when the slot is both annotated
    // and its source's definition layer is in view.
    TStripMenuItem label;
    label.Caption = List_.GetMeasLabel(slot);
    label.Command = "AllVisible";
    label.Default = true;
    label.Checked = defShown && annotated;
    menu.push_back(std::move(label));
    // Histicons are always enabled: the instrument information carries no flag for them.
    if (DisplaySetting() == mdStatistic && slot < MeasStatisticSlotCount) {
        separator();
        item("pumpHisticon", "Histic", p->HisticonOn, true);
    }
    separator();
    // Annot is enabled only when this slot is not yet annotated, and DelAnnot when any slot is.
    item("pumpSetAnnotation", "Annot", annotated, !annotated);
    item("pumpDelAnnotations", "DelAnnot", false, AnnotatedSlot() >= 0);
    separator();
    // DefParam is enabled only when this slot's source is not already the one in view.
    item("pumpViewDefParams", "DefParam", defShown, !defShown);
    item("pumpUnViewDefPars", "DelDefParam", false, ViewOn());
    separator();
    item("pumpRemoveParam", "Remove", false, true);
    item("pumpRemoveAll", "RemoveAll", false, true);
    return menu;
}

void TMeasReadouts::HandleMeasPopupCommand(const std::string& command, int slot) {
    TParameterOfMeas* p = List_.Slot(slot);
    if (!p) return;
    TCommandTree* tree = Shell_.CommandTree();
    // Returns early when the view already shows this source. Otherwise an undo step begins before
    // the view and source settings are changed.
    auto defParam = [&] {
        if (p->Source == DisplSrc() && ViewOn()) return;
        if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
        if (auto* view = FindSetting(tree, AnalysisKeys.MeasView)) view->SetOn(true);
        if (auto* src = FindSetting(tree, AnalysisKeys.MeasDisplSrc)) src->SetSource(p->Source);
    };
    if (command == "AllVisible") {
        defParam();
        // AllVisible does both things: it brings the source into view and annotates the slot.
        ShowMeasAnnotation(slot);
    } else if (command == "Histic") {
        p->HisticonOn = !p->HisticonOn;
        ShowMeasStatistic(slot);
    } else if (command == "Annot") {
        ShowMeasAnnotation(slot);
    } else if (command == "DelAnnot") {
        // The annotated slot is removed, which is not always the slot the popup was opened on.
        if (TScopeDisplayServices* display = Display()) RemoveMeasAnnotations(*display, AnnotatedSlot());
    } else if (command == "DefParam") {
        defParam();
    } else if (command == "DelDefParam") {
        if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
        // Only the view is switched off; the selected source setting is left as it was.
        if (auto* view = FindSetting(tree, AnalysisKeys.MeasView)) view->SetOn(false);
    } else if (command == "Remove") {
        List_.RemoveMeasSlot(slot, true);
    } else if (command == "RemoveAll") {
        List_.RemoveAllMeasurements();
    }
}

std::vector<TReadoutProvider::TListedCell> TMeasReadouts::ListedCells() const {
    std::vector<TListedCell> cells;
    const int display = DisplaySetting();
    if (display == mdOff) return cells;
    // These are the same rectangles DrawMeasStrip uses for the labels, numbered by slot, so a
    // click maps to the label drawn there.
    for (int slot = 0; slot < List_.Count(); ++slot) {
        if (display == mdStatistic && slot >= MeasStatisticSlotCount) break;
        cells.push_back({display == mdStatistic ? NizCellRect(slot, 1) : ParamCellRect(slot, false), slot});
    }
    return cells;
}

void TMeasReadouts::LeftClick(int number) {
    TParameterOfMeas* p = List_.Slot(number);
    // Clicks do something only on statistic rows in the statistic display, where they toggle the
    // histicon.
    if (!p || DisplaySetting() != mdStatistic || number >= MeasStatisticSlotCount) return;
    p->HisticonOn = !p->HisticonOn;
    ShowMeasStatistic(number);
}

// --------------------------------------------------------------------------- definition layers

void TMeasReadouts::ShowMeasDefinitionLayer() {
    const int source = DisplSrc();
    TScopeCRT* panel = Panel();
    const TSignalObj* r = Record(source);
    // Drawn only for a time-domain record that is shown, with measurements displayed and the view
    // on.
    if (!panel || !r || DisplaySetting() == mdOff || !ViewOn() || !SourceShown(source) || r->IsSpectrum()) return;
    auto* layer = dynamic_cast<T_Meas_ParamLayer*>(panel->MeasParamsLayer(source));
    if (!layer) return;
    const MeasSourceState& st = Calc_.State(source);
    // Margins are view indexes and levels are values; both are mapped to pixels and rounded half
    // to even.
    auto column = [r](int index) { return static_cast<int>(RoundHalfEven(r->ViewIndexToColumn(index))); };
    auto row = [r](double v) { return static_cast<int>(RoundHalfEven(r->ValueToPixel(v))); };
    layer->SetParams(column(st.LeftMargin), column(st.RightMargin), row(st.Top), row(st.Base), row(st.Upper),
                     row(st.Middle), row(st.Lower));
}

void TMeasReadouts::ShowFftDefinitionLayer() {
    const int source = DisplSrc();
    TScopeCRT* panel = Panel();
    const TSignalObj* r = Record(source);
    if (!panel || !r || DisplaySetting() == mdOff || !ViewOn() || !SourceShown(source) || !r->IsSpectrum()) return;
    auto* layer = dynamic_cast<T_FFT_Meas_ParamLayer*>(panel->FftMeasParamsLayer(source));
    if (!layer) return;
    const TMeasSourceSettings s = Calc_.Settings().Source(source);
    // For the peak method, only the level row is painted, and -1 leaves the columns unused. A
    // stored dB level is turned into a linear value first when the record's vertical unit is not
    // dB.
    if (s.FFTMethod == FftPeak) {
        double level = s.PeakLevel;
        if (r->GetVertUnit() != "dB") level = FromDb(level);
        layer->PaintMeas_Params(static_cast<int>(RoundHalfEven(r->ValueToPixel(level))), -1, -1);
    } else {
        // Otherwise only the two stored columns are painted, and -1 leaves the level row unused.
        layer->PaintMeas_Params(-1, static_cast<int>(s.FFTLeft), static_cast<int>(s.FFTRight));
    }
}

// ------------------------------------------------------------------ levels into the settings

void TMeasReadouts::PlaceLevelMarkers(int source) {
    // Writes the current top and base levels, as pixel rows, into the source's marker settings.
    const TSignalObj* r = Record(source);
    if (!r) return;
    const MeasSourceState& st = Calc_.State(source);
    const double top = static_cast<double>(RoundHalfEven(r->ValueToPixel(st.Top)));
    const double base = static_cast<double>(RoundHalfEven(r->ValueToPixel(st.Base)));
    const TMeasSourceKeys& keys = MeasSourceKeys(source);
    // Each bounds the other: the one that moves away from its partner goes first.
    if (top > Calc_.Settings().Source(source).Base) {
        Write(keys.Top, top);
        Write(keys.Base, base);
    } else {
        Write(keys.Base, base);
        Write(keys.Top, top);
    }
}

void TMeasReadouts::ThresholdsToRows(int source) {
    const TSignalObj* r = Record(source);
    if (!r) return;
    const MeasSourceState& st = Calc_.State(source);
    // When top equals base there is no span, so fixed values of 0.5, 0 and -0.5 are mapped to rows
    // instead.
    const bool levels = st.Top != st.Base;
    auto row = [r](double v) { return static_cast<double>(RoundHalfEven(r->ValueToPixel(v))); };
    // Only the upper row is clamped, to the range 0 to 1024.
    const double up = std::clamp(row(levels ? st.Upper : 0.5), 0.0, 1024.0);
    const double mid = row(levels ? st.Middle : 0.0);
    const double low = row(levels ? st.Lower : -0.5);
    const TMeasSourceSettings now = Calc_.Settings().Source(source);
    // Rising rows are written from the top down, falling ones from the bottom up, so that no row is
    // held back by the old place of its neighbour.
    const TMeasSourceKeys& keys = MeasSourceKeys(source);
    // The new upper row is compared with the stored upper threshold to pick the direction of the
    // writes.
    if (up >= now.UpThresh) {
        Write(keys.Rows[0], up);
        Write(keys.Rows[1], mid);
        Write(keys.Rows[2], low);
    } else {
        Write(keys.Rows[2], low);
        Write(keys.Rows[1], mid);
        Write(keys.Rows[0], up);
    }
}

void TMeasReadouts::LevelsToThresholdPercents(int source) {
    const MeasSourceState& st = Calc_.State(source);
    // These defaults stay when top equals base, since there is then no span to divide by.
    double up = 70, mid = 50, low = 30;
    if (st.Top != st.Base) {
        auto percent = [&st](double v) {
            // Rounds to one decimal. For example, base 0, top 3 and level 2 give 666.67, which
            // rounds to 667, or 66.7 percent.
            return static_cast<double>(RoundHalfEven((v - st.Base) / (st.Top - st.Base) * 1000)) / 10;
        };
        up = percent(st.Upper);
        mid = percent(st.Middle);
        low = percent(st.Lower);
    }
    const TMeasSourceSettings now = Calc_.Settings().Source(source);
    const TMeasSourceKeys& keys = MeasSourceKeys(source);
    // The writes are ordered from the stored upper percentage, in the same way as
    // ThresholdsToRows.
    if (up >= now.UpThPerc) {
        Write(keys.Percents[0], up);
        Write(keys.Percents[1], mid);
        Write(keys.Percents[2], low);
    } else {
        Write(keys.Percents[2], low);
        Write(keys.Percents[1], mid);
        Write(keys.Percents[0], up);
    }
}

// ---------------------------------------------------------------------------------- the drags

void TMeasReadouts::GrabMeasPart(int part) {
    const int source = DisplSrc();
    // Only a valid source records grab limits; otherwise the limits from the previous grab remain.
    if (source < 0 || source >= SignalRecordCount) return;
    // For margin parts the crossing window is recomputed first, so the recorded limits are
    // current.
    if (part == mpLeft || part == mpRight) Calc_.FindCrossingWindow(source, 2048, 0);
    const MeasSourceState& st = Calc_.State(source);
    GrabLeft_ = st.LeftMargin;
    GrabRight_ = st.RightMargin;
}

void TMeasReadouts::DragMeasPart(int part, int x, int y) {
    const int s = DisplSrc();
    const TSignalObj* r = Record(s);
    if (!r) return;
    TCommandTree* tree = Shell_.CommandTree();
    const TMeasSourceKeys& keys = MeasSourceKeys(s);
    // Both current levels are first stored as marker rows, and the method is switched to marker;
    // then only the dragged level is overwritten with y, so the other level stays where it was.
    if (part == mpTop || part == mpBase) {
        PlaceLevelMarkers(s);
        WriteSetting(tree, keys.Method, MethodMarker);
        Calc_.RequestLevelMarkers(s);
        Write(part == mpTop ? keys.Top : keys.Base, y);
    } else if (part == mpUpper || part == mpMiddle || part == mpLower) {
        // The current levels are first stored as percentages and the mode is switched to custom;
        // then the dragged row is written.
        LevelsToThresholdPercents(s);
        WriteSetting(tree, keys.Thresh, ThreshCustom);
        Calc_.RequestThresholds(s);
        const auto line = static_cast<std::size_t>(part - mpUpper);
        Write(keys.Rows[line], y);
        // The percentage of the levels the source is measured with, whatever their method, so that
        // the next pass puts the line where it was dropped. With top on base there is no span: the
        // percentages keep their values.
        const MeasSourceState& st = Calc_.State(s);
        const double top = r->ValueToPixel(st.Top), base = r->ValueToPixel(st.Base);
        // For example, with a top row of 100, a base row of 300 and a drop at y 200, the
        // percentage is (200 - 300) / (100 - 300) * 100 = 50.
        if (!st.LevelsMissing && top != base) Write(keys.Percents[line], (y - base) / (top - base) * 100);
    } else {
        Calc_.RequestMargins(s);
        // The column is turned into a view index, rounded half to even, and checked against the
        // limits recorded at the grab.
        const int k = static_cast<int>(RoundHalfEven(r->ColumnToViewIndex(x)));
        const bool marker = Calc_.Settings().Source(s).MargMode == MargModeMarker;
        if (part == mpLeft) {
            // A left margin at or past the grabbed right margin is refused. Marker mode stores the
            // pixel column; otherwise the nearest table point is stored.
            if (k >= GrabRight_) return;
            if (marker) Write(keys.LeftMarker, x);
            else Write(keys.LeftSlope, Calc_.NearestTablePoint(k, true));
        } else {
            // A right margin at or before the grabbed left margin is refused.
            if (GrabLeft_ >= k) return;
            if (marker) Write(keys.RightMarker, x);
            else Write(keys.RightSlope, Calc_.NearestTablePoint(k, false));
        }
    }
}

void TMeasReadouts::DragFftPart(int part, int x, int y) {
    const int s = DisplSrc();
    const TSignalObj* r = Record(s);
    // Only sources from ssF1 on are handled.
    if (!r || s < ssF1) return;
    const TMeasSourceSettings now = Calc_.Settings().Source(s);
    const TMeasSourceKeys& keys = MeasSourceKeys(s);
    if (part == fpLeft) {
        // The left column stays at least 4 pixels left of the stored right column; with the right
        // column at 200, a drag to 198 writes 196.
        Write(keys.FFTLeft, std::min<double>(x, now.FFTRight - 4));
    } else if (part == fpRight) {
        Write(keys.FFTRight, std::max<double>(x, now.FFTLeft + 4));
    } else {
        double level = r->PixelToValue(y);
        // A linear value is converted with Db20, so the setting holds the dB level that
        // ShowFftDefinitionLayer reads back through FromDb.
        if (r->GetVertUnit() != "dB") level = Db20(level);
        Write(keys.PeakLevel, level);
    }
}

}  // namespace vt
