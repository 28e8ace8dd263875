#pragma once
// The keys of the settings derived sources are computed and shown from: the functions ("F1:".."F4:"),
// the spectra ("Spectr1:", "Spectr2:") and each source's view ("Zoom:<short source name>:"). Each
// source has its own keys with its own starts, which its registration and its absent reads take.
#include <array>

#include "core/SettingKeys.h"

namespace vt {

struct TFunctionKeys {
    explicit TFunctionKeys(int f);

    TChoiceKey Operat;
    TSourceKey Source1;
    TSourceKey Source2;
    TRealKey Const;
    TIntKey SmoothLen;
    TChoiceKey TrendMeas;
    TOnOffKey Display;
};

struct TSpectrumKeys {
    explicit TSpectrumKeys(std::string_view prefix);

    TOnOffKey Display;
    TSourceKey Source;  // Ch1 at the start
    TChoiceKey Window;
};

struct TViewKeys {
    TViewKeys(std::string_view prefix, double horScale);

    TChoiceKey ComplexScale;  // magnitude, phase, real, imaginary
    TMaskKey Suppress;        // bit 0 DC, bit 1 phase
    TRealKey SupprLevel;
    TChoiceKey VScaleType;  // linear, logarithmic
    TRealKey VertScale;
    TRealKey VertDBScale;
    TRealKey Offset;
    TRealKey OffsInDB;
    TRealKey OffsPhase;
    TRealKey PhaseScale;
    TRealKey HorScale;  // the whole record; half of a spectrum's
    TIntKey HorPosition;
};

// The function, the spectrum and the view the menus show.
struct TDerivedMenuKeySet {
    TChoiceKey FuncSelect;  // F1..F4
    TChoiceKey FFTSelect;   // Spectr1, Spectr2
    TSourceKey ZoomSource;  // F1 at the start
};

// "F1:" .. "F4:" for function 0..3.
std::string FunctionPrefix(int f);
// Function 0..3 (F1..F4), spectrum 0..1.
const TFunctionKeys& FunctionKeys(int function);
const TSpectrumKeys& SpectrumKeys(int spectrum);
// By signal source index; an index outside the sources gives the keys of none ("???").
const TViewKeys& ViewKeys(int source);
const TDerivedMenuKeySet& DerivedMenuKeys();

}  // namespace vt
