// The commands that replace or merge what the programmers are fed refuse while any
// programmer works, by every route the operator has into them, and run when all are idle;
// a project load given during a real programming leaves the chips with the first image;
// the port list refresh and the device search, which close the ports, wait as well.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "OperationsFixture.h"
#include "ProjectTestUtil.h"
#include "console/BusyGuard.h"
#include "platform/SerialPort.h"

namespace {

const QString kBusy = QStringLiteral("编程器正在工作，请等待操作完成！");
const QString kChip = QStringLiteral("HC32F030K8TA");
constexpr uint32_t kChipKB = 64;

const Bytes kImageA = Pattern(12 * 1024, 3);
const Bytes kImageB = Pattern(20 * 1024, 7);

}  // namespace

class BusyGuardTest : public OperationsFixture {
  protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        form->Timer1->stop();
        ChooseChip(kChip);
        // Project "b.tvj" holds image B; image A is the one loaded.
        LoadImage(kImageB, QStringLiteral("b.hex"));
        dialogs.ChooseFile(folder() + QStringLiteral("b.tvj"));
        form->SavetoProjectFile1->trigger();
        LoadImage(kImageA, QStringLiteral("a.hex"));
        WriteFileBytes(folder() + QStringLiteral("opt.bin"), QByteArray(128, '\x5A'));
        WriteFileBytes(folder() + QStringLiteral("otp.bin"), QByteArray(64, '\x3C'));
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
    }

    // What a refused command must leave as it was.
    QStringList State() const {
        return prjtest::Fingerprint() + LogLines() +
               QStringList{form->MCUNameEdit->text(), form->ProductEdit->text(),
                           form->StatusPanel(2)->text()};
    }

    Bytes FlashOf(const Bytes& image) const {
        Bytes b = image;
        b.resize(kChipKB * 1024, 0xFF);
        return b;
    }
};

TEST_F(BusyGuardTest, LoadsAndTheChipChoiceRefuseWhileAnyProgrammerWorks) {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The OTP and option-byte items show for the chips that have them.
    form->LoadOTPDataFile1->setVisible(true);
    form->LoadOptionByteFile1->setVisible(true);

    TTavrinKVQxFRM& f = *form;
    struct Route {
        const char* what;
        std::function<void()> run;
        const char* file;  // offered in the file dialog; nullptr: the chip dialog
    };
    const Route routes[] = {
        {"open button", [&f] { f.SpdBtnOpen->click(); }, "b.hex"},
        {"open menu item", [&f] { f.Execute1->trigger(); }, "a.hex"},
        {"F3", [&f] { QTest::keyClick(&f, Qt::Key_F3); }, "b.hex"},
        {"load more button", [&f] { f.SpdBtnLoadMore->click(); }, "a.hex"},
        {"option-byte file", [&f] { f.LoadOptionByteFile1->trigger(); }, "opt.bin"},
        {"OTP file menu item", [&f] { f.LoadOTPDataFile1->trigger(); }, "otp.bin"},
        {"OTP view popup item", [&f] { f.LoadFileOTP->trigger(); }, "otp.bin"},
        {"project menu item", [&f] { f.LoadFromProjectFile1->trigger(); }, "b.tvj"},
        {"project button", [&f] { f.SpdBtnLdPrj->click(); }, "b.tvj"},
        {"Ctrl+F3", [&f] { QTest::keyClick(&f, Qt::Key_F3, Qt::ControlModifier); }, "b.tvj"},
        {"chip button", [&f] { f.DevButton->click(); }, nullptr},
    };
    for (const Route& r : routes) {
        const auto offer = [&] {
            if (r.file) {
                dialogs.ChooseFile(folder() + QLatin1String(r.file));
            } else {
                dialogs.forms.push_back([](QDialog&) {});  // shown, then cancelled
            }
        };
        const auto offerTaken = [&] { return dialogs.files.empty() && dialogs.forms.empty(); };
        for (int busySlot : {0, 3}) {
            SCOPED_TRACE(testing::Message() << r.what << ", programmer " << busySlot + 1);
            SlotState[busySlot].SlotBusy = 1;
            dialogs.shown.clear();
            offer();
            const QStringList before = State();
            r.run();
            EXPECT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown.front().kind, QStringLiteral("Information"));
            EXPECT_EQ(dialogs.shown.front().text, kBusy);
            EXPECT_FALSE(offerTaken());
            EXPECT_EQ(State(), before);
            SlotState[busySlot].SlotBusy = 0;
            dialogs.files.clear();
            dialogs.forms.clear();
        }
        SCOPED_TRACE(testing::Message() << r.what << ", idle");
        dialogs.shown.clear();
        offer();
        r.run();
        EXPECT_TRUE(offerTaken());
        EXPECT_EQ(dialogs.Count(kBusy), 0);
    }
}

