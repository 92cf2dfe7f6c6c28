// The project commands of the main window: a project saved from the running program and
// loaded again after a restart brings back the chip, every setting and both images; the
// whole load sequence with the chip-change reaction; refusals, cancelled dialogs and
// refused files.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "ProjectTestUtil.h"
#include "console/HexViewModel.h"
#include "platform/RadioGroup.h"
#include "platform/SpinEdit.h"
#include "platform/StrToInt.h"
#include "platform/TimeFormat.h"
#include "support/MainFixture.h"
#include "target/ConfigRecord.h"
#include "target/ObjectFiles.h"
#include "target/OptionBytes.h"
#include "target/ProjectFile.h"
#include "target/SharedRecords.h"

using namespace prjtest;

namespace {

// Mixes the low and high parts of the index so blocks 256 bytes apart differ: i=0 gives 0x00,
// while i=256 gives (0xD00 ^ 1) & 0xFF = 0x01.
uint8_t Pattern(uint32_t i) {
    return static_cast<uint8_t>((i * 13) ^ (i >> 8));
}

}  // namespace

class PrjCommandsTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
        // Start-up messages are cleared so each test counts only its own dialogs.
        dialogs.shown.clear();
    }

    // Program end and a fresh start in the same folder.
    void Restart() {
        MainFixture::TearDown();
        MainFixture::SetUp();
        StartUp();
        // Cleared again so the fresh start-up's messages are not counted either.
        dialogs.shown.clear();
    }

    // Opens an Intel HEX file of the whole flash with a pattern, as the operator would.
    void OpenObjectFile(const QString& name) {
        // The size comes from the chosen chip, so a chip must be chosen first. 128 KB gives 131072
        // bytes, addresses 0 to 0x1FFFF.
        const uint32_t n = uint32_t{ChipParams.FlashSizeKB} * 1024;
        std::vector<uint8_t> image(n);
        for (uint32_t i = 0; i < n; ++i) image[i] = Pattern(i);
        WriteHexFile(folder() + name, image, 0, 0, n - 1);
        // Queues the file for the next file dialog, which FileOpenBtnClick then opens.
        dialogs.ChooseFile(folder() + name, 3);
        form->FileOpenBtnClick();
        // Stops the test if the image did not load, since every later check needs it.
        ASSERT_EQ(TargetImages.ImageLoaded, 1);
    }

    void SaveAs(const QString& name) {
        // The name goes to the next file dialog, which the save action opens.
        dialogs.ChooseFile(folder() + name);
        form->SavetoProjectFile1->trigger();
    }
    void Load(const QString& name) {
        dialogs.ChooseFile(folder() + name);
        form->LoadFromProjectFile1->trigger();
    }

    // Every control that a project restores, off its start value.
    // The OTP flag is the protection rules' own from series 0x30 on.
    void SetEveryControl(bool decimal, bool otp = true) {
        TTavrinKVQxFRM& f = *form;
        f.CheckBoxSN->setChecked(true);
        f.ChkBoxSNDP->setChecked(decimal);
        f.GainEdit->setText(QStringLiteral("3"));
        // The same four numbers in hex and decimal form. 0x80000000 and 0xFFFFFFFF test the top
        // bit and the 32-bit maximum.
        const char* values[] = {"0x00001000", "0x00002000", "0x80000000", "0xFFFFFFFF"};
        const char* decimals[] = {"4096", "8192", "2147483648", "4294967295"};
        QLineEdit* edits[] = {f.SNEdit1, f.SNEdit2, f.SNEdit3, f.SNEdit4};
        for (int i = 0; i < 4; ++i) {
            edits[i]->setText(QLatin1String(decimal ? decimals[i] : values[i]));
        }
        f.AddrEdit->setText(QStringLiteral("0x00001FF0"));
        f.SNOrderChk->setChecked(false);
        f.RadioGpVolt->SetItemIndex(1);
        f.CheckBoxOTP->setChecked(otp);
        f.ChkBoxBlkEr->setChecked(true);
        f.RadioGroupIF->SetItemIndex(1);
        f.ChkBoxAuto->setChecked(false);
        f.SpinEditIn->SetValue(600);
        f.SpinEditOut->SetValue(900);
        f.SpinEditVddTim->SetValue(250);
        f.SpinEditRstTim->SetValue(120);
        f.SpinEditRTM->SetValue(700);
        f.ChkBoxVDD->setChecked(false);
        f.RadioGrpRST->SetItemIndex(2);
        f.CheckBoxRun->setChecked(true);
        f.ChkBoxRunSHT->setChecked(true);
        f.CheckBoxCtrl->setChecked(true);
        f.SpinEditNum->SetValue(1234);
    }

    // The state of every control that a project restores.
    QStringList Controls() const {
        const TTavrinKVQxFRM& f = *form;
        QStringList s;
        for (const QCheckBox* b :
             {f.CheckBoxSN, f.ChkBoxSNDP, f.SNOrderChk, f.CheckBoxOTP, f.ChkBoxBlkEr, f.ChkBoxAuto,
              f.ChkBoxVDD, f.CheckBoxRun, f.ChkBoxRunSHT, f.CheckBoxCtrl}) {
            s << b->objectName() + (b->isChecked() ? QStringLiteral(" ticked") : QString());
        }
        for (const TRadioGroup* g : {f.RadioGpVolt, f.RadioGroupIF, f.RadioGrpRST}) {
            s << g->objectName() + QStringLiteral(" %1").arg(g->ItemIndex());
        }
        for (const TSpinEdit* e : {f.SpinEditIn, f.SpinEditOut, f.SpinEditVddTim, f.SpinEditRstTim,
                                   f.SpinEditRTM, f.SpinEditNum}) {
            s << e->objectName() + QStringLiteral(" %1").arg(e->Value());
        }
        for (const QLineEdit* e :
             {f.GainEdit, f.SNEdit1, f.SNEdit2, f.SNEdit3, f.SNEdit4, f.AddrEdit}) {
            s << e->objectName() + QLatin1Char(' ') + e->text();
        }
        return s;
    }

    // Whether the data-area page is shown among the view pages.
    bool OtpTabShown() const {
        return form->ViewPageCtrl->isTabVisible(form->ViewPageCtrl->indexOf(form->TabSheetEEP));
    }
    // The four OTP menu actions, which appear and disappear together with the OTP data.
    std::vector<QAction*> OtpMenus() const {
        return {form->ReadOTPMemory1, form->WriteOTPDataMemory1, form->SaveOTPDatatoFile1,
                form->LoadOTPDataFile1};
    }
    // The line a load logs before it looks at the file, ending in the current short date string.
    QString LoadLine(const QString& name) const {
        return QStringLiteral("Load Quorel Project file of \"%1\" at ").arg(folder() + name) +
               ShortDateStr();
    }
};

