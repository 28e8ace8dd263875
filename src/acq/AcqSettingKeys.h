#pragma once
// The keys of the acquisition settings ("Acq:", "Acq:Ch1:", "Acq:Ch2:").
#include <array>

#include "core/SettingKeys.h"

namespace vt {

struct TAcqChannelKeys {
    explicit TAcqChannelKeys(std::string_view prefix)
        : Mode(KeyPath(prefix, "Mode"), 0),
          NAvg(KeyPath(prefix, "NAvg"), 2),
          NEnv(KeyPath(prefix, "NEnv"), 2),
          PkInterval(KeyPath(prefix, "PkInterval"), 1e-10),
          RecLen(KeyPath(prefix, "RecLen"), 512) {}

    TChoiceKey Mode;  // the acquisition modes in the order of their items
    TIntKey NAvg;
    TIntKey NEnv;
    TRealKey PkInterval;
    TIntKey RecLen;
};

struct TAcqKeySet {
    TChoiceKey MenuSel{"SHADOW:Acq:MenuSel", 0};  // Ch1, Ch2
    TIntKey LNonChanged{"SHADOW:Acq:LNonChanged", 512};  // the record length of peak detection
    TChoiceKey FitTo{"Acq:FitTo", 0};  // multi, single
    TChoiceKey Sampl{"Acq:Sampl", 0};  // simultaneous, alternate
    TChoiceKey RunUntil{"Acq:RunUntil", 0};  // Stop button, N acquisitions
    TIntKey NAcq{"Acq:NAcq", 32};
    TMaskKey React{"Acq:React", 0};  // beep, save
    TChoiceKey FileFormat{"Acq:FileFormat", 0};  // binary, verbose, Y only
    std::array<TAcqChannelKeys, 2> Channel{TAcqChannelKeys("Acq:Ch1:"), TAcqChannelKeys("Acq:Ch2:")};
};

inline const TAcqKeySet AcqKeys;

struct TSaveKeySet {
    TMaskKey MemoOn{"Save:Memo:On", 0};  // the memories that take each acquisition
    TSourceKey MemoSource{"Save:Memo:Source", 0};
    TChoiceKey MemoToMemo{"Save:Memo:ToMemo", 0};  // M1..M4
    TChoiceKey DiskFileType{"Save:Disk:FileType", 0};  // waveform, database
    TSourceKey DiskSource{"Save:Disk:Source", 0};
    TSourceKey DiskDbSource{"Save:Disk:DbSource", 0};
    TChoiceKey DiskNameMode{"Save:Disk:NameMode", 0};  // manual, automatic
    TChoiceKey DiskFileFormat{"Save:Disk:FileFormat", 0};  // binary, verbose, Y only
    TChoiceKey DiskToMemo{"Save:Disk:ToMemo", 0};  // M1..M4
};

inline const TSaveKeySet SaveKeys;

// One output of the built-in generator ("Gen:Out1:", "Gen:Out2:").
struct TGeneratorOutKeys {
    explicit TGeneratorOutKeys(std::string_view prefix)
        : Polarity(KeyPath(prefix, "Polarity"), 0),
          Deskew(KeyPath(prefix, "Deskew"), 26864),
          ModeOffset(KeyPath(prefix, "ModeOffset"), 0),
          Offset(KeyPath(prefix, "Offset"), 1500) {}

    TChoiceKey Polarity;  // positive, negative
    TIntKey Deskew;       // code
    TChoiceKey ModeOffset;  // positive, negative, variable
    TIntKey Offset;       // code
};

struct TGeneratorOutputKeySet {
    TChoiceKey Mode{"Gen:Mode", 0};  // off, step, coarse timebase, pulse, NRZ, RZ
    TRealKey PulsePeriod{"Gen:PulsePeriod", 3.2e-8};
    TRealKey NrzClock{"Gen:NrzClock", 8e-9};
    TRealKey RzClock{"Gen:RzClock", 1.6e-8};
    TIntKey StepsDelay{"Gen:StepsDelay", 3};
    TRealKey Delay{"Gen:Delay", 0};
    TRealKey PulseWidth{"Gen:PulseWidth", 1.6e-8};  // the shortest
    TChoiceKey Length{"Gen:Length", 0};  // the pattern lengths 2^7-1, 2^10-1, 2^11-1, 2^15-1
    TChoiceKey TrigPrbs{"Gen:TrigPRBS", 0};  // clock, pattern
    std::array<TGeneratorOutKeys, 2> Out{TGeneratorOutKeys("Gen:Out1:"), TGeneratorOutKeys("Gen:Out2:")};
};

inline const TGeneratorOutputKeySet GeneratorOutputKeys;

// By channel index (2 Ch1, 3 Ch2).
inline const TAcqChannelKeys& AcqChannelKeys(int channel) { return AcqKeys.Channel[channel == 3 ? 1 : 0]; }

}  // namespace vt
