/*
 * Builds the setting keys for one signal source, each named "Meas:", then the source's short name
 * and a colon, then the setting, together with its start value. MeasSourceKeys hands them out from
 * a table made once, with one slot for each source and a spare slot for indices out of range.
 */
#include "analysis/MeasurementSourceKeys.h"

#include "acq/SignalSources.h"

namespace vt {

namespace {

std::string Prefix(int source) { return "Meas:" + SourceShortName(source) + ":"; }

TIntKey IntKey(int source, const char* name, int start) { return TIntKey(Prefix(source) + name, start); }

}  // namespace

// The three Rows and Percents keys run upper, middle, lower, matching the handler arrays that the
// measurement settings build from them.
TMeasSourceKeys::TMeasSourceKeys(int source)
    : Method(Prefix(source) + "Method", 0),
      Top(Prefix(source) + "Top", 768),
      Base(Prefix(source) + "Base", 256),
      Thresh(Prefix(source) + "Thresh", 0),
      Unit(Prefix(source) + "Unit", 0),
      Rows{IntKey(source, "UpThresh", 683), IntKey(source, "MidThresh", 512), IntKey(source, "LowThresh", 341)},
      Percents{TRealKey(Prefix(source) + "UpThPerc", 80), TRealKey(Prefix(source) + "MidThPerc", 50),
               TRealKey(Prefix(source) + "LowThPerc", 20)},
      MargMode(Prefix(source) + "MargMode", 1),
      LeftSlope(Prefix(source) + "LeftSlope", 0),
      RightSlope(Prefix(source) + "RightSlope", 5),
      LeftTresh(Prefix(source) + "LeftTresh", 1),
      RightTresh(Prefix(source) + "RightTresh", 1),
      LeftMarker(Prefix(source) + "LeftMarker", 0),
      RightMarker(Prefix(source) + "RightMarker", 4000),
      FFTMethod(Prefix(source) + "FFTMethod", 0),
      FFTLeft(Prefix(source) + "FFTLeft", 0),
      FFTRight(Prefix(source) + "FFTRight", 4000),
      PeakLevel(Prefix(source) + "PeakLevel", -20),
      PeakLeft(Prefix(source) + "PeakLeft", 1),
      PeakRight(Prefix(source) + "PeakRight", 3),
      Source2(Prefix(source) + "Source2", ssCh2),
      Lists{TMaskKey(Prefix(source) + "XParam"), TMaskKey(Prefix(source) + "XFFTPar"),
            TMaskKey(Prefix(source) + "XDualPar"), TMaskKey(Prefix(source) + "YParam"),
            TMaskKey(Prefix(source) + "YFFTPar"), TMaskKey(Prefix(source) + "YDualPar")} {}

const TMeasSourceKeys& MeasSourceKeys(int source) {
    // Made on first use, every slot drawn before any tree reads it: a key holds no handler.
    static const std::array<TMeasSourceKeys, SourceIndexCount + 1> keys = [] {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<TMeasSourceKeys, SourceIndexCount + 1>{TMeasSourceKeys(static_cast<int>(I))...};
        }(std::make_index_sequence<SourceIndexCount + 1>{});
    }();
    // An index below 0 or from SourceIndexCount on, e.g. -1, falls to the last slot, which was
    // built from SourceIndexCount itself.
    const int index = source >= 0 && source < SourceIndexCount ? source : SourceIndexCount;
    return keys[static_cast<std::size_t>(index)];
}

}  // namespace vt
