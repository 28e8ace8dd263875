/*
 * Builds the setting keys for the four functions, the two spectra, each source's view and the menu
 * selectors. Each key pairs a path, made from a prefix and a name, with the value the setting
 * starts at. The accessors keep the keys in function-local static arrays built once on first call
 * and return references into them, so every caller shares one set per index. FunctionKeys and
 * SpectrumKeys index directly, so callers must pass 0..3 and 0..1. ViewKeys sends any source
 * outside the range to one extra last entry.
 */
#include "acq/DerivedSettingKeys.h"

#include <string>
#include <utility>

#include "acq/SignalSources.h"

namespace vt {

// Function f starts as operator f and trend measurement f, of Ch1 and Ch2.
TFunctionKeys::TFunctionKeys(int f)
    : Operat(KeyPath(FunctionPrefix(f), "Operat"), f),
      Source1(KeyPath(FunctionPrefix(f), "Source1"), ssCh1),
      Source2(KeyPath(FunctionPrefix(f), "Source2"), ssCh2),
      Const(KeyPath(FunctionPrefix(f), "Const"), 0.4),
      SmoothLen(KeyPath(FunctionPrefix(f), "SmoothLen"), 2),
      TrendMeas(KeyPath(FunctionPrefix(f), "TrendMeas"), f),
      Display(KeyPath(FunctionPrefix(f), "Display"), false) {}

// f = 0 gives "F1:" and f = 3 gives "F4:".
std::string FunctionPrefix(int f) { return "F" + std::to_string(f + 1) + ":"; }

// A spectrum starts hidden, of Ch1, with window choice 0.
TSpectrumKeys::TSpectrumKeys(std::string_view prefix)
    : Display(KeyPath(prefix, "Display"), false), Source(KeyPath(prefix, "Source"), ssCh1), Window(KeyPath(prefix, "Window"), 0) {}

// horScale is the only per-source start value; for example, every view starts with a suppression
// level of -50 and a dB scale of 20.
TViewKeys::TViewKeys(std::string_view prefix, double horScale)
    : ComplexScale(KeyPath(prefix, "ComplexScale"), 0),
      Suppress(KeyPath(prefix, "Suppress"), 0),
      SupprLevel(KeyPath(prefix, "SupprLevel"), -50),
      VScaleType(KeyPath(prefix, "VScaleType"), 0),
      VertScale(KeyPath(prefix, "VertScale"), 1),
      VertDBScale(KeyPath(prefix, "VertDBScale"), 20),
      Offset(KeyPath(prefix, "Offset"), 0),
      OffsInDB(KeyPath(prefix, "OffsInDB"), 0),
      OffsPhase(KeyPath(prefix, "OffsPhase"), 0),
      PhaseScale(KeyPath(prefix, "PhaseScale"), 1),
      HorScale(KeyPath(prefix, "HorScale"), horScale),
      HorPosition(KeyPath(prefix, "HorPosition"), 0) {}

// Made on first use: a key holds only its header and slot, never a handler.
const TFunctionKeys& FunctionKeys(int function) {
    // All four are built together on the first call; the index is not checked.
    static const std::array<TFunctionKeys, 4> keys{TFunctionKeys(0), TFunctionKeys(1), TFunctionKeys(2), TFunctionKeys(3)};
    return keys[static_cast<std::size_t>(function)];
}

const TSpectrumKeys& SpectrumKeys(int spectrum) {
    static const std::array<TSpectrumKeys, 2> keys{TSpectrumKeys("Spectr1:"), TSpectrumKeys("Spectr2:")};
    return keys[static_cast<std::size_t>(spectrum)];
}

const TViewKeys& ViewKeys(int source) {
    // The index sequence builds one view per source index plus one extra. S1 and S2 start at
    // horizontal scale 0.5 and every other source at 1.0. The extra entry is named with
    // SourceShortName of SourceIndexCount.
    static const std::array<TViewKeys, SourceIndexCount + 1> keys = [] {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<TViewKeys, SourceIndexCount + 1>{TViewKeys(
                "Zoom:" + SourceShortName(static_cast<int>(I)) + ":", I == ssS1 || I == ssS2 ? 0.5 : 1.0)...};
        }(std::make_index_sequence<SourceIndexCount + 1>{});
    }();
    // Both -1 and SourceIndexCount map to the extra last entry.
    const int index = source >= 0 && source < SourceIndexCount ? source : SourceIndexCount;
    return keys[static_cast<std::size_t>(index)];
}

const TDerivedMenuKeySet& DerivedMenuKeys() {
    // The menus start at the first function, the first spectrum and F1 as the zoom source.
    static const TDerivedMenuKeySet keys{.FuncSelect = TChoiceKey("SHADOW:FuncSelect", 0),
                                         .FFTSelect = TChoiceKey("SHADOW:FFTSelect", 0),
                                         .ZoomSource = TSourceKey("Shadow:ZoomSource", ssF1)};
    return keys;
}

}  // namespace vt
