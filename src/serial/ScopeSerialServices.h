/*
 * One services object gives the shell's serial-services interface its serial-data analyses: it
 * owns the eye measurement and its strip rows, the mask test, the jitter analysis and the TDR
 * settings with their normalisation, channel calibration, readouts and excess parts. The
 * constructor links the TDR parts and the eye's readouts to one another by pointer, so all of them
 * live and die together inside this object. Most overrides forward to a single member; the few
 * that combine two members say so below. TSerialFeature puts the object into the shell, and
 * TMaskFeature then fills the mask rows, which look it up on each call.
 */
#pragma once
// The serial-data library's services to the program: one object that the serial feature registers in
// the shell, owning the serial-data analyses (the eye measurements, the mask test, the jitter analysis and TDR/TDT).
#include "core/Feature.h"
#include "core/SerialServices.h"
#include "serial/EyeMeasurement.h"
#include "serial/EyeStripRows.h"
#include "serial/MaskTest.h"
#include "serial/JitterSettings.h"
#include "serial/TdrChannelCalibration.h"
#include "serial/TdrExcess.h"
#include "serial/TdrNormalization.h"
#include "serial/TdrReadouts.h"
#include "serial/TdrSettings.h"

namespace vt {

class TScopeSerialServices : public TSerialServices {
public:
    // Members are built in the order they are declared below, not the order of this list. Tdr_ and
    // Eye_ come before every part given a reference to them; moving a member above the one it
    // takes would hand it an object not yet built.
    explicit TScopeSerialServices(TShell& shell)
        : Eye_(shell), Mask_(shell), Jitter_(shell), Tdr_(shell), TdrNorm_(shell, Tdr_), EyeRows_(shell, Eye_),
          TdrCal_(shell, Tdr_), TdrReadouts_(shell, Tdr_), Excess_(shell, Tdr_) {
        // These point at sibling members, so they stay valid for as long as this object lives.
        Tdr_.Normalization = &TdrNorm_;
        Tdr_.ChannelCalibration = &TdrCal_;
        Tdr_.Readouts = &TdrReadouts_;
        Eye_.SetReadouts(&EyeRows_);
    }
    // The rows go before the eye: the eye must not reach them on its way out.
    ~TScopeSerialServices() override { Eye_.SetReadouts(nullptr); }

    void RestartEyeAccumulation() override { Eye_.RestartEyeAccumulation(); }
    void UpdateEyeMeasurements() override { Eye_.UpdateEyeMeasurements(); }
    void SwitchOffEyeMeasurement() override { Eye_.SwitchOffEyeMeasurement(); }

    TEyeMeasurement& Eye() { return Eye_; }
    TEyeStripRows& EyeRows() { return EyeRows_; }
    void ShowEyeAnnotations() override { EyeRows_.ShowEyeAnnotations(); }

    void ResetMaskCounters() override { Mask_.ResetMaskCounters(); }
    void MaskTestSample(int source, int index) override { Mask_.MaskTestSample(source, index); }
    void MaskTestStep() override { Mask_.MaskTestStep(); }
    void UpdateMaskScales() override { Mask_.UpdateMaskScales(); }
    int MaskPolygonCount() const override { return Mask_.PolygonCount(); }
    void RedrawMaskLayer() override { Mask_.RedrawMaskLayer(); }
    void UpdateMaskControls() override { Mask_.UpdateMaskControls(); }
    void RefreshStdMaskFamily() override { Mask_.RefreshStdMaskFamily(); }
    void ClearCurrentMask() override { Mask_.ClearCurrentMask(); }
    TMaskTest& MaskTest() { return Mask_; }
    bool MaskEditing() const override { return Mask_.Editing(); }
    // The add-polygon flag counts only while editing, so a flag left set after editing ends is not
    // reported.
    bool AddPolygonMode() const override { return Mask_.Editing() && Mask_.Mask().AddPolygonMode; }
    void MouseDownEdit(int x, int y) override { Mask_.Mask().MouseDownEdit(x, y); }
    // Unlike MouseDownEdit and SelectAtPoint, this takes y before x; the arguments are passed on
    // in that same order.
    void MoveVertex(int polygon, int vertex, int y, int x) override { Mask_.Mask().MoveVertex(polygon, vertex, y, x); }
    void SelectAtPoint(int x, int y) override { Mask_.Mask().SelectAtPoint(x, y); }
    void ClearSelection(bool pressed) override { Mask_.Mask().ClearSelection(pressed); }
    bool HasSelection() const override { return Mask_.Mask().HasSelection(); }
    bool IsEditing() const override { return Mask_.Mask().IsEditing(); }
    void CheckEditedPolygon() override { Mask_.Mask().CheckEditedPolygon(); }

