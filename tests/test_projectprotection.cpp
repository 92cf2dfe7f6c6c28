// The read protection of an HC32F4 project: after a load in a fresh program the protection
// dialog shows the saved level and encryption, and what the automatic sequence writes to
// four programmers (option bytes, control block) tells the same. Where an older project's
// record disagrees with its option bytes, the option bytes decide.
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include "OperationsFixture.h"
#include "ProjectTestUtil.h"
#include "link/CommandPackets.h"
#include "platform/ByteOrder.h"
#include "platform/RadioGroup.h"
#include "target/ConfigRecord.h"
#include "target/OptionBytes.h"

using namespace prjtest;

namespace {

const Bytes kImage = Pattern(10 * 1024, 9);
const QString kModel = QStringLiteral("HC32F460PETB");
constexpr uint32_t kModelKB = 512;
const QString kDefaultCode = QStringLiteral("3C 0D 71 A4 E9 26 8B 50 D7 1F 62 B8 ");
const QString kBlankCode = QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF ");

// Control block bytes of the protection.
constexpr int kBlkCtrlFlags2 = 33;
constexpr int kBlkProtectFlags = 61;
constexpr uint8_t kProtectOn = 0x10;  // CtrlFlags2 bit 4
constexpr uint8_t kEncryptOn = 0x20;  // CtrlFlags2 bit 5

struct Protection {
    int level;
    bool encrypt;
};

uint8_t ProtectFlagsOf(Protection p) {
    return uint8_t(p.level | (p.encrypt ? 0x80 : 0));
}

}  // namespace

class PrjProtectionTest : public OperationsFixture {
  protected:
    void SetUp() override {
        // The user's own default security code stays out of the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrin410KVQ"),
                  QStringLiteral("Tavrin410KVQ"))
            .remove(kSecurityCodeSettingKey);
        OperationsFixture::SetUp();
    }

    // Program end and a fresh start in the same folder, with the same programmers.
    void Restart() {
        MainFixture::TearDown();
        MainFixture::SetUp();
        StartUp();
        ASSERT_TRUE(WaitFor(AllConnected)) << Log();
        form->InfoMemo->ClearLines();
        dialogs.shown.clear();
    }

    // The chip, an image and a protection chosen in the dialog, saved as a project; gives
    // the option bytes that the project stores.
    void SaveProtected(Protection p, const QString& name) {
        ChooseChip(kModel);
        LoadImage(kImage);
        dialogs.forms.push_back([p](QDialog&) {
            HC32xOptSetFrm->RadioGroupROP->SetItemIndex(p.level);
            HC32xOptSetFrm->ChkBoxEnCryp->setChecked(p.encrypt);
            HC32xOptSetFrm->BitBtnOK->click();
        });
        form->ButtonOpt->click();
        dialogs.ChooseFile(folder() + name);
        form->SavetoProjectFile1->trigger();
        ASSERT_TRUE(QFileInfo::exists(folder() + name));
        saved = TargetImages.OptionBytes;
    }

    void Load(const QString& name) {
        dialogs.ChooseFile(folder() + name);
        form->LoadFromProjectFile1->trigger();
        ASSERT_EQ(TargetImages.ImageLoaded, 1);
    }

    // Rewrites the project's record as earlier versions could leave it: the two bytes of
    // the control block given, the option bytes kept.
    void RewriteRecord(const QString& name, uint8_t protectFlags, uint8_t flags2Clear,
                       uint8_t flags2Set) {
        QByteArray b = ReadFile(folder() + name);
        const Layout l{kModelKB, 0};
        ASSERT_EQ(uint32_t(b.size()), l.FileSize());
        std::vector<uint8_t> record = DecodeSection(b, l.CfgSalt(), kConfigRecordSize, false);
        uint8_t* block = &record[kCfgCtrlBlock];
        block[kBlkProtectFlags] = protectFlags;
        block[kBlkCtrlFlags2] = uint8_t((block[kBlkCtrlFlags2] & ~flags2Clear) | flags2Set);
        EncodeSection(b, l.CfgSalt(), record, false);
        Reseal(b, l.SumAt());
        ASSERT_TRUE(WriteFile(folder() + name, b));
    }

    // What the protection dialog shows; closed with Cancel.
    struct Shown {
        int level;
        bool encrypt;
        QString code;
    };
    Shown DialogShows() {
        Shown s{-1, false, {}};
        dialogs.forms.push_back([&s](QDialog&) {
            s = {HC32xOptSetFrm->RadioGroupROP->ItemIndex(),
                 HC32xOptSetFrm->ChkBoxEnCryp->isChecked(), HC32xOptSetFrm->EditSecuKey->text()};
            HC32xOptSetFrm->BitBtnNO->click();
        });
        form->ButtonOpt->click();
        EXPECT_TRUE(dialogs.forms.empty());
        return s;
    }

    // The protection in force after a load: the records, the dialog, and what the automatic
    // sequence with 使能读保护功能 ticked writes on every programmer.
    void ExpectInForce(Protection p, const std::array<uint8_t, 256>& options) {
        EXPECT_FALSE(form->ChkBoxEnROP->isChecked());
        EXPECT_EQ(CtrlSettings.ProtectFlags, ProtectFlagsOf(p));
        EXPECT_EQ((CtrlSettings.CtrlFlags2 & kProtectOn) != 0, p.level != 0);
        EXPECT_EQ((CtrlSettings.CtrlFlags2 & kEncryptOn) != 0, p.encrypt);

        const Shown shown = DialogShows();
        EXPECT_EQ(shown.level, p.level);
        EXPECT_EQ(shown.encrypt, p.encrypt);
        EXPECT_EQ(shown.code, p.level == 1 ? kDefaultCode : kBlankCode);

        form->ChkBoxEnROP->setChecked(true);
        form->AutoSpdBtn->click();
        ASSERT_TRUE(WaitIdle()) << Log();
        for (int s = 0; s < kPorts; ++s) {
            SCOPED_TRACE(s + 1);
            EXPECT_EQ(SlotTexts(s).count(QStringLiteral("Programming Success!")), 1) << Log();
            const QByteArray packet = sim->Port(s)->LastPacket();
            ASSERT_EQ(packet.size(), 8 + 0xC0 + 2);
            EXPECT_EQ(uint8_t(packet[0]), CmdChipOp);
            EXPECT_EQ(uint8_t(packet[1]), SubWriteOptionBytes);
            const auto* block = reinterpret_cast<const uint8_t*>(packet.constData()) + 8;
            EXPECT_EQ(block[kBlkProtectFlags], ProtectFlagsOf(p));
            EXPECT_EQ(block[kBlkCtrlFlags2] & (kProtectOn | kEncryptOn),
                      (p.level != 0 ? kProtectOn : 0) | (p.encrypt ? kEncryptOn : 0));
            const auto& written = sim->Port(s)->Chip().OptionBytes;
            EXPECT_TRUE(std::equal(written.begin(), written.end(), options.begin()));
            EXPECT_EQ(Get32(written.data()) == Level1Marker, p.level == 1);
            EXPECT_EQ(Get32(written.data() + 4) == Level2Marker, p.level == 2);
        }
    }

    std::array<uint8_t, 256> saved{};

  private:
    QTemporaryDir settingsDir_;
};