TEST_F(PrjCommandsTest, SaveRestartLoadRestoresChipSettingsAndImages) {
    struct Case {
        int series;
        const char* model;
        bool decimal;
        bool otp;
    };
    // Two chips and both display forms, with the OTP box ticked in one case and not in the other.
    const Case cases[] = {{5, "HC32L072PATA", false, true}, {9, "HC32L160FCUA", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Each case starts from a fresh start-up so the first case's chip and image cannot carry
        // over.
        Restart();
        ChooseInChipDialog(c.series, QLatin1String(c.model));
        OpenObjectFile(QStringLiteral("fw.hex"));
        // Option bytes 0x30 to 0x3F, off their start values, so their restore is visible.
        for (int i = 0; i < 16; ++i) TargetImages.OptionBytes[i] = uint8_t(0x30 + i);
        SetEveryControl(c.decimal, c.otp);
        SaveAs(QStringLiteral("line3"));  // typed without an extension
        ASSERT_TRUE(QFileInfo::exists(folder() + QStringLiteral("line3.tvj")));
        EXPECT_EQ(dialogs.LastText(), QStringLiteral("Created Project File : ") + folder() +
                                          QStringLiteral("line3.tvj"));

        // Everything to compare is copied before the restart, which is followed only by the load.
        const QStringList controls = Controls();
        const TCtrlSettings ctrl = CtrlSettings;
        const TProductionSettings prod = ProductionSettings;
        const uint32_t flashBytes = uint32_t{ChipParams.FlashSizeKB} * 1024;
        const QString flash = Hash(QByteArrayView(
            reinterpret_cast<const char*>(TargetImages.FlashImage.data()), flashBytes));
        const auto options = TargetImages.OptionBytes;
        const TChipParams chip = ChipParams;

        Restart();
        Load(QStringLiteral("line3.tvj"));
        EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Project File Open Success!")});
        EXPECT_EQ(Controls(), controls);
        EXPECT_EQ(ChipParams.ChipSelected, 1);
        EXPECT_EQ(TargetImages.ImageLoaded, 1);
        EXPECT_EQ(form->MCUNameEdit->text(), QLatin1String(c.model));
        EXPECT_EQ(ChipParams.ChipName, QLatin1String(c.model));
        EXPECT_EQ(ChipParams.ChipSeriesCode, chip.ChipSeriesCode);
        EXPECT_EQ(ChipParams.ChipModelIndex, chip.ChipModelIndex);
        EXPECT_EQ(ChipParams.FlashSizeKB, chip.FlashSizeKB);
        EXPECT_EQ(ChipParams.ProgSizeKB, chip.ProgSizeKB);
        EXPECT_EQ(ChipParams.ChipFlags, chip.ChipFlags);
        // The end address is the last flash byte, and the file's end address matches it.
        EXPECT_EQ(ImageRanges.ValidEndAddr, flashBytes - 1);
        EXPECT_EQ(ImageRanges.FileEndAddr, ImageRanges.ValidEndAddr);
        EXPECT_EQ(form->ProductEdit->text(), QStringLiteral("fw.hex"));
        EXPECT_EQ(form->StatusPanel(2)->text(), QStringLiteral("fw.hex"));
        EXPECT_EQ(Hash(QByteArrayView(reinterpret_cast<const char*>(TargetImages.FlashImage.data()),
                                      flashBytes)),
                  flash);
        EXPECT_EQ(TargetImages.OptionBytes, options);
        // The hex viewer shows 16 bytes per row, so 131072 bytes make 8192 rows.
        EXPECT_EQ(form->HexViewerModel->Rows(), flashBytes / 16);
        // The load switches to the first view page.
        EXPECT_EQ(form->ViewPageCtrl->currentIndex(), 0);
        EXPECT_FALSE(form->LabelBDR->isHidden());  // the interface handler ran

        // The next collection gives the saved settings back.
        form->CollectCtrlSettings();
        EXPECT_EQ(CtrlSettings.CtrlFlags1, ctrl.CtrlFlags1);
        EXPECT_EQ(CtrlSettings.CtrlFlags2, ctrl.CtrlFlags2);
        EXPECT_EQ(CtrlSettings.OutputFlags, ctrl.OutputFlags);
        EXPECT_EQ(CtrlSettings.BlankCheckFlags, ctrl.BlankCheckFlags);
        EXPECT_EQ(CtrlSettings.AutoDetectOn, ctrl.AutoDetectOn);
        EXPECT_EQ(CtrlSettings.ChipInDelay, ctrl.ChipInDelay);
        EXPECT_EQ(CtrlSettings.ChipOutDelay, ctrl.ChipOutDelay);
        EXPECT_EQ(CtrlSettings.PowerOnDelay, ctrl.PowerOnDelay);
        EXPECT_EQ(CtrlSettings.PowerOffDelay, ctrl.PowerOffDelay);
        EXPECT_EQ(CtrlSettings.RunTime, ctrl.RunTime);
        EXPECT_EQ(CtrlSettings.ProtectFlags, ctrl.ProtectFlags);
        EXPECT_EQ(ProductionSettings.SerialOn, prod.SerialOn);
        EXPECT_EQ(ProductionSettings.SerialStep, prod.SerialStep);
        EXPECT_EQ(ProductionSettings.SerialAddr, prod.SerialAddr);
        EXPECT_EQ(ProductionSettings.SerialValue, prod.SerialValue);
        EXPECT_EQ(ProductionSettings.CountLimitOn, prod.CountLimitOn);
        EXPECT_EQ(ProductionSettings.CountLimit, prod.CountLimit);
    }
}

TEST_F(PrjCommandsTest, SaveStraightAfterALoadWritesTheSameProject) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    SetEveryControl(false);
    SaveAs(QStringLiteral("first.tvj"));
    Restart();
    Load(QStringLiteral("first.tvj"));
    dialogs.shown.clear();
    SaveAs(QStringLiteral("second.tvj"));
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Created Project File : ") + folder() +
                                           QStringLiteral("second.tvj")});

    const QByteArray a = ReadFile(folder() + QStringLiteral("first.tvj"));
    const QByteArray b = ReadFile(folder() + QStringLiteral("second.tvj"));
    // 128 KB of flash and no data area fix the expected file size of both projects.
    const Layout l{128, 0};
    ASSERT_EQ(uint32_t(a.size()), l.FileSize());
    ASSERT_EQ(b.size(), a.size());
    // The header up to the checksum fields: the object file's span and the whole flash's
    // differ in their checksums.
    EXPECT_EQ(b.left(306), a.left(306));
    // The flash section decodes to the same 131072 bytes in both files.
    EXPECT_EQ(DecodeSection(b, l.MfmSalt(), 128 * 1024, true),
              DecodeSection(a, l.MfmSalt(), 128 * 1024, true));
    // The record differs in its filler bytes, the image checksums (the load computed them
    // over the whole flash) and the object file's sum, the object file name that the load
    // recorded, and the check words.
    const std::vector<uint8_t> ra = DecodeSection(a, l.CfgSalt(), 512, false);
    const std::vector<uint8_t> rb = DecodeSection(b, l.CfgSalt(), 512, false);
    for (uint32_t i = 0; i < 512; ++i) {
        // blockByte is unsigned, so for i below kCfgCtrlBlock it wraps to a huge value and none of
        // the block-byte tests match there.
        const uint32_t blockByte = i - kCfgCtrlBlock;
        const bool filler = blockByte == 6 || blockByte == 10 || blockByte == 11 ||
                            (i >= kCfgFiller && i < kCfgCrc);
        // Block bytes 48 to 51 and record bytes 0x50 to 0x53 hold the checksums that may differ.
        const bool sums = (blockByte >= 48 && blockByte < 52) || (i >= 0x50 && i < 0x54);
        const bool name = i >= kCfgObjFileName && i < kCfgObjFileName + kCfgObjFileNameWidth;
        if (filler || sums || name || i >= kCfgCrc) continue;
        EXPECT_EQ(rb[i], ra[i]) << i;
    }
    // The name the load recorded: fw.hex followed by a terminating zero.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&rb[kCfgObjFileName]), 7),
              QByteArray("fw.hex\0", 7));
}

