#pragma once
// The keys of the jitter, eye, mask-test and TDR settings read outside the units that register them,
// and of the eye, jitter, mask-test and TDR units' own.
#include <array>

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

// The eye measurement's own settings ("Eye:").
struct TEyeKeySet {
    TSourceKey Source{"Eye:Source", 0};  // Ch1 (signal source 0)
    TIntKey WfmsInCycle{"Eye:WfmsInCycle", 64};
    TIntKey Window{"Eye:Window", 8};
    TIntKey Weight{"Eye:Weight", 8};
    TRealKey LeftBound{"Eye:LeftBound", 40};  // % of the bit
    TRealKey RightBound{"Eye:RightBound", 60};
    TChoiceKey TreshMode{"Eye:TreshMode", 1};  // 10-90, 20-80, custom
    TRealKey UpTresh{"Eye:UpTresh", 80};       // %
    TRealKey LowTresh{"Eye:LowTresh", 20};
    // The parameter lists: X NRZ, Y NRZ, X RZ, Y RZ.
    std::array<TMaskKey, 4> Lists{TMaskKey{"Eye:XNRZParam"}, TMaskKey{"Eye:YNRZParam"}, TMaskKey{"Eye:XRZParam"},
                                  TMaskKey{"Eye:YRZParam"}};
};

inline const TEyeKeySet EyeKeys;

// The jitter measurement's own settings ("Jitter:").
struct TJitterKeySet {
    TChoiceKey Source{"Jitter:Source", 0};  // Ch1, Ch2
    TMaskKey JParam{"Jitter:JParam", 0};
    TChoiceKey Format{"Jitter:Format", 0};  // none, single, dual, quad
    TChoiceKey Unit{"Jitter:Unit", 0};      // second, interval
};

inline const TJitterKeySet JitterKeys;

// The mask test's own settings ("Mask:") and the automatic mask's ("Automask:").
struct TMaskTestKeySet {
    // Failed waveforms, failed samples, waveforms, samples to run until.
    std::array<TIntKey, 4> Limits{TIntKey{"Mask:FailWfms", 1}, TIntKey{"Mask:FailSmpls", 1}, TIntKey{"Mask:NWfms", 1},
                                  TIntKey{"Mask:NSamples", 1}};
    TMaskKey Action{"Mask:Action", 0};            // beep, save
    TChoiceKey FileFormat{"Mask:FileFormat", 0};  // binary, verbose, Y only
    TSourceKey AutoSource{"Automask:Source", 0};  // Ch1 (signal source 0)
    TChoiceKey AutoUnit{"Automask:Unit", 0};      // division, current
    TRealKey AutoDeltaX{"Automask:DeltaX", 0.2};  // divisions
    TRealKey AutoDeltaY{"Automask:Deltay", 0.25};
};

inline const TMaskTestKeySet MaskTestKeys;

// One TDR channel's normalisation ("TDR:Ch1:", "TDR:Ch2:").
struct TTdrOwnChannelKeys {
    explicit TTdrOwnChannelKeys(std::string_view prefix)
        : NormTime(KeyPath(prefix, "NormTime"), 5e-11), Normalize(KeyPath(prefix, "Normalize"), false) {}

    TRealKey NormTime;  // s
    TOnOffKey Normalize;
};

// One TDR source's parameter lists and margins ("TDR:Ch1:", "TDR:Ch2:", "TDR:NormCh1:", "TDR:NormCh2:").
struct TTdrSourceKeys {
    explicit TTdrSourceKeys(std::string_view prefix)
        : TdrParams(KeyPath(prefix, "TdrParams"), 0),
          TdtParams(KeyPath(prefix, "TdtParams"), 0),
          LeftMargins(KeyPath(prefix, "LeftMargins"), 0),
          RightMargins(KeyPath(prefix, "RightMargins"), 4000) {}

    TMaskKey TdrParams;  // minimum, maximum reflection
    TMaskKey TdtParams;  // propagation delay, gain, gain in dB
    TIntKey LeftMargins;  // columns
    TIntKey RightMargins;
};

struct TTdrOwnKeySet {
    TChoiceKey HorScale{"TDR:HorScale", 0};  // time, metre, foot, inch
    std::array<TTdrOwnChannelKeys, 2> Channel{TTdrOwnChannelKeys("TDR:Ch1:"), TTdrOwnChannelKeys("TDR:Ch2:")};
    std::array<TTdrSourceKeys, 4> Source{TTdrSourceKeys("TDR:Ch1:"), TTdrSourceKeys("TDR:Ch2:"),
                                         TTdrSourceKeys("TDR:NormCh1:"), TTdrSourceKeys("TDR:NormCh2:")};
};

inline const TTdrOwnKeySet TdrOwnKeys;

}  // namespace vt