TEST_F(PrjProtectionTest, SavedProtectionIsShownAndSentAfterALoad) {
    const Protection cases[] = {{0, false}, {0, true},  {1, false},
                                {1, true},  {2, false}, {2, true}};
    for (const Protection& p : cases) {
        SCOPED_TRACE(testing::Message() << "level " << p.level << ", encryption " << p.encrypt);
        Restart();
        SaveProtected(p, QStringLiteral("line.tvj"));
        Restart();
        Load(QStringLiteral("line.tvj"));
        ExpectInForce(p, saved);
    }
}

// Projects saved after a load by earlier versions carry ProtectFlags 0 beside the marker,
// and their encryption only in CtrlFlags2 bit 5; or an encryption that their option bytes
// do not carry.
TEST_F(PrjProtectionTest, OptionBytesDecideWhereTheRecordDisagrees) {
    struct Case {
        const char* what;
        Protection savedAs;
        uint8_t protectFlags;
        uint8_t flags2Clear;
        uint8_t flags2Set;
        Protection loaded;
    } cases[] = {
        {"ProtectFlags 0 with the level-1 marker", {1, false}, 0, kProtectOn, 0, {1, false}},
        {"ProtectFlags 0, encryption in CtrlFlags2 only", {2, true}, 0, kProtectOn, 0, {2, true}},
        {"encryption in ProtectFlags only", {2, true}, 0x82, kEncryptOn, 0, {2, true}},
        {"level 1 without its marker", {0, false}, 1, 0, kProtectOn, {0, false}},
        {"ProtectFlags 2 with the level-1 marker", {1, false}, 2, 0, 0, {1, false}},
        // The option bytes decide: EncryptMarker in bytes 8..11 is no encryption.
        {"encrypted in the record, not in the bytes", {1, false}, 0x81, 0, kEncryptOn, {1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        SaveProtected(c.savedAs, QStringLiteral("old.tvj"));
        RewriteRecord(QStringLiteral("old.tvj"), c.protectFlags, c.flags2Clear, c.flags2Set);
        // Another chip chosen before the load.
        ChooseChip(QStringLiteral("HC32L072PATA"));
        Load(QStringLiteral("old.tvj"));
        ExpectInForce(c.loaded, saved);
    }
}
