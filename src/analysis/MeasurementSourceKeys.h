#pragma once
// The keys of each signal source's measurement settings ("Meas:<short source name>:").
#include <array>

#include "core/SettingKeys.h"

namespace vt {

struct TMeasSourceKeys {
    explicit TMeasSourceKeys(int source);

    TChoiceKey Method;  // histogram, min-max, marker
    TIntKey Top;        // rows
    TIntKey Base;
    TChoiceKey Thresh;  // 10-90, 20-80, custom
    TChoiceKey Unit;    // percent, volt, division
    std::array<TIntKey, 3> Rows;       // upper, middle, lower threshold rows
    std::array<TRealKey, 3> Percents;  // upper, middle, lower threshold percentages
    TChoiceKey MargMode;  // slope, marker
    TIntKey LeftSlope;
    TIntKey RightSlope;
    TChoiceKey LeftTresh;  // upper, middle, lower
    TChoiceKey RightTresh;
    TIntKey LeftMarker;  // columns
    TIntKey RightMarker;
    TChoiceKey FFTMethod;  // harmonic, peak
    TIntKey FFTLeft;
    TIntKey FFTRight;
    TRealKey PeakLevel;  // dB
    TIntKey PeakLeft;
    TIntKey PeakRight;
    TSourceKey Source2;
    // The parameter lists by group (X, X FFT, X dual, Y, Y FFT, Y dual).
    std::array<TMaskKey, 6> Lists;
};

// By signal source index; an index outside the sources gives the keys of none ("???").
const TMeasSourceKeys& MeasSourceKeys(int source);

}  // namespace vt