TEST_F(PrjCommandsTest, LoadingTheProjectOfTheChipShownRunsTheChipReaction) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    for (int i = 0; i < 16; ++i) TargetImages.OptionBytes[i] = uint8_t(0x50 + i);
    form->RadioGpVolt->SetItemIndex(1);
    SaveAs(QStringLiteral("same.tvj"));
    const auto options = TargetImages.OptionBytes;

    // The project of the chip shown is loaded again: the reaction resets the voltage, the
    // restore sets it from the project.
    TargetImages.OptionBytes.fill(0);
    // Counts each Click of the voltage group.
    int voltageChanges = 0;
    QObject::connect(form->RadioGpVolt, &TRadioGroup::Click, [&] { ++voltageChanges; });
    const int linesBefore = LogLines().size();
    Load(QStringLiteral("same.tvj"));

    const QStringList texts = LogTexts().mid(linesBefore);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), LoadLine(QStringLiteral("same.tvj")));
    // The reaction's chip line and address-range line are each written exactly once.
    EXPECT_EQ(texts.count(QStringLiteral("Chip \"HC32L072PATA\" has been selected!")), 1);
    EXPECT_EQ(texts.count(QStringLiteral("目标芯片地址 = 0x00000000~0x0001FFFF.")), 1);
    EXPECT_EQ(TargetImages.OptionBytes, options);  // cleared by the reaction, then restored
    EXPECT_EQ(form->RadioGpVolt->ItemIndex(), 1);
    // Two clicks, one from the reaction and one from the restore, which leaves index 1.
    EXPECT_EQ(voltageChanges, 2);
    EXPECT_EQ(TargetImages.ImageLoaded, 1);
}

