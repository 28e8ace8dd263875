/*
 * Keeps one switch-off per analysis mode, found by the slot of its menu kind in ModeKinds. A
 * switch-off put in place with SetSwitchOff replaces the default. The default looks up the mode's
 * setting handler in the command tree and sets it to its first item or off. SwitchOffOtherModes
 * runs the switch-off of every mode except the one being turned on.
 */
#include "core/AnalysisModeSwitches.h"

#include <algorithm>
#include <string>

#include "core/AnalysisSettingKeys.h"
#include "core/CommandTree.h"
#include "core/DisplaySettingKeys.h"
#include "core/Handlers.h"
#include "core/InternalError.h"
#include "core/TdrSettingKeys.h"

namespace vt {

namespace {

// Names this unit in internal errors.
constexpr std::string_view Unit = "AnalysisModeSwitches";

// The mode settings in the order of ModeKinds. TDR/TDT has two: its measurements go off, then the mode
// itself, except for the markers, which read the excess L/C of a TDR record. The jitter analysis has one
// switch of its own.
constexpr std::array<const TSettingKeyId*, 7> ModeSettings = {
    &AnalysisKeys.MarkType, &AnalysisKeys.MeasDisplay, &AnalysisKeys.HistAxis, &AnalysisKeys.EyeMeasure,
    &MaskKeys.Test,         &TdrKeys.Measure,          &AnalysisKeys.JitterOn};

// Gives -1 for a kind that owns no mode; ModeSettings and Own_ are indexed by this slot.
int SlotOf(int menuKind) {
    const auto& kinds = TAnalysisModeSwitches::ModeKinds;
    const auto it = std::find(kinds.begin(), kinds.end(), menuKind);
    return it == kinds.end() ? -1 : static_cast<int>(it - kinds.begin());
}

}  // namespace

TAnalysisModeSwitches::TAnalysisModeSwitches(std::function<TCommandTree*()> tree) : Tree_(std::move(tree)) {}

bool TAnalysisModeSwitches::IsModeKind(int menuKind) { return SlotOf(menuKind) >= 0; }

const TSettingKeyId* TAnalysisModeSwitches::ModeSetting(int menuKind) {
    const int slot = SlotOf(menuKind);
    return slot < 0 ? nullptr : ModeSettings[static_cast<std::size_t>(slot)];
}

void TAnalysisModeSwitches::SetSwitchOff(int menuKind, TSwitchOff switchOff) {
    const int slot = SlotOf(menuKind);
    if (slot < 0) VT_INTERNAL_ERROR(Unit, "Menu kind " + std::to_string(menuKind) + " owns no analysis mode");
    Own_[static_cast<std::size_t>(slot)] = std::move(switchOff);
}

void TAnalysisModeSwitches::SwitchOffOtherModes(int menuKind) const {
    for (std::size_t slot = 0; slot < ModeKinds.size(); ++slot) {
        if (ModeKinds[slot] == menuKind) continue;
        if (Own_[slot])
            Own_[slot]();
        else
            DefaultSwitchOff(ModeKinds[slot], menuKind);
    }
}

void TAnalysisModeSwitches::SwitchOffJitter() const {
    // Jitter is one of ModeKinds, so its slot is never -1.
    const auto slot = static_cast<std::size_t>(SlotOf(mkJitter));
    if (Own_[slot])
        Own_[slot]();
    else
        DefaultSwitchOff(mkJitter);
}

void TAnalysisModeSwitches::DefaultSwitchOff(int menuKind, int switchedOn) const {
    // Without a command tree the default switch-off does nothing.
    TCommandTree* tree = Tree_ ? Tree_() : nullptr;
    if (!tree) return;
    const auto switchOff = [tree](const TSettingKeyId* setting) {
        if (!setting) return;
        THandler* h = tree->KeyedHandler(*setting);
        // Falls back to an unkeyed handler; a handler of any other type is left as it is.
        if (!h) h = tree->UnkeyedHandler(*setting);
        if (auto* choice = dynamic_cast<TRadioSwHandler*>(h))
            choice->SetItemIndex(0);
        else if (auto* onOff = dynamic_cast<TOnOffHandler*>(h))
            onOff->SetOn(false);
    };
    switchOff(ModeSetting(menuKind));
    if (menuKind == mkTdr && switchedOn != mkMarkers) switchOff(&TdrKeys.Mode);
}

}  // namespace vt
