// Serial numbers from the window's commands against simulated programmers: the image
// write before programming only with the online option, each programmer writing its own
// number, the settings a run started with kept to its end, the refusal of two
// programmers starting from one number or from one given before, and the advance of a
// programmer's number after its good chip; programmers working alone after a download.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <array>
#include <deque>
#include <functional>

#include "OperationsFixture.h"
#include "ProjectTestUtil.h"
#include "console/HexViewModel.h"
#include "link/ResultMessages.h"
#include "platform/HexText.h"
#include "target/ChipDialog.h"
#include "target/ObjectFiles.h"
#include "target/UsedSerials.h"

namespace {

const Bytes kImage = Pattern(10 * 1024, 7);
constexpr uint32_t kSerialIndex = 0x1FF0;  // inside the image's first block

}  // namespace

class SerialsOnlineTest : public OperationsFixture {
  protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        ChooseChip(QStringLiteral("HC32F030K8TA"));  // 64 KiB from address 0
        LoadImage(kImage);
        form->CheckBoxSN->setChecked(true);
        form->AddrEdit->setText(QStringLiteral("0x00001FF0"));
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
    }
    QStringList EditTexts() const {
        return {form->SNEdit1->text(), form->SNEdit2->text(), form->SNEdit3->text(),
                form->SNEdit4->text()};
    }
    void SetEditTexts(const QStringList& texts) {
        QLineEdit* edits[] = {form->SNEdit1, form->SNEdit2, form->SNEdit3, form->SNEdit4};
        for (int i = 0; i < 4; ++i) edits[i]->setText(texts[i]);
    }
    // The four serial bytes on the chip of a programmer.
    Bytes ChipSerial(int slot) const {
        const Bytes flash = ChipFlash(slot, kSerialIndex + 4);
        return Bytes(flash.begin() + kSerialIndex, flash.end());
    }
    // The program packets carry a number least significant byte first.
    static Bytes LowByteFirst(uint32_t value) {
        return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    }
    static Bytes ImageAt(uint32_t index, size_t count) {
        const auto at = TargetImages.FlashImage.begin() + index;
        return Bytes(at, at + count);
    }
    bool Logged(const QString& text) const { return LogTexts().contains(text); }
    // Programmers 1 and 2 ended their automatic sequences well, and each chip holds the
    // image with its own number at the serial index.
    void ExpectGoodChipsWithTheirNumbers(std::array<uint32_t, 2> numbers) const {
        Bytes expected = kImage;
        expected.resize(64 * 1024, 0xFF);
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
            Bytes chip = expected;
            const Bytes serial = LowByteFirst(numbers[s]);
            std::copy(serial.begin(), serial.end(), chip.begin() + kSerialIndex);
            EXPECT_EQ(ChipFlash(s, 64 * 1024), chip);
        }
    }

    // Runs the action once, as soon as the programmer has taken in and answered its first
    // packet of the command, before the program reads that answer.
    void OnFirstPacket(int slot, uint8_t cmd, std::function<void()> action) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            QObject::connect(sim->Port(slot), &TSimPort::PacketHandled, [=](uint8_t handled) {
                if (handled != cmd) return;
                QObject::disconnect(*connection);
                action();
            });
    }
    // Programmers 1 and 2 run an automatic sequence from these numbers, the change coming
    // at programmer 2's first program block; both chips end well with their numbers.
    void RunWithChange(std::array<uint32_t, 2> numbers, const std::function<void()>& change) {
        SetEditTexts({Hex0x(numbers[0], 8), Hex0x(numbers[1], 8), "0x80000000", "0xC0000000"});
        OnlyProgrammers({0, 1});
        dialogs.shown.clear();
        OnFirstPacket(1, CmdProgramBlock, change);
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        ExpectGoodChipsWithTheirNumbers(numbers);
    }
    // Chooses a model typed into the chip dialog, as models the catalogue lacks are chosen.
    void ChooseTypedChip(const char* typed) {
        dialogs.forms.push_back([typed](QDialog&) {
            THC32xChipSelFm& d = *HC32xChipSelFm;
            const QString listed = QStringLiteral("HC32F460PETB");
            d.ListBoxSeries->setCurrentRow(SeriesOfModel(listed));
            d.ListBoxChips->setCurrentItem(d.ListBoxChips->findItems(listed, Qt::MatchExactly)[0]);
            d.EditSelChip->setText(QString::fromLatin1(typed));
            d.BitBtnOK->click();
        });
        form->DevButtonClick();
        ASSERT_EQ(ChipParams.ChipName, QString::fromLatin1(typed));
    }
    // What a project saved now stores: its flash, and the flash checksums of its header
    // and of the control block and the record in its configuration section.
    struct StoredProject {
        Bytes flash;
        uint16_t headerCrc, headerSum16, blockCrc, blockSum16, recordSum16;
    };
    StoredProject SaveProject(const QString& path) {
        dialogs.ChooseFile(path);
        form->SavetoProjectFile1->trigger();
        const QByteArray file = prjtest::ReadFile(path);
        const prjtest::Layout layout{ChipParams.FlashSizeKB, 0};
        const std::vector<uint8_t> record =
            prjtest::DecodeSection(file, layout.CfgSalt(), 512, false);
        const auto u16 = [&record](uint32_t at) {
            return static_cast<uint16_t>(record[at] | record[at + 1] << 8);
        };
        // Header: the flash sum at 306, the check value at 310. Record: the control block
        // from 4 on with the check value and the sum at its bytes 48 and 50; the sum again
        // at 0x50.
        return {prjtest::DecodeSection(file, layout.MfmSalt(), layout.K * 1024, true),
                prjtest::U16(file, 310),
                prjtest::U16(file, 306),
                u16(4 + 48),
                u16(4 + 50),
                u16(0x50)};
    }
    // Runs events until the operations on these programmers have ended.
    bool WaitSlotsIdle(std::initializer_list<int> slotList) {
        return WaitFor(
            [&] {
                return std::none_of(slotList.begin(), slotList.end(),
                                    [](int s) { return SlotState[s].SlotBusy != 0; });
            },
            20000);
    }
};

// The chip gets the serial number either way, and the number is used up: the field moves
// on by a step after a program alone as after an automatic sequence. The image keeps it
// only with the online option, and only then does the sum change to its negated form.
TEST_F(SerialsOnlineTest, ProgramCommandWritesTheImageOnlyWithOnlineSerials) {
    // Least significant byte first, the order in which the program packets carry it too.
    form->SNOrderChk->setChecked(false);
    const Bytes serial = {0x44, 0x33, 0x22, 0x11};
    Bytes onChip = kImage;
    onChip.resize(64 * 1024, 0xFF);
    std::copy(serial.begin(), serial.end(), onChip.begin() + kSerialIndex);
    form->SNEdit1->setText(QStringLiteral("0x11223344"));
    const uint16_t plainSum = ImageChecksums.FlashSum16;

    OnlyProgrammers({0});
    form->SpdBtnProg->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ImageAt(kSerialIndex, 4),
              Bytes(kImage.begin() + kSerialIndex, kImage.begin() + kSerialIndex + 4));
    EXPECT_EQ(ImageChecksums.FlashSum16, plainSum);
    EXPECT_FALSE(LogTexts().join('\n').contains(QStringLiteral("Main Flash ACC AccChkSum")));
    EXPECT_EQ(ChipFlash(0, 64 * 1024), onChip);
    EXPECT_EQ(EditTexts(), (QStringList{"0x11223345", "0x40000000", "0x80000000", "0xC0000000"}));

    // The image takes programmer 1's next number; programmer 2 writes its own.
    form->ChkBoxPCSN->setChecked(true);
    OnlyProgrammers({1});
    form->SpdBtnProg->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ImageAt(kSerialIndex, 4), LowByteFirst(0x11223345));
    EXPECT_EQ(form->HexViewerModel->CellText(1, kSerialIndex / 16 + 1), QStringLiteral("45"));
    EXPECT_EQ(EditTexts(), (QStringList{"0x11223345", "0x40000001", "0x80000000", "0xC0000000"}));
    const uint16_t negated =
        NegatedAcc16(CalcAccSum(TargetImages.FlashImage.data(), 0, ImageRanges.ValidEndAddr));
    EXPECT_EQ(ImageChecksums.FlashSum16, negated);
    EXPECT_TRUE(Logged(QStringLiteral("Main Flash ACC AccChkSum = ") + Hex0x(negated, 8))) << Log();
    const Bytes second = LowByteFirst(0x40000000);
    std::copy(second.begin(), second.end(), onChip.begin() + kSerialIndex);
    EXPECT_EQ(ChipFlash(1, 64 * 1024), onChip);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Four programmers, four numbers: each chip holds its own programmer's number, each good
