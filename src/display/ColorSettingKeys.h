#pragma once
// The keys of the colour settings: one per screen element, the five colour-grade colours, and the side
// menu's colour item and transparency.
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "core/SettingKeys.h"
#include "display/ScreenColors.h"

namespace vt {

class TRightCommandHandler;

namespace detail {
template <std::size_t... I>
std::array<TIntKey, sizeof...(I)> ElementColorKeys(std::index_sequence<I...>) {
    return {TIntKey("Displ:Color:" + ElementColorMnemonic(static_cast<int>(I)),
                    static_cast<int>(ScreenElements()[I].DefaultColor))...};
}
// Setting 1 is the densest hits.
template <std::size_t... I>
std::array<TIntKey, sizeof...(I)> GradeColorKeys(std::index_sequence<I...>) {
    return {TIntKey("Displ:GradeClr" + std::to_string(I + 1), static_cast<int>(InitialGradeColors[I]))...};
}
}  // namespace detail

struct TColorKeySet {
    TChoiceKey Item{"SHADOW:ColorItem", 0};
    TIntKey Transparency{"SHADOW:Transpar", 0};
    std::array<TIntKey, ScreenElementCount> Element = detail::ElementColorKeys(std::make_index_sequence<ScreenElementCount>());
    std::array<TIntKey, InitialGradeColors.size()> Grade =
        detail::GradeColorKeys(std::make_index_sequence<InitialGradeColors.size()>());
    THandlerKey<TRightCommandHandler> GradeDefaults{"Displ:GradeDefCol"};
};

inline const TColorKeySet ColorKeys;

}  // namespace vt
