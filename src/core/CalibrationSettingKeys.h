#pragma once
// The keys of the calibration values and optical-converter settings read from the instrument link up.
// The table of calibration values holds these keys, so the link reads and sets each value as its kind.
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "core/SettingKeys.h"

namespace vt {

// One channel group's values ("FLASH:Calibr:Ch1Full:" .. "Ch2Narrow:"); only the narrow groups have
// the narrow-band bridge.
struct TCalibrationGroupKeys {
    explicit TCalibrationGroupKeys(std::string_view prefix)
        : BridgeVolt(KeyPath(prefix, "BridgeVolt"), 1.5),
          Balance(KeyPath(prefix, "Balance"), 0),
          LfDist(KeyPath(prefix, "LfDist"), 0),
          Adc200mV(KeyPath(prefix, "ADC200mV"), 4096),
          PromBrNBW(KeyPath(prefix, "PromBrNBW"), 800),
          GainFix(KeyPath(prefix, "GainFix"), 0) {}
    TRealKey BridgeVolt;
    TRealKey Balance;
    TIntKey LfDist;
    TIntKey Adc200mV;
    TIntKey PromBrNBW;
    TChoiceKey GainFix;  // high, low
};

// The strobe's values ("Flash:Calibr:Strobe:"); the Min settings start as the Max ones.
struct TStrobeKeys {
    std::array<TRealKey, 3> Srd{TRealKey{"Flash:Calibr:Strobe:SRD1", 0.015}, TRealKey{"Flash:Calibr:Strobe:SRD2", 0.015},
                                TRealKey{"Flash:Calibr:Strobe:SRD3", 0.015}};
    TRealKey Amplitude{"Flash:Calibr:Strobe:Amplitude", 100};
    TRealKey Delay{"Flash:Calibr:Strobe:Delay", 0};
    TChoiceKey ChFindSRD{"Flash:Calibr:Strobe:ChFindSRD", 0};  // Ch1, Ch2
    TRealKey MinSRD1{"Flash:Calibr:Strobe:MinSRD1", 0.01};
    TRealKey MaxSRD1{"Flash:Calibr:Strobe:MaxSRD1", 0.01};
    TRealKey MinSRD2{"Flash:Calibr:Strobe:MinSRD2", 0.01};
    TRealKey MaxSRD2{"Flash:Calibr:Strobe:MaxSRD2", 0.01};
};

// One calibration point of the optical converter: its wavelength and its conversion gain.
struct TOEPointKeys {
    TOEPointKeys(std::string wavelength, std::string gain)
        : Wavelength(std::move(wavelength), 1e-6), Gain(std::move(gain), 1) {}
    TRealKey Wavelength;
    TRealKey Gain;
};

// The zero codes of one generator output ("FLASH:Gen:Out1:").
struct TGenZeroKeys {
    explicit TGenZeroKeys(std::string_view prefix)
        : Positive(KeyPath(prefix, "PositiveZero"), 0), Negative(KeyPath(prefix, "NegativeZero"), 0) {}
    TIntKey Positive;
    TIntKey Negative;
};

namespace detail {
template <std::size_t... I>
std::array<TOEPointKeys, sizeof...(I)> OEUserPointKeys(std::index_sequence<I...>) {
    return {TOEPointKeys("Shadow:OECalibr" + std::to_string(I + 1) + ":Wavelength",
                         "Shadow:OECalibr" + std::to_string(I + 1) + ":Gain")...};
}
}  // namespace detail

struct TCalibrationKeySet {
    TRealKey CoarseTB{"FLASH:Calibr:CoarseTB", 2.03e-9};
    TIntKey CoarseDelay{"FLASH:Calibr:CoarseDelay", 8};
    TIntKey FineTB{"FLASH:Calibr:FineTB", 12500};
    TIntKey FineDelay{"FLASH:Calibr:FineDelay", 16384};
    TIntKey LevelZero{"FLASH:Calibr:LevelZero", 0};  // mV
    std::array<TCalibrationGroupKeys, 4> Group{
        TCalibrationGroupKeys("FLASH:Calibr:Ch1Full:"), TCalibrationGroupKeys("FLASH:Calibr:Ch2Full:"),
        TCalibrationGroupKeys("FLASH:Calibr:Ch1Narrow:"), TCalibrationGroupKeys("FLASH:Calibr:Ch2Narrow:")};
    TStrobeKeys Strobe;
    TIntKey AutocalResult{"FLASH:Calibr:AutocalResult", 0};
    TRealKey OEDarkLevel{"FLASH:OECalibr:DarkLvl", 50};
    TRealKey OEPower{"FLASH:OECalibr:Power", 0.0003};
    TRealKey OEExtinctionCorrection{"FLASH:OECalibr:ERCorrFact", 0};
    TRealKey OEConversionGain{"Flash:OE:ConversionGain", 1};
    std::array<TOEPointKeys, 3> OEFactoryPoint{
        TOEPointKeys("Shadow:Adjust:OEWaveLen1", "Shadow:Adjust:OEGain1"),
        TOEPointKeys("Shadow:Adjust:OEWaveLen2", "Shadow:Adjust:OEGain2"),
        TOEPointKeys("Shadow:Adjust:OEWaveLen3", "Shadow:Adjust:OEGain3")};
    std::array<TOEPointKeys, 8> OEUserPoint = detail::OEUserPointKeys(std::make_index_sequence<8>());
    std::array<TGenZeroKeys, 2> GenZero{TGenZeroKeys("FLASH:Gen:Out1:"), TGenZeroKeys("FLASH:Gen:Out2:")};
    TChoiceKey ChannelsAndBand{"Shadow:Calibr:ChnlsBW", 0};  // the group of values the menu shows
    THandlerKey<THandler> RecallAll{"FLASH:Calibr:RecallAll"};
    TChoiceKey OEDestination{"OEConv:Dest", 0};  // converter, Ch1, Ch2
    TMaskKey CalibrWhen{"Util:CalibrWhen", 0};  // power-on, period, temperature
    TRealKey CalPeriod{"Util:CalPeriod", 1};
    TRealKey TempChange{"Util:TempChange", 3};
};

inline const TCalibrationKeySet CalibrationKeys;

}  // namespace vt
