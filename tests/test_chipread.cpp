// Read Chip Memory on programmer 1: the chip's blocks replace the flash image only when
// the read completes. A read that fails on the way leaves the image, its ranges, its
// checksums and its views as loaded, and the automatic sequence then programs the loaded
// image; a read started after a failed one replaces the image as a first one does. A
// completed read sets the valid end by its data, which the save, views and checksums cover.
#include <QLabel>
#include <QToolButton>
#include <functional>

#include "OperationsFixture.h"
#include "ProjectTestUtil.h"
#include "console/HexViewModel.h"
#include "link/ReadStage.h"
#include "link/Reception.h"
#include "link/ResultMessages.h"
#include "target/ObjectFiles.h"

namespace {

const QString kChip = QStringLiteral("HC32F030K8TA");
constexpr uint32_t kChipKB = 64;
constexpr uint32_t kChipBytes = kChipKB * 1024;
constexpr int kBlocksBeforeFailure = 12;  // of 16
constexpr uint8_t kChipByte = 0x5A;
const Bytes kFile = Pattern(12 * 1024, 3);
const QString kReadDone = QStringLiteral("Main Flash读取成功!");

}  // namespace

class ChipReadTest : public OperationsFixture {
  protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        form->Timer1->stop();
        ChooseChip(kChip);
        LoadImage(kFile);
        sim->Port(0)->Chip().Flash.assign(kChipBytes, kChipByte);
        form->InfoMemo->ClearLines();
    }

    // What the operator has of the loaded image: the image with its ranges and checksums,
    // the checksum panels and every cell of the flash view.
    QStringList Shown() const {
        QStringList out = prjtest::Fingerprint();
        out << form->StatusPanel(0)->text() << form->StatusPanel(1)->text();
        const THexViewModel& view = *form->HexViewerModel;
        for (uint32_t row = 0; row <= view.Rows(); ++row) {
            for (int column = 0; column < THexViewModel::kColumns; ++column) {
                out << view.CellText(column, static_cast<int>(row));
            }
        }
        return out;
    }

    // Starts the read; Fail runs on programmer 1's side once it has answered the twelfth
    // block, so that the thirteenth request meets the fault. Gives when the read stopped
    // getting answers.
    void ReadUntilFailure(const std::function<void(TSimPort&)>& fail) {
        TSimPort& first = *sim->Port(0);
        int readBacks = 0;
        const QMetaObject::Connection watch =
            QObject::connect(&first, &TSimPort::PacketHandled, &first, [&](uint8_t cmd) {
                if (cmd != CmdReadBack || ++readBacks != kBlocksBeforeFailure) return;
                // The stage holds what the read brings, not a whole image.
                EXPECT_EQ(ReadStageSize(), kChipBytes);
                fail(first);
            });
        form->ReadChipMemory1->trigger();
        EXPECT_TRUE(WaitFor([&] {
            return readBacks > kBlocksBeforeFailure || !SlotState[0].SlotBusy;
        })) << Log();
        ProcessEvents(50);
        QObject::disconnect(watch);
    }

    Bytes ImageHead(size_t count) const {
        return Bytes(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + count);
    }
};