// The protection chosen goes into the option bytes that the running programmers write.
TEST_F(BusyGuardTest, TheProtectionDialogWaitsForEveryProgrammer) {
    ChooseChip(QStringLiteral("HC32F460PETB"));  // a chip with the protection dialog
    const Bytes options(TargetImages.OptionBytes.begin(), TargetImages.OptionBytes.end());
    for (int busySlot : {0, 3}) {
        SCOPED_TRACE(busySlot);
        SlotState[busySlot].SlotBusy = 1;
        dialogs.shown.clear();
        dialogs.forms.push_back([](QDialog&) {});
        form->ButtonOpt->click();
        EXPECT_EQ(dialogs.Texts(), QStringList{kBusy});
        EXPECT_EQ(dialogs.forms.size(), 1u);  // not shown
        EXPECT_TRUE(std::equal(options.begin(), options.end(), TargetImages.OptionBytes.begin()));
        SlotState[busySlot].SlotBusy = 0;
        dialogs.forms.clear();
    }
    dialogs.shown.clear();
    dialogs.forms.push_back([](QDialog&) {});
    form->ButtonOpt->click();
    EXPECT_TRUE(dialogs.forms.empty());  // shown when idle
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BusyGuardTest, TheChipFieldTakesNoTyping) {
    // A chip name comes from the chip dialog or a project only, both refused while busy.
    SlotState[1].SlotBusy = 1;
    const QStringList before = State();
    QTest::keyClicks(form->MCUNameEdit, QStringLiteral("HC32L170FAUA"));
    QTest::keyClick(form->MCUNameEdit, Qt::Key_Backspace);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(dialogs.shown.empty());
    SlotState[1].SlotBusy = 0;
}

TEST_F(BusyGuardTest, SavesRunWhileProgrammersWork) {
    SlotState[2].SlotBusy = 1;
    const struct {
        const char* what;
        QAction* action;
        const char* file;
    } saves[] = {{"memory", form->SaveFile1, "out.bin"},
                 {"option bytes", form->SaveOptionByte1, "opt_out.bin"},
                 {"project", form->SavetoProjectFile1, "out.tvj"}};
    for (const auto& s : saves) {
        SCOPED_TRACE(s.what);
        s.action->setVisible(true);
        dialogs.ChooseFile(folder() + QLatin1String(s.file), 1);
        s.action->trigger();
        EXPECT_TRUE(dialogs.files.empty());
        EXPECT_EQ(dialogs.Count(kBusy), 0);
        EXPECT_TRUE(QFileInfo::exists(folder() + QLatin1String(s.file)));
    }
    SlotState[2].SlotBusy = 0;
}