// A protection level chosen, then an option-byte file loaded: the save writes the level's
// markers over the file's bytes, and both the header and the configuration record carry
// the sum of the option bytes as the record stores them. The project loads again with it.
TEST_F(PrjCommandsTest, SavedOptionByteSumIsThatOfTheStoredOptionBytes) {
    // The series is looked up from the model.
    ChooseInChipDialog(SeriesOfModel(QStringLiteral("HC32F460PETB")),
                       QStringLiteral("HC32F460PETB"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    const QString optionFile = folder() + QStringLiteral("opt.bin");
    QByteArray optionBytes(128, 0);
    for (int i = 0; i < 128; ++i) optionBytes[i] = char(Pattern(uint32_t(i) + 7));
    ASSERT_TRUE(WriteFile(optionFile, optionBytes));
    // Level 1 expects its four marker bytes at the start of the stored option bytes and level 2
    // its own four at offset 4; level 0 has none.
    const QByteArray markers[] = {QByteArray(), QByteArray("\x11\x11\x5A\x5A"),
                                  QByteArray("\x22\x22\x5A\x5A")};
    for (const int level : {1, 2, 0}) {
        SCOPED_TRACE(level);
        // The queued callback runs when the option dialog opens: it chooses the level, unticks
        // encryption and confirms.
        dialogs.forms.push_back([level](QDialog&) {
            HC32xOptSetFrm->RadioGroupROP->SetItemIndex(level);
            HC32xOptSetFrm->ChkBoxEnCryp->setChecked(false);
            HC32xOptSetFrm->BitBtnOK->click();
        });
        form->ButtonOpt->click();
        dialogs.ChooseFile(optionFile);
        form->LoadOptionByteFile1->trigger();
        // The queue is empty, so the dialog was shown and used the callback.
        ASSERT_TRUE(dialogs.forms.empty());
        const QString name = QStringLiteral("level%1.tvj").arg(level);
        SaveAs(name);

        const QByteArray b = ReadFile(folder() + name);
        const std::vector<uint8_t> record = DecodeSection(b, Layout{0, 0}.CfgSalt(), 512, false);
        const uint8_t* stored = &record[kCfgOptionBytes];
        const QByteArray& marker = markers[level];
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(stored) + (level == 2 ? 4 : 0), marker.size()),
            marker);
        // The sum adds byte 0 and the odd bytes 1 to 15, nine bytes in all.
        uint16_t sum = stored[0];
        for (int i = 1; i <= 15; i += 2) sum = uint16_t(sum + stored[i]);
        const uint8_t* block = &record[kCfgCtrlBlock];
        // Both words are stored low byte first, the inverse two bytes before the sum.
        EXPECT_EQ(block[58] | block[59] << 8, sum);  // the record's OptSum, OptSumInv
        EXPECT_EQ(block[56] | block[57] << 8, sum ^ 0xFFFF);
        EXPECT_EQ(U32(b, 322), sum);  // the header's OptSum, OptSumInv
        EXPECT_EQ(U32(b, 326), uint32_t(sum ^ 0xFFFF));

        // Zeroing the sum first shows that the load itself sets it from the file.
        ImageChecksums.OptSum = 0;
        Load(name);
        EXPECT_EQ(ImageChecksums.OptSum, sum);
        EXPECT_TRUE(std::equal(stored, stored + 128, TargetImages.OptionBytes.begin()));
    }
}

