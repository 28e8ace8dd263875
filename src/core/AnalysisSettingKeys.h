#pragma once
// The keys of the analysis settings that the acquisition and the display read below the libraries
// that own them: the measurement, histogram, marker, limit, eye and jitter switches.
#include <array>
#include <string_view>

#include "core/SettingKeys.h"

namespace vt {

// One histogram window's edges ("Hist:WVert:", "Hist:WHor:"): rows top and bottom, columns left and
// right; the display's drag of the window writes them.
struct THistWindowKeys {
    THistWindowKeys(std::string_view prefix, int top, int bottom, int left, int right)
        : Top(KeyPath(prefix, "Top"), top),
          Bottom(KeyPath(prefix, "Bottom"), bottom),
          Left(KeyPath(prefix, "Left"), left),
          Right(KeyPath(prefix, "Right"), right) {}
    TIntKey Top;
    TIntKey Bottom;
    TIntKey Left;
    TIntKey Right;
    // By edge: 0 top, 1 bottom, 2 left, 3 right.
    const TIntKey& Edge(int edge) const {
        switch (edge) {
            case 0: return Top;
            case 1: return Bottom;
            case 2: return Left;
            default: return Right;
        }
    }
};

struct TAnalysisKeySet {
    TChoiceKey MeasDisplay{"Meas:Display", 0};  // off, parameters, statistics
    TSourceKey MeasDisplSrc{"Meas:DisplSrc", 0};  // Ch1 (signal source 0)
    TOnOffKey MeasView{"Meas:View", true};
    TChoiceKey MeasMode{"Meas:Mode", 0};  // permanent, single
    TChoiceKey MeasStatMode{"Meas:StatMode", 0};  // permanent, window, weight
    TIntKey MeasWindow{"Meas:Window", 8};
    TIntKey MeasWeight{"Meas:Weight", 8};
    TOnOffKey LimitTestOn{"Limit:TestOn", false};
    TChoiceKey HistAxis{"Hist:Axis", 0};  // off, vertical, horizontal
    TSourceKey HistSource{"Hist:Source", 0};  // Ch1 (signal source 0)
    std::array<THistWindowKeys, 2> HistWindow{THistWindowKeys("Hist:WVert:", 1023, 1, 0, 4000),
                                              THistWindowKeys("Hist:WHor:", 520, 504, 1000, 3000)};
    TOnOffKey MarkRefer{"Mark:Refer", false};
    TChoiceKey MarkType{"Mark:Type", 0};  // off, X markers, Y markers, XY
    TChoiceKey LimitRunUntil{"Limit:RunUntil", 0};  // Stop button, failure, waveforms
    TChoiceKey LimitSlot{"Shadow:NPar", 0};  // the parameter slot the menu shows
    TOnOffKey JitterOn{"Jitter:JitterOn", false};
    TChoiceKey EyeMeasure{"Eye:Measure", 0};  // off, NRZ, RZ
    TOnOffKey EyeStatistic{"Eye:Statistic", false};
};

inline const TAnalysisKeySet AnalysisKeys;

}  // namespace vt