// chip moves that number on by one step, and the image keeps the first programmer's.
TEST_F(SerialsOnlineTest, EachProgrammerWritesAndAdvancesItsOwnNumber) {
    form->ChkBoxPCSN->setChecked(true);
    SetEditTexts({"0x00000100", "0x00000200", "0x00000300", "0x00000400"});
    form->GainEdit->setText(QStringLiteral("0x03"));
    for (uint32_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        for (int s = 0; s < kPorts; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
            EXPECT_EQ(ChipSerial(s), LowByteFirst(0x100 * (s + 1) + 3 * run));
        }
        const uint32_t first = 0x100 + 3 * run;  // big-endian in the image, as ticked
        EXPECT_EQ(ImageAt(kSerialIndex, 4), (Bytes{0, 0, uint8_t(first >> 8), uint8_t(first)}));
        QStringList next;
        for (uint32_t k = 1; k <= 4; ++k) next << Hex0x(0x100 * k + 3 * (run + 1), 8);
        EXPECT_EQ(EditTexts(), next);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// Decimal display, the number wrapping at 32 bits, and the numbers of idle programmers
// left as they were.
TEST_F(SerialsOnlineTest, DecimalNumbersOfTheProgrammersThatRan) {
    form->ChkBoxPCSN->setChecked(true);
    form->ChkBoxSNDP->setChecked(true);
    SetEditTexts({"256", "512", "768", "4294967295"});
    OnlyProgrammers({1, 3});
    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ChipSerial(1), LowByteFirst(512));
    EXPECT_EQ(ChipSerial(3), LowByteFirst(0xFFFFFFFF));
    EXPECT_EQ(EditTexts(), (QStringList{"256", "513", "768", "0"}));
    EXPECT_TRUE(dialogs.shown.empty());
}

// A number is used once the program block that carries it has gone out, whatever the run
// does afterwards: the programmer's field moves on from it by the step the run started
// with, and the next chip gets the next number. A run that ends before that block keeps
// its number for the next chip. The number lies in the second block (0x1FF0).
TEST_F(SerialsOnlineTest, ANumberSentIsUsedWhateverTheRunDoesAfterwards) {
    enum TDuring { kNothing, kTimeOutTheVerify, kHangUpAtTheVerify, kChangeTheStep };
    using TFault = std::function<void(TSimPort&)>;
    const TFault none = [](TSimPort&) {};
    const struct {
        const char* what;
        TFault fault;
        TDuring during;
        std::deque<bool> answers;  // of the verify's mismatch box
        const char* end;           // the run's last line
        bool used;
    } cases[] = {
        {"the verify's read-back times out",
         [](TSimPort& p) { p.SetSilent({CmdReadBack}); },
         kTimeOutTheVerify,
         {},
         "芯片 3 ：操作超时！",
         true},
        {"a verify mismatch elsewhere in the chip, aborted",
         [](TSimPort& p) { p.SetReadBackDiff(0x100); },
         kNothing,
         {false},
         "C3: 数据校验错误！",
         true},
        {"a verify mismatch elsewhere in the chip, gone on with",
         [](TSimPort& p) { p.SetReadBackDiff(0x2400); },
         kNothing,
         {true},
         "C3: 数据校验错误！",
         true},
        {"the option-byte write after a good program fails",
         [](TSimPort& p) {
             p.SetResultFor({CmdChipOp, SubWriteOptionBytes}, ResOptionByteWriteError);
         },
         kNothing,
         {},
         "C3: 写Option Byte出错！",
         true},
        {"the step changed meanwhile, collected by a blank check on programmer 1",
         none,
         kChangeTheStep,
         {},
         "C3: Programming Success!",
         true},
        {"the blank check fails",
         [](TSimPort& p) {
             p.SetResultFor({CmdChipOp, SubBlankCheck}, ResNoResponse);
         },
         kNothing,
         {},
         "C3: 芯片没有响应！",
         false},
        {"the first program block fails, before the number's",
         [](TSimPort& p) { p.SetResultFor({CmdProgramBlock}, ResFlashError); },
         kNothing,
         {},
         "C3: Flash Memory错误！",
         false},
        // Last: the programmer is gone afterwards.
        {"the programmer hangs up at the verify", none, kHangUpAtTheVerify, {}, "dropped.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();
        OnlyProgrammers({2});
        form->ChkBoxEnROP->setChecked(true);  // the sequence ends with the option bytes
        form->GainEdit->setText(QStringLiteral("0x01"));
        SetEditTexts({"0x00000000", "0x40000000", "0x80000000", "0xC0000000"});
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        dialogs.answers = c.answers;
        TSimPort* port = sim->Port(2);
        c.fault(*port);
        if (c.during == kHangUpAtTheVerify) {
            OnFirstPacket(2, CmdReadBack, [port] { port->HangUp(); });
        }
        if (c.during == kChangeTheStep) {
            OnFirstPacket(2, CmdProgramBlock, [this] {
                form->GainEdit->setText(QStringLiteral("0x10"));
                OnlyProgrammers({0, 2});
                form->SpdBtnBlankChk->click();
            });
        }
        form->AutoSpdBtn->click();
        if (c.during == kTimeOutTheVerify) {
            ASSERT_TRUE(
                WaitFor([port] { return port->LastPacket().startsWith(char(CmdReadBack)); }));
            for (int i = 0; i < 2000 && SlotState[2].SlotBusy; ++i) Tick(1);
        }
        ASSERT_TRUE(WaitIdle()) << Log();
        EXPECT_TRUE(LogTexts().last().endsWith(QString::fromUtf8(c.end))) << Log();
        const uint32_t next = c.used ? 0x80000001 : 0x80000000;
        EXPECT_EQ(form->SNEdit3->text(), Hex0x(next, 8));
        EXPECT_EQ(UsedSerials.Contains(0x80000000), c.used);
        EXPECT_EQ(UsedSerials.Count(), c.used ? 1u : 0u);

        // The next chip, on a programmer that stayed, gets the field's number, no box.
        if (!SlotState[2].SlotConnected) continue;
        port->ClearFaults();
        dialogs.shown.clear();
        OnlyProgrammers({2});
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(SlotTexts(2).last(), QStringLiteral("Programming Success!"));
        EXPECT_EQ(ChipSerial(2), LowByteFirst(next));
        const uint32_t step = c.during == kChangeTheStep ? 0x10 : 1;
        EXPECT_EQ(form->SNEdit3->text(), Hex0x(next + step, 8));
    }
}

// The configuration record that a download leaves on programmer k carries number k, and
// the address, as the download started with them: a change on the serial page that a
// blank check on another programmer collects before the record goes out does not reach it.
TEST_F(SerialsOnlineTest, DownloadGivesEachProgrammerItsOwnNumber) {
    SetEditTexts({"0x11111111", "0x22222222", "0x33333333", "0x44444444"});
    OnlyProgrammers({0, 1});
    OnFirstPacket(1, CmdDownloadRamCode, [this] {
        SetEditTexts({"0x11111111", "0x11111111", "0x33333333", "0x44444444"});
        form->AddrEdit->setText(QStringLiteral("0x00003000"));
        OnlyProgrammers({0, 1, 2});
        form->SpdBtnBlankChk->click();
    });
    form->SpdBtnDownLoad->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(ProductionSettings.SlotSerialValue(1), 0x11111111u) << "collected meanwhile";
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const TSimStore& store = sim->Port(s)->Store();
        ASSERT_TRUE(store.ConfigLoaded);
        const auto record = store.ConfigRecord.begin();
        EXPECT_EQ(Bytes(record + 0x48, record + 0x4C), LowByteFirst(0x1FF0));
        EXPECT_EQ(Bytes(record + 0x4C, record + 0x50), LowByteFirst(0x11111111u * (s + 1)));
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// Programmers working alone move their number on by the step after each chip: a download
// with serial numbers on and a step of 0 is refused before anything is sent, started or
// changed. A program with that step gives its one chip the number, as before.
TEST_F(SerialsOnlineTest, ADownloadWithAStepOf0IsRefused) {
    const QString box = QStringLiteral(
        "序列号增量为0时，脱机工作的编程器会给每颗芯片写入同一个序列号，请重新设置！");
    const struct {
        const char* what;
        QToolButton* command;
        bool serialOn;
        const char* step;
        QString done;  // the last line of each programmer; empty: refused
    } cases[] = {
        {"download, step 0", form->SpdBtnDownLoad, true, "0", {}},
        {"download, step 0x0000", form->SpdBtnDownLoad, true, "0x0000", {}},
        {"download, serial numbers off", form->SpdBtnDownLoad, false, "0",
         QStringLiteral("下载操作成功!")},
        {"download, step 1", form->SpdBtnDownLoad, true, "1", QStringLiteral("下载操作成功!")},
        {"program, step 0", form->SpdBtnProg, true, "0", QStringLiteral("编程操作成功!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();
        OnlyProgrammers({0, 1});
        form->CheckBoxSN->setChecked(c.serialOn);
        form->GainEdit->setText(QString::fromLatin1(c.step));
        SetEditTexts({"0x00000100", "0x00000200", "0x00000300", "0x00000400"});
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        std::array<int, kPorts> packets{};
        for (int s = 0; s < kPorts; ++s) packets[s] = sim->Port(s)->PacketsReceived();

        c.command->click();
        if (c.done.isEmpty()) {
            EXPECT_EQ(dialogs.Texts(), QStringList{box});
            EXPECT_FALSE(AnyBusy());
            ProcessEvents(50);
            for (int s = 0; s < kPorts; ++s) {
                EXPECT_EQ(sim->Port(s)->PacketsReceived(), packets[s]) << s;
                EXPECT_TRUE(SlotTexts(s).isEmpty()) << s;
            }
            EXPECT_FALSE(LogTexts().join('\n').contains(QStringLiteral("开始下载")));
            EXPECT_EQ(EditTexts(),
                      (QStringList{"0x00000100", "0x00000200", "0x00000300", "0x00000400"}));
            continue;
        }
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        ASSERT_TRUE(WaitIdle()) << Log();
        for (int s = 0; s < 2; ++s) EXPECT_EQ(SlotTexts(s).last(), c.done) << s;
    }
}

// Programmer 1, working alone after a download from 0x7000, numbers three chips 0x7000 to
// 0x7002. One of them that went into a chip before, sent by the program or reported by
// programmer 2 working alone from an overlapping start, gets a line after its report's own
// lines, in the fields' display form; the reports and the counters stay as they are.
TEST_F(SerialsOnlineTest, AProgrammerWorkingAloneOnANumberGivenBeforeIsLogged) {
    // Programmer 2 works alone on three chips from its field.
    const auto aloneOnSecond = [this] {
        TSimPort* port = sim->Port(1);
        const uint32_t done = SlotState[1].SlotOkCount + 3;
        port->SetAloneChips(3);
        OnlyProgrammers({1});
        form->SpdBtnDownLoad->click();
        ASSERT_TRUE(WaitFor([done] { return SlotState[1].SlotOkCount == done; })) << Log();
        port->SetAloneChips(0);
    };
    const struct {
        const char* what;
        const char* second;  // programmer 2's field
        std::function<void()> before;
        bool decimal;
        std::vector<uint32_t> repeats;
    } cases[] = {
        {"reported once", "0x00008000", [] {}, false, {}},
        {"programmer 2 alone from 0x7001 before",
         "0x00007001",
         aloneOnSecond,
         false,
         {0x7001, 0x7002}},
        {"programmer 2 alone from 0x7002 before, decimal display",
         "0x00007002",
         aloneOnSecond,
         true,
         {0x7002}},
        {"programmer 2 programmed 0x7001 before",
         "0x00007001",
         [this] {
             OnlyProgrammers({1});
             form->AutoSpdBtn->click();
             ASSERT_TRUE(WaitIdle()) << Log();
         },
         false,
         {0x7001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();
        form->ChkBoxSNDP->setChecked(false);
        SetEditTexts({"0x00007000", QString::fromLatin1(c.second), "0x80000000", "0xC0000000"});
        form->ChkBoxSNDP->setChecked(c.decimal);
        form->InfoMemo->ClearLines();
        ASSERT_NO_FATAL_FAILURE(c.before());
        EXPECT_EQ(Log().find("序列号重复"), std::string::npos) << Log();

        const uint32_t ok = SlotState[0].SlotOkCount;
        const uint32_t total = ResultCounters.TotalOkCount;
        TSimPort* port = sim->Port(0);
        port->SetAloneChips(3);
        OnlyProgrammers({0});
        form->InfoMemo->ClearLines();
        form->SpdBtnDownLoad->click();
        ASSERT_TRUE(WaitFor([ok] { return SlotState[0].SlotOkCount == ok + 3; })) << Log();
        port->SetAloneChips(0);
        ProcessEvents(100);

        QStringList expected;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t n = 0x7000 + k;
            expected << QStringLiteral("C1: Do Chip Option Byte Programming...., Current SN=%1.")
                            .arg(Hex0x(n, 8))
                     << QStringLiteral(
                            "C1: Progrmming Completed : Successed !Chip ACC16=0x0000,CRC16=0x0000.")
                     << QStringLiteral("C1: OK=%1, NG=0.").arg(ok + k + 1)
                     << QStringLiteral(">---------- Total OK Number is : %1, NG is 0 ----------")
                            .arg(total + k + 1);
            if (std::ranges::find(c.repeats, n) != c.repeats.end()) {
                expected << QStringLiteral("C1: 序列号 %1 已写入过芯片，此芯片序列号重复！")
                                .arg(c.decimal ? QString::number(n) : Hex0x(n, 8));
            }
        }
        const QStringList log = LogTexts();
        const qsizetype done = log.indexOf(QStringLiteral("C1: 下载操作成功!"));
        ASSERT_GE(done, 0) << Log();
        EXPECT_EQ(log.mid(done + 1), expected);
        EXPECT_EQ(ResultCounters.TotalNgCount, 0u);
        OnlyProgrammers({0, 1, 2, 3});
    }
}

// Two programmers, two numbers, the online option on: each chip holds its own number at
// the image index of the address (its low 20 bits), every byte in the block that holds
// it, and the verify of the automatic sequence passes over them.
TEST_F(SerialsOnlineTest, EachByteOfTheNumberReachesItsChipWhereverItLies) {
    const struct {
        const char* chip;
        const char* addr;
        uint32_t index;
        bool bigEndianImage;
    } cases[] = {
        {"HC32L136K8TA", "0x08001FF0", 0x1FF0, true}, {"HC32F460PETB", "0x08001FF0", 0x1FF0, false},
        {"HC32F030K8TA", "0x00000FFD", 0xFFD, false}, {"HC32F030K8TA", "0x00000FFE", 0xFFE, true},
        {"HC32F030K8TA", "0x00000FFF", 0xFFF, false},
    };
    const uint32_t values[] = {0x11223344, 0xAABBCCDD};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.addr);
        UsedSerials.Clear();  // each case a shift of its own, from the same numbers
        ChooseChip(QString::fromLatin1(c.chip));
        LoadImage(kImage);
        const size_t chipBytes = size_t{ChipParams.FlashSizeKB} * 1024;
        const Bytes loaded = ImageAt(0, chipBytes);  // as the chip is to hold it
        form->CheckBoxSN->setChecked(true);
        form->ChkBoxPCSN->setChecked(true);
        form->SNOrderChk->setChecked(c.bigEndianImage);
        form->AddrEdit->setText(QString::fromLatin1(c.addr));
        SetEditTexts({Hex0x(values[0], 8), Hex0x(values[1], 8), "0x80000000", "0xC0000000"});
        form->GainEdit->setText(QStringLiteral("0x01"));
        OnlyProgrammers({0, 1});

        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle(60000)) << Log();
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
            Bytes expected = loaded;
            const Bytes serial = LowByteFirst(values[s]);
            std::copy(serial.begin(), serial.end(), expected.begin() + c.index);
            EXPECT_EQ(ChipFlash(s, chipBytes), expected);
        }
        EXPECT_EQ(EditTexts(), (QStringList{Hex0x(values[0] + 1, 8), Hex0x(values[1] + 1, 8),
                                            "0x80000000", "0xC0000000"}));
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        OnlyProgrammers({0, 1, 2, 3});
    }
}

// A number that the chip's blocks do not hold, wholly or in part, or whose four bytes
// would cross the end of the span at which its place wraps (the last ones going on over
// the chip's first bytes, its code), stops the program, automatic and download commands
// before anything is written or sent, with a box that names it. The chip's last four
// bytes take a whole number.
TEST_F(SerialsOnlineTest, ANumberPastTheChipIsRefused) {
    const auto choose = [this](const char* chip) {
        if (ChipParams.ChipName == QLatin1String(chip)) return;
        if (SeriesOfModel(QString::fromLatin1(chip)) >= 0) {
            ChooseChip(QString::fromLatin1(chip));
        } else {
            ChooseTypedChip(chip);
        }
        LoadImage(kImage);
        form->CheckBoxSN->setChecked(true);
        form->ChkBoxPCSN->setChecked(true);
    };
    const QStringList edits = EditTexts();
    const struct {
        const char* chip;
        const char* addr;
    } addresses[] = {
        {"HC32F030K8TA", "0x00010000"},
        {"HC32F030K8TA", "0x0000FFFE"},
        {"HC32F030K8TA", "0x0000FFFD"},  // only the last byte one past the chip
        {"HC32F030K8TA", "0x08012345"},
        // Chips whose flash fills the span.
        {"HC32XXXXX", "0x000FFFFE"},  // 1024 KB
        {"HC32XXXXX", "0x080FFFFD"},
        {"HC32F4A0PITB", "0x001FFFFE"},  // 2048 KB
    };
    QToolButton* commands[] = {form->AutoSpdBtn, form->SpdBtnProg, form->SpdBtnDownLoad};
    for (const auto& a : addresses) {
        choose(a.chip);
        const Bytes imageBefore = ImageAt(0, 64 * 1024);
        for (QToolButton* command : commands) {
            SCOPED_TRACE(std::string(a.chip) + " " + a.addr + " " +
                         command->objectName().toStdString());
            form->AddrEdit->setText(QString::fromLatin1(a.addr));
            dialogs.shown.clear();
            form->InfoMemo->ClearLines();
            command->click();
            EXPECT_EQ(dialogs.Texts(),
                      QStringList{QStringLiteral("序列号地址 %1 超出芯片Flash范围，请重新设置！")
                                      .arg(QString::fromLatin1(a.addr))});
            EXPECT_FALSE(AnyBusy());
            for (int s = 0; s < kPorts; ++s) EXPECT_TRUE(SlotTexts(s).isEmpty());
            EXPECT_FALSE(LogTexts().join('\n').contains(QStringLiteral("芯片1 ：")));
            EXPECT_EQ(ImageAt(0, 64 * 1024), imageBefore);
        }
    }
    ProcessEvents(100);
    for (int s = 0; s < kPorts; ++s) EXPECT_EQ(sim->Port(s)->PacketsReceived(), 1) << s;
    EXPECT_EQ(EditTexts(), edits);

    // The chip's last four bytes hold a whole number.
    OnlyProgrammers({0});
    for (const char* chip : {"HC32F030K8TA", "HC32XXXXX"}) {
        SCOPED_TRACE(chip);
        choose(chip);
        const uint32_t chipBytes = ChipParams.FlashSizeKB * 1024u;
        form->AddrEdit->setText(Hex0x(chipBytes - 4, 8));
        const uint32_t number = form->SNEdit1->text().toUInt(nullptr, 0);
        dialogs.shown.clear();
        form->SpdBtnProg->click();
        ASSERT_TRUE(WaitIdle(60000)) << Log();
        EXPECT_TRUE(dialogs.shown.empty());
        const Bytes chipFlash = ChipFlash(0, chipBytes);
        EXPECT_EQ(Bytes(chipFlash.end() - 4, chipFlash.end()), LowByteFirst(number));
        EXPECT_EQ(SlotTexts(0).last(), QStringLiteral("编程操作成功!"));
    }
}

// The operator changes the serial page, or another command collects the settings, while
// an automatic sequence runs on programmers 1 and 2; the change comes after programmer
// 2's first program block, before the block that holds the number. Each chip still gets
// its own programmer's number at the address the run started with, and the verify passes
// over it. The change takes effect from the next command.
TEST_F(SerialsOnlineTest, ARunKeepsTheSerialSettingsItStartedWith) {
    const uint32_t values[] = {0x11223344, 0xAABBCCDD};
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList editsAfter;  // the chips' numbers used up, or what was typed meanwhile
        const char* nextBox;     // what the next automatic command says, if anything
    } cases[] = {
        {"serial numbers switched off",
         [this] { form->CheckBoxSN->setChecked(false); },
         {"0x11223345", "0xAABBCCDE", "0x80000000", "0xC0000000"},
         nullptr},
        {"an address past the chip, collected by a blank check on programmer 3",
         [this] {
             form->AddrEdit->setText(QStringLiteral("0x00010000"));
             OnlyProgrammers({0, 1, 2});
             form->SpdBtnBlankChk->click();
         },
         {"0x11223345", "0xAABBCCDE", "0x80000000", "0xC0000000"},
         "序列号地址 0x00010000 超出芯片Flash范围，请重新设置！"},
        {"another address and other numbers, collected by a blank check on programmer 3",
         [this] {
             form->AddrEdit->setText(QStringLiteral("0x00003000"));
             SetEditTexts({"0x01010101", "0x02020202", "0x80000000", "0xC0000000"});
             OnlyProgrammers({0, 1, 2});
             form->SpdBtnBlankChk->click();
         },
         {"0x01010101", "0x02020202", "0x80000000", "0xC0000000"},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();  // each case a shift of its own, from the same numbers
        form->CheckBoxSN->setChecked(true);
        form->ChkBoxPCSN->setChecked(true);
        form->AddrEdit->setText(QStringLiteral("0x00001FF0"));
        form->InfoMemo->ClearLines();
        ASSERT_NO_FATAL_FAILURE(RunWithChange({values[0], values[1]}, c.change));
        EXPECT_EQ(EditTexts(), c.editsAfter);
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        if (c.nextBox) {
            OnlyProgrammers({0, 1});
            form->AutoSpdBtn->click();
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(c.nextBox)});
            EXPECT_FALSE(AnyBusy());
        }
        OnlyProgrammers({0, 1, 2, 3});
    }
}