TEST_F(PrjCommandsTest, SaveRefusals) {
    struct Case {
        uint8_t chip;
        uint8_t image;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "未选择芯片型号！"}, {0, 1, "未选择芯片型号！"}, {1, 0, "未加载目标文件！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChipParams.ChipSelected = c.chip;
        TargetImages.ImageLoaded = c.image;
        dialogs.shown.clear();
        form->SavetoProjectFile1->trigger();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Information"));
        EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(c.text));
    }
    // A refusal opens no file dialog.
    EXPECT_TRUE(dialogs.fileDialogsRun.empty());
}

TEST_F(PrjCommandsTest, CancelledDialogsChangeNothing) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    // A snapshot of the records to compare after the cancelled dialogs.
    const QStringList records = Fingerprint();
    const int lines = LogLines().size();
    dialogs.shown.clear();
    dialogs.fileDialogsRun.clear();

    // The first queued cancel is used by the save dialog, the second by the load dialog.
    dialogs.CancelFile();
    form->SavetoProjectFile1->trigger();
    dialogs.CancelFile();
    form->LoadFromProjectFile1->trigger();
    EXPECT_EQ(Fingerprint(), records);
    EXPECT_EQ(LogLines().size(), lines);
    EXPECT_TRUE(dialogs.shown.empty());
    // No project file was written.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.tvj")}, QDir::Files), QStringList{});
    ASSERT_EQ(dialogs.fileDialogsRun.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogsRun[0].Title, QStringLiteral("Save to Tavrin410xx Project File"));
    EXPECT_EQ(dialogs.fileDialogsRun[1].Title, QStringLiteral("Open Tavrin410xx Project File"));
}

