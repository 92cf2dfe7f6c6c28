#pragma once
// The main window: where the operator's controls meet the shared records. Its
// components are public, named as the original form named them, and carry those names
// as Qt object names. The handlers live in the console files of their subject:
//   MainControls.cpp       construction and layout of the controls, handler connections
//   MainStartup.cpp        start-up, shut-down, information log
//   MainChip.cpp           chip choice, per-chip controls, protection dialog
//   MainLink.cpp           port list and device search
//   MainFirmware.cpp       firmware upgrade and programmer reset menu items
//   MainChipCommands.cpp   chip command handlers, Space and Enter
//   MainSettings.cpp       settings collection
//   MainViews.cpp          memory views and checksum display
//   MainFileCommands.cpp   object, option-byte and OTP file commands
//   MainSerials.cpp        serial numbers
//   MainProject.cpp        project commands and settings restore
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <ctime>

#include "platform/FileDialog.h"
#include "target/MainFormApi.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class TComm;
class TGauge;
class TMemo;
class TRadioGroup;
class TSpinEdit;
class THexViewModel;

class TTavrinKVQxFRM : public QMainWindow, public TMainFormApi {
    Q_OBJECT
  public:
    explicit TTavrinKVQxFRM(QWidget* parent = nullptr);
    ~TTavrinKVQxFRM() override;

    // ---- start-up, shut-down, information log (MainStartup.cpp) ----
    void FormShow();
    void InitMainView();
    void SpdBtnExitClick();
    // The exit command after a stop signal (log-out, shut-down, kill, Ctrl+C): a closing log
    // that cannot be written is told on standard error with its reason, not in a box that
    // would wait for a click nobody gives.
    void ExitOnStopSignal();
    void FormClose();
    void AddInfo(const QString& text);
    void ClearInformation1Click();
    void CopytoCli1Click();
    void Timer1Timer();
    void About1Click();
    // Name of the closing log file for the given moment ("KVQ_<date>_<time>.log"), never
    // that of the run's overflow file.
    static QString ClosingLogName(std::time_t when);

    // ---- chip choice and per-chip controls (MainChip.cpp) ----
    void DevButtonClick();
    void MCUNameEditChange();
    void RadioGroupIFClick();
    void ButtonOptClick();

    // ---- ports and device search (MainLink.cpp), firmware (MainFirmware.cpp) ----
    void FreshBtnClick();
    void BitBtnFindDevClick();
    void DoFirmwareUpgrade1Click();
    void RestProgrammer1Click();

    // ---- chip commands (MainChipCommands.cpp) ----
    void AutoSpdBtnClick();
    void SpdBtnDownLoadClick();
    void SpdBtnBlankChkClick();
    void SpdBtnEraseClick();
    void SpdBtnProgClick();
    void SpdBtnVerifyClick();
    void ReadOptionByte1Click();
    void SpdBtnWrtOPBClick();
    void ReadQL32xxChipID1Click();
    void WriteOTPDataMemory1Click();
    void ReadChipMemory1Click();
    void ReadOTPMemory1Click();
    void ReadAddress1Click();
    void ChkBoxAutoClick();
    // Space or Enter in the window (the window previews the keys of its controls, but
    // leaves alone those typed into a text field or used in the menus).
    void FormKeyPress(QChar key);

    // ---- settings transfer (MainSettings.cpp) ----
    void CollectCtrlSettings();
    void CheckBoxCtrlClick();

    // ---- memory views (MainViews.cpp) ----
    void FillHexViewer(uint32_t StartAddr, uint32_t EndAddr) override;
    void RedrawHexRows(uint32_t Offset) override;
    void FillDataView() override;
    void ShowOtpData() override;
    void ShowImageChecksums(uint32_t StartAddr, uint32_t EndAddr) override;
    void ShowLoadedImage() override;