// Read Chip Memory and Read OTP Memory fill the flash and the OTP image on programmer 1.
// Meanwhile the commands that send the image being filled, or settings built from it, and
// the saves of that image refuse and start nothing; the others start on the programmers
// that are free. Once the read has ended every one of them runs.
TEST_F(BusyGuardTest, ReadsOfProgrammerOneHoldBackWhatUsesTheImageTheyFill) {
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TTavrinKVQxFRM& f = *form;
    // The OTP items show for the chips that have OTP data.
    for (QAction* a : {f.ReadOTPMemory1, f.WriteOTPDataMemory1, f.SaveOTPDatatoFile1}) {
        a->setVisible(true);
    }
    constexpr uint8_t kBoth = kFlashRead | kOtpRead;
    struct Command {
        const char* what;
        std::function<void()> run;
        uint8_t refusedDuring;  // the reads during which it refuses
        const char* file;       // a save: the file it writes; nullptr: a chip command
    };
    const Command commands[] = {
        {"自动 button", [&f] { f.AutoSpdBtn->click(); }, kBoth, nullptr},
        {"F5", [&f] { QTest::keyClick(&f, Qt::Key_F5); }, kBoth, nullptr},
        {"Space", [&f] { QTest::keyClick(f.InfoMemo, Qt::Key_Space); }, kBoth, nullptr},
        {"Enter", [&f] { QTest::keyClick(f.InfoMemo, Qt::Key_Return); }, kBoth, nullptr},
        {"下载", [&f] { f.SpdBtnDownLoad->click(); }, kBoth, nullptr},
        {"编程", [&f] { f.SpdBtnProg->click(); }, kBoth, nullptr},
        {"校验", [&f] { f.SpdBtnVerify->click(); }, kBoth, nullptr},
        {"OTP write", [&f] { f.WriteOTPDataMemory1->trigger(); }, kOtpRead, nullptr},
        {"查空", [&f] { f.SpdBtnBlankChk->click(); }, 0, nullptr},
        {"擦除", [&f] { f.SpdBtnErase->click(); }, 0, nullptr},
        {"设置保护", [&f] { f.SpdBtnWrtOPB->click(); }, 0, nullptr},
        {"read option bytes", [&f] { f.ReadOptionByte1->trigger(); }, 0, nullptr},
        {"chip ID", [&f] { f.ReadQL32xxChipID1->trigger(); }, 0, nullptr},
        {"memory save", [&f] { f.SaveFile1->trigger(); }, kFlashRead, "mem_out.hex"},
        {"OTP save", [&f] { f.SaveOTPDatatoFile1->trigger(); }, kOtpRead, "otp_out.bin"},
        {"project save", [&f] { f.SavetoProjectFile1->trigger(); }, kBoth, "out.tvj"},
        {"option-byte save", [&f] { f.SaveOptionByte1->trigger(); }, 0, "opt_out.bin"},
    };
    const struct {
        const char* what;
        QAction* action;
        uint8_t read;
        uint8_t code;
    } reads[] = {{"chip memory read", f.ReadChipMemory1, kFlashRead, opReadMemory},
                 {"OTP read", f.ReadOTPMemory1, kOtpRead, opReadOtp}};
    // Every operation ended: those that get answers on them, the OTP ones by time-out.
    const auto endAll = [this] {
        EXPECT_TRUE(WaitFor([] {
            for (int s = 0; s < kSlotCount; ++s) {
                const uint8_t op = SlotState[s].SlotOperation;
                if (SlotState[s].SlotBusy && op != opReadOtp && op != opWriteOtp) return false;
            }
            return true;
        })) << Log();
        Tick(1100);
        ProcessEvents(10);
    };
    for (const auto& r : reads) {
        for (const Command& c : commands) {
            SCOPED_TRACE(testing::Message() << c.what << " during the " << r.what);
            const QString file = c.file ? folder() + QLatin1String(c.file) : QString();
            const auto offer = [&] {
                dialogs.files.clear();
                if (c.file) {
                    QFile::remove(file);
                    dialogs.ChooseFile(file, 1);
                }
            };
            const auto ran = [&] {
                return c.file ? QFileInfo::exists(file) : SlotState[1].SlotBusy != 0;
            };
            r.action->trigger();
            ASSERT_EQ(SlotState[0].SlotOperation, r.code);
            ASSERT_TRUE(SlotState[0].SlotBusy);
            dialogs.shown.clear();
            offer();
            const QStringList before = State();
            c.run();
            if (c.refusedDuring & r.read) {
                EXPECT_EQ(dialogs.Texts(), QStringList{kBusy});
                EXPECT_FALSE(ran());
                EXPECT_EQ(State(), before);
            } else {
                EXPECT_EQ(dialogs.Count(kBusy), 0);
                EXPECT_TRUE(ran());
                EXPECT_EQ(SlotState[0].SlotOperation, r.code);  // the read goes on
            }
            endAll();

            dialogs.shown.clear();
            offer();
            c.run();
            EXPECT_EQ(dialogs.Count(kBusy), 0);
            EXPECT_TRUE(ran());
            endAll();
        }
    }
}

