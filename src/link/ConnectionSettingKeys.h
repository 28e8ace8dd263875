#pragma once
// The keys of the instrument connection's settings read by the features above the link.
#include "core/SettingKeys.h"

namespace vt {

struct TConnectionKeySet {
    // On once the window is ready for an instrument's work.
    TOnOffKey GuiReady{"INSTR:GUIReady", false};
};

inline const TConnectionKeySet ConnectionKeys;

}  // namespace vt