// A number that went into a chip is used up, and one that the operator typed while the
// programmer ran is its next chip's. Whatever the serial page goes through while
// programmers 1 and 2 run their automatic sequences, each field shows afterwards the
// number its next chip gets, and the next sequence gives no chip a number of the first.
TEST_F(SerialsOnlineTest, EveryChipGetsANumberOfItsOwn) {
    const uint32_t first[] = {0x11223344, 0xAABBCCDD};
    // Each field one step on from its chip's number, and the next chips get those.
    const QStringList movedOn{"0x11223345", "0xAABBCCDE", "0x80000000", "0xC0000000"};
    const std::array<uint32_t, 2> nextOn{0x11223345, 0xAABBCCDE};
    const struct {
        const char* what;
        bool online;                   // 允许联机序列号 at the start
        std::function<void()> change;  // at programmer 2's first program block
        QStringList editsAfter;
        std::array<uint32_t, 2> next;  // the numbers of the next chips
    } cases[] = {
        {"nothing changed", true, [] {}, movedOn, nextOn},
        {"the online option not ticked", false, [] {}, movedOn, nextOn},
        {"serial numbers unticked, ticked again after the run", true,
         [this] { form->CheckBoxSN->setChecked(false); }, movedOn, nextOn},
        {"the online option unticked", true, [this] { form->ChkBoxPCSN->setChecked(false); },
         movedOn, nextOn},
        {"decimal display switched on",
         true,
         [this] { form->ChkBoxSNDP->setChecked(true); },
         {"287454021", "2864434398", "2147483648", "3221225472"},
         nextOn},
        {"a number typed into programmer 2's field",
         true,
         [this] { form->SNEdit2->setText(QStringLiteral("0x00000777")); },
         {"0x11223345", "0x00000777", "0x80000000", "0xC0000000"},
         {0x11223345, 0x777}},
        {"a number typed into programmer 1's field, collected by a blank check on programmer 3",
         true,
         [this] {
             form->SNEdit1->setText(QStringLiteral("0x00000555"));
             OnlyProgrammers({0, 1, 2});
             form->SpdBtnBlankChk->click();
         },
         {"0x00000555", "0xAABBCCDE", "0x80000000", "0xC0000000"},
         {0x555, 0xAABBCCDE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();  // each case a shift of its own, from the same numbers
        form->CheckBoxSN->setChecked(true);
        form->ChkBoxSNDP->setChecked(false);
        form->ChkBoxPCSN->setChecked(c.online);
        ASSERT_NO_FATAL_FAILURE(RunWithChange({first[0], first[1]}, c.change));
        EXPECT_EQ(EditTexts(), c.editsAfter);

        form->CheckBoxSN->setChecked(true);
        OnlyProgrammers({0, 1});
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        ExpectGoodChipsWithTheirNumbers(c.next);
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        OnlyProgrammers({0, 1, 2, 3});
    }
}

// With the online option the number goes into the image that running programmers still
// send and compare. A program command whose number would go where a running automatic
// sequence has data is refused, with a box naming the programmers it waits for, until
// they end; at the address the run uses it starts on the free programmer.
TEST_F(SerialsOnlineTest, AnImageWriteUnderARunningSequenceWaitsForIt) {
    const struct {
        const char* what;
        const char* addr;
        bool refused;
    } cases[] = {{"another address", "0x00002800", true},
                 {"the run's address", "0x00001FF0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();  // each case a shift of its own, from the same numbers
        form->ChkBoxPCSN->setChecked(true);
        form->AddrEdit->setText(QStringLiteral("0x00001FF0"));
        SetEditTexts({"0x11223344", "0xAABBCCDD", "0x55667788", "0xC0000000"});
        std::copy(kImage.begin(), kImage.end(), TargetImages.FlashImage.begin());
        OnlyProgrammers({0, 1});
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        const int third = sim->Port(2)->PacketsReceived();
        Bytes imageAtAddr;
        OnFirstPacket(1, CmdProgramBlock, [&] {
            form->AddrEdit->setText(QString::fromLatin1(c.addr));
            OnlyProgrammers({0, 1, 2});
            form->SpdBtnProg->click();
            imageAtAddr = ImageAt(0x2800, 4);
        });
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        ExpectGoodChipsWithTheirNumbers({0x11223344, 0xAABBCCDD});
        if (c.refused) {
            EXPECT_EQ(dialogs.Texts(),
                      QStringList{QStringLiteral(
                          "编程器 1、2 正在按之前的序列号设置工作，请等待其操作完成！")});
            EXPECT_EQ(sim->Port(2)->PacketsReceived(), third);
            EXPECT_EQ(imageAtAddr, Bytes(4, 0xFF)) << "past the file: erased, as before";
        } else {
            EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
            EXPECT_EQ(SlotTexts(2).last(), QStringLiteral("编程操作成功!"));
            EXPECT_EQ(ChipSerial(2), LowByteFirst(0x55667788));
        }
        OnlyProgrammers({0, 1, 2, 3});
    }
}

// A plain verify passes over the bytes that a program with its own start's settings
// placed, whatever the serial page says while it runs.
TEST_F(SerialsOnlineTest, AVerifyKeepsTheSerialSettingsItStartedWith) {
    form->SNEdit1->setText(QStringLiteral("0x11223344"));
    OnlyProgrammers({0});
    form->SpdBtnProg->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    ASSERT_EQ(ChipSerial(0), LowByteFirst(0x11223344));

    OnFirstPacket(0, CmdReadBack, [&] { form->CheckBoxSN->setChecked(false); });
    form->SpdBtnVerify->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(SlotTexts(0).last(), QStringLiteral("Flash数据校验成功!"));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();

    // Started with serial numbers off, it compares those bytes.
    dialogs.answers = {false};
    form->SpdBtnVerify->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_EQ(SlotTexts(0).last(), QStringLiteral("数据校验错误！"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("0x00001FF0")));
}

// In a run that sent the number in its program blocks, the verify compares the chip with
// the bytes that those blocks carried there, least significant first, whatever the image
// holds and past the file's end too: a chip whose number went in wrong fails like any
// other mismatch, with its box naming the byte sent. Past the file's end nothing else is
// compared. A verify on its own sent no number and passes over its bytes.
TEST_F(SerialsOnlineTest, AVerifyChecksTheNumberItsRunSent) {
    const uint8_t beside = kImage[0x1FE0];
    const struct {
        const char* what;
        bool online;  // 允许联机序列号: the image holds programmer 1's number, big-endian
        bool alone;   // 编程, then 校验 on its own; otherwise 自动
        int faultSlot;
        uint32_t faultAt;  // the chip address whose byte the programmer reads back inverted
        QString box;       // the mismatch box; none: both chips pass
        const char* addr = "0x00001FF0";
        const char* verifyAddr = nullptr;  // the address a verify on its own starts with
    } cases[] = {
        {"the number's first byte", false, false, 0, 0x1FF0,
         "Chip 1 ：Buffer Address 0x00001FF0 = 0x44, Chip = 0xBB"},
        {"the number's last byte", false, false, 0, 0x1FF3,
         "Chip 1 ：Buffer Address 0x00001FF3 = 0x11, Chip = 0xEE"},
        {"programmer 2's number, with the image holding programmer 1's", true, false, 1, 0x1FF1,
         "Chip 2 ：Buffer Address 0x00001FF1 = 0xCC, Chip = 0x33"},
        {"a byte beside the number", false, false, 0, 0x1FE0,
         QStringLiteral("Chip 1 ：Buffer Address 0x00001FE0 = %1, Chip = %2")
             .arg(Hex0x(beside, 2), Hex0x(uint8_t(~beside), 2))},
        {"the number, in a verify on its own after a program", false, true, 0, 0x1FF0, {}},
        // The file ends at 0x27FF.
        {"the number past the file's end", true, false, 0, 0x3002,
         "Chip 1 ：Buffer Address 0x00003002 = 0x22, Chip = 0xDD", "0x00003000"},
        {"a byte past the file's end beside the number", false, false, 0, 0x3004, {}, "0x00003000"},
        {"the number past the file's end, in the second half of its row", true, false, 0, 0x300E,
         "Chip 1 ：Buffer Address 0x0000300E = 0x22, Chip = 0xDD", "0x0000300C"},
        // No program puts a number across the end of its span: what lies past it is code.
        // The chips' numbers lie past the file's end, where a verify on its own looks not.
        {"the chip's first byte, in a verify on its own whose number would cross the span end",
         false, true, 0, 0x0000,
         QStringLiteral("Chip 1 ：Buffer Address 0x00000000 = %1, Chip = %2")
             .arg(Hex0x(kImage[0], 2), Hex0x(uint8_t(~kImage[0]), 2)),
         "0x0000FFFC", "0x000FFFFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();  // each case a shift of its own, from the same numbers
        form->ChkBoxPCSN->setChecked(c.online);
        form->AddrEdit->setText(QString::fromLatin1(c.addr));
        SetEditTexts({"0x11223344", "0xAABBCCDD", "0x80000000", "0xC0000000"});
        sim->Port(c.faultSlot)->SetReadBackDiff(c.faultAt);
        OnlyProgrammers({0, 1});
        dialogs.shown.clear();
        dialogs.answers = {false};  // Abort at a mismatch
        form->InfoMemo->ClearLines();
        if (c.alone) {
            form->SpdBtnProg->click();
            ASSERT_TRUE(WaitIdle()) << Log();
            if (c.verifyAddr) form->AddrEdit->setText(QString::fromLatin1(c.verifyAddr));
            form->SpdBtnVerify->click();
        } else {
            form->AutoSpdBtn->click();
        }
        ASSERT_TRUE(WaitIdle()) << Log();

        const QString good =
            c.alone ? QStringLiteral("Flash数据校验成功!") : QStringLiteral("Programming Success!");
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            const bool failed = !c.box.isEmpty() && s == c.faultSlot;
            EXPECT_EQ(SlotTexts(s).last(), failed ? QStringLiteral("数据校验错误！") : good);
            EXPECT_EQ(Red(Gauge(s)), failed);
        }
        EXPECT_EQ(dialogs.Texts(), c.box.isEmpty() ? QStringList{} : QStringList{c.box});
        sim->Port(c.faultSlot)->ClearFaults();
        OnlyProgrammers({0, 1, 2, 3});
    }
}

// Program, automatic and download commands with serial numbers on refuse when two of the
// programmers they would start on hold the same number, or one would start from a number
// that a running programmer is writing or has in its field for its next chip: a box
// names them and the number, and nothing is sent, started, logged or written. A
// programmer that is absent does not count (an OTP write holds no serial settings, so
// the commands do not wait for it either), and with serial numbers off the numbers are
// not looked at.
TEST_F(SerialsOnlineTest, TwoProgrammersStartingFromOneNumberAreRefused) {
    // Programmer 3 free; busy with a blank check; running an automatic sequence from its
    // number, its field changed since; writing OTP data, started with serial numbers off;
    // not connected.
    enum TProgrammer3 { kFree, kBusy, kWriting, kWritingOtp, kAbsent };
    const struct {
        const char* what;
        QStringList edits;
        bool serialOn;
        bool decimal;
        TProgrammer3 third;
        const char* box;  // nullptr: the command starts
    } cases[] = {
        {"programmers 2 and 3",
         {"0x00000100", "0x00000200", "0x00000200", "0x00000400"},
         true,
         false,
         kFree,
         "编程器 2、3 的序列号都是 0x00000200，请重新设置！"},
        {"2 to 4, as a project saved with serial numbers off leaves them",
         {"0x00001000", "0x00000000", "0x00000000", "0x00000000"},
         true,
         false,
         kFree,
         "编程器 2、3、4 的序列号都是 0x00000000，请重新设置！"},
        {"1 and 4, shown in decimal",
         {"7", "8", "9", "7"},
         true,
         true,
         kFree,
         "编程器 1、4 的序列号都是 7，请重新设置！"},
        {"programmer 3 busy, its next chip to get programmer 2's number",
         {"0x00000100", "0x00000200", "0x00000200", "0x00000400"},
         true,
         false,
         kBusy,
         "编程器 2、3 的序列号都是 0x00000200，请重新设置！"},
        {"programmer 3 busy with a number of its own",
         {"0x00000100", "0x00000200", "0x00000300", "0x00000400"},
         true,
         false,
         kBusy,
         nullptr},
        {"programmer 3 writing programmer 2's number, its field changed since",
         {"0x00000100", "0x00000200", "0x00000200", "0x00000400"},
         true,
         false,
         kWriting,
         "编程器 2、3 的序列号都是 0x00000200，请重新设置！"},
        {"programmer 3 writing, its field changed since to programmer 1's number",
         {"0x00000300", "0x00000200", "0x00000100", "0x00000400"},
         true,
         false,
         kWriting,
         "编程器 1、3 的序列号都是 0x00000300，请重新设置！"},
        {"programmer 3 writing OTP data",
         {"0x00000100", "0x00000200", "0x00000300", "0x00000400"},
         true,
         false,
         kWritingOtp,
         nullptr},
        {"programmer 3 not connected",
         {"0x00000100", "0x00000200", "0x00000200", "0x00000400"},
         true,
         false,
         kAbsent,
         nullptr},
        {"serial numbers off",
         {"0x00000100", "0x00000200", "0x00000200", "0x00000400"},
         false,
         false,
         kFree,
         nullptr},
    };
    const struct {
        QToolButton* button;
        QString done;  // the last line of a programmer that the command ran on
    } commands[] = {
        {form->SpdBtnProg, QStringLiteral("编程操作成功!")},
        {form->AutoSpdBtn, QStringLiteral("Programming Success!")},
        {form->SpdBtnDownLoad, QStringLiteral("下载操作成功!")},
    };
    for (const auto& c : cases) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(c.what) + ", " + command.button->objectName().toStdString());
            UsedSerials.Clear();  // each case a shift of its own, from the same numbers
            OnlyProgrammers({0, 1, 2, 3});
            form->CheckBoxSN->setChecked(true);
            form->ChkBoxSNDP->setChecked(c.decimal);
            form->ChkBoxPCSN->setChecked(true);
            SetEditTexts(c.edits);
            form->CheckBoxSN->setChecked(c.serialOn);
            const bool thirdBusy =
                c.third == kBusy || c.third == kWriting || c.third == kWritingOtp;
            if (thirdBusy) {
                // A blank check, alone or opening an automatic sequence, or an OTP write,
                // that its programmer takes in and leaves unanswered.
                TSimPort* port = sim->Port(2);
                const int before = port->PacketsReceived();
                port->SetSilent({CmdChipOp, SubBlankCheck});
                OnlyProgrammers({2});
                if (c.third == kBusy) form->SpdBtnBlankChk->click();
                if (c.third == kWriting) form->AutoSpdBtn->click();
                if (c.third == kWritingOtp) {
                    form->CheckBoxSN->setChecked(false);
                    form->WriteOTPDataMemory1Click();
                    form->CheckBoxSN->setChecked(true);
                    form->ChkBoxPCSN->setChecked(true);
                }
                ASSERT_TRUE(WaitFor([&] { return port->PacketsReceived() > before; }));
                port->ClearFaults();
                ASSERT_TRUE(SlotState[2].SlotBusy);
                if (c.third == kWriting) form->SNEdit3->setText(QStringLiteral("0x00000300"));
                OnlyProgrammers({0, 1, 2, 3});
            }
            // Programmer 3's command ends by its time-out.
            const auto endThird = [&] {
                if (!thirdBusy) return;
                Tick(500);
                ASSERT_FALSE(SlotState[2].SlotBusy);
            };
            if (c.third == kAbsent) OnlyProgrammers({0, 1, 3});
            form->InfoMemo->ClearLines();
            dialogs.shown.clear();
            ProcessEvents(50);
            std::array<int, kPorts> packets{};
            for (int s = 0; s < kPorts; ++s) packets[s] = sim->Port(s)->PacketsReceived();
            const Bytes imageBefore = ImageAt(0, 64 * 1024);
            const QStringList editsBefore = EditTexts();

            command.button->click();
            if (c.box) {
                EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(c.box)});
                for (int s : {0, 1, 3}) EXPECT_FALSE(SlotState[s].SlotBusy) << s;
                ProcessEvents(100);
                for (int s = 0; s < kPorts; ++s) {
                    EXPECT_EQ(sim->Port(s)->PacketsReceived(), packets[s]) << s;
                    EXPECT_TRUE(SlotTexts(s).isEmpty()) << s;
                    EXPECT_FALSE(LogTexts().join('\n').contains(QStringLiteral("%1 ：").arg(s + 1)))
                        << s;
                }
                EXPECT_EQ(ImageAt(0, 64 * 1024), imageBefore);
                EXPECT_EQ(EditTexts(), editsBefore);
                endThird();
                continue;
            }
            EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
            ASSERT_TRUE(WaitSlotsIdle({0, 1, 3})) << Log();
            for (int s : {0, 1, 3}) EXPECT_EQ(SlotTexts(s).last(), command.done) << s;
            const bool thirdRan = c.third == kFree;
            EXPECT_EQ(!SlotTexts(2).isEmpty() && SlotTexts(2).last() == command.done, thirdRan);
            if (thirdBusy) {
                EXPECT_EQ(sim->Port(2)->PacketsReceived(), packets[2]);
            }
            endThird();
            ASSERT_TRUE(WaitIdle()) << Log();
        }
    }
}

