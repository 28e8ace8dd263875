/*
 * Draws the TDR or TDT measurement parameters into a strip of four rows and seven columns, keeps
 * the screen's point annotations of one chosen parameter, and builds and handles the popup menu of
 * a row. Install puts the object in the display's Tdr readout slot, and the destructor takes it
 * out only while it still holds that slot. UpdateTdrMeasurements blanks every cell, then writes
 * each drawn row's caption and calls ShowTdrParamStatistics for the value columns. The annotation
 * methods keep Tdr_.Params.Annotated and the display's annotation state in step. Menu commands
 * reach the settings by unchecking bits in the source's check lists, and those lists' after-change
 * handlers call AfterListChange.
 */
#include "serial/TdrReadouts.h"

#include <algorithm>
#include <cmath>

#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "analysis/MeasurementReadouts.h"
#include "analysis/Measurements.h"
#include "analysis/ScopeAnalysisServices.h"
#include "core/CommandTree.h"
#include "core/EngineeringText.h"
#include "core/Handlers.h"
#include "core/Numeric.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "display/AnnotationLayer.h"
#include "display/Annotations.h"
#include "display/DisplayPanel.h"
#include "display/ScopeDisplayServices.h"
#include "serial/SerialSettingKeys.h"
#include "serial/TdrSettings.h"

