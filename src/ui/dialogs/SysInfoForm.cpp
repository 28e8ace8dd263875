/*
 * Shows an instrument information dialog and a model picker. TSysInfoFrm builds caption and value
 * labels from Rows. It fills them from the shell's identity unit when shown and after a model
 * change, and polls the instrument temperature on a timer. Saving an info file gathers the label
 * texts, the last temperature and the hooks into a TInfoFileSources for WriteInfoFile, and
 * remembers the chosen folder in an ini file. TSelectModelofInstruments lists model types 4 to 8
 * and enables OK and Restart only for a type that is neither the current model nor the next-run
 * model.
 */
#include "ui/dialogs/SysInfoForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/DotNumberText.h"
#include "core/IniFiles.h"
#include "core/TextFiles.h"
#include "core/Shell.h"
#include "link/CommandSenders.h"
#include "link/InstrumentInfo.h"
#include "link/InstrumentLink.h"
#include "program/ProgramLife.h"
#include "ui/UserDialogs.h"
#include "ui/dialogs/DialogTexts.h"

namespace vt {

namespace {

// Each row is {value label object name, caption}. Value() and Refresh() find the value labels by
// the first string, so renaming one here means renaming it there too.
constexpr const char* Rows[][2] = {{"lblModel", "Model:"},          {"lblOptions", "Options:"},
                                   {"lblYear", "Year:"},            {"lblSerial", "Serial Number:"},
                                   {"lblFPGA", "FPGA FW Version:"}, {"lblFW", "FW Version:"},
                                   {"lblSW", "SW Version:"},        {"lblTemperature", "Temperature:"}};

QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, int left) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // All buttons share the bottom row at y 244, below the eighth label row (14 + 7 × 26 = 196);
    // only the left edge differs.
    b->setGeometry(left, 244, 110, 26);
    return b;
}

// Wraps std::getenv as a plain function so it can be passed to InfoFileDirIni and TempFolderPath
// as the environment lookup.
const char* GetEnv(const char* name) { return std::getenv(name); }

}  // namespace

// Parses the program's own version text into a TSHW_Ver and formats it back with VersionText, so
// the SW row uses the same layout as the FPGA and FW rows.
std::string OwnVersionText() {
    TSHW_Ver own{.Text = TProgramLife::VersionText};
    ParseVersionString(own);
    return VersionText(own);
}

TSysInfoFrm::TSysInfoFrm(TShell& shell, TUserDialogs& dialogs, const TInfoHooks& hooks, QWidget* owner)
    : QDialog(owner), Shell_(shell), Dialogs_(dialogs), Hooks_(hooks) {
    setObjectName(QStringLiteral("SysInfoFrm"));
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    setWindowTitle(QStringLiteral("Instrument Info"));
    setFixedSize(380, 280);
    // Each row sits 26 px below the last: 14, 40, 66 … 196 for the eighth.
    int top = 14;
    for (const auto& row : Rows) {
        auto* caption = new QLabel(QString::fromLatin1(row[1]), this);
        caption->setGeometry(14, top, 110, 18);
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1String(row[0]));
        value->setGeometry(128, top, 240, 18);
        top += 26;
    }
    btnChangeModel_ = AddButton(this, "btnChangeModel", QStringLiteral("Change Model"), 14);
    btnSaveInfo_ = AddButton(this, "btnSaveInfo", QStringLiteral("Save Info File"), 134);
    btnOK_ = AddButton(this, "btnOK", QStringLiteral("OK"), 256);
    btnOK_->setDefault(true);
    const TInstrumentLink* link = shell.Link();
    // Changing the model is offered only while no instrument is connected; with no link at all the
    // button stays visible.
    btnChangeModel_->setVisible(!(link && link->IsInstrumentConnected()));
    connect(btnChangeModel_, &QPushButton::clicked, this, [this] {
        if (Hooks_.ChangeModel) Hooks_.ChangeModel(this);
        // Refresh runs whether or not a ChangeModel hook is set, so the labels follow any model
        // the hook chose.
        Refresh();
    });
    connect(btnSaveInfo_, &QPushButton::clicked, this, [this] { SaveInfoFileClick(); });
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    // The timer is started only in showEvent; each tick tries a new temperature reading.
    Timer1_.setInterval(TimerMs);
    connect(&Timer1_, &QTimer::timeout, this, [this] { TimerTick(); });
}