// F12, then 自动 at once, and again with 12 of the 16 blocks read: the other programmers
// are not fed an image half loaded, half read from programmer 1's chip.
TEST_F(BusyGuardTest, TheAutomaticSequenceWaitsForTheChipRead) {
    TSimPort& first = *sim->Port(0);
    first.Chip().Flash.assign(kChipKB * 1024, 0x5A);
    int readBacks = 0;
    QObject::connect(&first, &TSimPort::PacketHandled, &first, [&](uint8_t cmd) {
        // The 13th read-back request goes unanswered.
        if (cmd == CmdReadBack && ++readBacks == 12) first.SetSilent({CmdReadBack});
    });
    form->ReadChipMemory1->trigger();
    form->AutoSpdBtn->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{kBusy});
    ASSERT_TRUE(WaitFor([&] { return readBacks > 12; })) << Log();
    ProcessEvents(50);
    ASSERT_EQ(SlotState[0].SlotBlockIndex, 48);
    form->AutoSpdBtn->click();
    EXPECT_EQ(dialogs.Texts(), (QStringList{kBusy, kBusy}));
    ProcessEvents(50);
    EXPECT_EQ(SlotState[0].SlotOperation, opReadMemory);
    for (int s = 1; s < kPorts; ++s) {
        EXPECT_EQ(sim->Port(s)->PacketsReceived(), 1) << s;
        EXPECT_TRUE(SlotTexts(s).isEmpty()) << s;
    }
}

TEST_F(BusyGuardTest, AProjectLoadDuringProgrammingLeavesTheChipsWithTheFirstImage) {
    form->SpdBtnProg->click();
    ASSERT_TRUE(AnyBusy());
    // The operator tries to load project B and to open file B while the chips are written.
    dialogs.ChooseFile(folder() + QStringLiteral("b.tvj"));
    form->LoadFromProjectFile1->trigger();
    dialogs.ChooseFile(folder() + QStringLiteral("b.hex"));
    form->Execute1->trigger();
    EXPECT_EQ(dialogs.Texts(), (QStringList{kBusy, kBusy}));
    ASSERT_TRUE(WaitIdle()) << Log();
    for (int s = 0; s < kPorts; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(ChipFlash(s, kChipKB * 1024), FlashOf(kImageA));
        EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("编程操作成功!"));
    }
    // Afterwards the load runs.
    dialogs.files.clear();
    dialogs.ChooseFile(folder() + QStringLiteral("b.tvj"));
    form->LoadFromProjectFile1->trigger();
    EXPECT_EQ(
        Bytes(TargetImages.FlashImage.begin(), TargetImages.FlashImage.begin() + kChipKB * 1024),
        FlashOf(kImageB));
}

// 刷新列表 and 连接设备 during a real programming, of every programmer or of programmer 4
// alone: both are refused and close nothing, and the programming ends as it began.
TEST_F(BusyGuardTest, RefreshAndSearchRefuseWhileAnyProgrammerWorks) {
    const auto entries = [this] {
        QStringList out;
        for (int i = 0; i < form->ComboBoxCOM->count(); ++i) out << form->ComboBoxCOM->itemText(i);
        return out;
    };
    const QStringList ports = entries();
    ASSERT_EQ(ports.size(), kPorts);
    const struct {
        const char* what;
        std::initializer_list<int> working;
    } cases[] = {{"all four", {0, 1, 2, 3}}, {"programmer 4 alone", {3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OnlyProgrammers(c.working);
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
        form->SpdBtnProg->click();
        ASSERT_TRUE(AnyBusy());
        form->FreshBtn->click();
        form->BitBtnFindDev->click();
        EXPECT_EQ(dialogs.Texts(), (QStringList{kBusy, kBusy}));
        EXPECT_EQ(entries(), ports);
        for (int s = 0; s < kPorts; ++s) {
            EXPECT_NE(form->SPComms[s]->PortHandle(), 0u) << s;
        }
        ASSERT_TRUE(WaitIdle()) << Log();
        for (int s : c.working) {
            SCOPED_TRACE(s);
            EXPECT_EQ(SlotState[s].SlotConnected, 1);
            EXPECT_TRUE(Gauge(s)->isEnabled());
            ASSERT_FALSE(SlotTexts(s).isEmpty());
            EXPECT_EQ(SlotTexts(s).last(), QStringLiteral("编程操作成功!"));
            EXPECT_EQ(ChipFlash(s, kChipKB * 1024), FlashOf(kImageA));
        }
    }
}
