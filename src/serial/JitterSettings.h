#pragma once
// The jitter feature below the windows: the `Jitter:` settings, the start and stop of the one
// analyser, the program side of the analyser (record, trigger delay, record length, the settings it
// writes), the readout list on the bottom strip and the dispatch to the plot windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acq/AcqSettingKeys.h"
#include "core/SettingKeys.h"
#include "serial/JitterAnalyser.h"
#include "serial/JitterPlots.h"

namespace vt {

class TShell;
class TOnOffHandler;
class TCheckSwHandler;
class TNizText;

class TJitterAnalysis : public TJitterHost {
public:
    static constexpr int MaxReadouts = 10;
    struct TReadout {
        std::string Label;
        int Param = 0;
        double Value = 0;
        std::string Unit;
    };

    explicit TJitterAnalysis(TShell& shell);
    ~TJitterAnalysis() override;
    TJitterAnalysis(const TJitterAnalysis&) = delete;
    TJitterAnalysis& operator=(const TJitterAnalysis&) = delete;

    void CreateJitterHandlers();

    // --- the cycle and the windows
    void Step();
    bool Exists() const { return Analyser_ != nullptr; }
    TJ_Obj* Analyser() { return Analyser_.get(); }
    void DrawPlot(int plot, int action, int position);
    void ShowJitterPlotWindows();
    void SetPlotWindows(TJitterPlotWindows* windows) { Windows_ = windows ? windows : &NoWindows_; }

    // --- readouts
    void AddJitterReadout(int param, const std::string& label);
    void RemoveJitterReadout(int param, bool quiet);
    void DrawJitterReadoutLabels();
    void ShowJitterResults();
    const std::vector<TReadout>& Readouts() const { return Readouts_; }

    // The channel the last pattern-length search kept (0 Ch1, 1 Ch2; -1 none since start).
    std::function<int()> SearchedChannel;

    // --- TJitterHost
    const TSignalObj& Record() const override;
    int PatternDelay() const override;
    void SetPatternDelay(int bits) override;
    void SetRecordLength(int points) override;
    void ApplyPatternSettings(double high, double low, double delayDivisions) override;
    int SamplingLevelKind() const override;
    double PercAmpl() const override;
    double CustLevel() const override;
    void ShowBitMapError() override;
    void ReportError(const std::string& text) override;
    void ShowResults() override;

private:
    void OnJitterOnChange(TOnOffHandler& h);
    bool DelayCountsBits() const;
    void Start();
    void ApplyStartSettings();
    void ShowMessage(const std::string& text);
    TNizText* Strip() const;
    // The strip's jitter cells blanked, once their labels show.
    void BlankReadoutCells();
    int SourceColour() const;
    void SetChoice(const TChoiceKey& key, const char* item);
    void SetOn(const TOnOffKey& key, bool on);
    void SetReal(const TRealKey& key, double value);
    void SetReal(const TIntKey& key, double value);
    // The acquisition settings of the analysed channel.
    const TAcqChannelKeys& OwnAcqKeys() const;
    // The samples of all histograms together: a change means the plots show an older state.
    std::int64_t HistogramSamples() const;

    TShell& Shell_;
    std::unique_ptr<TJ_Obj> Analyser_;
    // Switched off from inside its own message: freed at the next step, once its call has returned.
    std::unique_ptr<TJ_Obj> Retired_;
    TJitterPlotWindows NoWindows_;
    TJitterPlotWindows* Windows_ = &NoWindows_;
    std::vector<TReadout> Readouts_;
    TOnOffHandler* JitterOn_ = nullptr;
    TCheckSwHandler* JParam_ = nullptr;
    TCheckSwHandler* JPlots_ = nullptr;
    int Source_ = 0;  // source index of the analysed record
    bool SavedFlagTimer_ = false;
    bool MessageOpen_ = false;
    bool Switching_ = false;
    std::int64_t DrawnSamples_ = -1;  // the histograms' samples when the plots were last drawn
};

}  // namespace vt