// Every number that went into a chip since the program started is remembered: those the
// program sent and those that programmers working alone report for their good chips. The
// program, automatic and download commands refuse, with a box that names the programmer
// and the number, when one they would start would start from such a number; nothing is
// sent, started or changed. A step of 0 gives the same number again and is refused too
// (a download for the step itself).
TEST_F(SerialsOnlineTest, NumbersGivenBeforeAreRefused) {
    const auto runAuto = [this](std::initializer_list<int> which) {
        OnlyProgrammers(which);
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        OnlyProgrammers({0, 1, 2, 3});
    };
    // Programmer 2, working alone, reports a chip that got the number.
    const auto reportAlone = [this](uint32_t serial, uint8_t status) {
        const uint32_t done = ResultCounters.TotalOkCount + ResultCounters.TotalNgCount;
        TSimPort* port = sim->Port(1);
        port->SendProgressReport(StepOptionBytes, 1, uint16_t(serial), uint16_t(serial >> 16));
        port->SendProgressReport(StepDone, status, 0, 0);
        ASSERT_TRUE(WaitFor(
            [done] { return ResultCounters.TotalOkCount + ResultCounters.TotalNgCount > done; }));
    };
    const struct {
        const char* what;
        std::function<void()> before;
        const char* box;                    // nullptr: the command starts
        const char* downloadBox = nullptr;  // what a download says instead, if otherwise
    } cases[] = {
        {"fields one apart, a second automatic sequence",
         [&] {
             SetEditTexts({"0x00000100", "0x00000101", "0x80000000", "0xC0000000"});
             runAuto({0, 1});
         },
         "编程器 1 的序列号 0x00000101 已写入过芯片，请重新设置！"},
        {"a number that programmer 1 wrote typed into programmer 2's field, in decimal",
         [&] {
             form->ChkBoxSNDP->setChecked(true);
             SetEditTexts({"302", "500", "2147483648", "3221225472"});
             runAuto({0});
             form->SNEdit2->setText(QStringLiteral("302"));
         },
         "编程器 2 的序列号 302 已写入过芯片，请重新设置！"},
        {"a step of 0",
         [&] {
             form->GainEdit->setText(QStringLiteral("0"));
             SetEditTexts({"0x00000100", "0x40000000", "0x80000000", "0xC0000000"});
             runAuto({0});
         },
         "编程器 1 的序列号 0x00000100 已写入过芯片，请重新设置！",
         "序列号增量为0时，脱机工作的编程器会给每颗芯片写入同一个序列号，请重新设置！"},
        {"a number that programmer 2 reported for a good chip, working alone after a download",
         [&] {
             TSimPort* port = sim->Port(1);
             port->SetAloneChips(2);
             OnlyProgrammers({1});
             form->SpdBtnDownLoad->click();
             const uint32_t done = ResultCounters.TotalOkCount + 2;
             ASSERT_TRUE(WaitFor([done] { return ResultCounters.TotalOkCount == done; }));
             port->SetAloneChips(0);
             OnlyProgrammers({0, 1, 2, 3});
             ASSERT_TRUE(UsedSerials.Contains(0x40000001));
         },
         "编程器 2 的序列号 0x40000000 已写入过芯片，请重新设置！"},
        {"a number reported for a failed chip",
         [&] { ASSERT_NO_FATAL_FAILURE(reportAlone(0x40000000, 0x31)); }, nullptr},
        {"a given number on a programmer that is not connected",
         [&] {
             runAuto({0});
             form->SNEdit1->setText(QStringLiteral("0x00000000"));
             OnlyProgrammers({1, 2, 3});
         },
         nullptr},
        {"serial numbers off",
         [&] {
             runAuto({0});
             form->SNEdit1->setText(QStringLiteral("0x00000000"));
             form->CheckBoxSN->setChecked(false);
         },
         nullptr},
    };
    QToolButton* const commands[] = {form->SpdBtnProg, form->AutoSpdBtn, form->SpdBtnDownLoad};
    for (const auto& c : cases) {
        for (QToolButton* command : commands) {
            SCOPED_TRACE(std::string(c.what) + ", " + command->objectName().toStdString());
            UsedSerials.Clear();
            OnlyProgrammers({0, 1, 2, 3});
            form->CheckBoxSN->setChecked(true);
            form->ChkBoxSNDP->setChecked(false);
            form->GainEdit->setText(QStringLiteral("0x01"));
            SetEditTexts({"0x00000000", "0x40000000", "0x80000000", "0xC0000000"});
            ASSERT_NO_FATAL_FAILURE(c.before());
            form->InfoMemo->ClearLines();
            dialogs.shown.clear();
            std::array<int, kPorts> packets{};
            for (int s = 0; s < kPorts; ++s) packets[s] = sim->Port(s)->PacketsReceived();
            const QStringList editsBefore = EditTexts();

            command->click();
            const char* box =
                command == form->SpdBtnDownLoad && c.downloadBox ? c.downloadBox : c.box;
            if (box) {
                EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromUtf8(box)});
                EXPECT_FALSE(AnyBusy());
                ProcessEvents(50);
                for (int s = 0; s < kPorts; ++s) {
                    EXPECT_EQ(sim->Port(s)->PacketsReceived(), packets[s]) << s;
                }
                EXPECT_EQ(EditTexts(), editsBefore);
                continue;
            }
            EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
            ASSERT_TRUE(WaitIdle()) << Log();
            EXPECT_FALSE(SlotTexts(1).isEmpty()) << "programmer 2 ran";
        }
    }
}

