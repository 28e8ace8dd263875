#pragma once
// The keys of the display and mask-test settings that the acquisition reads below the libraries that
// own them.
#include "core/SettingKeys.h"

namespace vt {

class TComplexObjectHandler;

struct TDisplayKeySet {
    TChoiceKey TraceMode{"Displ:TraceMode", 0};  // all locked, per trace
    TChoiceKey Gratic{"Displ:Gratic", 0};  // grid, frame, axis, off
    TChoiceKey Format{"Displ:Format", 0};  // YT, 2YT, 4YT, XY, YT and XY, 2YT and XY
    TSourceKey XAxis{"Displ:XAxis", 0};  // Ch1 (signal source 0)
    TSourceKey YAxis{"Displ:YAxis", 2};  // Ch2 (signal source 2)
    // The waveform whose screen place the side menu shows.
    TSourceKey PlacedWaveform{"SHADOW:Displ:Wfm", 0};
    // The database on the screen as an object (restored with setups and undo).
    THandlerKey<TComplexObjectHandler> Database{"NOGPIB:DataBase"};
};

inline const TDisplayKeySet DisplayKeys;

struct TMaskKeySet {
    TOnOffKey Test{"Mask:Test", false};
    TChoiceKey CompareWith{"Mask:CompareWith", 0};  // Ch1, Ch2
    // The current mask as an object (its state for undo).
    THandlerKey<TComplexObjectHandler> Object{"NOGPIB:Mask"};
};

inline const TMaskKeySet MaskKeys;

}  // namespace vt
