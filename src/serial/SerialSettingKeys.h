#pragma once
// The keys of the jitter, eye, mask-test and TDR settings read outside the units that register them.
#include "core/SettingKeys.h"

namespace vt {

struct TSerialKeySet {
    TMaskKey JitterPlots{"Jitter:JPlots", 0};
    TRealKey JitterPercAmpl{"Jitter:PercAmpl", 50};
    TRealKey JitterCustLevel{"Jitter:CustLevel", 0};
    TChoiceKey JitterSmplLvl{"Jitter:SmplLvl", 0};  // amplitude percentage, level, average
    TOnOffKey EyeDisplayWindow{"Eye:DispaylWind", true};
    TChoiceKey EyeMode{"Eye:Mode", 0};  // permanent, window, weight
    TChoiceKey MaskRunUntil{"Mask:RunUntil", 0};
    TOnOffKey TdrViewMargins{"TDR:ViewMargins", true};
    TChoiceKey TdrChannelSelect{"Shadow:TDRChSelect", 0};  // Ch1, Ch2
    TChoiceKey TdrSource{"TDR:Source", 0};  // Ch1, Ch2, normalized Ch1, normalized Ch2
    TOnOffKey StdMaskAlign{"StdMask:Align", false};
    TOnOffKey StdMaskMarginsOn{"StdMask:MarginsOn", false};
    TIntKey StdMaskMarginsVal{"StdMask:MarginsVal", 0};
    TIntKey StdMaskStdIndex{"StdMask:StdIndex", 0};
    TIntKey StdMaskMaskIndex{"StdMask:MaskIndex", 0};
};

inline const TSerialKeySet SerialKeys;

}  // namespace vt