// The image holds a number only where the settings put it now. When its place moves (by
// its address, or by the chip's size) or a box is unticked, the bytes under it come back,
// except those that something else has put data into since: a load, a project load, a
// load more over them, a chip read, the protection words that a load sets to 0xFF. The
// flash view, the checksums and the chips of the next runs see the image so, and their
// verify passes. A number is the chips', never a file's: the memory and project saves
// store the bytes under it, with the checksums of what they store, so that a file loaded
// back gives the chips the loaded bytes.
TEST_F(SerialsOnlineTest, ANumberLeavesTheImageWhenItsPlaceGoes) {
    const Bytes number = {0x00, 0x0F, 0x10, 0x00};  // 0xF1000, big-endian as ticked
    const Bytes loaded(kImage.begin() + 0x800, kImage.begin() + 0x804);
    const Bytes chipsNumber = {0x00, 0x10, 0x0F, 0x00};  // programmer 1's, low byte first
    const QString file = folder() + QStringLiteral("more.hex");
    const auto moveTo = [this](const char* addr) {
        form->AddrEdit->setText(QString::fromLatin1(addr));
    };
    const auto loadMore = [this, file](uint32_t at, const Bytes& data) {
        WriteFileBytes(file, HexFileOf(data, at));
        dialogs.ChooseFile(file);
        form->SpdBtnLoadMore->click();
    };
    const auto loadProject = [this](const QString& path) {
        dialogs.ChooseFile(path);
        form->LoadFromProjectFile1->trigger();
        ASSERT_EQ(dialogs.LastText(), QStringLiteral("Project File Open Success!"));
    };
    const auto readChip = [this] {
        form->ReadChipMemory1->trigger();
        ASSERT_TRUE(WaitIdle()) << Log();
    };
    const auto runAuto = [this] {
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
    };
    // A project whose flash holds the number's bytes at 0x800 as its own data.
    Bytes withNumber = kImage;
    std::copy(number.begin(), number.end(), withNumber.begin() + 0x800);
    const QString numberProject = folder() + QStringLiteral("number.tvj");
    LoadImage(withNumber);
    form->AddrEdit->setText(QStringLiteral("0x00000800"));
    SetEditTexts({"0x00012340", "0x00022340", "0x00032340", "0x00042340"});
    SaveProject(numberProject);

    const Bytes erased(4, 0xFF);
    const struct {
        const char* what;
        std::function<void()> change;
        Bytes image;               // the image's bytes at the number's index after the change
        Bytes saved;               // what a memory save and a project save store there
        bool chipsGetTheirNumber;  // there in the next run; otherwise the image's bytes
        const char* chip = "HC32F030K8TA";
        const char* addr = "0x00000800";
        uint32_t at = 0x800;  // the number's image index
        Bytes memorySaved{};  // what a memory save stores there when not `saved`
    } cases[] = {
        {"address moved", [&] { moveTo("0x00000900"); }, loaded, loaded, false},
        {"address moved across the end of a block", [&] { moveTo("0x00000FFE"); }, loaded, loaded,
         false},
        {"address typed through a text that is no number", [&] { moveTo("0x"); }, loaded, loaded,
         false},
        {"添加序列号功能 unticked", [this] { form->CheckBoxSN->setChecked(false); }, loaded, loaded,
         false},
        {"允许联机序列号 unticked", [this] { form->ChkBoxPCSN->setChecked(false); }, loaded, loaded,
         true},
        {"a load more over two of its bytes, then the address moved",
         [&] {
             loadMore(0x800, {0x00, 0x0F});
             moveTo("0x00000900");
         },
         {0x00, 0x0F, loaded[2], loaded[3]},
         {0x00, 0x0F, loaded[2], loaded[3]},
         false},
        {"a load more elsewhere, then the address moved",
         [&] {
             loadMore(0x3000, {1, 2, 3, 4});
             moveTo("0x00000900");
         },
         loaded, loaded, false},
        // The load takes the checksums in their plain form, the number still in the image.
        {"a load more elsewhere",
         [&] {
             loadMore(0x3000, {1, 2, 3, 4});
         },
         number, loaded, true},
        {"a chip read, then the address moved",
         [&] {
             readChip();
             moveTo("0x00000900");
         },
         chipsNumber, chipsNumber, false},
        // A chip read saved is the chip, its number included.
        {"a chip read", readChip, chipsNumber, chipsNumber, true},
        {"the place stays", [&] { moveTo("2048"); }, number, loaded, true},
        {"only the number changes", [this] { form->SNEdit1->setText("0x000F5000"); }, number,
         loaded, true},
        // The bytes under the number are those from before the first run at the place.
        {"a second 自动 at the same place, then the address moved",
         [&] {
             runAuto();
             moveTo("0x00000900");
         },
         loaded, loaded, false},
        {"a new load whose bytes at the place are the number's, then the address moved",
         [&] {
             LoadImage(withNumber);
             moveTo("0x00000900");
         },
         number, number, false},
        {"a project load whose bytes at the place are the number's, then the address moved",
         [&] {
             loadProject(numberProject);
             moveTo("0x00000900");
         },
         number, number, false},
        {"a project saved and loaded back, then 添加序列号功能 unticked",
         [&] {
             const QString back = folder() + QStringLiteral("back.tvj");
             SaveProject(back);
             loadProject(back);
             form->CheckBoxSN->setChecked(false);
         },
         loaded, loaded, false},
        // 0x00100800 lies at 0x800 on a chip of up to 1 MiB, at 0x100800 on one of 2 MiB.
        {"the chip changes to one whose size moves the place",
         [&] { ChooseTypedChip("HC32F4A0PITB"); }, loaded, loaded, false, "HC32F030K8TA",
         "0x00100800", 0x800},
        // The words at 0x410..0x41F that a load sets to 0xFF are that load's data: a project
        // keeps them so, a memory save gives back what the load covered, here the bytes of
        // the chip read, which held the chip's number.
        {"a chip read, 自动, a load more over the protection words, 自动, then the address moved",
         [&] {
             readChip();
             runAuto();
             loadMore(0x40E, {1, 2, 3});
             runAuto();
             moveTo("0x00000900");
         },
         erased, erased, false, "HC32F460PETB", "0x0000041C", 0x41C, chipsNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsedSerials.Clear();
        if (ChipParams.ChipName != QLatin1String(c.chip)) ChooseChip(QString::fromLatin1(c.chip));
        LoadImage(kImage);
        form->CheckBoxSN->setChecked(true);
        form->ChkBoxPCSN->setChecked(true);
        form->AddrEdit->setText(QString::fromLatin1(c.addr));
        SetEditTexts({"0x000F1000", "0x000F2000", "0x000F3000", "0x000F4000"});
        OnlyProgrammers({0, 1, 2});
        runAuto();
        ASSERT_EQ(ImageAt(c.at, 4), number);

        c.change();
        EXPECT_EQ(ImageAt(c.at, 4), c.image);
        const uint8_t* image = TargetImages.FlashImage.data();
        const uint32_t last = ImageRanges.ImageEndAddr - ChipParams.FlashStartAddr;
        EXPECT_EQ(ImageChecksums.FlashCrc, CalcCrc16(image, 0, last));
        // A chip change leaves no image loaded: nothing is saved or programmed until a
        // load replaces it.
        if (TargetImages.ImageLoaded == 0) continue;
        EXPECT_EQ(form->HexViewerModel->CellText(c.at % 16 + 1, c.at / 16 + 1),
                  HexDigits(c.image[0], 2));
        const uint16_t imageSum16 = ImageChecksums.FlashSum16;
        const bool negated = imageSum16 != static_cast<uint16_t>(CalcAccSum(image, 0, last));

        const QString saved = folder() + QStringLiteral("saved.bin");
        dialogs.ChooseFile(saved, 1);
        form->SaveFile1->trigger();
        const Bytes& memorySaved = c.memorySaved.empty() ? c.saved : c.memorySaved;
        EXPECT_EQ(ReadFileBytes(saved).mid(c.at, 4),
                  QByteArray(reinterpret_cast<const char*>(memorySaved.data()), 4));
        const StoredProject stored = SaveProject(folder() + QStringLiteral("saved.tvj"));
        EXPECT_EQ(Bytes(stored.flash.begin() + c.at, stored.flash.begin() + c.at + 4), c.saved);
        // Its checksums are those of the bytes it stores, as the image's are taken.
        const uint32_t storedSum = CalcAccSum(stored.flash.data(), 0, last);
        const uint16_t storedSum16 =
            negated ? NegatedAcc16(storedSum) : static_cast<uint16_t>(storedSum);
        EXPECT_EQ(stored.headerCrc, CalcCrc16(stored.flash.data(), 0, last));
        EXPECT_EQ(stored.headerSum16, storedSum16);
        EXPECT_EQ(stored.blockCrc, stored.headerCrc);
        EXPECT_EQ(stored.blockSum16, storedSum16);
        EXPECT_EQ(stored.recordSum16, storedSum16);
        // The image and its checksums stay as they were.
        EXPECT_EQ(ImageAt(c.at, 4), c.image);
        EXPECT_EQ(ImageChecksums.FlashCrc, CalcCrc16(image, 0, last));
        EXPECT_EQ(ImageChecksums.FlashSum16, imageSum16);

        // The next run, with whatever address the change left a number for.
        if (form->CheckBoxSN->isChecked() && !c.chipsGetTheirNumber) moveTo("0x00000900");
        const QStringList fields = EditTexts();
        dialogs.shown.clear();
        form->InfoMemo->ClearLines();
        runAuto();
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
            const Bytes chip = ChipFlash(s, c.at + 4);
            const Bytes want =
                c.chipsGetTheirNumber ? LowByteFirst(fields[s].toUInt(nullptr, 0)) : c.image;
            EXPECT_EQ(Bytes(chip.begin() + c.at, chip.end()), want);
        }
    }
}

