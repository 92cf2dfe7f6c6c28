// The automatic sequence from the window against four simulated programmers: blank, not
// blank and protected chips at once, the end with the option bytes and the online counter,
// serial numbers skipped by the verify, and the failures that stop one programmer while
// the others go on.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <functional>

#include "OperationsFixture.h"
#include "link/ResultMessages.h"
#include "platform/HexText.h"
#include "target/InfoLog.h"

namespace {

const Bytes kImage = Pattern(10 * 1024, 3);

QStringList Steps(std::initializer_list<const char*> steps) {
    QStringList out;
    for (const char* s : steps) out << QString::fromUtf8(s);
    return out;
}

}  // namespace

class AutoSequenceTest : public OperationsFixture {
  protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        ChooseChip(QStringLiteral("HC32F030K8TA"));  // 64 KiB
        LoadImage(kImage);
        form->ChkBoxEnROP->setChecked(true);  // the sequence ends with the option bytes
        dialogs.shown.clear();
    }

    // The chip holds the image, erased flash behind it.
    void ExpectChipHoldsImage(int slot) {
        Bytes expected = kImage;
        expected.resize(64 * 1024, 0xFF);
        EXPECT_EQ(ChipFlash(slot, 64 * 1024), expected) << "programmer " << slot + 1;
    }
};

TEST_F(AutoSequenceTest, FourProgrammersBlankNotBlankAndProtectedAtOnce) {
    struct Case {
        const char* what;
        std::function<void(TSimPort&)> chip;
        QStringList steps;
    };
    const QStringList tail =
        Steps({"开始芯片编程...", "编程操作成功!", "开始数据校验......", "Flash数据校验成功!",
               "写Option Byte......", "写Option Byte操作成功!", "Programming Success!"});
    const Case cases[] = {
        {"blank", [](TSimPort&) {}, Steps({"当前芯片为空!"}) + tail},
        {"not blank", [](TSimPort& p) { p.SetChipNotBlank(); },
         Steps({"当前芯片不为空!", "芯片擦除......", "擦除芯片操作成功!"}) + tail},
        {"write protected", [](TSimPort& p) { p.SetProtected(ResWriteProtected); },
         Steps({"芯片已保护，擦除芯片...", "擦除芯片操作成功!"}) + tail},
        {"read protected", [](TSimPort& p) { p.SetProtected(ResReadProtected); },
         Steps({"芯片已保护，擦除芯片...", "擦除芯片操作成功!"}) + tail},
    };
    for (int s = 0; s < kPorts; ++s) cases[s].chip(*sim->Port(s));

    const int separators = LogTexts().count(kSeparatorLine);
    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitIdle()) << Log();

    EXPECT_TRUE(dialogs.shown.empty());
    const QStringList lines = LogTexts();
    EXPECT_EQ(lines.count(kSeparatorLine), separators + 1);
    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(cases[s].what);
        EXPECT_TRUE(lines.contains(QStringLiteral("芯片%1 ：芯片查空......").arg(s + 1)));
        EXPECT_EQ(SlotTexts(s), cases[s].steps);
        EXPECT_EQ(SlotState[s].SlotOperation, opIdentified);
        EXPECT_FALSE(Red(Gauge(s)));
        EXPECT_TRUE(Full(Gauge(s)));
        ExpectChipHoldsImage(s);
        EXPECT_EQ(sim->Port(s)->Chip().ProtectCode, 0);
        const auto& opt = sim->Port(s)->Chip().OptionBytes;
        EXPECT_TRUE(std::equal(opt.begin(), opt.end(), TargetImages.OptionBytes.begin()));
    }
    EXPECT_EQ(ResultCounters.OnlineCounter, 4u);
    EXPECT_EQ(form->StatusPanel(2)->text(), QStringLiteral("联机计数器：4"));
}

// Without the online option too, the number that a chip got is used up: its programmer's
// field moves on, and the next chip gets the next number.
TEST_F(AutoSequenceTest, OnlineCounterAndSerialNumberMoveOnWithEverySuccess) {
    OnlyProgrammers({1});
    form->CheckBoxSN->setChecked(true);
    form->SNEdit2->setText(QStringLiteral("0x00000100"));
    form->GainEdit->setText(QStringLiteral("0x03"));
    form->AddrEdit->setText(QStringLiteral("0x00003000"));  // past the image
    for (uint32_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        EXPECT_EQ(ResultCounters.OnlineCounter, run);
        EXPECT_EQ(form->StatusPanel(2)->text(), QStringLiteral("联机计数器：%1").arg(run));
        const uint32_t written = 0x100 + 3 * (run - 1);
        const Bytes chip = ChipFlash(1, 0x3004);
        EXPECT_EQ(Bytes(chip.begin() + 0x3000, chip.end()),
                  (Bytes{uint8_t(written), uint8_t(written >> 8), 0, 0}));
        EXPECT_EQ(ProductionSettings.SerialValue[2], written + 3);
        EXPECT_EQ(form->SNEdit2->text(), Hex0x(written + 3, 8));
    }
    for (int s : {0, 2, 3}) EXPECT_EQ(sim->Port(s)->PacketsReceived(), 1);
}