namespace vt {

namespace {
// Only the first four parameters of a side get a row. Column 1 holds the caption, and columns 2 to
// 7 hold the value, count, minimum, maximum, mean and standard deviation.
constexpr int RowCount = 4;
constexpr int ColumnCount = 7;
// The code the annotations of the TDR parameters leave as the owner of the screen's annotations.
constexpr int TdrAnnotationOwner = 4;
// Indexed by the parameter's Source after Caption caps it at 3, so the order follows the source
// items Ch1, Ch2, NormCh1, NormCh2.
constexpr const char* SourceNames[4] = {"Ch1", "Ch2", "NormCh1", "NormCh2"};
constexpr const char* ReflectLabels[2] = {"MinReflect", "MaxReflect"};
constexpr const char* TransmitLabels[3] = {"tdtPropDelay", "tdtpGain", "tdtpGainDb"};

// The shape of an annotation point by its key: the reference plane a tick with its label raised off
// the level mark's, a level mark spans the screen, a reading's point from the left.
int ShapeOf(const std::string& key) {
    // The returned code is handed unchanged to DefinePointAnnotation as the point's shape.
    if (key == "an_RefPlane") return 3;
    if (key == "an_Lvl50Ohm" || key == "an_Stimulus") return 4;
    return 0;
}
}  // namespace

// The strip is looked up anew on each call through the display's panel, so it comes back null when
// the display is not a scope display or has no panel.
TTdrReadouts::TTdrReadouts(TShell& shell, TTdrSettings& tdr) : Shell_(shell), Tdr_(tdr) {
    StripOf = [this]() -> TNizText* {
        TScopeDisplayServices* display = Display();
        TScopeCRT* panel = display ? display->Panel() : nullptr;
        return panel ? &panel->BottomStrip() : nullptr;
    };
}

// The slot is cleared only if it still points here, so a provider installed after this one stays
// registered.
TTdrReadouts::~TTdrReadouts() {
    if (!Installed_) return;
    if (TScopeDisplayServices* display = Display()) {
        auto& slot = display->ReadoutProviders()[static_cast<std::size_t>(TReadoutKind::Tdr)];
        if (slot == this) slot = nullptr;
    }
}

// Without a scope display nothing is registered, and Installed_ stays false so the destructor
// leaves the slot alone.
void TTdrReadouts::Install() {
    TScopeDisplayServices* display = Display();
    if (!display) return;
    Installed_ = true;
    display->ReadoutProviders()[static_cast<std::size_t>(TReadoutKind::Tdr)] = this;
}

TScopeDisplayServices* TTdrReadouts::Display() const { return dynamic_cast<TScopeDisplayServices*>(&Shell_.Display()); }

// Both the TDR mode and the measurement switch must be on; otherwise the strip is left untouched
// and no cells are listed.
bool TTdrReadouts::Active() const { return Tdr_.IsTdrActive() && Tdr_.MeasureOn(); }

int TTdrReadouts::Side() const { return Tdr_.TdrModeIsTdr() ? TdrSideReflection : TdrSideTransmission; }

bool TTdrReadouts::MarginsShown() const { return ReadSetting(Shell_.CommandTree(), SerialKeys.TdrViewMargins, false); }

// Falls back to the global source colour table when there is no scope display; the mask keeps only
// the low 24 bits of the colour.
std::int32_t TTdrReadouts::SourceColour(const TReflectParam& p) const {
    TScopeDisplayServices* display = Display();
    const TColor colour = display ? display->Colors().SourceRGB(p.SourceIndex) : SourceRGB(p.SourceIndex);
    return static_cast<std::int32_t>(colour.Value & 0x00FFFFFFu);
}

// Nothing is written when there is no strip.
void TTdrReadouts::Out(const std::string& text, int row, int column, std::int32_t colour) {
    if (TNizText* strip = Strip()) strip->DelayedTextOut(text, NizCellRect(row, column), -1, colour);
}

// Item is clamped to the length of the side's label table, 0..1 for reflection and 0..2 for
// transmission. For example, transmission item 2 of source 3 gives the translated "tdtpGainDb"
// followed by " (NormCh2)".
std::string TTdrReadouts::Caption(const TReflectParam& p) const {
    const bool reflection = p.Side == TdrSideReflection;
    const int item = std::clamp<int>(p.Item, 0, reflection ? 1 : 2);
    const char* label = reflection ? ReflectLabels[item] : TransmitLabels[item];
    return Shell_.LangStr(label) + " (" + SourceNames[std::min<int>(p.Source, 3)] + ")";
}

// An undefined value is written without a unit.
std::string TTdrReadouts::ValueText(double value, const std::string& unit) {
    // A ratio in dB reads badly with a prefix: it is written plain.
    const std::string number = FloatToEngStr(unit == "dB" ? 0 : 3, 4, false, false, value);
    return IsUndefinedValue(value) ? number : number + unit;
}

// ------------------------------------------------------------------------------------ the strip

void TTdrReadouts::UpdateTdrMeasurements() {
    // An early return leaves TdrLabelsDrawn as it was, so EnsureDrawn tries again on its next
    // call.
    TNizText* strip = Strip();
    if (!strip || !Active()) return;
    // Every row goes first: after a removal the last row would keep the removed parameter.
    for (int row = 0; row < RowCount; ++row)
        for (int column = 1; column <= ColumnCount; ++column) Out("", row, column, 0);
    // The shared statistics headers come from the analysis readouts, and only when the analysis is
    // a scope analysis.
    if (auto* analysis = dynamic_cast<TScopeAnalysisServices*>(&Shell_.Analysis()))
        analysis->Measurements().Readouts().DrawMeasStatHeaders(shmPlain);
    const int side = Side();
    for (int i = 0; i < Tdr_.Params.Count(side) && i < RowCount; ++i) {
        const TReflectParam& p = Tdr_.Params.Param(side, i);
        Out(Caption(p), i, 1, SourceColour(p));
        ShowTdrParamStatistics(i);
    }
    // Tells EnsureDrawn that the captions are on the strip.
    strip->TdrLabelsDrawn = true;
}

void TTdrReadouts::EnsureDrawn() {
    const TNizText* strip = Strip();
    if (strip && !strip->TdrLabelsDrawn) UpdateTdrMeasurements();
}

void TTdrReadouts::ShowTdrParamStatistics(int i) {
    const int side = Side();
    // A parameter with no statistics yet (Count below 1) keeps the blank cells left by
    // UpdateTdrMeasurements.
    if (i < 0 || i >= Tdr_.Params.Count(side) || i >= RowCount || !Strip()) return;
    const TReflectParam& p = Tdr_.Params.Param(side, i);
    const TModedStat& s = p.Stat;
    if (s.Count < 1) return;
    const std::int32_t colour = SourceColour(p);
    Out(ValueText(p.Value, p.Unit), i, 2, colour);
    Out(std::to_string(s.Count), i, 3, colour);
    Out(ValueText(s.Min, p.Unit), i, 4, colour);
    Out(ValueText(s.Max, p.Unit), i, 5, colour);
    Out(ValueText(s.Mean, p.Unit), i, 6, colour);
    // A standard deviation needs two samples, so a count of 1 shows the translated "Undefined".
    Out(s.Count < 2 ? Shell_.LangStr("Undefined") : ValueText(s.StdDev, p.Unit), i, 7, colour);
}

// -------------------------------------------------------------------------------- annotations

void TTdrReadouts::AfterListChange(int removed) {
    // A removed index of 0 or more means a parameter left the list. Otherwise one was added, and
    // if a parameter is annotated, the old points go and the display is marked as owned by the TDR
    // annotations again. The strip is redrawn in both cases.
    TScopeDisplayServices* display = Display();
    if (display && removed >= 0) {
        RemoveMeasAnnotations(*display, removed);
    } else if (display && Tdr_.Params.Annotated >= 0) {
        // The new parameter is the annotated one: its points come with its first value.
        ClearAnnotations(*display);
        display->Annotations().AnnotatedMeas = Tdr_.Params.Annotated;
        display->Annotations().Owner = TdrAnnotationOwner;
    }
    UpdateTdrMeasurements();
}

void TTdrReadouts::RefreshTdrAnnotation(int i, const TSignalObj& record) {
    TScopeDisplayServices* display = Display();
    const int side = Side();
    // Only the annotated parameter draws points, and only while its index still exists on the
    // current side.
    if (!display || i != Tdr_.Params.Annotated || i >= Tdr_.Params.Count(side)) return;
    const TReflectParam& p = Tdr_.Params.Param(side, i);
    // A parameter without a value has nothing to point at.
    if (!p.Annotation.Valid) return;
    TAnnotationState& state = display->Annotations();
    state.AnnotatedMeas = i;
    state.Owner = TdrAnnotationOwner;
    TAnnLabelArray a;
    // The points are numbered from 1 while the point array starts at 0.
    for (int n = 1; n <= p.Annotation.AnnotationCount; ++n) {
        const TTdrAnnotationPoint& point = p.Annotation.Annotation[static_cast<std::size_t>(n - 1)];
        DefinePointAnnotation(state, a, n, p.SourceIndex, false, Shell_.LangStr(point.Key), ShapeOf(point.Key));
        // The pixel row is bounded before rounding so that a level far off the screen still
        // converts to an int.
        const double row = std::clamp(record.ValueToPixel(point.Level), -1e6, 1e6);
        SetAnnotationPoint(a, n, record.TimeToColumn(point.Time), static_cast<int>(std::lround(row)));
    }
    RefreshAnnotationLayers(*display, a);
}

// Annotated is recorded even without a display. The points are drawn at once only when records
// exist; otherwise they appear with the parameter's next refresh.
void TTdrReadouts::ShowTdrAnnotation(int i) {
    TScopeDisplayServices* display = Display();
    const int side = Side();
    if (i < 0 || i >= Tdr_.Params.Count(side)) return;
    Tdr_.Params.Annotated = i;
    if (!display) return;
    ClearAnnotations(*display);
    display->Annotations().AnnotatedMeas = i;
    display->Annotations().Owner = TdrAnnotationOwner;
    const TReflectParam& p = Tdr_.Params.Param(side, i);
    if (const TSignalRecords* records = Shell_.Records()) RefreshTdrAnnotation(i, records->Record(p.SourceIndex));
}

// Resets both the display's annotated measurement and the list's Annotated to -1, so no parameter
// draws points until one is chosen again.
void TTdrReadouts::DeleteAnnotations() {
    if (TScopeDisplayServices* display = Display()) {
        ClearAnnotations(*display);
        display->Annotations().AnnotatedMeas = -1;
    }
    Tdr_.Params.Annotated = -1;
}

// -------------------------------------------------------------------------------------- popup

TStripMenu TTdrReadouts::BuildTdrAnnotationMenu(int n) {
    TStripMenu menu;
    const int side = Side();
    if (n < 0 || n >= Tdr_.Params.Count(side)) return menu;
    const bool annotated = Tdr_.Params.Annotated == n;
    const bool margins = MarginsShown();
    auto item = [&](const std::string& caption, const char* command, bool checked, bool enabled) {
        TStripMenuItem i;
        i.Caption = caption;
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
    // The caption item is the default one, and it shows checked only when the margins are shown
    // and this row is the annotated one.
    item(Caption(Tdr_.Params.Param(side, n)), "AllVisible", margins && annotated, true);
    menu.back().Default = true;
    separator();
    // Setting the annotation is offered only while this row is not already annotated; deleting is
    // offered while any row is.
    item(Shell_.LangStr("pumpSetAnnotation"), "Annot", annotated, !annotated);
    item(Shell_.LangStr("pumpDelAnnotations"), "DelAnnot", false, Tdr_.Params.Annotated >= 0);
    separator();
    item(Shell_.LangStr("pumpViewDefParams"), "DefParam", margins, !margins);
    // The margins are what the item hides: it is offered while they are shown.
    item(Shell_.LangStr("pumpUnViewDefPars"), "DelDefParam", false, margins);
    separator();
    item(Shell_.LangStr("pumpRemoveParam"), "Remove", false, true);
    item(Shell_.LangStr("pumpRemoveAll"), "RemoveAll", false, true);
    return menu;
}

// Does nothing when the margins already have the requested state; otherwise an undo step is begun
// first, so the switch is undone as one step.
void TTdrReadouts::SetViewMargins(bool on) {
    if (MarginsShown() == on) return;
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    if (auto* view = FindSetting(Shell_.CommandTree(), SerialKeys.TdrViewMargins)) view->SetOn(on);
}

void TTdrReadouts::HandleTdrAnnotationMenu(const std::string& item, int n) {
    const int side = Side();
    if (n < 0 || n >= Tdr_.Params.Count(side)) return;
    // Clearing the bit fires that check list's after-change handler, which removes the parameter
    // and calls AfterListChange.
    auto uncheck = [&](const TReflectParam& p) {
        const TTdrSettings::TSourceHandlers& h = Tdr_.Source(p.Source);
        TCheckSwHandler* list = side == TdrSideTransmission ? h.TdtParams : h.TdrParams;
        if (list) list->SetBit(p.Item, false);
    };
    if (item == "AllVisible") {
        SetViewMargins(true);
        ShowTdrAnnotation(n);
    } else if (item == "Annot") {
        ShowTdrAnnotation(n);
    } else if (item == "DelAnnot") {
        DeleteAnnotations();
    } else if (item == "DefParam") {
        SetViewMargins(true);
    } else if (item == "DelDefParam") {
        SetViewMargins(false);
    } else if (item == "Remove") {
        if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
        uncheck(Tdr_.Params.Param(side, n));
    } else if (item == "RemoveAll") {
        if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
        // Walks from the last index down, because each uncheck removes an entry and moves the
        // later ones up.
        for (int i = Tdr_.Params.Count(side) - 1; i >= 0; --i) uncheck(Tdr_.Params.Param(side, i));
    }
}

// Pairs each drawn caption cell with its row index; the list is empty while the measurement is
// inactive.
std::vector<TReadoutProvider::TListedCell> TTdrReadouts::ListedCells() const {
    std::vector<TListedCell> cells;
    if (!Active()) return cells;
    for (int i = 0; i < Tdr_.Params.Count(Side()) && i < RowCount; ++i) cells.push_back({NizCellRect(i, 1), i});
    return cells;
}

}  // namespace vt