TEST_F(ChipReadTest, AReadThatFailsMidwayLeavesTheLoadedImage) {
    const struct {
        const char* what;
        std::function<void(TSimPort&)> fail;
        std::function<void()> end;  // what ends the waiting read, if anything
        QString line;               // the failure's line
    } cases[] = {
        {"failure code", [](TSimPort& p) { p.SetResultFor({CmdReadBack}, ResWrongChipType); },
         nullptr, QStringLiteral("C1: 芯片类型不正确！")},
        {"bad check word", [](TSimPort& p) { p.SetBadCheckOnAnswer(p.AnswersSent() + 1); }, nullptr,
         QStringLiteral("C1: 数据包校验错误！")},
        {"line error", [](TSimPort& p) { p.SetSilent({CmdReadBack}); },
         [] { SlotReceiveError(0, 0); }, QStringLiteral("C1: 串口通讯错误！")},
        {"time-out", [](TSimPort& p) { p.SetSilent({CmdReadBack}); },
         [this] { Tick(kReadBackTimeout); }, QStringLiteral("芯片 1 ：操作超时！")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = Shown();
        ReadUntilFailure(c.fail);
        if (c.end) c.end();
        ASSERT_TRUE(WaitFor([] { return !SlotState[0].SlotBusy; })) << Log();
        EXPECT_TRUE(LogTexts().contains(c.line)) << Log();
        EXPECT_FALSE(SlotTexts(0).contains(kReadDone));
        EXPECT_TRUE(Shown() == before) << "the image or its views changed";
        EXPECT_EQ(ReadStageSize(), 0u);

        // Read again, now to the end: the chip's flash replaces the image.
        sim->Port(0)->ClearFaults();
        form->InfoMemo->ClearLines();
        form->ReadChipMemory1->trigger();
        ASSERT_TRUE(WaitIdle()) << Log();
        EXPECT_EQ(SlotTexts(0), QStringList{kReadDone});
        EXPECT_TRUE(ImageHead(kChipBytes) == Bytes(kChipBytes, kChipByte));
        EXPECT_EQ(TargetImages.ImageLoaded, 1);
        EXPECT_EQ(form->HexViewerModel->CellText(1, 1), QStringLiteral("5A"));
        EXPECT_EQ(ReadStageSize(), 0u);

        LoadImage(kFile);
        form->InfoMemo->ClearLines();
    }
}

// The operator's case: F12, the programmer hangs up midway, then 自动 on the others.
TEST_F(ChipReadTest, AfterAHangUpInTheReadTheOthersAreProgrammedWithTheLoadedImage) {
    const QStringList before = Shown();
    ReadUntilFailure([](TSimPort& p) { p.SetHangUpAfter(p.AnswersSent()); });
    ASSERT_TRUE(WaitFor([] { return SlotState[0].SlotConnected == 0; })) << Log();
    EXPECT_EQ(SlotState[0].SlotBusy, 0);
    EXPECT_TRUE(Shown() == before) << "the image or its views changed";
    EXPECT_EQ(ReadStageSize(), 0u);

    form->AutoSpdBtn->click();
    ASSERT_TRUE(WaitIdle()) << Log();
    Bytes expected = kFile;
    expected.resize(kChipBytes, 0xFF);
    for (int s = 1; s < kPorts; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("Programming Success!"));
        EXPECT_TRUE(ChipFlash(s, kChipBytes) == expected);
    }
}