// On a chip larger than 1 MiB the number's place wraps at the chip's flash size rounded up
// to a power of two: it lands at its own address, and the code at the address 1 MiB below
// keeps the loaded bytes. A chip of up to 1 MiB wraps at 1 MiB. The image, the program
// blocks and the verify follow the one rule, so the sequence ends well, with the number in
// the image or not, and for every programmer with its own number.
TEST_F(SerialsOnlineTest, ANumberOnAChipLargerThan1MiBLandsAtItsAddress) {
    const Bytes low = Pattern(0x2000, 3);
    const Bytes high = Pattern(0x2000, 5);
    const uint32_t numbers[] = {0x11223344, 0x40000000};
    const struct {
        const char* typed;  // a model typed into the chip dialog
        const char* addr;
        uint32_t index;  // where the number lands
        bool online = true;
        int programmers = 1;
    } cases[] = {
        {"HC32F4A0PITB", "0x00100800", 0x100800},  // 2048 KB
        {"HC32F4A0PITB", "0x08001FF0", 0x1FF0},
        {"HC32F4A0PITB", "0x08100800", 0x100800},
        {"HC32F4A0PITB", "0x00100800", 0x100800, false},
        {"HC32F4A0PITB", "0x00100800", 0x100800, true, 2},
        // 3072 KB: wraps at 4 MiB, not at its own size.
        {"HC32XXXXXK", "0x08200800", 0x200800},
        {"HC32XXXXXK", "0x00100800", 0x100800},
        {"HC32F460PETB", "0x08101FF0", 0x1FF0},  // 512 KB: wraps at 1 MiB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.addr + (c.online ? " online" : "") + " " +
                     std::to_string(c.programmers));
        UsedSerials.Clear();
        ChooseTypedChip(c.typed);
        // Code at the bottom and, within the chip, data from 1 MiB and from 2 MiB on.
        const uint32_t chipBytes = ChipParams.FlashSizeKB * 1024u;
        QByteArray text = HexFileOf(low, 0);
        for (const uint32_t base : {0x100000u, 0x200000u}) {
            if (base >= chipBytes) continue;
            text.chop(QByteArray(":00000001FF\r\n").size());
            text += HexFileOf(high, base);
        }
        const QString path = folder() + QStringLiteral("big.hex");
        WriteFileBytes(path, text);
        dialogs.ChooseFile(path);
        form->FileOpenBtnClick();
        ASSERT_EQ(TargetImages.ImageLoaded, 1);
        const Bytes loaded = ImageAt(0, chipBytes);
        form->CheckBoxSN->setChecked(true);
        form->AddrEdit->setText(QString::fromLatin1(c.addr));
        SetEditTexts({Hex0x(numbers[0], 8), Hex0x(numbers[1], 8), "0x80000000", "0xC0000000"});
        form->SNOrderChk->setChecked(false);
        form->ChkBoxPCSN->setChecked(c.online);
        OnlyProgrammers(c.programmers == 1 ? std::initializer_list<int>{0}
                                           : std::initializer_list<int>{0, 1});
        dialogs.shown.clear();
        form->InfoMemo->ClearLines();

        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle(60000)) << Log();

        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        const Bytes first = LowByteFirst(numbers[0]);
        EXPECT_EQ(ImageAt(c.index, 4),
                  c.online ? first : Bytes(loaded.begin() + c.index, loaded.begin() + c.index + 4));
        for (int s = 0; s < c.programmers; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
            const Bytes chip = ChipFlash(s, chipBytes);
            // The number at its place, the loaded bytes elsewhere.
            Bytes want = loaded;
            const Bytes number = LowByteFirst(numbers[s]);
            std::copy(number.begin(), number.end(), want.begin() + c.index);
            EXPECT_TRUE(chip == want);
            EXPECT_EQ(Bytes(chip.begin() + c.index, chip.begin() + c.index + 4), number);
            const uint32_t below = c.index % 0x100000;  // in the code at the bottom
            if (below != c.index) {
                EXPECT_EQ(Bytes(chip.begin() + below, chip.begin() + below + 4),
                          Bytes(low.begin() + below, low.begin() + below + 4));
            }
        }
        // A verify on its own passes over the chips' numbers where they lie.
        form->SpdBtnVerify->click();
        ASSERT_TRUE(WaitIdle(60000)) << Log();
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.Texts().join('\n').toStdString();
        for (int s = 0; s < c.programmers; ++s) {
            EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Flash数据校验成功!")) << s;
        }
        OnlyProgrammers({0, 1, 2, 3});
    }
}

