// The channel calibration's dialog offscreen, beside its main window: while the run collects it shows
// the progress with the wait cursor and no OK; a TDR success shows the values in green with OK, which
// keeps them; a TDT failure shows the error in red without the amplitude and initial-voltage rows,
// and Cancel closes it. Every text fits its label in both modes.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "UiTestSupport.h"
#include "acq/SignalObj.h"
#include "acq/SignalSources.h"
#include "core/CommandTree.h"
#include "core/EditHandlers.h"
#include "core/Handlers.h"
#include "core/Shell.h"
#include "core/UndoBuffer.h"
#include "core/UserServices.h"
#include "serial/TdrChannelCalibration.h"
#include "serial/TdrSettings.h"
#include "ui/dialogs/TdrChannelCalibrationForm.h"

namespace vt {
namespace {

// Answers yes to every OK/Cancel confirmation the shell asks for, so the run goes on without a
// user.
struct TOkUser : TUserServices {
    bool ConfirmOkCancel(const std::string&) override { return true; }
};

// The labels and buttons that show whose text is wider (or, wrapped, taller) than their room.
std::vector<std::string> CutTexts(const QWidget& root) {
    std::vector<std::string> cut;
    // Labels that are hidden within the root or have empty text are skipped, so the rows hidden in
    // the TDT failure case never count as cut.
    for (const QLabel* l : root.findChildren<QLabel*>()) {
        if (!l->isVisibleTo(&root) || l->text().isEmpty()) continue;
        const QFontMetrics m(l->font());
        // A wrapping label fits when the height it needs at its current width is within its
        // height; a single-line label fits when its text's advance is within its contents
        // rectangle.
        const bool fits = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                        : m.horizontalAdvance(l->text()) <= l->contentsRect().width();
        if (!fits) cut.push_back(l->objectName().toStdString() + ": " + l->text().toStdString());
    }
    // A button allows 8 pixels for its frame and margins: a caption 60 pixels wide needs a button
    // at least 68 wide. Buttons are listed by object name only.
    for (const QPushButton* b : root.findChildren<QPushButton*>())
        if (QFontMetrics(b->font()).horizontalAdvance(b->text()) + 8 > b->width()) cut.push_back(b->objectName().toStdString());
    return cut;
}

// Forwards each change of the held run to the dialog's Refresh while Dialog is set, and records
// that the run has ended.
class Refresher : public THeldRunView {
public:
    // The test sets this back to null before the dialog it points at is destroyed, so that no
    // later change calls Refresh on a dead widget.
    TfrmTDR_CalibrChannel* Dialog = nullptr;
    bool Ended = false;
    void HeldRunChanged() override {
        if (Dialog) Dialog->Refresh();
    }
    void HeldRunEnded() override { Ended = true; }
};

TEST(TdrChannelCalibrationDialog, ShowsProgressThenValuesOrTheFailureAndEveryTextFits) {
    TShell shell;
    shell.SetUserServices(std::make_unique<TOkUser>());
    test::GiveInstrument(shell, TInstrumentLinkKind::Demo, optGenerators);
    shell.SetRecords(MakeOwnedPart(std::make_unique<TSignalRecords>()));
    shell.SetCommandTree(CreateCommandTree());
    shell.SetUndoBuffer(std::make_unique<TUndoBuffer>());
    shell.AcqEnabled = true;
    TTdrSettings settings(shell);
    settings.CreateTDRHandlers();
    TTdrChannelCalibration run(shell, settings);
    settings.ChannelCalibration = &run;
    Refresher view;
    run.View = &view;
    const auto command = [&](std::string_view text) { shell.CommandTree()->ExecuteCommandString(text, false); };
    command("TDR:Mode TDR");
    command("TDR:Ch1:Destination External");
    const TTdrSettings::TChannelHandlers& ch1 = settings.Channel(TdrChannel1);
    // Fills channel 1's record with TdrCalibrationPoints samples at 0.1 ns spacing: indexes 0 to
    // 299 hold before and the rest hold after. This makes a step at index 300, and the calibration
    // is then advanced by one step. For example, acquire(-0.2, -0.3) gives a drop of 0.1 V.
    const auto acquire = [&](double before, double after) {
        TSignalObj& r = shell.Records()->Record(ssCh1);
        r.SetLength(TdrCalibrationPoints);
        r.SetSampleInterval(1e-10);
        r.SetVertUnit("V");
        r.SetHorUnit("s");
        for (int i = 0; i < TdrCalibrationPoints; ++i) r.SetPoint(i, i < 300 ? before : after);
        shell.SingleOn = false;
        run.TdrChannelCalibrationStep();
    };
    QWidget window;
    window.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    window.setGeometry(40, 30, 800, 600);

    // --- TDR, collecting, then a success.
    ch1.DoVertCalibr->PressFromSwitcher();
    ASSERT_TRUE(run.Open());
    {
        TfrmTDR_CalibrChannel dialog(&window, run);
        view.Dialog = &dialog;
        dialog.show();
        EXPECT_EQ(dialog.pos() - window.geometry().topLeft(), QPoint(360, 105));
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Vertical TDR Calibration of Channel 1");
        EXPECT_EQ(dialog.StatusLabel()->text().toStdString(), "TDR Static Calibration");
        // Eight flat acquisitions leave the run collecting in its first phase. The loops below
        // finish that phase flat, then feed a 0.1 V drop in the second phase. OK then stores that
        // drop as the reference amplitude, 0.1.
        for (int k = 0; k < 8; ++k) acquire(-0.2, -0.2);
        EXPECT_TRUE(dialog.ProgressBar()->isVisible());
        EXPECT_EQ(dialog.ProgressBar()->value(), 13);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
        while (run.Collecting() && !run.SecondPhase()) acquire(-0.2, -0.2);
        while (run.Collecting()) acquire(-0.2, -0.3);
        EXPECT_FALSE(dialog.ProgressBar()->isVisible());
        EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.StatusLabel()->text().toStdString(), "Calibration complete!");
        EXPECT_EQ(dialog.StatusLabel()->palette().color(QPalette::WindowText).name().toStdString(), "#008000");
        EXPECT_EQ(dialog.BaselineCaption()->text().toStdString(), "Baseline:");
        EXPECT_FALSE(dialog.AmplitudeValue()->text().isEmpty());
        EXPECT_FALSE(dialog.RefPlaneValue()->text().isEmpty());
        EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
        test::SaveScreenshot(dialog, "tdr_calibration.png");
        // OK keeps the measured values and ends the held run, which sets view.Ended.
        dialog.OkButton()->click();
        EXPECT_TRUE(view.Ended);
        EXPECT_NEAR(ch1.RefAmpl->GetValue(), 0.1, 1e-9);
        view.Dialog = nullptr;
    }

