#pragma once
// The keys of the display settings each source has: its style and times ("Displ:<source>:") and its
// screen on the 2- and 4-screen formats ("Displ:Screen2:<source>"). They sit with the sources because
// the acquisition's runs set them up before the display exists.
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "acq/SignalSources.h"
#include "core/SettingKeys.h"

namespace vt {

// Sources 0..15 have a style and times, 0..16 a screen.
inline constexpr int StyledDisplaySourceCount = 16;
inline constexpr int PlacedDisplaySourceCount = 17;
inline constexpr int DisplayStyleStart = 2;  // variable persistence

// Its name in the display headers.
inline std::string DisplaySourceName(int source) { return source == ssXY ? std::string("XY") : SourceShortName(source); }

struct TDisplayTraceKeys {
    explicit TDisplayTraceKeys(const std::string& node)
        : Style(node + "Style", DisplayStyleStart), PersistTime(node + "PersistTime", 2), RefreshTime(node + "RefreshTime", 20) {}
    TChoiceKey Style;
    TRealKey PersistTime;
    TRealKey RefreshTime;
};

// Pairs of sources share a screen: 1, 2, 3, 4 in turn on four screens, 1, 2 on two.
struct TDisplayPlaceKeys {
    explicit TDisplayPlaceKeys(int source)
        : Screen4("Displ:Screen4:" + DisplaySourceName(source), (source / 2) % 4),
          Screen2("Displ:Screen2:" + DisplaySourceName(source), (source / 2) % 2) {}
    TChoiceKey Screen4;
    TChoiceKey Screen2;
};

// Made on first use: a key holds only its header and slot, never a handler.
inline const TDisplayTraceKeys& DisplayTraceKeys(int source) {
    static const std::array<TDisplayTraceKeys, StyledDisplaySourceCount> keys =
        []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<TDisplayTraceKeys, StyledDisplaySourceCount>{
                TDisplayTraceKeys("Displ:" + DisplaySourceName(static_cast<int>(I)) + ":")...};
        }(std::make_index_sequence<StyledDisplaySourceCount>{});
    return keys[static_cast<std::size_t>(source)];
}

inline const TDisplayPlaceKeys& DisplayPlaceKeys(int source) {
    static const std::array<TDisplayPlaceKeys, PlacedDisplaySourceCount> keys =
        []<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<TDisplayPlaceKeys, PlacedDisplaySourceCount>{TDisplayPlaceKeys(static_cast<int>(I))...};
        }(std::make_index_sequence<PlacedDisplaySourceCount>{});
    return keys[static_cast<std::size_t>(source)];
}

}  // namespace vt
