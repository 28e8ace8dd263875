#pragma once
// The keys of the calibration values and optical-converter settings read from the instrument link up.
// They are registered by header from the tables of calibration values; their starts here are those
// of the registrations.
#include "core/SettingKeys.h"

namespace vt {

struct TCalibrationKeySet {
    TRealKey CoarseTB{"FLASH:Calibr:CoarseTB", 2.03e-9};
    TIntKey CoarseDelay{"FLASH:Calibr:CoarseDelay", 8};
    TIntKey FineTB{"FLASH:Calibr:FineTB", 12500};
    TIntKey AutocalResult{"FLASH:Calibr:AutocalResult", 0};
    TRealKey OEDarkLevel{"FLASH:OECalibr:DarkLvl", 50};
    TRealKey OEPower{"FLASH:OECalibr:Power", 0.0003};
    TRealKey OEExtinctionCorrection{"FLASH:OECalibr:ERCorrFact", 0};
    TRealKey OEConversionGain{"Flash:OE:ConversionGain", 1};
    TChoiceKey ChannelsAndBand{"Shadow:Calibr:ChnlsBW", 0};  // the group of values the menu shows
    THandlerKey<THandler> RecallAll{"FLASH:Calibr:RecallAll"};
    TChoiceKey OEDestination{"OEConv:Dest", 0};  // converter, Ch1, Ch2
    TMaskKey CalibrWhen{"Util:CalibrWhen", 0};  // power-on, period, temperature
    TRealKey CalPeriod{"Util:CalPeriod", 1};
    TRealKey TempChange{"Util:TempChange", 3};
};

inline const TCalibrationKeySet CalibrationKeys;

}  // namespace vt
