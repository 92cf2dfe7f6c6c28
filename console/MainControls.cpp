// The main window's controls: their construction, layout and handler connections, and
// the other subsystems' view of them.
#include "console/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "console/HexViewModel.h"
#include "console/ScrollColumn.h"
#include "link/Reception.h"
#include "platform/ErrorBoundary.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "platform/RadioGroup.h"
#include "platform/SerialPort.h"
#include "platform/SpinEdit.h"
#include "platform/TypedLength.h"
#include "target/SharedRecords.h"

// Builds the main window's widgets, menus, status bar, four serial port objects and a 10 ms timer,
// lays them out, and wires their signals to the window's handlers through guarded connections. The
// Create helpers store each widget in a member, so the order of calls matters: CreateViews must
// run before CreateMenus, because the popup menus attach to InfoMemo and EEPDataView, and
// CreateComponents must finish before ConnectHandlers, because every sender must already exist.
// This file-level pointer and AppContext both point at the live window, and the destructor clears
// each one only while it still points at that window. Other subsystems reach the port list, info
// panel, status panels and chip fields through the small accessors at the end.
TTavrinKVQxFRM* TavrinKVQxFRM = nullptr;

namespace {

// Sets the Qt object name from a Latin-1 C string and returns the same pointer, still typed as W.
// This lets a widget be created, named and stored in a member in one expression without a cast.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Creates a named check box owned by parent, with its starting checked state.
QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption, bool checked) {
    auto* box = Named(new QCheckBox(caption, parent), name);
    box->setChecked(checked);
    return box;
}

// A maxLength of zero or less sets no limit; SNEdit1 passes 10, which fits "0x" plus eight hex
// digits.
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, int maxLength) {
    auto* edit = Named(new QLineEdit(text, parent), name);
    if (maxLength > 0) SetTypedMaxLength(edit, maxLength);
    return edit;
}

// The arguments go to TSpinEdit in the order lo, hi, step, value. A maxLength of zero, the
// default, leaves the spin box's length unset.
TSpinEdit* NewSpin(QWidget* parent, const char* name, int lo, int hi, int step, int value,
                   int maxLength = 0) {
    auto* spin = Named(new TSpinEdit(lo, hi, step, value, parent), name);
    if (maxLength > 0) spin->SetMaxLength(maxLength);
    return spin;
}

