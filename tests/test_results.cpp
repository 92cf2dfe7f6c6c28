// Result messages: the end of the slot's operation, the gauge, the beep and the line.
#include <QRegularExpression>

#include "link/ResultMessages.h"
#include "link/SlotOperations.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

namespace {

int beeps = 0;
// Log line count taken when the beep fires, or -1 if there was no beep or no log memo; comparing
// it with the count before ShowResult shows whether the beep came before the result line.
int linesAtBeep = -1;

void CountingBeep() {
    ++beeps;
    linesAtBeep = AppContext.LogMemo ? AppContext.LogMemo->LineCount() : -1;
}

}  // namespace

class ResultsTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
        // The real beep is saved before it is replaced so that TearDown can put it back.
        savedBeep_ = ResultBeep;
        ResultBeep = CountingBeep;
        beeps = 0;
        linesAtBeep = -1;
    }
    void TearDown() override {
        ResultBeep = savedBeep_;
        MainFixture::TearDown();
    }

    // A running operation on the slot, its gauge part-way.
    void Running(uint8_t slot) {
        // The gauge is set to 10 of 64 so the tests can see ShowResult move it to its maximum.
        SlotState[slot].SlotOperation = opProgram;
        StartSlotOperation(0, 64, slot);
        SlotState[slot].SlotGauge->SetProgress(10);
    }

    // The last log line must be the slot's line with the text.
    void ExpectSlotLine(int programmer, const QString& text) {
        // Slot numbers start at 0 but the tag starts at 1, so slot 2 shows as C3. The pattern
        // needs "> ", then a non-space, then " C<n>: ". The suffix check makes sure the text comes
        // right after that tag.
        const QString line = LogLines().last();
        const QRegularExpression shape(QStringLiteral("^> \\S.* C%1: ").arg(programmer));
        EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(" C%1: ").arg(programmer) + text))
            << line.toStdString();
    }

  private:
    void (*savedBeep_)() = nullptr;
};

TEST_F(ResultsTest, WrongChipTypeOnSlot2EndsTheOperationRedAndFull) {
    Running(2);
    // Code 0x36 ends the operation: the slot is no longer busy, its state drops back to
    // opIdentified, the gauge is red and full, and there is no beep.
    ShowResult(0x36, 2);
    TGauge* gauge = form->Gauge3;
    EXPECT_EQ(SlotState[2].SlotBusy, 0);
    EXPECT_EQ(SlotState[2].SlotOperation, opIdentified);
    EXPECT_EQ(gauge->ForeColor(), QColor(Qt::red));
    EXPECT_EQ(gauge->Progress(), gauge->MaxValue());
    EXPECT_EQ(beeps, 0);
    ExpectSlotLine(3, QStringLiteral("芯片类型不正确！"));
}

TEST_F(ResultsTest, AckBeepsBeforeItsLineAndStillPaintsTheGaugeRed) {
    Running(0);
    const int before = form->InfoMemo->LineCount();
    // Code 6 beeps while the log still has its earlier line count, so the beep comes before the
    // line.
    ShowResult(6, 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(linesAtBeep, before);
    EXPECT_EQ(form->Gauge1->ForeColor(), QColor(Qt::red));
    EXPECT_EQ(form->Gauge1->Progress(), form->Gauge1->MaxValue());
    ExpectSlotLine(1, QStringLiteral("操作成功！"));
}

TEST_F(ResultsTest, OkBeepsAndLeavesTheGaugeBlue) {
    Running(3);
    ShowResult(0, 3);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(form->Gauge4->ForeColor(), QColor(Qt::blue));
    EXPECT_EQ(SlotState[3].SlotBusy, 0);
    ExpectSlotLine(4, QStringLiteral("操作成功！"));
}

TEST_F(ResultsTest, MessagesOfFailureCodes) {
    struct Case {
        uint8_t code;
        const char* text;
    };
    // Codes with no message of their own show as decimal with a leading 0, then hex. For example,
    // 0x20 gives "032(0x20)" and 0xE1 gives "0225(0xE1)".
    const Case cases[] = {
        {0x20, "操作失败！错误代码: 032(0x20)！"},
        {0xE1, "操作失败！错误代码: 0225(0xE1)！"},
        {0x05, "操作失败！错误代码: 05(0x05)！"},
        {0x15, "操作失败！错误代码: 021(0x15)！"},
        {0xFF, "操作失败！错误代码: 0255(0xFF)！"},
        {0x0B, "芯片没有响应！"},
        {0x10, "芯片已被写保护！"},
        {0x13, "芯片已被读保护！"},
        {0x23, "数据包校验错误！"},
        {0x25, "不认识的命令！"},
        {0x2A, "数据包错误！"},
        {0x2C, "Flash Memory错误！"},
        {0x2D, "写EEP/OTP数据错误！"},
        {0x31, "数据校验错误！"},
        {0x34, "芯片校验和不正确！"},
        {0x38, "芯片厂家型号不正确！"},
        {0x40, "命令执行超时！"},
        {0x45, "命令执行错误！"},
        {0x47, "写序列好数据错误！"},
        {0x4F, "写Option Byte出错！"},
        {0x51, "Flash的大小与芯片不匹配"},
        {0x55, "地址空间超出芯片范围！"},
        {0x60, "初始化编程接口错误！"},
        {0x63, "芯片Option数据错误！"},
        {0x84, "芯片未擦除！"},
        {0xE0, "串口通讯错误！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case starts slot 1 again, since ShowResult has cleared its busy flag.
        Running(1);
        ShowResult(c.code, 1);
        ExpectSlotLine(2, QString::fromUtf8(c.text));
        EXPECT_EQ(form->Gauge2->ForeColor(), QColor(Qt::red));
        EXPECT_EQ(SlotState[1].SlotBusy, 0);
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(ResultsTest, SlotLineKeepsItsTextAsGiven) {
    // "%1" stays in the line as written, so no argument is filled in. Empty text leaves the line
    // ending in its " C1: " tag.
    AddSlotInfo(QStringLiteral("100%1 done"), 3);
    ExpectSlotLine(4, QStringLiteral("100%1 done"));
    AddSlotInfo(QString(), 0);
    EXPECT_TRUE(LogLines().last().endsWith(QStringLiteral(" C1: ")));
}
