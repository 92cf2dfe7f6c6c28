// Start-up and shut-down of the main window: start values, the greeting, the firmware
// file test, the "Log" folder and the closing log.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>

#include "platform/GbkText.h"
#include "platform/TComm.h"
#include "platform/TMemo.h"
#include "platform/TimeFormat.h"
#include "support/MainFixture.h"
#include "target/Defin2QLx.h"

class StartupTest : public MainFixture {};

TEST_F(StartupTest, StartValuesAfterStartUp) {
    StartUp();
    EXPECT_EQ(CtrlSettings.ReadProtectEnabled, 1);
    EXPECT_EQ(TargetImages.ImageLoaded, 0);
    EXPECT_EQ(ChipParams.ChipSelected, 0);
    EXPECT_EQ(ChipParams.FlashSizeKB, 128);
    EXPECT_EQ(ChipParams.ProgSizeKB, 128);
    EXPECT_EQ(ChipParams.ProgTypeCode, 0x1C);
    EXPECT_EQ(ChipParams.CtrlFlags3, 0x80);
    EXPECT_EQ(ChipParams.ChipSeriesCode, 0);
    EXPECT_EQ(ChipParams.ChipModelIndex, 0);
    EXPECT_EQ(ProductionSettings.SerialAddr, 0x08001FF0u);
    EXPECT_EQ(ResultCounters.OnlineCounter, 0u);
    EXPECT_EQ(AppContext.AppPath, folder());
    EXPECT_EQ(AppContext.LogMemo, form->InfoMemo);
    for (int s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(SlotState[s].SlotComm, form->SPComms[s]);
        EXPECT_EQ(SlotState[s].SlotGauge, form->Gauges[s]);
        EXPECT_EQ(SlotState[s].SlotConnected, 0);
    }
    EXPECT_EQ(form->MCUNameEdit->text(), QStringLiteral("请选择目标MCU的型号..."));
    EXPECT_EQ(form->PageControlSet->currentIndex(), 1);
    EXPECT_EQ(form->ViewPageCtrl->currentWidget(), form->ChipSett);
    EXPECT_FALSE(form->ViewPageCtrl->isTabVisible(form->ViewPageCtrl->indexOf(form->TabSheetEEP)));
    EXPECT_TRUE(QDir(folder() + QStringLiteral("Log")).exists());
}

TEST_F(StartupTest, GreetingEmptyLineAndMissingFirmwareFile) {
    StartUp();
    const QStringList texts = LogTexts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("Hello! Tavrin410KVQ User!"));
    EXPECT_EQ(texts[1], QString());
    EXPECT_EQ(texts[2], QStringLiteral("File of \"TavrinKVQ.KBN\" not Found!"));
    EXPECT_EQ(dialogs.Count(QStringLiteral("文件\"TavrinKVQ.KBN\"没有找到，请确认！")), 1);
    EXPECT_EQ(FirmwareFile.FirmwareFileOk, 0);
}
