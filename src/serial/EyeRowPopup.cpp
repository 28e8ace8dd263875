// The popup of an eye row in the bottom strip: its items as a model (the window shows it) and what
// each chosen item does.
#include "core/CommandTree.h"
#include "core/Handlers.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "serial/EyeStripRows.h"
#include "serial/SerialSettingKeys.h"

namespace vt {

namespace {
// At most four eye rows are listed, however many parameters the current measure has.
constexpr int EyeRowCount = 4;
}  // namespace

// Lists one cell per parameter slot of the current measure, numbered from 1, with slot n placed at
// row n-1 of column 1. The list is empty while the eye measure is off. Example: a measure with six
// parameters yields slots 1 to 4 only.
std::vector<TReadoutProvider::TListedCell> TEyeStripRows::ListedCells() const {
    std::vector<TListedCell> cells;
    const int mode = Eye_.Measure();
    if (mode == emOff) return cells;
    for (int slot = 1; slot <= Eye_.ParamCount(mode) && slot <= EyeRowCount; ++slot)
        cells.push_back({NizCellRect(slot - 1, 1), slot});
    return cells;
}

// Builds the popup for one slot. The menu comes back empty when the slot holds no parameter in the
// current measure.
TStripMenu TEyeStripRows::BuildEyePopupMenu(int slot) {
    TStripMenu menu;
    const TParam* p = Eye_.Slot(Eye_.Measure(), slot);
    if (!p) return menu;
    // True when the annotations on display are this slot's.
    const bool shown = ShownSlot() == slot;
    const bool window = Eye_.DisplayWindowOn();
    const auto item = [&](std::string caption, const char* command, bool checked, bool enabled) {
        TStripMenuItem i;
        i.Caption = std::move(caption);
        i.Command = command;
        i.Checked = checked;
        i.Enabled = enabled;
        menu.push_back(std::move(i));
    };
    // The first item is named after the parameter's source and is the default. It is checked only
    // when the eye window is on and this slot is shown.
    item(Eye_.EyeParamSourceName(*p), "AllVisible", window && shown, true);
    menu.back().Default = true;
    TStripMenuItem separator;
    separator.Separator = true;
    menu.push_back(separator);
    // Setting annotations is disabled while this slot is already shown. Deleting them needs some
    // slot shown, which is a nonzero ShownSlot.
    item(Shell_.LangStr("pumpSetAnnotation"), "Annot", shown, !shown);
    item(Shell_.LangStr("pumpDelAnnotations"), "DelAnnot", false, ShownSlot() != 0);
    // The two window items mirror each other: showing is checked and disabled while the window is
    // on, and hiding is enabled only then.
    item(Shell_.LangStr("pumpViewDefParams"), "DefParam", window, !window);
    item(Shell_.LangStr("pumpUnViewDefPars"), "DelDefParam", false, window);
    item(Shell_.LangStr("pumpRemoveParam"), "Remove", false, true);
    item(Shell_.LangStr("pumpRemoveAll"), "RemoveAll", false, true);
    return menu;
}

// The eye window's switch as one undo step; nothing is recorded when it is already so.
void TEyeStripRows::SetDisplayWindow(bool on) {
    auto* window = FindSetting(Shell_.CommandTree(), SerialKeys.EyeDisplayWindow);
    if (!window || window->GetOn() == on) return;
    // Without an undo buffer the switch still changes, only with no step recorded.
    if (TUndoBuffer* undo = Shell_.UndoBuffer()) undo->BeginStep();
    window->SetOn(on);
}

// Runs a chosen item's command for a slot. Nothing happens when the slot holds no parameter in the
// current measure, or when the command matches none below.
void TEyeStripRows::HandleEyePopupCommand(const std::string& command, int slot) {
    const int mode = Eye_.Measure();
    if (!Eye_.Slot(mode, slot)) return;
    // The window is switched on before the slot's annotations are built, so both follow one
    // choice.
    if (command == "AllVisible") {
        SetDisplayWindow(true);
        BuildEyeAnnotations(slot, mode);
    } else if (command == "Annot") {
        BuildEyeAnnotations(slot, mode);
    } else if (command == "DelAnnot") {
        if (ShownSlot() != 0) ClearAnnotations();
    } else if (command == "DefParam") {
        SetDisplayWindow(true);
    } else if (command == "DelDefParam") {
        SetDisplayWindow(false);
    } else if (command == "Remove") {
        Eye_.UncheckEyeParameter(mode, slot, true);
    } else if (command == "RemoveAll") {
        Eye_.RemoveAllEyeParameters();
    }
}

}  // namespace vt