// The action is parented to its menu, so it is deleted along with the menu. An empty key sequence,
// the default, means no shortcut is set.
QAction* NewAction(QMenu* menu, const char* name, const QString& caption,
                   const QKeySequence& key = {}) {
    auto* action = Named(new QAction(caption, menu), name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // WindowShortcut limits the key to the window that holds the menu rather than making it
        // active across the whole application.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    menu->addAction(action);
    return action;
}

// Only labels that other code must find are given a name. Plain captions in the grids pass none
// and are not stored in any member.
QLabel* NewLabel(QWidget* parent, const QString& caption, const char* name = nullptr) {
    auto* label = new QLabel(caption, parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// Each dialog member is built with a mode, a title (empty for the first three), a filter string
// made of pipe-separated caption and pattern pairs, a number, and a default pattern or extension.
TTavrinKVQxFRM::TTavrinKVQxFRM(QWidget* parent)
    : QMainWindow(parent),
      OpenDialog1(TFileDialog::Open, QString(),
                  QStringLiteral("All Files (*.*)|*.*|All Binary Files (*.Bin)|*.Bin|"
                                 "All Intel Hex Files (*.Hex)|*.Hex|"
                                 "All Motorola Hex Files(*.S19,*.mot,*.srec)|*.S19;*.mot;*.srec|"
                                 "All Hex/Binary Files (*.Hex,*.S**,*.mot,*.Bin)|"
                                 "*.Hex;*.S1*;*.mot;*.srec;*.Bin"),
                  5, QStringLiteral("*.BIN")),
      SaveDialog1(TFileDialog::Save, QString(),
                  QStringLiteral("All Binary Files(*.BIN)|*.BIN|Intel Hex Files(*.HEX)|*.HEX|"
                                 "Motorola S-record Files(*.mot)|*.S19"),
                  0, QStringLiteral("*.bin")),
      OpenDialogOTP(TFileDialog::Open, QString(),
                    QStringLiteral("All Binary Files (*.Bin)|*.bin|"
                                   "All Object Files(*.S19,*.HEX)|*.S19;*.HEX|"
                                   "All Hex/Binary Files (*.HEX,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin"),
                    0, QString()),
      SaveDialogPrj(TFileDialog::Save, QStringLiteral("Save to Tavrin410xx Project File"),
                    QStringLiteral("Tavrinxx Project File(*.tvjj)|*.tvj"), 0,
                    QStringLiteral("tvj")),
      OpenDialogPrj(TFileDialog::Open, QStringLiteral("Open Tavrin410xx Project File"),
                    QStringLiteral("Tavrinxx Project Files(*.tvj)|*.tvj"), 0, QString()) {
    setObjectName(QStringLiteral("TavrinKVQxFRM"));
    setWindowTitle(QStringLiteral("Tavrin410KVQ"));
    // Both pointers are set before CreateComponents, so any code reached while the widgets are
    // built already finds the window registered.
    TavrinKVQxFRM = this;
    AppContext.TavrinKVQxFRM = this;
    CreateComponents();
    // This must follow CreateComponents, because InfoMemo exists only once CreateViews has run.
    // Set any earlier, it would store null.
    AppContext.LogMemo = InfoMemo;
    // Runs last among the setup steps because it connects senders that the Create helpers have
    // just stored.
    ConnectHandlers();
    // Installed on the application, the filter lets this window's eventFilter see events for every
    // object, not just its own children. The destructor removes it.
    qApp->installEventFilter(this);
}

TTavrinKVQxFRM::~TTavrinKVQxFRM() {
    // Removed first, so no event is routed to a window that is partly torn down.
    qApp->removeEventFilter(this);
    // Runs over the whole array size, not just the active slot count. The gauges and ports are Qt
    // children that are deleted only after this body returns, so their pointers are cleared here
    // to keep SlotState from reaching objects that are about to be deleted.
    for (int s = 0; s < kSlotArraySize; ++s) {
        SlotState[s].SlotGauge = nullptr;
        SlotState[s].SlotComm = nullptr;
    }
    // Each pointer is cleared only if it still refers to this window, so a window registered later
    // stays registered.
    if (AppContext.LogMemo == InfoMemo) AppContext.LogMemo = nullptr;
    if (AppContext.TavrinKVQxFRM == this) AppContext.TavrinKVQxFRM = nullptr;
    if (TavrinKVQxFRM == this) TavrinKVQxFRM = nullptr;
}

// ---------------------------------------------------------------------------------------
// Components

void TTavrinKVQxFRM::CreateComponents() {
    // Lays out the button panel across the top. Below it sit a left column of three groups,
    // wrapped in a TScrollColumn, and a right side with the views above the gauges.
    auto* central = new QWidget(this);
    auto* main = new QVBoxLayout(central);
    // The bottom margin is zero because the status bar sits directly below.
    main->setContentsMargins(4, 4, 4, 0);
    main->setSpacing(4);
    main->addWidget(CreateButtonPanel());

    auto* body = new QHBoxLayout;
    auto* column = new QWidget(this);
    auto* left = new QVBoxLayout(column);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(CreateChipGroup());
    left->addWidget(CreateComGroup());
    // Stretch 1 gives the config group any spare height in the left column.
    left->addWidget(CreateCfgGroup(), 1);
    // Stretch 0 keeps the left column at its preferred width, while the right layout, added with
    // stretch 1, takes all horizontal growth.
    body->addWidget(new TScrollColumn(column, this), 0);

    auto* right = new QVBoxLayout;
    right->addWidget(CreateViews(), 1);
    right->addWidget(CreateGauges());
    body->addLayout(right, 1);
    main->addLayout(body, 1);
    setCentralWidget(central);

    // Must follow CreateViews, because CreateMenus hooks context menus onto InfoMemo and
    // EEPDataView.
    CreateMenus();
    CreateStatusBar();

    SPComm1 = Named(new TComm(this), "SPComm1");
    SPComm2 = Named(new TComm(this), "SPComm2");
    SPComm3 = Named(new TComm(this), "SPComm3");
    SPComm4 = Named(new TComm(this), "SPComm4");
    // ConnectHandlers looks up each port by slot index in this array, so the order here fixes
    // which port feeds which slot: SPComm1 is slot 0.
    SPComms = {SPComm1, SPComm2, SPComm3, SPComm4};

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(10);
    Timer1->setTimerType(Qt::PreciseTimer);
    // Started now, but a timeout is delivered only through the event loop, which does not run
    // during construction. Timer1Timer therefore first fires after ConnectHandlers has connected
    // it.
    Timer1->start();

    // Called last, so minimumSizeHint reflects the full layout.
    OpenFittingTheScreen();
}

void TTavrinKVQxFRM::OpenFittingTheScreen() {
    // The working size, or less where the screen leaves less room under its panels; the
    // frame and title bar that the window manager adds are not known before showing.
    constexpr int kOpenWidth = 1280;
    constexpr int kOpenHeight = 720;
    constexpr int kFrameRoomX = 16;
    constexpr int kFrameRoomY = 48;
    // Example: with 1366 by 728 available, the width is min(1280, 1350) = 1280 and the height is
    // min(720, 680) = 680. expandedTo then grows either side if the layout's minimum needs more.
    const QRect room = screen()->availableGeometry();
    const QSize size = QSize(std::min(kOpenWidth, room.width() - kFrameRoomX),
                             std::min(kOpenHeight, room.height() - kFrameRoomY))
                           .expandedTo(minimumSizeHint());
    resize(size);
}

QWidget* TTavrinKVQxFRM::CreateButtonPanel() {
    // StrongFocus on the panel combines with NoFocus on each button. Because the buttons take no
    // focus, a click on one leaves keyboard focus where it was.
    PanelBtns = Named(new QWidget(this), "PanelBtns");
    PanelBtns->setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(PanelBtns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Every button gets a bold font at 1.2 times its size and a fixed vertical policy, so the row
    // keeps a steady 44-pixel height. The tooltip falls back to the caption when the hint is
    // empty.
    auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = Named(new QToolButton(PanelBtns), name);
        b->setText(caption);
        b->setToolTip(hint.isEmpty() ? caption : hint);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() * 1.2);
        f.setBold(true);
        b->setFont(f);
        // Never narrower than its caption.
        b->setMinimumSize(std::max(84, b->sizeHint().width()), 44);
        row->addWidget(b);
        return b;
    };
    // The ampersand in the caption gives this button an Alt mnemonic.
    SpdBtnOpen =
        button("SpdBtnOpen", QStringLiteral("&加载数据"), QStringLiteral("Load Object File"));
    SpdBtnLoadMore = button("SpdBtnLoadMore", QStringLiteral("加载更多数据"), QString());
    SpdBtnLdPrj = button("SpdBtnLdPrj", QStringLiteral("打开工程"), QStringLiteral("加载工程文件"));
    // Hidden, yet still created and connected, so the LoadFromProjectFile1 menu action reaches the
    // same handler.
    SpdBtnLdPrj->setVisible(false);
    SpdBtnDownLoad = button("SpdBtnDownLoad", QStringLiteral("下载"),
                            QStringLiteral("下载目标程序到编程器的FLASH中"));
    AutoSpdBtn = button("AutoSpdBtn", QStringLiteral("自动"),
                        QStringLiteral("编程、校验并写入Option Bytes"));
    SpdBtnBlankChk =
        button("SpdBtnBlankChk", QStringLiteral("查空"), QStringLiteral("目标MCU Flash查空"));
    SpdBtnErase =
        button("SpdBtnErase", QStringLiteral("擦除"), QStringLiteral("在线擦除目标MCU Flash"));
    SpdBtnProg = button("SpdBtnProg", QStringLiteral("编程"),
                        QStringLiteral("将目标代码写入到MCU的Flash中"));
    SpdBtnVerify = button("SpdBtnVerify", QStringLiteral("校验"), QStringLiteral("编程数据的校验"));
    SpdBtnWrtOPB =
        button("SpdBtnWrtOPB", QStringLiteral("设置保护"), QStringLiteral("保护数据写入"));
    // The stretch pushes the last button, SpdBtnExit, to the right edge of the row.
    row->addStretch(1);
    SpdBtnExit = button("SpdBtnExit", QStringLiteral("退出"), QString());
    // Runs after every button exists. A button added later must be added to this list, or it will
    // take focus.
    for (QToolButton* b :
         {SpdBtnOpen, SpdBtnLoadMore, SpdBtnLdPrj, SpdBtnDownLoad, AutoSpdBtn, SpdBtnBlankChk,
          SpdBtnErase, SpdBtnProg, SpdBtnVerify, SpdBtnWrtOPB, SpdBtnExit}) {
        // Tool buttons do not take the focus, as the original's speed buttons did not.
        b->setFocusPolicy(Qt::NoFocus);
    }
    return PanelBtns;
}

// The F-key shortcuts on the File and Command menus give keyboard access to the actions on the
// button panel. ConnectHandlers sends both the button and the menu action to the same handler.
void TTavrinKVQxFRM::CreateMenus() {
    QMenuBar* bar = menuBar();
    File1 = Named(bar->addMenu(QStringLiteral("&File")), "File1");
    Execute1 = NewAction(File1, "Execute1", QStringLiteral("&Load Object File"), Qt::Key_F3);
    SaveFile1 = NewAction(File1, "SaveFile1", QStringLiteral("&Save Memory to File"), Qt::Key_F2);
    File1->addSeparator();
    SavetoProjectFile1 = NewAction(File1, "SavetoProjectFile1",
                                   QStringLiteral("Save to Project File"), Qt::CTRL | Qt::Key_F2);
    LoadFromProjectFile1 =
        NewAction(File1, "LoadFromProjectFile1", QStringLiteral("Load From Project File"),
                  Qt::CTRL | Qt::Key_F3);
    File1->addSeparator();
    LoadOptionByteFile1 =
        NewAction(File1, "LoadOptionByteFile1", QStringLiteral("Load Option Byte File"));
    SaveOptionByte1 =
        NewAction(File1, "SaveOptionByte1", QStringLiteral("Save Option Byte to File"));
    LoadOTPDataFile1 = NewAction(File1, "LoadOTPDataFile1", QStringLiteral("Load OTP Data File"));
    SaveOTPDatatoFile1 =
        NewAction(File1, "SaveOTPDatatoFile1", QStringLiteral("Save OTP Data to File"));
    // Hidden, but still connected in ConnectHandlers, so showing them needs no other change.
    LoadOTPDataFile1->setVisible(false);
    SaveOTPDatatoFile1->setVisible(false);
    File1->addSeparator();
    Exit1 = NewAction(File1, "Exit1", QStringLiteral("E&xit"), Qt::CTRL | Qt::Key_X);

    Execute2 = Named(bar->addMenu(QStringLiteral("&Command")), "Execute2");
    AutoProgram1 = NewAction(Execute2, "AutoProgram1", QStringLiteral("&Auto Program"), Qt::Key_F5);
    Download1 = NewAction(Execute2, "Download1", QStringLiteral("&Download"), Qt::Key_F4);
    BlankCheck1 = NewAction(Execute2, "BlankCheck1", QStringLiteral("&Blank Check"), Qt::Key_F7);
    EraseChip1 = NewAction(Execute2, "EraseChip1", QStringLiteral("&Erase Chip"), Qt::Key_F8);
    Programming1 = NewAction(Execute2, "Programming1", QStringLiteral("&Programming"), Qt::Key_F9);
    VeriufyDownload1 =
        NewAction(Execute2, "VeriufyDownload1", QStringLiteral("&Verification"), Qt::Key_F10);
    Execute2->addSeparator();
    ReadOptionByte1 = NewAction(Execute2, "ReadOptionByte1", QStringLiteral("Read  Option Byte"),
                                Qt::CTRL | Qt::Key_O);
    WriteOptionByte1 =
        NewAction(Execute2, "WriteOptionByte1", QStringLiteral("Write &Option Byte"), Qt::Key_F11);
    ShowOptionByte1 = NewAction(Execute2, "ShowOptionByte1", QStringLiteral("Show &Option Byte"));
    Execute2->addSeparator();
    ReadQL32xxChipID1 = NewAction(Execute2, "ReadQL32xxChipID1", QStringLiteral("&Read Chip ID"),
                                  Qt::CTRL | Qt::Key_I);
    ReadChipMemory1 =
        NewAction(Execute2, "ReadChipMemory1", QStringLiteral("Read Chip Memory"), Qt::Key_F12);
    ReadOTPMemory1 = NewAction(Execute2, "ReadOTPMemory1", QStringLiteral("Read OTP Memory"));
    WriteOTPDataMemory1 =
        NewAction(Execute2, "WriteOTPDataMemory1", QStringLiteral("Write OTP Memory"));
    ReadOTPMemory1->setVisible(false);
    WriteOTPDataMemory1->setVisible(false);

    ReadAddress1 = Named(bar->addMenu(QStringLiteral("Else")), "ReadAddress1");
    ReadAddress2 = NewAction(ReadAddress1, "ReadAddress2", QStringLiteral("Read Address"));
    ReadAddress1->addSeparator();
    DoFirmwareUpgrade1 =
        NewAction(ReadAddress1, "DoFirmwareUpgrade1", QStringLiteral("Do Firmware Upgrade"));
    RestProgrammer1 = NewAction(ReadAddress1, "RestProgrammer1", QStringLiteral("Rest Programmer"));

    // Added straight to the menu bar, so it appears as a top-level item with no drop-down. It is
    // parented to the window because it belongs to no menu.
    About1 = Named(new QAction(QStringLiteral("About"), this), "About1");
    About1->setShortcut(Qt::Key_F1);
    bar->addAction(About1);

    PopupMenu2 = Named(new QMenu(this), "PopupMenu2");
    ClearInformation1 =
        NewAction(PopupMenu2, "ClearInformation1", QStringLiteral("Clear Information"));
    CopytoCli1 = NewAction(PopupMenu2, "CopytoCli1", QStringLiteral("Copy Information"));
    // CustomContextMenu makes the memo emit a position in its own coordinates instead of showing
    // its built-in menu. That position is mapped to global coordinates for popup.
    InfoMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(InfoMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(InfoMemo->mapToGlobal(at)); });

    PopupMenuOTP = Named(new QMenu(this), "PopupMenuOTP");
    LoadFileOTP = NewAction(PopupMenuOTP, "LoadFileOTP", QStringLiteral("Load File"));
    EEPDataView->setContextMenuPolicy(Qt::CustomContextMenu);
    // A table view reports the position in its viewport's coordinates, so the viewport, not the
    // view, maps it. Mapping through the view would offset the menu by the header's size.
    connect(EEPDataView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuOTP->popup(EEPDataView->viewport()->mapToGlobal(at));
    });
}