    // ---- file commands (MainFileCommands.cpp) ----
    void FileOpenBtnClick();
    void SpdBtnLoadMoreClick();
    void FileSaveBtnClick();
    void LoadOptionByteFile1Click();
    void SaveOptionByte1Click();
    // Loads the file into the present image, a raw binary at the offset that the offset
    // dialog takes. A load that does not complete (no reader for the extension, the offset
    // dialog closed without OK or its entry refused, Abort at a faulty record, a file that
    // puts no data byte into the chip: false; a file that cannot be opened or read whole:
    // EInOutError) leaves the images and their records, the load offset included, as
    // they were.
    bool LoadObjectFile(const QString& FileName);
    // LoadObjectFile once the load offset of a raw binary has been taken; FromErased: the
    // file goes into erased flash and data-area images.
    bool LoadObjectFileAtOffset(const QString& FileName, bool FromErased);
    void SaveImageToFile();
    void LoadOptionByteFile(const QString& FileName);
    void LoadOTPDataFile1Click();
    void SaveOTPDatatoFile1Click();

    // ---- serial numbers (MainSerials.cpp) ----
    void CheckBoxSNClick();
    void ChkBoxPCSNClick();
    void AddrEditChange();
    void ChkBoxSNDPClick();
    void PutSerialIntoImage();
    // The image holds a number only where the serial settings shown put it now, and only
    // while both boxes are ticked: when they no longer put it there, its bytes get back
    // the data under them, with the view and the sum.
    void FollowSerialPlace();
    void AdvanceSerialNumbers(uint8_t Slot, const TSlotSerial& Written) override;
    // A serial number as the serial fields show it (ChkBoxSNDP: decimal).
    QString SerialValueText(uint32_t Value) const override;
    // The number or address in a serial field: any integer form, its low 32 bits;
    // EConvertError for a text that is no integer.
    static uint32_t SerialFieldValue(const QLineEdit* Edit);

    // ---- projects (MainProject.cpp) ----
    void SavetoProjectFile1Click();
    void SpdBtnLdPrjClick();
    void RefreshImageViews(bool ShowViews);
    void ShowPrjSettings();

    // ---- the other subsystems' view of the window ----
    QComboBox* PortList() override;
    QLabel* InfoPanelLabel() override;
    void SetStatusPanel(int index, const QString& text) override;
    QString ChipFieldText() const override;
    QString ProductText() const override;
    QLabel* StatusPanel(int index) const { return statusPanels[index]; }

    // ---- components ----
    // Button panel.
    QWidget* PanelBtns;
    QToolButton* SpdBtnOpen;
    QToolButton* SpdBtnLoadMore;
    QToolButton* SpdBtnLdPrj;
    QToolButton* SpdBtnDownLoad;
    QToolButton* AutoSpdBtn;
    QToolButton* SpdBtnBlankChk;
    QToolButton* SpdBtnErase;
    QToolButton* SpdBtnProg;
    QToolButton* SpdBtnVerify;
    QToolButton* SpdBtnWrtOPB;
    QToolButton* SpdBtnExit;

    // Menus.
    QMenu* File1;
    QAction* Execute1;
    QAction* SaveFile1;
    QAction* SavetoProjectFile1;
    QAction* LoadFromProjectFile1;
    QAction* LoadOptionByteFile1;
    QAction* SaveOptionByte1;
    QAction* LoadOTPDataFile1;
    QAction* SaveOTPDatatoFile1;
    QAction* Exit1;
    QMenu* Execute2;
    QAction* AutoProgram1;
    QAction* Download1;
    QAction* BlankCheck1;
    QAction* EraseChip1;
    QAction* Programming1;
    QAction* VeriufyDownload1;
    QAction* ReadOptionByte1;
    QAction* WriteOptionByte1;
    QAction* ShowOptionByte1;
    QAction* ReadQL32xxChipID1;
    QAction* ReadChipMemory1;
    QAction* ReadOTPMemory1;
    QAction* WriteOTPDataMemory1;
    QMenu* ReadAddress1;
    QAction* ReadAddress2;
    QAction* DoFirmwareUpgrade1;
    QAction* RestProgrammer1;
    QAction* About1;
    QMenu* PopupMenu2;
    QAction* ClearInformation1;
    QAction* CopytoCli1;
    QMenu* PopupMenuOTP;
    QAction* LoadFileOTP;

