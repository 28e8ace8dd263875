#pragma once
// The measurement settings the measurement engine reads, in one read-only place: the global "Meas:"
// choices, the limit test's switch and each source's level, threshold, window and spectrum settings.
// An absent setting reads as its initial value, so nothing is measured before the settings exist.
#include <string>

#include "analysis/MeasurementSourceKeys.h"

namespace vt {

class TCommandTree;
class TShell;

struct TMeasGlobalSettings {
    int Display = 0;   // Off, Param, Statistic
    int DisplSrc = 0;  // the source of the definition layer
    bool View = true;
    int Mode = 0;  // Permanent, Single
    bool LimitTestOn = false;
};

// Every source's settings start alike, as their keys do.
struct TMeasSourceSettings {
    int Method = K().Method.Start;  // Hist, MinMax, Marker
    double Top = K().Top.Start, Base = K().Base.Start;  // rows
    int Thresh = K().Thresh.Start;  // 10-90, 20-80, Custom
    int Unit = K().Unit.Start;      // Percent, Volt, Division
    double UpThresh = K().Rows[0].Start, MidThresh = K().Rows[1].Start, LowThresh = K().Rows[2].Start;  // rows
    double UpThPerc = K().Percents[0].Start, MidThPerc = K().Percents[1].Start, LowThPerc = K().Percents[2].Start;
    int MargMode = K().MargMode.Start;  // Slope, Marker
    int LeftSlope = K().LeftSlope.Start, RightSlope = K().RightSlope.Start;
    int LeftTresh = K().LeftTresh.Start, RightTresh = K().RightTresh.Start;  // Upper, Middle, Lower
    double LeftMarker = K().LeftMarker.Start, RightMarker = K().RightMarker.Start;  // columns
    int FFTMethod = K().FFTMethod.Start;  // Harmonic, Peak
    double FFTLeft = K().FFTLeft.Start, FFTRight = K().FFTRight.Start;
    double PeakLevel = K().PeakLevel.Start;  // dB
    int PeakLeft = K().PeakLeft.Start, PeakRight = K().PeakRight.Start;
    int Source2 = K().Source2.Start;  // Ch2

private:
    // The keys of none: their starts are every source's.
    static const TMeasSourceKeys& K() { return MeasSourceKeys(-1); }
};

inline constexpr int MaxSlopeSetting = 127;

class TMeasSettings {
public:
    explicit TMeasSettings(TShell* shell = nullptr) : Shell_(shell) {}
    virtual ~TMeasSettings() = default;

    virtual TMeasGlobalSettings Global() const;
    virtual TMeasSourceSettings Source(int source) const;
    // The window written back into the settings (each clamped to its range by the setting).
    virtual void SetSlopes(int source, int left, int right);
    virtual void SetMarkers(int source, int left, int right);

private:
    TCommandTree* Tree() const;
    TShell* Shell_;
};

}  // namespace vt
