#pragma once
// The keys of the two markers' settings ("Mark:M1:", "Mark:M2:"), here for the display's drags too.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

struct TMarkerKeys {
    TMarkerKeys(std::string_view prefix, int xStart, int yStart)
        : Source(KeyPath(prefix, "Source"), 0), XPos(KeyPath(prefix, "XPos"), xStart), YPos(KeyPath(prefix, "YPos"), yStart) {}

    TSourceKey Source;  // Ch1 (signal source 0) at the start
    TIntKey XPos;       // column
    TIntKey YPos;       // row
};

inline const std::array<TMarkerKeys, 2> MarkerKeySet{TMarkerKeys("Mark:M1:", 1000, 300), TMarkerKeys("Mark:M2:", 3000, 600)};

// Whether the markers move alone or as a pair.
inline const TChoiceKey MarkerMotionKey{"Mark:Motion", 0};  // independent, paired

// Marker 1 or 2.
inline const TMarkerKeys& MarkerKeys(int n) { return MarkerKeySet[n == 2 ? 1 : 0]; }

}  // namespace vt
