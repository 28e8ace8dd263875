#pragma once
// The keys of the main commands that other features look up (to refresh their buttons, or to learn
// whether the acquisition's commands are registered).
#include "core/SettingKeys.h"

namespace vt {

class TMainCommandHandler;

struct TMainCommandKeySet {
    THandlerKey<TMainCommandHandler> Run{"*Run"};
    THandlerKey<TMainCommandHandler> StopSingle{"*StopSingle"};
    THandlerKey<TMainCommandHandler> Autoscale{"*Autoscale"};
};

inline const TMainCommandKeySet MainCommandKeys;

}  // namespace vt