// The grid has four columns. Rows 0 and 1 hold the chip name and the flash size, rows 2 and 3 the
// radio groups, and rows 5 and 6 the check boxes and option button.
QWidget* TTavrinKVQxFRM::CreateChipGroup() {
    GroupBoxChip = Named(new QGroupBox(QStringLiteral("芯片设置"), this), "GroupBoxChip");
    auto* grid = new QGridLayout(GroupBoxChip);
    grid->setVerticalSpacing(3);

    // Read-only, but setText still emits textChanged, which ConnectHandlers routes to
    // MCUNameEditChange.
    MCUNameEdit = NewEdit(GroupBoxChip, "MCUNameEdit", QString(), 0);
    MCUNameEdit->setReadOnly(true);
    MCUNameEdit->setMinimumWidth(170);
    DevButton = Named(new QPushButton(QStringLiteral("选择芯片..."), GroupBoxChip), "DevButton");
    lbFlashSize = NewLabel(GroupBoxChip, QStringLiteral("128 KB."), "lbFlashSize");
    lbEEPSize = NewLabel(GroupBoxChip, QStringLiteral("NILL"), "lbEEPSize");
    lbEEPSize->setVisible(false);
    grid->addWidget(NewLabel(GroupBoxChip, QStringLiteral("目标芯片：")), 0, 0);
    grid->addWidget(MCUNameEdit, 0, 1, 1, 2);
    grid->addWidget(DevButton, 0, 3);
    grid->addWidget(NewLabel(GroupBoxChip, QStringLiteral("Flash大小：")), 1, 0);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(lbFlashSize);
    sizes->addWidget(lbEEPSize);
    sizes->addStretch(1);
    grid->addLayout(sizes, 1, 1);

    RadioGpVolt =
        Named(new TRadioGroup(QStringLiteral(" 接口电平 "),
                              {QStringLiteral("3.3V"), QStringLiteral("5.0V")}, 1, GroupBoxChip),
              "RadioGpVolt");
    RadioGroupIF = Named(
        new TRadioGroup(QStringLiteral("接口"),
                        {QStringLiteral("Use SWD"), QStringLiteral("Use BSL")}, 0, GroupBoxChip),
        "RadioGroupIF");
    // A hidden widget takes no room in a QGridLayout, so the hidden groups and boxes here leave no
    // gaps until shown.
    RadioGroupIF->setVisible(false);
    RadioGroupBitF =
        Named(new TRadioGroup(QStringLiteral(" 编程速度 "),
                              {QStringLiteral("Slow SWCLK"), QStringLiteral("Fast SWCLK")}, 1,
                              GroupBoxChip),
              "RadioGroupBitF");
    RadioGroupBitF->setVisible(false);
    // Items side by side and the baud box in the size row keep the group low.
    for (TRadioGroup* group : {RadioGpVolt, RadioGroupIF, RadioGroupBitF}) group->SetColumns(2);
    grid->addWidget(RadioGpVolt, 2, 0, 1, 2);
    grid->addWidget(RadioGroupIF, 2, 2, 1, 2);
    grid->addWidget(RadioGroupBitF, 3, 2, 1, 2);

    LabelBDR = NewLabel(GroupBoxChip, QStringLiteral("选择波特率： "), "LabelBDR");
    ComBoxBDR = Named(new QComboBox(GroupBoxChip), "ComBoxBDR");
    ComBoxBDR->addItems(
        {QStringLiteral("9600"), QStringLiteral("115200"), QStringLiteral("1000000")});
    ComBoxBDR->setCurrentIndex(0);
    LabelBDR->setVisible(false);
    ComBoxBDR->setVisible(false);
    // The baud label and combo share row 1 with the flash size, in columns 2 and 3.
    grid->addWidget(LabelBDR, 1, 2, Qt::AlignRight);
    grid->addWidget(ComBoxBDR, 1, 3);

    ChkBoxBlkEr = NewCheck(GroupBoxChip, "ChkBoxBlkEr", QStringLiteral("非空报错退出"), false);
    ChkBoxEnROP = NewCheck(GroupBoxChip, "ChkBoxEnROP", QStringLiteral("使能读保护功能"), false);
    ChkBoxEnROP->setVisible(false);
    CheckBoxOTP = NewCheck(GroupBoxChip, "CheckBoxOTP", QStringLiteral("Program OTP"), false);
    CheckBoxOTP->setVisible(false);
    ButtonOpt =
        Named(new QPushButton(QStringLiteral("Set Option Byte"), GroupBoxChip), "ButtonOpt");
    ButtonOpt->setVisible(false);
    grid->addWidget(ChkBoxBlkEr, 5, 0, 1, 2);
    grid->addWidget(ChkBoxEnROP, 5, 2, 1, 2);
    grid->addWidget(CheckBoxOTP, 6, 0, 1, 2);
    grid->addWidget(ButtonOpt, 6, 2, 1, 2);

    // Hidden and limited to 20 characters. ProductText reads it back for other subsystems.
    ProductEdit = NewEdit(GroupBoxChip, "ProductEdit", QStringLiteral("?????????"), 20);
    ProductEdit->setVisible(false);
    return GroupBoxChip;
}