// Looks up a child label by object name and dereferences it, so name must be one of the first
// strings in Rows.
QLabel& TSysInfoFrm::Value(const char* name) const { return *findChild<QLabel*>(QLatin1String(name)); }

void TSysInfoFrm::showEvent(QShowEvent* event) {
    // Refresh comes before the timer starts, so the labels, including a first temperature reading,
    // are filled before the dialog appears.
    Refresh();
    Timer1_.start();
    QDialog::showEvent(event);
}

void TSysInfoFrm::Refresh() {
    TimerTick();
    const TInstrumentIdentityUnit* unit = Shell_.Identity();
    // With no identity unit a default-constructed identity is shown, so every row falls back to
    // its defaults.
    const TInstrumentIdentity id = unit ? unit->Identity : TInstrumentIdentity{};
    // The year shown is never below 2007. A serial of 0 is shown as 1, which %.4d pads to 0001;
    // serial 42 shows as 0042.
    auto set = [this](const char* name, const std::string& text) { Value(name).setText(QString::fromStdString(text)); };
    set("lblModel", GetModelName(id.ModelType, id.SerialNo, false));
    set("lblOptions", id.GetOptionsText(false, [this](std::string_view key) { return Shell_.LangStr(key); }));
    set("lblYear", std::to_string(std::max<int>(id.Year, 2007)));
    set("lblSerial", FormatDot("%.4d", id.SerialNo == 0 ? 1 : static_cast<int>(id.SerialNo)));
    set("lblFPGA", VersionText(id.FPGAVersion));
    set("lblFW", VersionText(id.SWVersion));
    set("lblSW", OwnVersionText());
}

void TSysInfoFrm::TimerTick() {
    TInstrumentLink* link = Shell_.Link();
    TInstrumentSenders* senders = Shell_.Senders();
    // A running acquisition is never broken for the reading: it waits until none is outstanding.
    if (!link || !senders || link->Busy() || link->AcquisitionRunning()) return;
    // The last reading stays in Temperature_ and is what an info file saves, even when later ticks
    // are skipped.
    Temperature_ = senders->ReadInstrumentTemperature(true);
    // A reading of 36.5 shows as 36.50°C: %4.2f, then U+00B0 and C.
    Value("lblTemperature").setText(QString::fromStdString(FormatDot("%4.2f", Temperature_)) + QChar(0x00B0) + "C");
}

void TSysInfoFrm::closeEvent(QCloseEvent* event) {
    // While btnOK_ is disabled, which SaveInfoFileClick does for the length of a write, closing
    // from the title bar is ignored.
    if (btnOK_->isEnabled()) QDialog::closeEvent(event);
    else event->ignore();
}

void TSysInfoFrm::reject() {
    // Escape goes through reject, so it is likewise dropped while a save is running.
    if (btnOK_->isEnabled()) QDialog::reject();
}

// ModelName and OptionNames are taken from the labels, so they hold what Refresh last put there
// and are not recomputed.
TInfoFileSources TSysInfoFrm::Sources() const {
    TInfoFileSources s;
    const TInstrumentIdentityUnit* unit = Shell_.Identity();
    s.Identity = unit ? &unit->Identity : nullptr;
    s.Link = Shell_.Link();
    s.ModelName = Value("lblModel").text().toStdString();
    s.OptionNames = Value("lblOptions").text().toStdString();
    s.OwnVersion = OwnVersionText();
    s.Temperature = Temperature_;
    s.ReadValues = Hooks_.ReadValues;
    return s;
}