TEST_F(AutoSequenceTest, SerialNumberBytesOnTheChipAreSkippedByTheVerify) {
    form->CheckBoxSN->setChecked(true);
    form->SNEdit1->setText(QStringLiteral("0x11223344"));
    form->AddrEdit->setText(QStringLiteral("0x00001FF0"));  // inside the image
    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    EXPECT_TRUE(dialogs.shown.empty());
    // Each chip holds its own programmer's number, least significant byte first.
    const Bytes serials[] = {{0x44, 0x33, 0x22, 0x11},
                             {0x00, 0x00, 0x00, 0x40},
                             {0x00, 0x00, 0x00, 0x80},
                             {0x00, 0x00, 0x00, 0xC0}};
    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
        Bytes expected = kImage;
        expected.resize(64 * 1024, 0xFF);
        std::copy(serials[s].begin(), serials[s].end(), expected.begin() + 0x1FF0);
        EXPECT_EQ(ChipFlash(s, 64 * 1024), expected);
    }
    // The image itself keeps its bytes.
    EXPECT_EQ(TargetImages.FlashImage[0x1FF0], kImage[0x1FF0]);
}

TEST_F(AutoSequenceTest, FailuresStopTheirProgrammerOnly) {
    struct Case {
        const char* what;
        std::function<void(TSimPort&)> fault;
        QStringList steps;
    };
    const QString mismatch =
        QString::asprintf("Chip 3 ：Buffer Address 0x00000123 = 0x%02X, Chip = 0x%02X",
                          kImage[0x123], kImage[0x123] ^ 0xFF);
    const Case cases[] = {
        {"clean", [](TSimPort&) {},
         Steps({"当前芯片为空!", "开始芯片编程...", "编程操作成功!", "开始数据校验......",
                "Flash数据校验成功!", "写Option Byte......", "写Option Byte操作成功!",
                "Programming Success!"})},
        // Answers: blank check, block 0, block 4 (spoilt).
        {"wrong check word while programming", [](TSimPort& p) { p.SetBadCheckOnAnswer(3); },
         Steps({"当前芯片为空!", "开始芯片编程...", "数据包校验错误！"})},
        {"verify mismatch", [](TSimPort& p) { p.SetReadBackDiff(0x123); },
         Steps({"当前芯片为空!", "开始芯片编程...", "编程操作成功!", "开始数据校验......"}) +
             QStringList{mismatch, QStringLiteral("数据校验错误！")}},
        {"option bytes refused",
         [](TSimPort& p) {
             p.SetResultFor({CmdChipOp, SubWriteOptionBytes}, ResOptionByteWriteError);
         },
         Steps({"当前芯片为空!", "开始芯片编程...", "编程操作成功!", "开始数据校验......",
                "Flash数据校验成功!", "写Option Byte......", "写Option Byte出错！"})},
    };
    for (int s = 0; s < kPorts; ++s) cases[s].fault(*sim->Port(s));
    dialogs.answers = {false};
    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitIdle()) << Log();

    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(cases[s].what);
        EXPECT_EQ(SlotTexts(s), cases[s].steps);
        EXPECT_EQ(Red(Gauge(s)), s != 0);
        EXPECT_TRUE(Full(Gauge(s)));
        EXPECT_EQ(SlotState[s].SlotOperation, opIdentified);
    }
    // Nothing more went to the programmer whose answer was spoilt.
    EXPECT_EQ(sim->Port(1)->PacketsReceived(), 1 + 3);
    // The mismatch of programmer 3 was shown once, naming it, with the details logged.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, mismatch);
    EXPECT_EQ(ResultCounters.OnlineCounter, 1u);
}

// The hang-up's line is the one report of the programming it cuts off: the operation ends
// then, the others go on, and no time-out follows.
TEST_F(AutoSequenceTest, AProgrammerHangingUpMidwayEndsAtOnce) {
    // Answers: blank check, blocks 0 and 4; the next packet finds the line gone.
    sim->Port(3)->SetHangUpAfter(3);
    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitFor([] { return SlotState[3].SlotConnected == 0; })) << Log();
    EXPECT_EQ(SlotState[3].SlotBusy, 0);
    EXPECT_TRUE(AnyBusy()) << "the others are still at work";
    EXPECT_TRUE(Red(Gauge(3)));
    EXPECT_TRUE(Full(Gauge(3)));
    EXPECT_TRUE(Gauge(3)->isEnabled()) << "a greyed gauge would hide the failure";
    ASSERT_TRUE(WaitIdle()) << Log();
    Tick(1000);
    ProcessEvents(100);

    const QString lost =
        QStringLiteral("Port hung up! Programmer 4 (%1) dropped.").arg(sim->Port(3)->DevicePath());
    EXPECT_EQ(SlotTexts(3).last(), lost) << Log();
    EXPECT_EQ(SlotTexts(3).count(lost), 1);
    EXPECT_TRUE(LogTexts().filter(QStringLiteral("操作超时")).isEmpty()) << Log();
    EXPECT_EQ(SlotState[3].SlotBusy, 0);
    EXPECT_TRUE(Red(Gauge(3)));
    EXPECT_TRUE(Gauge(3)->isEnabled());
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
        ExpectChipHoldsImage(s);
    }
    EXPECT_EQ(ResultCounters.OnlineCounter, 3u);

    // The next command leaves the programmer that went away alone.
    form->InfoMemo->ClearLines();
    form->SpdBtnBlankChk->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    const QStringList lines = LogTexts();
    EXPECT_TRUE(lines.contains(QStringLiteral("芯片3 ：芯片查空......")));
    EXPECT_FALSE(lines.contains(QStringLiteral("芯片4 ：芯片查空......")));
    EXPECT_TRUE(dialogs.shown.empty());
    // Its failure stays shown until the next device search.
    EXPECT_TRUE(Red(Gauge(3)));
    EXPECT_TRUE(Gauge(3)->isEnabled());
}
