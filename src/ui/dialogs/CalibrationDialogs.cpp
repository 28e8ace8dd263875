/*
 * Shows the progress of an automatic calibration run in small dialogs, and edits when calibration
 * should happen. TCalibrationRunDialog holds the shared TAutoCalibration by reference and builds
 * the status line. Each subclass adds its own widgets, then calls AddButtons, then Refresh. That
 * order matters because the base Refresh uses the OK button that AddButtons creates. OK and Cancel
 * close the current part of the run, and the dialog accepts once the run reports Idle.
 * TCalibrateStatus loads its boxes from settings when it is built and writes them back only from
 * OK.
 */
#include "ui/dialogs/CalibrationDialogs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "acq/AutoCalibration.h"
#include "core/CalibrationSettingKeys.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "ui/QtColor.h"

namespace vt {

namespace {

constexpr int DialogWidth = 330;

// Colours a label's text by changing the WindowText role of its palette, after converting the
// colour with ToQColor.
void Paint(QLabel* label, TColor color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ToQColor(color));
    label->setPalette(p);
}

}  // namespace

TCalibrationRunDialog::TCalibrationRunDialog(QWidget* parent, TAutoCalibration& run, const QString& title, int dx,
                                             int dy)
    : QDialog(parent), Run_(run) {
    setWindowTitle(title);
    // The dialog is placed at an offset from the parent's top-left corner. Without a parent, move
    // is never called.
    if (parent) move(parent->geometry().left() + dx, parent->geometry().top() + dy);
    // The wait cursor stays until Refresh finds the current part has succeeded.
    setCursor(Qt::WaitCursor);
    Label_ = new QLabel(this);
    Label_->setObjectName("lbStatus");
    Label_->setAlignment(Qt::AlignCenter);
    Label_->setGeometry(8, 8, DialogWidth - 16, 18);
}

void TCalibrationRunDialog::AddButtons(int top) {
    Ok_ = new QPushButton("OK", this);
    Ok_->setObjectName("btOK");
    // The buttons sit either side of the centre at 165: OK spans 75 to 155 and Cancel spans 175 to
    // 255.
    Ok_->setGeometry(DialogWidth / 2 - 90, top, 80, 24);
    Cancel_ = new QPushButton("Cancel", this);
    Cancel_->setObjectName("btCancel");
    Cancel_->setGeometry(DialogWidth / 2 + 10, top, 80, 24);
    // The dialog ends 10 pixels below the 24-pixel buttons, so its height is top + 34.
    setFixedSize(DialogWidth, top + 34);
    // OK passes true and Cancel passes false to ClosePart, and both then go through Follow.
    connect(Ok_, &QPushButton::clicked, this, [this] { Run_.ClosePart(true); Follow(); });
    connect(Cancel_, &QPushButton::clicked, this, [this] { Run_.ClosePart(false); Follow(); });
}

void TCalibrationRunDialog::Follow() {
    Refresh();
    // Only the Idle state ends the dialog. Any other state keeps it open for the next part.
    if (Run_.State() == TCalState::Idle) accept();
}

void TCalibrationRunDialog::Refresh() {
    Label_->setText(QString::fromStdString(Run_.LabelText()));
    QFont f = Label_->font();
    // The status is bold only while the run waits for the part to be closed.
    f.setBold(Run_.State() == TCalState::WaitClose);
    Label_->setFont(f);
    Paint(Label_, Run_.LabelColor());
    // OK is usable only when the part waits to close and has succeeded. Nothing here disables
    // Cancel.
    const bool ready = Run_.State() == TCalState::WaitClose && Run_.PartSucceeded();
    Ok_->setEnabled(ready);
    if (ready) {
        Ok_->setFocus();
        unsetCursor();
    }
}

TAutocalTBF::TAutocalTBF(QWidget* parent, TAutoCalibration& run)
    : TCalibrationRunDialog(parent, run, "Time Base Calibration", 460, 125) {
    setObjectName("AutocalTBF");
    auto* panel = new QGroupBox(this);
    panel->setObjectName("pnResult");
    panel->setGeometry(8, 32, DialogWidth - 16, 54);
    auto* coarse = new QLabel("2. Coarse Time Base Generator:", panel);
    coarse->setGeometry(8, 8, 190, 18);
    Coarse_ = new QLabel(panel);
    Coarse_->setObjectName("lbCoarse");
    Coarse_->setGeometry(200, 8, DialogWidth - 232, 18);
    auto* fine = new QLabel("3. Fine Time Base Generator:", panel);
    fine->setGeometry(8, 28, 190, 18);
    Fine_ = new QLabel(panel);
    Fine_->setObjectName("lbFine");
    Fine_->setGeometry(200, 28, DialogWidth - 232, 18);
    // The buttons go 8 pixels below the result panel, which starts at 32 and is 54 high: 32 + 54 +
    // 8 = 94.
    AddButtons(94);
    Refresh();
}

