#pragma once
// The keys of the histogram's own settings ("Hist:"); its axis, source and window edges, which the
// acquisition and the display read too, are in core.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

struct THistogramKeySet {
    TOnOffKey Visible{"Hist:Visible", true};
    TChoiceKey RunUntil{"Hist:RunUntil", 0};  // Stop or Single, waveforms, samples
    TIntKey NWfm{"Hist:NWfm", 10};
    TIntKey NSample{"Hist:NSample", 10000};
    TChoiceKey Limits{"Hist:Limits", 0};  // paired, independent
    TChoiceKey Units{"Hist:Units", 0};    // absolute, percent
    TOnOffKey Display{"Hist:Display", true};
    TChoiceKey Mode{"Hist:Mode", 0};  // normal, exponent
    TIntKey Weight{"Hist:Weight", 32};
    TChoiceKey ScaleType{"Hist:ScaleType", 0};  // linear, logarithmic
    TChoiceKey ScaleMode{"Hist:ScaleMode", 0};  // automatic, manual
    // Vertical scale, offset, dB scale, dB offset, then the same horizontal.
    std::array<TIntKey, 8> Scales{TIntKey{"Hist:VertScale", 20}, TIntKey{"Hist:VertOffset", 0},
                                  TIntKey{"Hist:VertDBScale", 12}, TIntKey{"Hist:VertDBOffs", -60},
                                  TIntKey{"Hist:HorScale", 25},    TIntKey{"Hist:HorOffset", 0},
                                  TIntKey{"Hist:HorDBScale", 15},  TIntKey{"Hist:HorDBOffs", -60}};
};

inline const THistogramKeySet HistogramKeys;

}  // namespace vt
