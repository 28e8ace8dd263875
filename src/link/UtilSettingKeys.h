#pragma once
// The keys of the utility settings: the calibrator outputs and the language choice.
#include "core/SettingKeys.h"

namespace vt {

struct TUtilKeySet {
    TChoiceKey VCalMode{"Util:VCalMode", 0};  // off, DC, unipolar meander, bipolar meander
    TRealKey VCalVolt{"Util:VCalVolt", 0};
    TChoiceKey HCalMode{"Util:HCalMode", 0};  // off, clock, internal channel, shifted internal channel
    TRealKey ClcPeriod{"Util:ClcPeriod", 8e-8};
    TChoiceKey Lang{"Shadow:Lang", 0};
};

inline const TUtilKeySet UtilKeys;

}  // namespace vt