QWidget* TTavrinKVQxFRM::CreateComGroup() {
    GroupBoxCom = Named(new QGroupBox(QStringLiteral("通讯配置"), this), "GroupBoxCom");
    auto* grid = new QGridLayout(GroupBoxCom);
    ComboBoxCOM = Named(new QComboBox(GroupBoxCom), "ComboBoxCOM");
    // With NoInsert, text typed into the editable combo is never added as an item. The edit text
    // set below acts as a prompt until a port is chosen.
    ComboBoxCOM->setEditable(true);
    ComboBoxCOM->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxCOM->setProperty("sorted", true);
    ComboBoxCOM->setEditText(QStringLiteral("请选择通讯口......"));
    ComboBoxCOM->setMinimumWidth(170);
    BitBtnFindDev =
        Named(new QPushButton(QStringLiteral("连接设备"), GroupBoxCom), "BitBtnFindDev");
    BitBtnFindDev->setMinimumHeight(36);
    FreshBtn = Named(new QPushButton(QStringLiteral("刷新列表"), GroupBoxCom), "FreshBtn");
    grid->addWidget(NewLabel(GroupBoxCom, QStringLiteral("选择设备：")), 0, 0);
    grid->addWidget(ComboBoxCOM, 0, 1);
    // Copies the height set on BitBtnFindDev just above, so both buttons in row 1 match. It must
    // come after that call.
    FreshBtn->setMinimumHeight(BitBtnFindDev->minimumHeight());
    grid->addWidget(BitBtnFindDev, 1, 0);
    grid->addWidget(FreshBtn, 1, 1);
    return GroupBoxCom;
}

