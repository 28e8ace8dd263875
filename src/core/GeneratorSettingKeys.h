#pragma once
// The keys of the simulated generators' settings ("GSS:"), read by the demo instrument and the
// acquisition. The routing's start depends on whether an instrument is connected: it is registered
// with its key and that start, and the key's start is the value it reads as while absent.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

// What differs between the generators' starts: A a sine, B pulses, C and D noisier PRBS (D RZ).
struct TGeneratorStarts {
    int Waveform;
    double Jitter, Offset, Noise;
    int PrbsMode;
};

// One generator's settings ("GSS:A:" .. "GSS:D:").
struct TGeneratorKeys {
    TGeneratorKeys(std::string_view prefix, const TGeneratorStarts& starts)
        : Waveform(KeyPath(prefix, "Waweform"), starts.Waveform),
          Frequency(KeyPath(prefix, "Frequency"), 1e8),
          TdrCircuit(KeyPath(prefix, "TDRCircuit"), 1),
          TdtCircuit(KeyPath(prefix, "TDTCircuit"), 1),
          PulseWidth(KeyPath(prefix, "PulseWidth"), 1e-9),
          RiseTime(KeyPath(prefix, "RiseTime"), 1e-10),
          FallTime(KeyPath(prefix, "FallTime"), 1e-10),
          PosOvershot(KeyPath(prefix, "PosOvershot"), 0),
          NegOvershot(KeyPath(prefix, "NegOvershot"), 0),
          Droop(KeyPath(prefix, "Droop"), 0),
          PrbsMode(KeyPath(prefix, "PrbsMode"), starts.PrbsMode),
          PrbsTrigger(KeyPath(prefix, "PrbsTrigger"), 0),
          PrbsLength(KeyPath(prefix, "PrbsLength"), 0),
          PrbsLenMode(KeyPath(prefix, "PrbsLenMode"), 0),
          InterSymbIJ(KeyPath(prefix, "InterSymbIJ"), 0),
          DutyCycleDist(KeyPath(prefix, "DutyCycleDist"), 0),
          SubRateJit(KeyPath(prefix, "SubRateJit"), 0),
          SubRateDiv(KeyPath(prefix, "SubRateDiv"), 0),
          Amplitude(KeyPath(prefix, "Amplitude"), 0.5),
          Phase(KeyPath(prefix, "Phase"), 0),
          DeltaPhase(KeyPath(prefix, "DeltaPhase"), 0),
          Jitter(KeyPath(prefix, "Jitter"), starts.Jitter),
          PeriodJitter(KeyPath(prefix, "PeriodJitter"), 0),
          Offset(KeyPath(prefix, "Offset"), starts.Offset),
          Noise(KeyPath(prefix, "Noise"), starts.Noise),
          TdrOvershot(KeyPath(prefix, "TDROvershot"), 10),
          TdrSkol(KeyPath(prefix, "TDRSkol"), 5),
          StdFreq(KeyPath(prefix, "StdFreq"), 24) {}

    TChoiceKey Waveform;  // sine, pulse, PRBS, TDR, TDT
    TRealKey Frequency;
    TChoiceKey TdrCircuit;
    TChoiceKey TdtCircuit;
    TRealKey PulseWidth;
    TRealKey RiseTime;
    TRealKey FallTime;
    TRealKey PosOvershot;
    TRealKey NegOvershot;
    TRealKey Droop;
    TChoiceKey PrbsMode;  // NRZ, RZ
    TChoiceKey PrbsTrigger;
    TChoiceKey PrbsLength;
    TChoiceKey PrbsLenMode;
    TRealKey InterSymbIJ;
    TRealKey DutyCycleDist;
    TRealKey SubRateJit;
    TIntKey SubRateDiv;
    TRealKey Amplitude;
    TRealKey Phase;
    TRealKey DeltaPhase;
    TRealKey Jitter;
    TRealKey PeriodJitter;
    TRealKey Offset;
    TRealKey Noise;
    TIntKey TdrOvershot;
    TIntKey TdrSkol;
    TChoiceKey StdFreq;  // custom, then the standard bit rates
};

struct TGeneratorKeySet {
    // Which generator feeds each channel: 0 none (the instrument), 1..4 A..D.
    TChoiceKey RoutingCh1{"GSS:Ch1", 0};
    TChoiceKey RoutingCh2{"GSS:Ch2", 0};
    TChoiceKey Select{"SHADOW:GssSelect", 0};
    std::array<TGeneratorKeys, 4> Generator{TGeneratorKeys("GSS:A:", {0, 2e-12, 0, 0.002, 0}),
                                            TGeneratorKeys("GSS:B:", {1, 2e-12, 0, 0.002, 0}),
                                            TGeneratorKeys("GSS:C:", {2, 5e-12, -0.25, 0.005, 0}),
                                            TGeneratorKeys("GSS:D:", {2, 5e-12, -0.25, 0.005, 1})};
};

inline const TGeneratorKeySet GeneratorKeys;

// Generator 1..4; none for another number.
inline const TGeneratorKeys* GeneratorKeysOf(int generator) {
    return generator >= 1 && generator <= 4 ? &GeneratorKeys.Generator[static_cast<std::size_t>(generator - 1)]
                                            : nullptr;
}

}  // namespace vt
