#pragma once
// The keys of the TDR/TDT settings ("TDR:") that the acquisition reads below the analysis that owns them.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

struct TTdrChannelKeys {
    explicit TTdrChannelKeys(std::string_view prefix)
        : Destination(KeyPath(prefix, "Destination"), 0),
          Polar(KeyPath(prefix, "Polar"), 0),
          RefAmpl(KeyPath(prefix, "RefAmpl"), 0.1),
          RefTDTAmpl(KeyPath(prefix, "RefTDTAmpl"), 0.4),
          RefTDTZero(KeyPath(prefix, "RefTDTZero"), 0),
          BaseLine(KeyPath(prefix, "BaseLine"), -0.2),
          VertScale(KeyPath(prefix, "VertScale"), 0),
          VertTDTScale(KeyPath(prefix, "VertTDTScale"), 0),
          RefPlane(KeyPath(prefix, "RefPlane"), 2e-9) {}

    TChoiceKey Destination;  // off, generator 1, generator 2, external
    TChoiceKey Polar;  // positive, negative
    TRealKey RefAmpl;
    TRealKey RefTDTAmpl;
    TRealKey RefTDTZero;
    TRealKey BaseLine;
    TChoiceKey VertScale;  // volt, rho, ohm
    TChoiceKey VertTDTScale;  // volt, gain
    TRealKey RefPlane;
};

struct TTdrKeySet {
    TChoiceKey Mode{"TDR:Mode", 0};  // off, TDR, TDT
    TOnOffKey Measure{"TDR:Measure", false};
    TChoiceKey Unit{"TDR:Unit", 0};  // velocity, dielectric constant
    TRealKey Velos{"TDR:Velos", 1};
    TRealKey DielConst{"TDR:DielConst", 1};
    std::array<TTdrChannelKeys, 2> Channel{TTdrChannelKeys("TDR:Ch1:"), TTdrChannelKeys("TDR:Ch2:")};
};

inline const TTdrKeySet TdrKeys;

// By channel index (2 Ch1, 3 Ch2).
inline const TTdrChannelKeys& TdrChannelKeys(int channel) { return TdrKeys.Channel[channel == 3 ? 1 : 0]; }

}  // namespace vt