    // --- TDT, flat: failure 1 in red, the value rows hidden; Cancel.
    command("TDR:Mode TDT");
    // A known value is set before the run so that, after Cancel, it can be checked as left
    // unchanged.
    ch1.RefTDTAmpl->SetValue(0.3);
    // Reset so that the end seen after Cancel comes from this run and not from the TDR one.
    view.Ended = false;
    ch1.DoVertCalibr->PressFromSwitcher();
    ASSERT_TRUE(run.Open());
    // This dialog lives until the end of the test, so view.Dialog is cleared before it goes out of
    // scope.
    TfrmTDR_CalibrChannel dialog(&window, run);
    view.Dialog = &dialog;
    dialog.show();
    EXPECT_EQ(dialog.BaselineCaption()->text().toStdString(), "Initial Voltage:");
    EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
    while (run.Collecting()) acquire(0.1, 0.1);
    // Samples at 0.1 V on both sides of index 300 have no step. The TDT run therefore fails with
    // the 50 mV message and hides the value rows.
    EXPECT_EQ(dialog.StatusLabel()->text().toStdString(), "Calibration failed");
    EXPECT_EQ(dialog.StatusLabel()->palette().color(QPalette::WindowText).name().toStdString(), "#ff0000");
    EXPECT_EQ(dialog.ErrorLabel()->text().toStdString(), "The TDT step is smaller than 50 mV.");
    EXPECT_FALSE(dialog.AmplitudeValue()->isVisible());
    EXPECT_FALSE(dialog.BaselineCaption()->isVisible());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
    test::SaveScreenshot(dialog, "tdr_calibration_tdt_failed.png");
    // Cancel ends and closes the run without storing anything, so the TDT reference amplitude is
    // still 0.3.
    dialog.CancelButton()->click();
    EXPECT_TRUE(view.Ended);
    EXPECT_FALSE(run.Open());
    EXPECT_EQ(ch1.RefTDTAmpl->GetValue(), 0.3);
    view.Dialog = nullptr;
}

}  // namespace
}  // namespace vt