    void JitterStep() override { Jitter_.Step(); }
    bool JitterAnalyserExists() const override { return Jitter_.Exists(); }
    void JitterDrawPlot(int plot, int kind, int value) override { Jitter_.DrawPlot(plot, kind, value); }
    TJitterAnalysis& Jitter() { return Jitter_; }

    // TDR/TDT.
    bool IsTdrActive() const override { return Tdr_.IsTdrActive(); }
    int TdrChannelState(int channelIndex) const override { return Tdr_.TdrChannelState(channelIndex); }
    int TdrDistanceUnit() const override { return Tdr_.TdrDistanceUnit(); }
    // True only for TDT: TDR is active but its mode is not reflection.
    bool TdrTransmission() const override { return Tdr_.IsTdrActive() && !Tdr_.TdrModeIsTdr(); }
    double TdrVelocityFactor() const override { return Tdr_.TdrVelocityFactor(); }
    void RefreshTdrChannelChoice() override { Tdr_.UpdateTdrChannelChoice(); }
    void ApplyPendingTdrClear() override { Tdr_.ApplyPendingTdrClear(); }
    // The channel calibration's reason wins; the normalisation is asked only when the calibration
    // gives an empty text, and two empty texts give an empty result.
    std::string UndoRefusal() const override {
        const std::string why = TdrCal_.UndoRefusal();
        return why.empty() ? TdrNorm_.UndoRefusal() : why;
    }
    TTdrSettings& Tdr() { return Tdr_; }
    TTdrNormalization& TdrNormalization() { return TdrNorm_; }
    TTdrChannelCalibration& TdrChannelCalibration() { return TdrCal_; }
    void RecalcTdrReflections() override { Tdr_.RecalcTdrReflections(); }
    // The readouts are recomputed after the clear so that they do not keep showing the old
    // reflection values.
    void ClearReflectionParams() override {
        Tdr_.Params.ClearReflectionParams();
        TdrReadouts_.UpdateTdrMeasurements();
    }
    TTdrReadouts& TdrReadouts() { return TdrReadouts_; }
    THeterogeneity& Excess() { return Excess_; }
    void ShowTdrExcess() override { Excess_.ShowExcess(); }
    void UpdateTdrExcess() override { Excess_.Update(); }

private:
    // This order is the construction order that the constructor above depends on.
    TEyeMeasurement Eye_;
    TMaskTest Mask_;
    TJitterAnalysis Jitter_;
    TTdrSettings Tdr_;
    TTdrNormalization TdrNorm_;
    TEyeStripRows EyeRows_;
    TTdrChannelCalibration TdrCal_;
    TTdrReadouts TdrReadouts_;
    THeterogeneity Excess_;
};

// The mask test's rows of registration and refresh, its switch-off among the analysis modes and the
// top strip's mask field. Installed after the serial-data services.
class TMaskFeature : public TFeature {
public:
    void FillRows(TShell& shell) override;
};

// Installs the serial-data services and fills their rows of registration and refresh.
class TSerialFeature : public TFeature {
public:
    // A services object of this type already in the shell is reused; a new one is made only when
    // none is found.
    void FillRows(TShell& shell) override;
};

}  // namespace vt
