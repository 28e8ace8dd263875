#pragma once
// The keys of the two input channels' settings ("Ch1:", "Ch2:"), read from the instrument link up.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

struct TChannelKeys {
    explicit TChannelKeys(std::string_view prefix)
        : Display(KeyPath(prefix, "Display"), true),
          Acquire(KeyPath(prefix, "Acquire"), true),
          Scale(KeyPath(prefix, "Scale"), 0.2),
          Offset(KeyPath(prefix, "Offset"), 0),
          RhoScale(KeyPath(prefix, "RhoScale"), 0.5),
          RhoOffset(KeyPath(prefix, "RhoOffset"), 0),
          OhmScale(KeyPath(prefix, "OhmScale"), 20),
          OhmOffset(KeyPath(prefix, "OhmOffset"), 0),
          GainScale(KeyPath(prefix, "GainScale"), 0.5),
          GainOffset(KeyPath(prefix, "GainOffset"), 0),
          Band(KeyPath(prefix, "Band"), 0),
          AttenUnit(KeyPath(prefix, "Atten:Unit"), 0),
          AttenRatio(KeyPath(prefix, "Atten:Ratio"), 1),
          AttenDB(KeyPath(prefix, "Atten:DB"), 0),
          AttenDimens(KeyPath(prefix, "Atten:Dimens"), 0),
          Deskew(KeyPath(prefix, "Deskew"), 0) {}

    TOnOffKey Display;
    TOnOffKey Acquire;
    TRealKey Scale;
    TRealKey Offset;
    TRealKey RhoScale;
    TRealKey RhoOffset;
    TRealKey OhmScale;
    TRealKey OhmOffset;
    TRealKey GainScale;
    TRealKey GainOffset;
    TChoiceKey Band;
    TChoiceKey AttenUnit;  // off, ratio, dB
    TRealKey AttenRatio;
    TRealKey AttenDB;
    TChoiceKey AttenDimens;
    TRealKey Deskew;
};

inline const std::array<TChannelKeys, 2> ChannelKeySet{TChannelKeys("Ch1:"), TChannelKeys("Ch2:")};

// By channel index (2 Ch1, 3 Ch2, as the signal sources number them).
inline const TChannelKeys& ChannelKeys(int channel) { return ChannelKeySet[channel == 3 ? 1 : 0]; }

// The channel each side menu shows: Ch1 on the left, Ch2 on the right at the start.
struct TChannelMenuKeySet {
    TChoiceKey SelectL{"SHADOW:MenuSelectL", 0};
    TChoiceKey SelectR{"SHADOW:MenuSelectR", 1};
};

inline const TChannelMenuKeySet ChannelMenuKeys;

}  // namespace vt