// The refusal of given numbers names every programmer that the command would start from
// one, each with its number as the fields show it, in one box; the same text goes into
// the log before the box is shown. A programmer that is not connected is not named.
TEST_F(SerialsOnlineTest, TheRefusalOfGivenNumbersNamesEveryProgrammer) {
    const struct {
        const char* what;
        QStringList edits;
        std::vector<uint32_t> given;
        bool decimal;
        std::initializer_list<int> connected;
        const char* text;
    } cases[] = {
        {"one",
         {"0x00000101", "0x00000200", "0x00000300", "0x00000400"},
         {0x101},
         false,
         {0, 1, 2, 3},
         "编程器 1 的序列号 0x00000101 已写入过芯片，请重新设置！"},
        {"two",
         {"0x00000101", "0x00000103", "0x00000300", "0x00000400"},
         {0x101, 0x103},
         false,
         {0, 1, 2, 3},
         "编程器 1 的序列号 0x00000101、编程器 2 的序列号 0x00000103 已写入过芯片，请重新设置！"},
        {"three, in decimal",
         {"257", "300", "259", "261"},
         {257, 259, 261},
         true,
         {0, 1, 2, 3},
         "编程器 1 的序列号 257、编程器 3 的序列号 259、编程器 4 的序列号 261 "
         "已写入过芯片，请重新设置！"},
        {"two, one of them not connected",
         {"0x00000101", "0x00000103", "0x00000300", "0x00000400"},
         {0x101, 0x103},
         false,
         {1, 2, 3},
         "编程器 2 的序列号 0x00000103 已写入过芯片，请重新设置！"},
    };
    QToolButton* const commands[] = {form->SpdBtnProg, form->AutoSpdBtn, form->SpdBtnDownLoad};
    for (const auto& c : cases) {
        for (QToolButton* command : commands) {
            SCOPED_TRACE(std::string(c.what) + ", " + command->objectName().toStdString());
            UsedSerials.Clear();
            for (const uint32_t n : c.given) UsedSerials.Add(n);
            form->ChkBoxSNDP->setChecked(c.decimal);
            SetEditTexts(c.edits);
            OnlyProgrammers(c.connected);
            form->InfoMemo->ClearLines();
            dialogs.shown.clear();
            QStringList logAtBox;
            dialogs.onShown = [&](const ScriptedDialogs::Shown&) { logAtBox = LogTexts(); };
            std::array<int, kPorts> packets{};
            for (int s = 0; s < kPorts; ++s) packets[s] = sim->Port(s)->PacketsReceived();

            command->click();
            dialogs.onShown = nullptr;
            const QString text = QString::fromUtf8(c.text);
            EXPECT_EQ(dialogs.Texts(), QStringList{text});
            ASSERT_FALSE(logAtBox.isEmpty());
            EXPECT_EQ(logAtBox.last(), text);
            EXPECT_EQ(LogTexts().count(text), 1);
            EXPECT_FALSE(AnyBusy());
            ProcessEvents(50);
            for (int s = 0; s < kPorts; ++s) {
                EXPECT_EQ(sim->Port(s)->PacketsReceived(), packets[s]) << s;
            }
            EXPECT_EQ(EditTexts(), c.edits);
        }
    }
}