QWidget* TTavrinKVQxFRM::CreateCfgGroup() {
    GroupBoxCfg = Named(new QGroupBox(QStringLiteral("烧写功能配置"), this), "GroupBoxCfg");
    auto* outer = new QVBoxLayout(GroupBoxCfg);
    // Three pages: serial numbers, count limit with chip detection, and output signals.
    PageControlSet = Named(new QTabWidget(GroupBoxCfg), "PageControlSet");
    outer->addWidget(PageControlSet);

    // Serial numbers.
    TabSheet1 = Named(new QWidget(PageControlSet), "TabSheet1");
    {
        auto* grid = new QGridLayout(TabSheet1);
        grid->setVerticalSpacing(3);
        // Each serial-number field starts disabled. Only CheckBoxSN and ChkBoxSNDP start enabled
        // on this page.
        CheckBoxSN = NewCheck(TabSheet1, "CheckBoxSN", QStringLiteral("添加序列号功能"), false);
        CheckBoxSN->setToolTip(QStringLiteral("序列号只存储于Flash区域！"));
        SNOrderChk =
            NewCheck(TabSheet1, "SNOrderChk", QStringLiteral("大端模式(Big Endian)"), true);
        SNOrderChk->setEnabled(false);
        ChkBoxPCSN = NewCheck(TabSheet1, "ChkBoxPCSN", QStringLiteral("允许联机序列号"), false);
        ChkBoxPCSN->setEnabled(false);
        ChkBoxSNDP = NewCheck(TabSheet1, "ChkBoxSNDP", QStringLiteral("序列号十进制显示"), false);
        grid->addWidget(CheckBoxSN, 0, 0);
        grid->addWidget(SNOrderChk, 0, 1);
        grid->addWidget(ChkBoxPCSN, 1, 0);
        grid->addWidget(ChkBoxSNDP, 1, 1);
        SNEdit1 = NewEdit(TabSheet1, "SNEdit1", QStringLiteral("0x00000000"), 10);
        SNEdit2 = NewEdit(TabSheet1, "SNEdit2", QStringLiteral("0x40000000"), 10);
        SNEdit3 = NewEdit(TabSheet1, "SNEdit3", QStringLiteral("0x80000000"), 10);
        SNEdit4 = NewEdit(TabSheet1, "SNEdit4", QStringLiteral("0xC0000000"), 10);
        GainEdit = NewEdit(TabSheet1, "GainEdit", QStringLiteral("0x01"), 4);
        AddrEdit = NewEdit(TabSheet1, "AddrEdit", QStringLiteral("0x08001FF0"), 10);
        const QLineEdit* edits[] = {SNEdit1, SNEdit2, SNEdit3, SNEdit4};
        // Example: i = 0 puts the label numbered 1 and SNEdit1 in row 2, and i = 3 puts them in
        // row 5, leaving row 6 for the address.
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(NewLabel(TabSheet1, QStringLiteral("序列号%1初值：").arg(i + 1)), 2 + i,
                            0);
            grid->addWidget(const_cast<QLineEdit*>(edits[i]), 2 + i, 1);
        }
        // Step and address share a row, which keeps the page low.
        grid->addWidget(NewLabel(TabSheet1, QStringLiteral("序列号地址：")), 6, 0);
        auto* stepRow = new QHBoxLayout;
        // Allows room for "0xFFFF" plus 16 pixels of frame and padding, while AddrEdit takes the
        // rest of the row at stretch 1.
        GainEdit->setMaximumWidth(
            GainEdit->fontMetrics().horizontalAdvance(QStringLiteral("0xFFFF")) + 16);
        stepRow->addWidget(AddrEdit, 1);
        stepRow->addWidget(NewLabel(TabSheet1, QStringLiteral("序列号增量：")));
        stepRow->addWidget(GainEdit);
        grid->addLayout(stepRow, 6, 1);
        for (QLineEdit* e : {SNEdit1, SNEdit2, SNEdit3, SNEdit4, GainEdit, AddrEdit}) {
            e->setEnabled(false);
        }
        // The empty stretching row below the content keeps the fields packed at the top of the
        // page.
        grid->setRowStretch(7, 1);
    }
    PageControlSet->addTab(TabSheet1, QStringLiteral("序列号设置"));

    // Count limit and chip detection.
    TabSheet2 = Named(new QWidget(PageControlSet), "TabSheet2");
    {
        auto* grid = new QGridLayout(TabSheet2);
        grid->setVerticalSpacing(3);
        CheckBoxCtrl = NewCheck(TabSheet2, "CheckBoxCtrl", QStringLiteral("限制烧写总数"), false);
        SpinEditNum = NewSpin(TabSheet2, "SpinEditNum", 0, 999999999, 100, 0, 8);
        SpinEditNum->setEnabled(false);
        grid->addWidget(CheckBoxCtrl, 0, 0, 1, 2);
        grid->addWidget(NewLabel(TabSheet2, QStringLiteral("最大烧写数量：")), 1, 0);
        grid->addWidget(SpinEditNum, 1, 1);
        ChkBoxAuto = NewCheck(TabSheet2, "ChkBoxAuto", QStringLiteral("自动芯片检测"), true);
        // Insert delay: 300 to 1500 ms in steps of 10, starting at 500. The removal delay below
        // allows up to 2000.
        SpinEditIn = NewSpin(TabSheet2, "SpinEditIn", 300, 1500, 10, 500);
        SpinEditOut = NewSpin(TabSheet2, "SpinEditOut", 300, 2000, 10, 500);
        grid->addWidget(ChkBoxAuto, 2, 0, 1, 2);
        grid->addWidget(NewLabel(TabSheet2, QStringLiteral("芯片插入延时(ms)：")), 3, 0);
        grid->addWidget(SpinEditIn, 3, 1);
        grid->addWidget(NewLabel(TabSheet2, QStringLiteral("芯片取出延时(ms)：")), 4, 0);
        grid->addWidget(SpinEditOut, 4, 1);
        ChkBoxRunSHT =
            NewCheck(TabSheet2, "ChkBoxRunSHT", QStringLiteral("Run and then Shut"), false);
        SpinEditRTM = NewSpin(TabSheet2, "SpinEditRTM", 100, 2000, 10, 500);
        grid->addWidget(ChkBoxRunSHT, 5, 0);
        auto* rtm = new QHBoxLayout;
        rtm->addWidget(SpinEditRTM);
        rtm->addWidget(NewLabel(TabSheet2, QStringLiteral("ms")));
        grid->addLayout(rtm, 5, 1);
        grid->setRowStretch(6, 1);
    }
    PageControlSet->addTab(TabSheet2, QStringLiteral("数量设置和芯片检测"));

    // Output signals.
    TabSheet3 = Named(new QWidget(PageControlSet), "TabSheet3");
    {
        auto* grid = new QGridLayout(TabSheet3);
        grid->setVerticalSpacing(3);
        ChkBoxVDD =
            NewCheck(TabSheet3, "ChkBoxVDD", QStringLiteral("编程完成后关闭电源输出"), true);
        // Power-on delay from 100 to 2000 ms and power-off delay from 10 to 2000 ms, both in steps
        // of 10 and starting at 100.
        SpinEditVddTim = NewSpin(TabSheet3, "SpinEditVddTim", 100, 2000, 10, 100, 8);
        SpinEditRstTim = NewSpin(TabSheet3, "SpinEditRstTim", 10, 2000, 10, 100, 4);
        grid->addWidget(ChkBoxVDD, 0, 0, 1, 2);
        grid->addWidget(NewLabel(TabSheet3, QStringLiteral("上电延时(ms)：")), 1, 0);
        grid->addWidget(SpinEditVddTim, 1, 1);
        grid->addWidget(NewLabel(TabSheet3, QStringLiteral("断电延时(ms)：")), 2, 0);
        grid->addWidget(SpinEditRstTim, 2, 1);
        RadioGrpRST =
            Named(new TRadioGroup(QStringLiteral("复位信号（RESET）"),
                                  {QStringLiteral("输出常低电平"), QStringLiteral("关闭输出(高阻)"),
                                   QStringLiteral("输出复位后关闭")},
                                  0, TabSheet3),
                  "RadioGrpRST");
        // With two columns, the three reset choices take two rows.
        RadioGrpRST->SetColumns(2);
        grid->addWidget(RadioGrpRST, 3, 0, 1, 2);
        CheckBoxRun =
            NewCheck(TabSheet3, "CheckBoxRun", QStringLiteral("编程完成后启动芯片"), false);
        grid->addWidget(CheckBoxRun, 4, 0, 1, 2);
        grid->setRowStretch(5, 1);
    }
    PageControlSet->addTab(TabSheet3, QStringLiteral("信号输出控制"));
    return GroupBoxCfg;
}