void TAutocalTBF::Refresh() {
    TCalibrationRunDialog::Refresh();
    Coarse_->setText(QString::fromStdString(Run_.CoarseText()));
    Paint(Coarse_, Run_.CoarseColor());
    Fine_->setText(QString::fromStdString(Run_.FineText()));
    Paint(Fine_, Run_.FineColor());
}

TAutocalChannelsF::TAutocalChannelsF(QWidget* parent, TAutoCalibration& run)
    : TCalibrationRunDialog(parent, run, "Channels Calibration", 360, 105) {
    setObjectName("AutocalChannelsF");
    Progress_ = new QProgressBar(this);
    Progress_->setObjectName("pbProgress");
    Progress_->setRange(0, 100);
    Progress_->setGeometry(8, 32, DialogWidth - 16, 18);
    Status_ = new QLabel(this);
    Status_->setObjectName("lbStatusText");
    Status_->setAlignment(Qt::AlignCenter);
    Status_->setGeometry(8, 54, DialogWidth - 16, 18);
    AddButtons(80);
    Refresh();
}

void TAutocalChannelsF::Refresh() {
    TCalibrationRunDialog::Refresh();
    Progress_->setValue(Run_.Progress());
    Progress_->setVisible(Run_.ProgressVisible());
    Status_->setText(QString::fromStdString(Run_.StatusText()));
}

TCalibrateStatus::TCalibrateStatus(QWidget* parent, TShell& shell) : QDialog(parent), Shell_(shell) {
    setObjectName("CalibrateStatus");
    setWindowTitle("Calibration Status");
    auto* when = new QGroupBox("Calibrate When...", this);
    when->setGeometry(8, 8, 200, 84);
    PowerOn_ = new QCheckBox("Power On", when);
    PowerOn_->setGeometry(10, 18, 180, 20);
    Period_ = new QCheckBox("Periodically...", when);
    Period_->setGeometry(10, 38, 180, 20);
    Temperature_ = new QCheckBox("Temperature Change...", when);
    Temperature_->setGeometry(10, 58, 180, 20);
    auto* hoursLabel = new QLabel("Calibration Period", this);
    hoursLabel->setGeometry(8, 100, 120, 20);
    Hours_ = new QDoubleSpinBox(this);
    Hours_->setGeometry(130, 100, 78, 20);
    // When a stored value outside 0.25 to 16 is set below, the spin box clamps it to that range.
    Hours_->setRange(0.25, 16);
    Hours_->setSuffix(" h");
    auto* degreesLabel = new QLabel("Temperature Change", this);
    degreesLabel->setGeometry(8, 124, 120, 20);
    Degrees_ = new QDoubleSpinBox(this);
    Degrees_->setGeometry(130, 124, 78, 20);
    Degrees_->setRange(0.5, 10);
    Degrees_->setSuffix(QString::fromUtf8(" \xC2\xB0" "C"));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btOK");
    ok->setGeometry(68, 152, 80, 24);
    setFixedSize(216, 184);
    TCommandTree* tree = shell.CommandTree();
    // The setting is a bit mask: 1 is power on, 2 is periodic and 4 is temperature change. With
    // the default 0, all three boxes start unchecked.
    const std::uint32_t mask = ReadSetting(tree, CalibrationKeys.CalibrWhen, 0);
    PowerOn_->setChecked(mask & 1);
    Period_->setChecked(mask & 2);
    Temperature_->setChecked(mask & 4);
    Hours_->setValue(ReadSetting(tree, CalibrationKeys.CalPeriod, 1));
    Degrees_->setValue(ReadSetting(tree, CalibrationKeys.TempChange, 3));
    connect(ok, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
}

// Apply runs only from OK, so closing the dialog any other way leaves the settings as they were.
void TCalibrateStatus::Apply() {
    TCommandTree* tree = Shell_.CommandTree();
    // The mask is rebuilt from the three boxes; for example, power on plus temperature gives 1 | 4
    // = 5. If no handler is found, the mask is left alone, but the period and degrees are still
    // written.
    if (auto* h = FindSettingAs<TCheckSwHandler>(tree, CalibrationKeys.CalibrWhen))
        h->SetMask((PowerOn_->isChecked() ? 1u : 0u) | (Period_->isChecked() ? 2u : 0u) |
                   (Temperature_->isChecked() ? 4u : 0u));
    WriteSetting(tree, CalibrationKeys.CalPeriod, Hours_->value());
    WriteSetting(tree, CalibrationKeys.TempChange, Degrees_->value());
}

}  // namespace vt
