#pragma once
// The keys of the timebase ("TB:") and trigger ("Trig:") settings, read from the instrument link up.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

class TRightCommandHandler;

struct TTimebaseKeySet {
    TChoiceKey Units{"TB:Units", 0};  // time, bits
    TChoiceKey BitRate{"TB:BitRate", 7};
    TRealKey CustomBit{"TB:CustomBit", 2.5e9};
    TChoiceKey Mode{"TB:Mode", 0};  // A, AB, B
    // The scales of windows A and B by horizontal unit: time, bits, metres, feet, inches.
    std::array<TRealKey, 5> ScaleA{TRealKey{"TB:ScaleA", 1e-8}, TRealKey{"TB:BitScaleA", 1},
                                   TRealKey{"TB:ScaleMetreA", 1}, TRealKey{"TB:ScaleFootA", 5},
                                   TRealKey{"TB:ScaleInchA", 20}};
    std::array<TRealKey, 5> ScaleB{TRealKey{"TB:ScaleB", 2e-9}, TRealKey{"TB:BitScaleB", 0.2},
                                   TRealKey{"TB:ScaleMetreB", 0.2}, TRealKey{"TB:ScaleFootB", 1},
                                   TRealKey{"TB:ScaleInchB", 4}};
    TRealKey Delay{"TB:Delay", 2};
    TRealKey BitDelay{"TB:BitDelay", 1};
    TOnOffKey DualDel{"TB:DualDel", false};
    TRealKey DeltaDel{"TB:DeltaDel", 3};
    TIntKey StartBit{"TB:StartBit", 0};
    TIntKey StopBit{"TB:StopBit", 1};
};

inline const TTimebaseKeySet TimebaseKeys;

struct TTriggerKeySet {
    TChoiceKey Source{"Trig:Source", 0};  // direct, prescaler, internal clock, clock recovery
    TChoiceKey HeadPower{"Trig:HeadPower", 0};
    TRealKey ExtLevel{"Trig:ExtLevel", 0};
    TRealKey IntRate{"Trig:IntRate", 1e-5};
    TChoiceKey Mode{"Trig:Mode", 0};  // free run, triggered
    TChoiceKey Slope{"Trig:Slope", 0};
    TRealKey Holdoff{"Trig:Holdoff", 1e-5};
    TChoiceKey Hister{"Trig:Hister", 0};
    TOnOffKey LowJitter{"Trig:LowJitter", false};
    TRealKey RefFreq{"Trig:RefFreq", 1.25e9};
    TIntKey RefDivider{"Trig:RefDivider", 8};
    TChoiceKey AttenUnit{"Trig:Atten:Unit", 0};
    TRealKey AttenRatio{"Trig:Atten:Ratio", 1};
    TRealKey AttenDB{"Trig:Atten:DB", 0};
    TChoiceKey PatternLockMode{"Trig:PatternLockMode", 0};  // off, auto-detect, manual
    THandlerKey<TRightCommandHandler> ResetPattLock{"Trig:ResetPattLock"};
    TRealKey DataRate{"Trig:DataRate", 1};
    TIntKey IntDivider{"Trig:IntDivider", 1};
    TIntKey ExtDivider{"Trig:ExtDivider", 1};
    TIntKey PattLen{"Trig:PattLen", 127};
    TIntKey PattDelay{"Trig:PattDelay", 0};
    TOnOffKey PattAddDelay{"Trig:PattAddDelay", false};
    TIntKey PattScanBits{"Trig:PattScanBits", 1};
    TOnOffKey PattEyeLine{"Trig:PattEyeLine", false};
};

inline const TTriggerKeySet TriggerKeys;

}  // namespace vt
