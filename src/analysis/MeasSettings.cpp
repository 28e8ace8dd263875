/*
 * Reads the measurement settings out of the shell's command tree into plain value structs, and
 * writes a source's slope and marker window back into it. Global reads the "Meas:" choices and the
 * limit test's switch. Source reads one source's settings key by key, with each read falling back
 * to the struct's initial value. Which keys are read depends on the source's range: spectrum
 * settings are read from ssF1 on, and the second source is read up to ssM4.
 */
#include "analysis/MeasSettings.h"

#include <algorithm>

#include "acq/SignalSources.h"
#include "analysis/MeasurementSourceKeys.h"
#include "core/AnalysisSettingKeys.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"

namespace vt {

// Null when no shell was given; every read and write below goes through this tree.
TCommandTree* TMeasSettings::Tree() const { return Shell_ ? Shell_->CommandTree() : nullptr; }

TMeasGlobalSettings TMeasSettings::Global() const {
    TMeasGlobalSettings g;
    TCommandTree* tree = Tree();
    g.Display = ReadSetting(tree, AnalysisKeys.MeasDisplay, g.Display);
    g.DisplSrc = ReadSetting(tree, AnalysisKeys.MeasDisplSrc, g.DisplSrc);
    g.View = ReadSetting(tree, AnalysisKeys.MeasView, g.View);
    g.Mode = ReadSetting(tree, AnalysisKeys.MeasMode, g.Mode);
    g.LimitTestOn = ReadSetting(tree, AnalysisKeys.LimitTestOn, g.LimitTestOn);
    return g;
}

TMeasSourceSettings TMeasSettings::Source(int source) const {
    TMeasSourceSettings s;
    TCommandTree* tree = Tree();
    const TMeasSourceKeys& keys = MeasSourceKeys(source);
    // A source whose Method setting cannot be found gets all its initial values, apart from the
    // second source of sources up to ssM4.
    if (!FindSetting(tree, keys.Method)) {
        if (source <= ssM4) s.Source2 = ReadSetting(tree, keys.Source2, s.Source2);
        return s;
    }
    // Each helper passes the current field as the fallback, so a setting that is absent leaves the
    // field's initial value in place.
    auto choice = [&](const auto& key, int& v) { v = ReadSetting(tree, key, v); };
    auto real = [&](const auto& key, double& v) { v = ReadSetting(tree, key, v); };
    // The integer read is cast back to int before it is stored, because the slope and peak fields
    // are ints.
    auto integer = [&](const TIntKey& key, int& v) { v = static_cast<int>(ReadSetting(tree, key, v)); };
    choice(keys.Method, s.Method);
    real(keys.Top, s.Top);
    real(keys.Base, s.Base);
    choice(keys.Thresh, s.Thresh);
    choice(keys.Unit, s.Unit);
    real(keys.Rows[0], s.UpThresh);
    real(keys.Rows[1], s.MidThresh);
    real(keys.Rows[2], s.LowThresh);
    real(keys.Percents[0], s.UpThPerc);
    real(keys.Percents[1], s.MidThPerc);
    real(keys.Percents[2], s.LowThPerc);
    choice(keys.MargMode, s.MargMode);
    integer(keys.LeftSlope, s.LeftSlope);
    integer(keys.RightSlope, s.RightSlope);
    choice(keys.LeftTresh, s.LeftTresh);
    choice(keys.RightTresh, s.RightTresh);
    real(keys.LeftMarker, s.LeftMarker);
    real(keys.RightMarker, s.RightMarker);
    // Only sources from ssF1 on have spectrum settings.
    if (source >= ssF1) {
        choice(keys.FFTMethod, s.FFTMethod);
        real(keys.FFTLeft, s.FFTLeft);
        real(keys.FFTRight, s.FFTRight);
        real(keys.PeakLevel, s.PeakLevel);
        integer(keys.PeakLeft, s.PeakLeft);
        integer(keys.PeakRight, s.PeakRight);
    }
    // Only sources up to ssM4 have a second source for their dual groups.
    if (source <= ssM4) choice(keys.Source2, s.Source2);
    return s;
}

void TMeasSettings::SetSlopes(int source, int left, int right) {
    // An empty crossing table answers 1000 for the right edge: the settings hold 0..127.
    const TMeasSourceKeys& keys = MeasSourceKeys(source);
    // Example: left -3 and right 1000 are written as 0 and 127.
    WriteSetting(Tree(), keys.LeftSlope, std::clamp(left, 0, MaxSlopeSetting));
    WriteSetting(Tree(), keys.RightSlope, std::clamp(right, 0, MaxSlopeSetting));
}

void TMeasSettings::SetMarkers(int source, int left, int right) {
    const TMeasSourceKeys& keys = MeasSourceKeys(source);
    // The markers are written without clamping here.
    WriteSetting(Tree(), keys.LeftMarker, left);
    WriteSetting(Tree(), keys.RightMarker, right);
}

}  // namespace vt