// Once the read completes, the image's valid end follows the data read, by the rule of a
// file load (the last byte that is not 0xFF, to the end of its 4 KiB block), and the
// memory save, the flash view and the checksums cover them: also where the file loaded
// before ends lower or higher, and whatever span the last settings collection left.
TEST_F(ChipReadTest, TheSaveViewsAndChecksumsCoverTheDataRead) {
    const struct {
        const char* what;
        uint32_t fileBytes;  // loaded before the read; 0: none since the chip choice
        bool collected;      // a command collected the settings after the load
        uint32_t chipBytes;  // data at the start of the chip, the rest erased
        uint32_t validEnd;
    } cases[] = {
        {"48 KiB, nothing loaded", 0, false, 48 * 1024, 0xBFFF},
        {"48 KiB after 4 KiB", 4096, false, 48 * 1024, 0xBFFF},
        {"48 KiB after 4 KiB, collected", 4096, true, 48 * 1024, 0xBFFF},
        {"last byte inside a block", 4096, true, 0x5124, 0x5FFF},
        {"the whole chip", 12 * 1024, true, kChipBytes, 0xFFFF},
        {"less than the file", 12 * 1024, true, 0x801, 0x0FFF},
        {"an erased chip", 12 * 1024, false, 0, 0x0FFF},
    };
    const QString saved = folder() + QStringLiteral("read.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChooseChip(kChip);
        if (c.fileBytes) LoadImage(Pattern(c.fileBytes, 5));
        if (c.collected) form->CollectCtrlSettings();
        Bytes chip = Pattern(c.chipBytes, 9);
        if (!chip.empty()) chip.back() = kChipByte;
        chip.resize(kChipBytes, 0xFF);
        sim->Port(0)->Chip().Flash = chip;
        form->InfoMemo->ClearLines();

        form->ReadChipMemory1->trigger();
        ASSERT_TRUE(WaitIdle()) << Log();
        const QStringList log = LogTexts();
        const int done = log.indexOf(QStringLiteral("C1: ") + kReadDone);
        ASSERT_GE(done, 0) << Log();
        EXPECT_GT(log.indexOf(QString::asprintf("目标有效数据尾地址 = 0x%04X.", c.validEnd)), done)
            << Log();
        EXPECT_EQ(ImageRanges.ValidEndAddr, c.validEnd);
        EXPECT_EQ(ImageRanges.ImageStartAddr, 0u);
        EXPECT_EQ(ImageRanges.ImageEndAddr, c.validEnd);

        const Bytes valid(chip.begin(), chip.begin() + c.validEnd + 1);
        const THexViewModel& view = *form->HexViewerModel;
        EXPECT_EQ(view.Rows(), valid.size() / 16);
        EXPECT_EQ(view.CellText(0, static_cast<int>(view.Rows())),
                  QString::asprintf("0x%08X", c.validEnd & ~0xFu));
        const uint32_t sum = CalcAccSum(valid.data(), 0, c.validEnd);
        EXPECT_EQ(form->StatusPanel(1)->text(), QString::asprintf("芯片校验和：0x%08X", sum));
        EXPECT_EQ(ImageChecksums.FlashCrc, CalcCrc16(valid.data(), 0, c.validEnd));

        dialogs.ChooseFile(saved, 1);
        form->SaveFile1->trigger();
        EXPECT_TRUE(ReadFileBytes(saved) ==
                    QByteArray(reinterpret_cast<const char*>(valid.data()), valid.size()));
    }
}

// The stage holds the read's whole blocks within the image; bytes past it are dropped, and
// each read starts from an empty stage, so nothing of an earlier read reaches the image.
TEST(ReadStage, HoldsTheBlocksOfTheReadAndNothingElse) {
    const struct {
        uint32_t sizeKB;
        uint32_t bytes;
    } sizes[] = {{64, 64 * 1024},
                 {6, 8 * 1024},
                 {1, 4096},
                 {0, 0},
                 {4096, kFlashImageSize},
                 {4100, kFlashImageSize},
                 {65535, kFlashImageSize}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.sizeKB);
        BeginReadStage(c.sizeKB);
        EXPECT_EQ(ReadStageSize(), c.bytes);
    }

    TargetImages.FlashImage.fill(0x11);
    const Bytes block(kBlockBytes, 0xA5);
    // An earlier read of 8 KiB that never ended.
    BeginReadStage(8);
    StoreInReadStage(0, block.data(), kBlockBytes);
    StoreInReadStage(kBlockBytes, block.data(), kBlockBytes);
    // This read of 4 KiB: its block, one straddling its end and one past it.
    BeginReadStage(4);
    const Bytes own = Pattern(kBlockBytes, 9);
    StoreInReadStage(0, own.data(), kBlockBytes);
    StoreInReadStage(kBlockBytes / 2, block.data(), kBlockBytes);
    StoreInReadStage(kBlockBytes, block.data(), kBlockBytes);
    StoreInReadStage(0xFFFFF000u, block.data(), kBlockBytes);
    CommitReadStage();
    EXPECT_EQ(ReadStageSize(), 0u);
    Bytes expected(own.begin(), own.begin() + kBlockBytes / 2);
    expected.resize(kBlockBytes, 0xA5);
    expected.resize(3 * kBlockBytes, 0x11);
    EXPECT_EQ(
        Bytes(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + 3 * kBlockBytes),
        expected);

    // A discarded read leaves the image alone.
    BeginReadStage(64);
    StoreInReadStage(0, block.data(), kBlockBytes);
    DiscardReadStage();
    EXPECT_EQ(ReadStageSize(), 0u);
    CommitReadStage();
    EXPECT_EQ(TargetImages.FlashImage[0], own[0]);
}