    // Chip settings.
    QGroupBox* GroupBoxChip;
    QLineEdit* MCUNameEdit;
    QPushButton* DevButton;
    QLabel* lbFlashSize;
    QLabel* lbEEPSize;
    TRadioGroup* RadioGroupIF;
    QLabel* LabelBDR;
    QComboBox* ComBoxBDR;
    TRadioGroup* RadioGpVolt;
    TRadioGroup* RadioGroupBitF;
    QCheckBox* CheckBoxOTP;
    QCheckBox* ChkBoxEnROP;
    QCheckBox* ChkBoxBlkEr;
    QPushButton* ButtonOpt;

    // Communication.
    QGroupBox* GroupBoxCom;
    QComboBox* ComboBoxCOM;
    QPushButton* BitBtnFindDev;
    QPushButton* FreshBtn;

    // Programming settings pages.
    QGroupBox* GroupBoxCfg;
    QTabWidget* PageControlSet;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    // Serial numbers.
    QCheckBox* CheckBoxSN;
    QCheckBox* SNOrderChk;
    QCheckBox* ChkBoxPCSN;
    QCheckBox* ChkBoxSNDP;
    QLineEdit* SNEdit1;
    QLineEdit* SNEdit2;
    QLineEdit* SNEdit3;
    QLineEdit* SNEdit4;
    QLineEdit* GainEdit;
    QLineEdit* AddrEdit;
    // Count limit and chip detection.
    QCheckBox* CheckBoxCtrl;
    TSpinEdit* SpinEditNum;
    QCheckBox* ChkBoxAuto;
    TSpinEdit* SpinEditIn;
    TSpinEdit* SpinEditOut;
    QCheckBox* ChkBoxRunSHT;
    TSpinEdit* SpinEditRTM;
    // Output signals.
    QCheckBox* ChkBoxVDD;
    TSpinEdit* SpinEditVddTim;
    TSpinEdit* SpinEditRstTim;
    TRadioGroup* RadioGrpRST;
    QCheckBox* CheckBoxRun;

    QLineEdit* ProductEdit;  // hidden: the object file name a project records

    // Views.
    QTabWidget* ViewPageCtrl;
    QWidget* ChipSett;
    QWidget* TabSheetFlash;
    QWidget* TabSheetEEP;
    TMemo* InfoMemo;
    QTableView* HexViewer;
    QTableView* EEPDataView;
    THexViewModel* HexViewerModel;
    THexViewModel* EEPDataViewModel;

    // Programmers.
    std::array<TGauge*, 4> Gauges;  // Gauge1..Gauge4
    TGauge* Gauge1;
    TGauge* Gauge2;
    TGauge* Gauge3;
    TGauge* Gauge4;
    QLabel* InfoPanel;
    std::array<TComm*, 4> SPComms;  // SPComm1..SPComm4
    TComm* SPComm1;
    TComm* SPComm2;
    TComm* SPComm3;
    TComm* SPComm4;
    QTimer* Timer1;

    // Status bar panels 0..2 of StatusBarX.
    QWidget* StatusBarX;
    std::array<QLabel*, 3> statusPanels;

    // File dialogs.
    TFileDialog OpenDialog1;
    TFileDialog SaveDialog1;
    TFileDialog OpenDialogOTP;
    TFileDialog SaveDialogPrj;
    TFileDialog OpenDialogPrj;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateComponents();
    QWidget* CreateButtonPanel();
    void CreateMenus();
    QWidget* CreateChipGroup();
    QWidget* CreateComGroup();
    QWidget* CreateCfgGroup();
    QWidget* CreateViews();
    QWidget* CreateGauges();
    void CreateStatusBar();
    void ConnectHandlers();
    void OpenFittingTheScreen();

    bool shown_ = false;
    bool closed_ = false;
    bool stopSignalled_ = false;
    // The key press last looked at and the control it was sent to (see eventFilter).
    const QEvent* keySeen_ = nullptr;
    quint64 keySeenStamp_ = 0;
    QPointer<QWidget> keySeenAt_;
};

// The one main window of the run.
extern TTavrinKVQxFRM* TavrinKVQxFRM;

// The dialogs that the window's commands open (about, chip, load offset, protection),
// created once as its children and so deleted with it.
void CreateProgramDialogs(TTavrinKVQxFRM& mainForm);
// Clears the dialogs' pointers, before or after their window goes.
void ForgetProgramDialogs();