TEST_F(PrjCommandsTest, RefusedFileKeepsTheLoadLineAndChangesNothing) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    SaveAs(QStringLiteral("good.tvj"));
    QByteArray damaged = ReadFile(folder() + QStringLiteral("good.tvj"));
    // One bit flipped deep inside the saved file.
    damaged[5000] = char(U8(damaged, 5000) ^ 1);
    ASSERT_TRUE(WriteFile(folder() + QStringLiteral("damaged.tvj"), damaged));
    ASSERT_TRUE(WriteFile(folder() + QStringLiteral("other.tvj"), QByteArray("not a project")));

    // Another chip and image are chosen so that any partial restore from the refused files would
    // show.
    ChooseInChipDialog(9, QStringLiteral("HC32L160FCUA"));
    OpenObjectFile(QStringLiteral("fw2.hex"));
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {{"damaged.tvj", "Project File Data Has Been Corrupted!"},
                          {"other.tvj", "Not Valid Quorel Project File"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QStringList records = Fingerprint();
        const QStringList controls = Controls();
        // The hex viewer's row count is kept too, so a refused file must leave the viewer alone.
        const uint32_t rows = form->HexViewerModel->Rows();
        dialogs.shown.clear();
        Load(QLatin1String(c.file));
        EXPECT_EQ(dialogs.Texts(), QStringList{QLatin1String(c.message)});
        // The load line is logged before the file is refused, and nothing is logged after it.
        EXPECT_EQ(LogTexts().last(), LoadLine(QLatin1String(c.file)));
        EXPECT_EQ(Fingerprint(), records);
        EXPECT_EQ(Controls(), controls);
        EXPECT_EQ(form->MCUNameEdit->text(), QStringLiteral("HC32L160FCUA"));
        EXPECT_EQ(form->HexViewerModel->Rows(), rows);
    }

    dialogs.shown.clear();
    // A file that does not exist gives an error box and still logs the load line.
    Load(QStringLiteral("missing.tvj"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Error"));
    EXPECT_EQ(LogTexts().last(), LoadLine(QStringLiteral("missing.tvj")));
}

TEST_F(PrjCommandsTest, OtpProjectShowsTheOtpControlsAndAPlainOneHidesThem) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    SaveAs(QStringLiteral("plain.tvj"));
    // Only a project carries OTP data; this one is made with the records set by hand.
    ChipParams.ChipHasOtp = 0x80;
    ChipParams.DataAreaSize = 520;
    ChipParams.DataAreaStartAddr = 0x0C00;
    for (uint32_t i = 0; i < 520; ++i) TargetImages.DataAreaImage[i] = uint8_t(i * 5);
    const auto otp = TargetImages.DataAreaImage;
    SaveAs(QStringLiteral("otp.tvj"));

    Restart();
    Load(QStringLiteral("otp.tvj"));
    EXPECT_FALSE(form->CheckBoxOTP->isHidden());
    // Each OTP menu action becomes visible after loading the OTP project.
    for (QAction* a : OtpMenus()) EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(OtpTabShown());
    // The 520 data bytes show as 32 rows.
    EXPECT_EQ(form->EEPDataViewModel->Rows(), 32u);
    EXPECT_TRUE(std::equal(otp.begin(), otp.begin() + 520, TargetImages.DataAreaImage.begin()));
    // The load computes the OTP checksum over bytes 0 to 519.
    EXPECT_EQ(ImageChecksums.OtpCrc, CalcCrc16(otp.data(), 0, 519));
    // End address 0x0C00 + 519 = 0x0E07.
    EXPECT_EQ(ChipParams.DataAreaEndAddr, 0x0C00u + 520 - 1);

    // Loading the plain project hides the OTP controls again, so they do not linger from the
    // earlier load.
    Load(QStringLiteral("plain.tvj"));
    EXPECT_TRUE(form->CheckBoxOTP->isHidden());
    for (QAction* a : OtpMenus()) EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_FALSE(OtpTabShown());
}

// A project keeps its data-area bytes through load and save whether or not the chip marks
// them as OTP: every byte and its count reach the file again.
TEST_F(PrjCommandsTest, DataAreaBytesSurviveLoadAndSaveAgain) {
    const struct {
        const char* what;
        uint8_t hasOtp;
    } cases[] = {{"OTP data", 0x80}, {"data area without OTP", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
        OpenObjectFile(QStringLiteral("fw.hex"));
        // Only a project carries a data area; this one is made with the records set by hand.
        ChipParams.ChipHasOtp = c.hasOtp;
        ChipParams.DataAreaSize = 520;
        ChipParams.DataAreaStartAddr = 0x0C00;
        for (uint32_t i = 0; i < 520; ++i) TargetImages.DataAreaImage[i] = uint8_t(i * 7 + 3);
        const std::vector<uint8_t> data(TargetImages.DataAreaImage.begin(),
                                        TargetImages.DataAreaImage.begin() + 520);
        SaveAs(QStringLiteral("first.tvj"));

        // The second round loads again.tvj, which the first round's save just wrote, so the data
        // must survive two load-and-save passes.
        for (const char* name : {"first.tvj", "again.tvj"}) {
            SCOPED_TRACE(name);
            Restart();
            Load(QLatin1String(name));
            ASSERT_EQ(ChipParams.DataAreaSize, 520);
            EXPECT_EQ(ChipParams.ChipHasOtp, c.hasOtp);
            // The restored bytes must match the 520 set by hand, whether or not the chip marks
            // them as OTP.
            EXPECT_TRUE(std::equal(data.begin(), data.end(), TargetImages.DataAreaImage.begin()));
            EXPECT_TRUE(OtpTabShown());
            EXPECT_EQ(form->EEPDataViewModel->Rows(), 32u);
            SaveAs(QStringLiteral("again.tvj"));
            const QByteArray b = ReadFile(folder() + QStringLiteral("again.tvj"));
            // The file's layout follows from the flash size stored in its header and the 520 data
            // bytes.
            const Layout l{U32(b, kPrjFlashBytesAt) / 1024, 520};
            ASSERT_EQ(uint32_t(b.size()), l.FileSize());
            EXPECT_EQ(U16(b, kPrjDataAreaSizeAt), 520);
            // The data-area block repeats the count 3 bytes after its tag, and its data is encoded
            // from 5 bytes after it.
            EXPECT_EQ(U16(b, l.EepTag() + 3), 520);
            EXPECT_EQ(DecodeSection(b, l.EepTag() + 5, 520, true), data);
        }
    }
}

TEST_F(PrjCommandsTest, FileNamesOfTheSaveDialog) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    struct Case {
        const char* typed;
        const char* written;
    };
    // .tvj is added only to a name without an extension. v1.2 already has one, .2, and is written
    // as typed.
    const Case cases[] = {{"plain", "plain.tvj"}, {"kept.tvj", "kept.tvj"}, {"v1.2", "v1.2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SaveAs(QLatin1String(c.typed));
        EXPECT_TRUE(QFileInfo::exists(folder() + QLatin1String(c.written)));
    }
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("v1.2.tvj")));

    // A file that cannot be written: the error box, no success message.
    dialogs.shown.clear();
    // The folder does not exist, so the write fails.
    SaveAs(QStringLiteral("no-such-folder/p.tvj"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("Error"));
}

// The file field shows the name the project stored, up to the 48 characters of its field.
TEST_F(PrjCommandsTest, StoredObjectFileNameIsShownWhole) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    SaveAs(QStringLiteral("p.tvj"));
    QByteArray b = ReadFile(folder() + QStringLiteral("p.tvj"));
    // 41 bytes, so the last seven bytes of the 48-byte field are zero.
    const QByteArray name = "production-image-for-line-3-release-2.hex";  // 41 characters
    for (int i = 0; i < 48; ++i) {
        // Each name byte is stored XORed with PrjTextMask.
        b[kPrjObjFileNameAt + i] = i < name.size() ? char(name[i] ^ PrjTextMask) : '\0';
    }
    // Reseal rewrites the checksum at the layout's sum position so the edited file is still
    // accepted.
    Reseal(b, Layout{128, 0}.SumAt());
    ASSERT_TRUE(WriteFile(folder() + QStringLiteral("long.tvj"), b));
    Load(QStringLiteral("long.tvj"));
    EXPECT_EQ(form->ProductEdit->text(), QString::fromLatin1(name));
    EXPECT_EQ(form->StatusPanel(2)->text(), QString::fromLatin1(name));
}

