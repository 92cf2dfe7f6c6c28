// The main window's start-up, shut-down and information log.
#include "console/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>

#include "console/AboutDialog.h"
#include "link/FirmwareUpgrade.h"
#include "link/PortList.h"
#include "link/SlotOperations.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/LogMemo.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeFile.h"
#include "platform/SerialPort.h"
#include "target/ChipDialog.h"
#include "target/InfoLog.h"
#include "target/LogOverflow.h"
#include "target/OffsetDialog.h"
#include "target/OptionBytes.h"
#include "target/SharedRecords.h"

// A zero-delay single shot runs FormShow from the event loop once the window is on screen, and
// Guard shows any error it raises, including the open errors that the device search throws at its
// end.
void TTavrinKVQxFRM::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) QTimer::singleShot(0, this, [this] { Guard([this] { FormShow(); }); });
}

// The event is accepted even when FormClose raises an error, so a failed log write never keeps the
// window open.
void TTavrinKVQxFRM::closeEvent(QCloseEvent* event) {
    Guard([this] { FormClose(); });
    event->accept();
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void TTavrinKVQxFRM::FormShow() {
    // showEvent can queue more than one call before the first one runs, so only the first call
    // does the start-up.
    if (shown_) return;
    shown_ = true;
    AppContext.AppPath = ProgramFolder();
    PageControlSet->setCurrentIndex(1);
    AddInfo(QStringLiteral("Hello! Tavrin410KVQ User!"));
    InfoMemo->AddLine(QString());
    QDir(AppContext.AppPath).mkpath(QStringLiteral("Log"));
    ResultCounters.OnlineCounter = 0;
    AppContext.LogMemo = InfoMemo;
    // Each slot is bound by index to its port and gauge here; the search, ReleaseSlot and the
    // upgrade later reach them only through SlotState.
    for (int s = 0; s < kSlotCount; ++s) {
        SlotState[s].SlotConnected = 0;
        SlotState[s].SlotAutoRun = 0;
        SlotState[s].SlotBusy = 0;
        SlotState[s].SlotBlockCount = 0;
        SlotState[s].SlotBlockIndex = 0;
        SlotState[s].SlotComm = SPComms[s];
        SlotState[s].SlotGauge = Gauges[s];
    }
    InitMainView();

    const QString firmwareName = QString::fromLatin1(kFwFileName);
    const QString firmware = AppContext.AppPath + firmwareName;
    // A missing firmware file clears FirmwareFileOk and is both logged and shown; an unusable one
    // is only logged.
    if (QFileInfo(firmware).isFile()) {
        LoadFirmwareFile(firmware);
        // Else a programmer of another version is found and never upgraded, and the
        // operator would look for the fault in the cables.
        if (FirmwareFile.FirmwareFileOk == 0) AddInfo(FirmwareNotGoodLine());
    } else {
        FirmwareFile.FirmwareFileOk = 0;
        AddInfo(QStringLiteral("File of \"%1\" not Found!").arg(firmwareName));
        Dialogs::Message(FirmwareNotFoundMessage());
    }

    // BitBtnFindDevClick builds the port list again itself, then opens at most kSlotCount of its
    // entries and sends each opened port an identify request.
    ListComPorts(ComboBoxCOM);
    FreshBtnClick();
    BitBtnFindDevClick();
}

// These defaults mean no chip is selected and no image is loaded. ChipSeriesCode 0 is below 0x30,
// so until a chip is chosen, CollectCtrlSettings takes ProtectFlags from the read-protect box
// alone.
void TTavrinKVQxFRM::InitMainView() {
    ViewPageCtrl->setCurrentWidget(ChipSett);
    HexViewer->setColumnWidth(0, 70);
    HexViewer->setColumnWidth(17, 130);
    EEPDataView->setColumnWidth(0, 73);
    EEPDataView->setColumnWidth(17, 130);

    CtrlSettings.ReadProtectEnabled = 1;
    TargetImages.ImageLoaded = 0;
    ChipParams.ChipSelected = 0;
    ChipParams.FlashSizeKB = 128;
    ChipParams.ProgSizeKB = ChipParams.FlashSizeKB;
    ChipParams.ChipSeriesCode = 0;
    ChipParams.ProgTypeCode = 0x1C;
    // Only bit 7 is raised; the other bits of CtrlFlags3 keep their values.
    ChipParams.CtrlFlags3 |= 0x80;
    ChipParams.ChipModelIndex = 0;
    ChipParams.DataAreaSize = 0;
    CtrlSettings.CtrlFlags2 = 0;
    CtrlSettings.OutputFlags = 0;
    CtrlSettings.BlankCheckFlags = 0;
    ChipParams.ChipFlags = 0;
    CtrlSettings.ProtectFlags = 0;
    ProductionSettings.SerialAddr = 0x08001FF0;

    MCUNameEdit->setText(QStringLiteral("请选择目标MCU的型号..."));
    ViewPageCtrl->setTabVisible(ViewPageCtrl->indexOf(TabSheetEEP), false);
}

// close() leads to closeEvent and FormClose, which close only the ports whose handle is still
// open.
void TTavrinKVQxFRM::SpdBtnExitClick() {
    for (TComm* comm : SPComms) {
        if (comm->PortHandle() != 0) comm->ClosePort();
    }
    close();
}

// The flag makes FormClose report a failed log write on stderr instead of a dialog.
void TTavrinKVQxFRM::ExitOnStopSignal() {
    stopSignalled_ = true;
    SpdBtnExitClick();
}

QString TTavrinKVQxFRM::ClosingLogName(std::time_t when) {
    return ClosingLogFileName(when);
}

void TTavrinKVQxFRM::FormClose() {
    // The exit button and the close event can both lead here, so the shut-down runs once.
    if (closed_) return;
    closed_ = true;
    // The timer is stopped before the ports close, so TickSlotTimeouts never works on a closed
    // port.
    Timer1->stop();
    for (TComm* comm : SPComms) {
        if (comm->PortHandle() != 0) comm->ClosePort();
    }
    // A log of six lines or fewer is not saved.
    if (InfoMemo->LineCount() <= 6) return;
    const QString fileName =
        AppFolder() + QStringLiteral("Log/") + ClosingLogName(std::time(nullptr));
    try {
        SaveLinesSafely(fileName, InfoMemo->Lines());
    } catch (const EInOutError& e) {
        if (stopSignalled_) {
            std::fprintf(stderr, "Write Log File error! %s\n", qPrintable(e.Message()));
        } else {
            Dialogs::Message(QStringLiteral("Write Log File error!"));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Information log

void TTavrinKVQxFRM::AddInfo(const QString& text) {
    ::AddInfo(text);
}

void TTavrinKVQxFRM::ClearInformation1Click() {
    InfoMemo->ClearLines();
}

void TTavrinKVQxFRM::CopytoCli1Click() {
    const QString selected = InfoMemo->textCursor().selectedText();
    if (!selected.isEmpty()) {
        QString text = selected;
        // selectedText separates lines with U+2029, which becomes a newline so the clipboard holds
        // plain lines.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QApplication::clipboard()->setText(text);
    }
}

void TTavrinKVQxFRM::Timer1Timer() {
    TickSlotTimeouts();
}

// ---------------------------------------------------------------------------------------
// The dialogs of the run

void CreateProgramDialogs(TTavrinKVQxFRM& mainForm) {
    AboutForm = new TAboutForm(&mainForm);
    HC32xChipSelFm = new THC32xChipSelFm(&mainForm);
    FormOfsAddr = new TFormOfsAddr(&mainForm);
    HC32xOptSetFrm = new THC32xOptSetFrm(&mainForm);
}

// Only the global pointers are cleared; the dialogs themselves are left to their parent.
void ForgetProgramDialogs() {
    AboutForm = nullptr;
    HC32xChipSelFm = nullptr;
    FormOfsAddr = nullptr;
    HC32xOptSetFrm = nullptr;
}