void TSysInfoFrm::SaveInfoFileClick() {
    const std::filesystem::path ini = InfoFileDirIni(GetEnv);
    // A file that cannot be read (no regular file, say) names no folder and is not written over.
    TMemIniFile_Dot dirs;
    bool dirsRead = true;
    try {
        // If reading throws EFileError, dirs stays default-constructed and dirsRead later keeps
        // the ini file from being rewritten.
        dirs = TMemIniFile_Dot(ini);
    } catch (const EFileError&) {
        dirsRead = false;
    }
    // InfoFileDir falls back to the temporary folder when the key or the file is missing.
    const std::string folder = dirs.ReadString("Global", "InfoFileDir", TempFolderPath(GetEnv).string());
    // When the ValuesUnstored hook reports unsaved calibration values, the user must confirm with
    // OK; Cancel ends the save before the file dialog opens.
    if (Hooks_.ValuesUnstored && Hooks_.ValuesUnstored() &&
        !Dialogs_.AskOkCancel(this, DialogText(Shell_, "lostWhenSaveInfoFile",
                                               "Last Calibration Coefficients are not stored.\n"
                                               "They will be lost when Save Info File.")))
        return;
    TSaveDialogRequest request{.Title = DialogText(Shell_, "SaveInfoFileAs", "Save Info File As").toStdString(),
                               .Filter = "Text file (*.txt)|*.txt;",
                               .FilterIndex = 0,
                               .Name = "Veltrane_Info",
                               .Folder = folder};
    if (!Dialogs_.ExecSaveDialog(this, request)) return;
    // The saved path is the dialog's returned name plus .txt; its parent folder becomes the next
    // InfoFileDir.
    const std::filesystem::path file = request.Name + ".txt";
    // OK stays disabled during the write so the dialog can't be closed mid-save; closeEvent and
    // reject check it.
    btnOK_->setEnabled(false);
    try {
        WriteInfoFile(file, Sources());
        if (dirsRead) {
            dirs.WriteString("Global", "InfoFileDir", file.parent_path().string());
            dirs.UpdateFile();
        }
    } catch (const std::exception&) {
        Dialogs_.ShowError(this, QStringLiteral("Error Creating File ") + QString::fromStdString(file.string()));
    }
    btnOK_->setEnabled(true);
}

// ------------------------------------------------------------------------------------------ models

TSelectModelofInstruments::TSelectModelofInstruments(TShell& shell, int currentType, int nextType, QWidget* owner)
    : QDialog(owner), Current_(currentType), Next_(nextType), Chosen_(currentType) {
    setObjectName(QStringLiteral("SelectModelofInstruments"));
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    setWindowTitle(QStringLiteral("Select Model of Instruments"));
    setFixedSize(360, 250);
    List_ = new QListWidget(this);
    List_->setObjectName(QStringLiteral("lbModels"));
    List_->setGeometry(12, 12, 336, 120);
    // Types 4 to 8 map to list rows 0 to 4 (row = type − 4); type 6 is row 2. A current type
    // outside that range leaves no row selected.
    for (int type = 4; type <= 8; ++type) {
        QString text = QString::fromStdString(GetModelName(type, 0, false));
        if (type == currentType) text += DialogText(shell, "_Current", " (Current)");
        if (type == nextType) text += DialogText(shell, "_Next Run", " (Next Run)");
        List_->addItem(text);
        // The row is selected before currentRowChanged is connected, so Choose doesn't run here
        // and OK and Restart start disabled.
        if (type == currentType) List_->setCurrentRow(type - 4);
    }
    lblRestart_ = new QLabel(
        QStringLiteral("In order to this changes take effects You must close SW and then start it again!"), this);
    lblRestart_->setObjectName(QStringLiteral("lblRestart"));
    lblRestart_->setWordWrap(true);
    lblRestart_->setGeometry(12, 140, 336, 40);
    lblRestart_->hide();
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setGeometry(12, 212, 100, 26);
    btnRestart_ = new QPushButton(QStringLiteral("Restart Now"), this);
    btnRestart_->setObjectName(QStringLiteral("btnRestart"));
    btnRestart_->setGeometry(130, 212, 100, 26);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(248, 212, 100, 26);
    btnOK_->setEnabled(false);
    btnRestart_->setEnabled(false);
    connect(List_, &QListWidget::currentRowChanged, this, [this](int row) { Choose(row + 4); });
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnRestart_, &QPushButton::clicked, this, [this] {
        // Restart_ marks that the dialog was accepted through Restart Now rather than OK.
        Restart_ = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Cancel sets the choice back to the current type before rejecting.
        Chosen_ = Current_;
        reject();
    });
}

void TSelectModelofInstruments::Choose(int type) {
    Chosen_ = type;
    // A change only counts when the type is neither the running model nor the one already set for
    // the next run. Picking either one disables both buttons and hides the restart note.
    const bool change = type != Current_ && type != Next_;
    lblRestart_->setVisible(change);
    btnOK_->setEnabled(change);
    btnRestart_->setEnabled(change);
    // The selection moves only when it differs, so a call from the currentRowChanged handler
    // doesn't select again.
    if (List_->currentRow() != type - 4) List_->setCurrentRow(type - 4);
}

}  // namespace vt