// A click handler that fails during the restore stops the load before its last step: the
// error box shows, the image does not count as loaded, and the later controls keep their
// state.
TEST_F(PrjCommandsTest, HandlerErrorStopsTheLoadBeforeItsLastStep) {
    ChooseInChipDialog(5, QStringLiteral("HC32L072PATA"));
    OpenObjectFile(QStringLiteral("fw.hex"));
    SetEveryControl(true);
    SaveAs(QStringLiteral("decimal.tvj"));

    // Changed after the save: the decimal tick cleared, an invalid number in SNEdit2, and a new
    // input delay.
    form->ChkBoxSNDP->setChecked(false);
    form->SNEdit2->setText(QStringLiteral("zz"));
    form->SpinEditIn->SetValue(1500);
    dialogs.shown.clear();
    Load(QStringLiteral("decimal.tvj"));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // The file was accepted first, and the failure came later, during the restore.
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Project File Open Success!"));
    EXPECT_EQ(dialogs.shown[1].kind, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("'zz' is not a valid integer value"));
    // The image does not count as loaded because the load stopped before its last step.
    EXPECT_EQ(TargetImages.ImageLoaded, 0);
    EXPECT_EQ(ChipParams.ChipSelected, 1);
    // SpinEditIn comes after the failing control, so it keeps 1500 instead of the saved 600.
    EXPECT_EQ(form->SpinEditIn->Value(), 1500);
}