QWidget* TTavrinKVQxFRM::CreateViews() {
    // The three tabs are the message memo, the main flash hex grid and the OTP hex grid.
    ViewPageCtrl = Named(new QTabWidget(this), "ViewPageCtrl");

    ChipSett = Named(new QWidget(ViewPageCtrl), "ChipSett");
    auto* chipLayout = new QVBoxLayout(ChipSett);
    chipLayout->setContentsMargins(2, 2, 2, 2);
    InfoMemo = Named(new TMemo(ChipSett), "InfoMemo");
    chipLayout->addWidget(InfoMemo);
    ViewPageCtrl->addTab(ChipSett, QStringLiteral("Chip Setting"));

    // The model is returned through the reference argument and parented to the view, so it is
    // deleted with the view. The color is handed to the model and is the only difference between
    // the two grids.
    auto makeGrid = [](QWidget* page, const char* name, QColor color, THexViewModel*& model) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        auto* view = Named(new QTableView(page), name);
        model = new THexViewModel(color, view);
        view->setModel(model);
        view->verticalHeader()->setVisible(false);
        // Fixed sections stop the user from resizing them and keep rows at 20 pixels and columns
        // at 25.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(20);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setMinimumSectionSize(20);  // the style's minimum is above 25
        view->horizontalHeader()->setDefaultSectionSize(25);
        view->horizontalHeader()->setHighlightSections(false);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // An always-present vertical bar keeps the viewport width constant as data fills past one
        // screen.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // No edit triggers, so cells are view-only; single selection allows one cell at a time.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QFont mono(QStringLiteral("Monospace"));
        // TypeWriter lets font matching fall back to any fixed-pitch face if none is named
        // "Monospace".
        mono.setStyleHint(QFont::TypeWriter);
        mono.setPixelSize(10);  // "0x00000000" fits the 70-pixel address column whole
        view->setFont(mono);
        layout->addWidget(view);
        return view;
    };

    TabSheetFlash = Named(new QWidget(ViewPageCtrl), "TabSheetFlash");
    HexViewer = makeGrid(TabSheetFlash, "HexViewer", QColor(0, 0, 128), HexViewerModel);
    ViewPageCtrl->addTab(TabSheetFlash, QStringLiteral("Main Flash"));

    TabSheetEEP = Named(new QWidget(ViewPageCtrl), "TabSheetEEP");
    EEPDataView = makeGrid(TabSheetEEP, "EEPDataView", QColor(0, 128, 0), EEPDataViewModel);
    ViewPageCtrl->addTab(TabSheetEEP, QStringLiteral("OTP Data"));
    return ViewPageCtrl;
}

