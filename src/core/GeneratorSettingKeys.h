#pragma once
// The keys of the simulated generators' settings ("GSS:"), read by the demo instrument and the
// acquisition. The routing's start depends on whether an instrument is connected: it is registered by
// its header with that start, and read by these keys.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

// One generator's settings ("GSS:A:" .. "GSS:D:"). Their starts differ by generator, so they are
// registered by header; a key's start is the value it reads as while the generators are absent.
struct TGeneratorKeys {
    explicit TGeneratorKeys(std::string_view prefix)
        : Waveform(KeyPath(prefix, "Waweform"), 0),
          Frequency(KeyPath(prefix, "Frequency"), 1e8),
          TdrCircuit(KeyPath(prefix, "TDRCircuit"), 1),
          TdtCircuit(KeyPath(prefix, "TDTCircuit"), 1),
          PulseWidth(KeyPath(prefix, "PulseWidth"), 1e-9),
          RiseTime(KeyPath(prefix, "RiseTime"), 1e-10),
          FallTime(KeyPath(prefix, "FallTime"), 1e-10),
          PosOvershot(KeyPath(prefix, "PosOvershot"), 0),
          NegOvershot(KeyPath(prefix, "NegOvershot"), 0),
          Droop(KeyPath(prefix, "Droop"), 0),
          PrbsMode(KeyPath(prefix, "PrbsMode"), 0),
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
          Jitter(KeyPath(prefix, "Jitter"), 2e-12),
          PeriodJitter(KeyPath(prefix, "PeriodJitter"), 0),
          Offset(KeyPath(prefix, "Offset"), 0),
          Noise(KeyPath(prefix, "Noise"), 0.002),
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
    std::array<TGeneratorKeys, 4> Generator{TGeneratorKeys("GSS:A:"), TGeneratorKeys("GSS:B:"),
                                            TGeneratorKeys("GSS:C:"), TGeneratorKeys("GSS:D:")};
};

inline const TGeneratorKeySet GeneratorKeys;

// Generator 1..4; none for another number.
inline const TGeneratorKeys* GeneratorKeysOf(int generator) {
    return generator >= 1 && generator <= 4 ? &GeneratorKeys.Generator[static_cast<std::size_t>(generator - 1)]
                                            : nullptr;
}

}  // namespace vt
