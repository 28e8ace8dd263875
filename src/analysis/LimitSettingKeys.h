#pragma once
// The keys of the limit test's settings ("Limit:") and of each measured-parameter slot ("Limit1:" ..
// "Limit4:").
#include <array>
#include <string>

#include "analysis/MeasurementList.h"
#include "core/Numeric.h"
#include "core/SettingKeys.h"

namespace vt {

struct TLimitSlotKeys {
    explicit TLimitSlotKeys(int slot)
        : TLimitSlotKeys("Limit" + std::to_string(slot + 1) + ":") {}
    explicit TLimitSlotKeys(const std::string& node)
        : Activ(node + "Activ", false),
          Mode(node + "Mode", 0),
          UpLimit(node + "UpLimit", UndefinedValue),
          LowLimit(node + "LowLimit", UndefinedValue),
          CenterMode(node + "CenterMode", 0),
          CenterVal(node + "CenterVal", 0),
          Delta(node + "Delta", 0),
          StdDev(node + "StdDev", 3),
          UserDef(node + "UserDef", 0),
          UserPerc(node + "UserPerc", 20),
          FailWhen(node + "FailWhen", 0),
          NotFound(node + "NotFound", 0) {}

    TOnOffKey Activ;
    TChoiceKey Mode;  // centre, limits
    TRealKey UpLimit;
    TRealKey LowLimit;
    TChoiceKey CenterMode;  // current mean, user defined
    TRealKey CenterVal;
    TChoiceKey Delta;  // standard deviations, user defined, user percent
    TRealKey StdDev;
    TRealKey UserDef;
    TRealKey UserPerc;
    TChoiceKey FailWhen;  // outside, inside, always
    TChoiceKey NotFound;  // ignore, fail, pass
};

static_assert(MeasStatisticSlotCount == 4);
inline const std::array<TLimitSlotKeys, MeasStatisticSlotCount> LimitSlotKeySet{
    TLimitSlotKeys(0), TLimitSlotKeys(1), TLimitSlotKeys(2), TLimitSlotKeys(3)};

// The test's own settings ("Limit:").
struct TLimitKeySet {
    TIntKey Failures{"Limit:Failures", 10};
    TIntKey NWfms{"Limit:NWfms", 200};
    TMaskKey Action{"Limit:Action", 0};      // beep, save, stop
    TChoiceKey If{"Limit:If", 0};            // any fails, all pass, all fail, any passes
    TChoiceKey FileFormat{"Limit:FileFormat", 0};  // binary, verbose, Y only
};

inline const TLimitKeySet LimitKeys;

// Slot 0..3.
inline const TLimitSlotKeys& LimitSlotKeys(int slot) { return LimitSlotKeySet[static_cast<std::size_t>(slot)]; }

}  // namespace vt