QWidget* TTavrinKVQxFRM::CreateGauges() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const char* names[] = {"Gauge1", "Gauge2", "Gauge3", "Gauge4"};
    // Lays the four slots out two by two. Example: i = 3 gives row 1, with its label in column 2
    // and its gauge in column 3.
    for (int i = 0; i < 4; ++i) {
        auto* label = NewLabel(box, QStringLiteral("%1").arg(i + 1));
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        Gauges[i] = Named(new TGauge(box), names[i]);
        // Each gauge starts disabled.
        Gauges[i]->setEnabled(false);
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(Gauges[i], i / 2, (i % 2) * 2 + 1);
    }
    // The numbered members are aliases for the array entries.
    Gauge1 = Gauges[0];
    Gauge2 = Gauges[1];
    Gauge3 = Gauges[2];
    Gauge4 = Gauges[3];
    InfoPanel = NewLabel(box, QString(), "InfoPanel");
    InfoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    InfoPanel->setMinimumHeight(24);
    QFont f = InfoPanel->font();
    f.setBold(true);
    InfoPanel->setFont(f);
    // Row 2 spans all four columns, under both gauge pairs.
    grid->addWidget(InfoPanel, 2, 0, 1, 4);
    return box;
}

// Sets up three sunken panels of 160, 160 and 300 pixels. Only the last is added with stretch 1,
// so it takes any extra width.
void TTavrinKVQxFRM::CreateStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBarX"));
    // The size grip is turned off on this window's status bar.
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    StatusBarX = bar;
    const int widths[] = {160, 160, 300};
    const QString texts[] = {QStringLiteral("文件校验和："), QStringLiteral("芯片校验和："),
                             QString()};
    for (int i = 0; i < 3; ++i) {
        statusPanels[i] = NewLabel(bar, texts[i]);
        statusPanels[i]->setObjectName(QStringLiteral("StatusBarX_Panel%1").arg(i));
        statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusPanels[i]->setMinimumWidth(widths[i]);
        bar->addWidget(statusPanels[i], i == 2 ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------------------
// Handlers

void TTavrinKVQxFRM::ConnectHandlers() {
    // Generic over the sender and signal types. The handler takes no arguments, so for toggled and
    // textChanged the checked state or text is dropped, and any handler needing it must read it
    // from the widget. Passing this as the context ends each connection when the window is
    // destroyed.
    auto on = [this](auto* sender, auto signal, void (TTavrinKVQxFRM::*handler)()) {
        ConnectGuarded(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    using Main = TTavrinKVQxFRM;

    // Most commands are reached from both a panel button and a menu action, and both run the same
    // handler.
    on(SpdBtnOpen, &QToolButton::clicked, &Main::FileOpenBtnClick);
    on(Execute1, &QAction::triggered, &Main::FileOpenBtnClick);
    on(SpdBtnLoadMore, &QToolButton::clicked, &Main::SpdBtnLoadMoreClick);
    on(SaveFile1, &QAction::triggered, &Main::FileSaveBtnClick);
    on(LoadOptionByteFile1, &QAction::triggered, &Main::LoadOptionByteFile1Click);
    on(SaveOptionByte1, &QAction::triggered, &Main::SaveOptionByte1Click);
    on(LoadOTPDataFile1, &QAction::triggered, &Main::LoadOTPDataFile1Click);
    on(LoadFileOTP, &QAction::triggered, &Main::LoadOTPDataFile1Click);
    on(SaveOTPDatatoFile1, &QAction::triggered, &Main::SaveOTPDatatoFile1Click);
    on(SavetoProjectFile1, &QAction::triggered, &Main::SavetoProjectFile1Click);
    // The menu action and the hidden SpdBtnLdPrj share a handler, so the action still works while
    // the button is hidden.
    on(LoadFromProjectFile1, &QAction::triggered, &Main::SpdBtnLdPrjClick);
    on(SpdBtnLdPrj, &QToolButton::clicked, &Main::SpdBtnLdPrjClick);
    on(SpdBtnExit, &QToolButton::clicked, &Main::SpdBtnExitClick);
    on(Exit1, &QAction::triggered, &Main::SpdBtnExitClick);

    on(AutoSpdBtn, &QToolButton::clicked, &Main::AutoSpdBtnClick);
    on(AutoProgram1, &QAction::triggered, &Main::AutoSpdBtnClick);
    on(SpdBtnDownLoad, &QToolButton::clicked, &Main::SpdBtnDownLoadClick);
    on(Download1, &QAction::triggered, &Main::SpdBtnDownLoadClick);
    on(SpdBtnBlankChk, &QToolButton::clicked, &Main::SpdBtnBlankChkClick);
    on(BlankCheck1, &QAction::triggered, &Main::SpdBtnBlankChkClick);
    on(SpdBtnErase, &QToolButton::clicked, &Main::SpdBtnEraseClick);
    on(EraseChip1, &QAction::triggered, &Main::SpdBtnEraseClick);
    on(SpdBtnProg, &QToolButton::clicked, &Main::SpdBtnProgClick);
    on(Programming1, &QAction::triggered, &Main::SpdBtnProgClick);
    on(SpdBtnVerify, &QToolButton::clicked, &Main::SpdBtnVerifyClick);
    on(VeriufyDownload1, &QAction::triggered, &Main::SpdBtnVerifyClick);
    on(ReadOptionByte1, &QAction::triggered, &Main::ReadOptionByte1Click);
    on(SpdBtnWrtOPB, &QToolButton::clicked, &Main::SpdBtnWrtOPBClick);
    on(WriteOptionByte1, &QAction::triggered, &Main::SpdBtnWrtOPBClick);
    on(ReadQL32xxChipID1, &QAction::triggered, &Main::ReadQL32xxChipID1Click);
    on(WriteOTPDataMemory1, &QAction::triggered, &Main::WriteOTPDataMemory1Click);
    on(ReadChipMemory1, &QAction::triggered, &Main::ReadChipMemory1Click);
    on(ReadOTPMemory1, &QAction::triggered, &Main::ReadOTPMemory1Click);
    on(ReadAddress2, &QAction::triggered, &Main::ReadAddress1Click);
    on(DoFirmwareUpgrade1, &QAction::triggered, &Main::DoFirmwareUpgrade1Click);
    on(RestProgrammer1, &QAction::triggered, &Main::RestProgrammer1Click);
    on(About1, &QAction::triggered, &Main::About1Click);

    on(ClearInformation1, &QAction::triggered, &Main::ClearInformation1Click);
    on(CopytoCli1, &QAction::triggered, &Main::CopytoCli1Click);

    on(DevButton, &QPushButton::clicked, &Main::DevButtonClick);
    on(MCUNameEdit, &QLineEdit::textChanged, &Main::MCUNameEditChange);
    on(RadioGroupIF, &TRadioGroup::Click, &Main::RadioGroupIFClick);
    on(ButtonOpt, &QPushButton::clicked, &Main::ButtonOptClick);
    on(FreshBtn, &QPushButton::clicked, &Main::FreshBtnClick);
    on(BitBtnFindDev, &QPushButton::clicked, &Main::BitBtnFindDevClick);

    on(ChkBoxAuto, &QCheckBox::toggled, &Main::ChkBoxAutoClick);
    on(CheckBoxCtrl, &QCheckBox::toggled, &Main::CheckBoxCtrlClick);
    on(CheckBoxSN, &QCheckBox::toggled, &Main::CheckBoxSNClick);
    on(ChkBoxPCSN, &QCheckBox::toggled, &Main::ChkBoxPCSNClick);
    on(AddrEdit, &QLineEdit::textChanged, &Main::AddrEditChange);
    on(ChkBoxSNDP, &QCheckBox::toggled, &Main::ChkBoxSNDPClick);

    // The 10 ms timer drives Timer1Timer.
    on(Timer1, &QTimer::timeout, &Main::Timer1Timer);

    // Indexes SPComms by slot. Only the four ports set in CreateComponents are filled, so
    // kSlotCount must not exceed four.
    for (int s = 0; s < kSlotCount; ++s) {
        TComm* comm = SPComms[s];
        // The slot index is captured by value, so each port's lambdas keep their own slot number.
        // The handlers are called with that index and no window pointer, and Guard wraps each
        // call.
        connect(comm, &TComm::OnReceiveData, this, [s](const uint8_t* buffer, uint16_t length) {
            Guard([&] { SlotReceiveData(s, buffer, length); });
        });
        connect(comm, &TComm::OnReceiveError, this,
                [s](uint32_t mask) { Guard([&] { SlotReceiveError(s, mask); }); });
        connect(comm, &TComm::OnRequestHangup, this, [s] { Guard([&] { SlotRequestHangup(s); }); });
    }
}

// ---------------------------------------------------------------------------------------
// The other subsystems' view of the window

QComboBox* TTavrinKVQxFRM::PortList() {
    // Other subsystems fill and read the port list through this combo.
    return ComboBoxCOM;
}
QLabel* TTavrinKVQxFRM::InfoPanelLabel() {
    return InfoPanel;
}
void TTavrinKVQxFRM::SetStatusPanel(int index, const QString& text) {
    // An index outside 0..2 is ignored, so a call with 3 or -1 does nothing.
    if (index >= 0 && index < 3) statusPanels[index]->setText(text);
}
QString TTavrinKVQxFRM::ChipFieldText() const {
    // Returns whatever text MCUNameEdit currently holds, including text set by code.
    return MCUNameEdit->text();
}
QString TTavrinKVQxFRM::ProductText() const {
    return ProductEdit->text();
}
