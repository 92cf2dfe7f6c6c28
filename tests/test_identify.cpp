// Identification of a programmer from its identify answer, and the text comparison of its
// firmware version with the firmware file's.
#include <QLabel>
#include <cstring>

#include "link/DeviceSearch.h"
#include "link/FrameCodec.h"
#include "platform/Gauge.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

namespace {

void SetFwVersion(const char* version) {
    // Zero fill plus copying at most size-1 characters keeps the text terminated. An empty string
    // stands for a file without a version.
    FirmwareFile.FwVersion.fill(0);
    std::strncpy(FirmwareFile.FwVersion.data(), version, FirmwareFile.FwVersion.size() - 1);
}

// The decoded identify answer: marker, name length, 18 unread bytes, the name and a zero.
QByteArray AnswerPacket(const QByteArray& name, int length = -1) {
    QByteArray p(reinterpret_cast<const char*>(IdentifyMarker), sizeof IdentifyMarker);
    // A given length overrides the name's real size, so a test can claim 0 or 255 for a longer
    // name.
    p.append(static_cast<char>(length < 0 ? name.size() : length));
    p.append(QByteArray(18, '\0'));
    p.append(name);
    p.append('\0');
    p.append("\x12\x34", 2);  // the check word is not looked at
    return p;
}

// Upgrade: a good firmware file is loaded and the upgrade starts; Unusable: an upgrade is
// needed but no good file is loaded, so the programmer is left out and a line says why.
enum class Outcome { Identified, Upgrade, Unusable, NotFound, Ignored };

class IdentifyTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        // The identification enables the gauge of its slot, so each slot must point to its form
        // gauge.
        for (int s = 0; s < kSlotCount; ++s) SlotState[s].SlotGauge = form->Gauges[s];
        // "before" shows whether the identification wrote to the panel at all.
        form->InfoPanel->setText(QStringLiteral("before"));
    }

    // Hands the packet to the identification of the slot as a received frame.
    void Receive(const QByteArray& packet, uint8_t slot) {
        auto& frame = SlotBuffers[slot].FrameBuf;
        // The packet is encoded into the slot's frame buffer. n > 0 proves it was encoded before
        // the handler decodes it as received.
        const uint16_t n = EncodeFrame(reinterpret_cast<const uint8_t*>(packet.constData()),
                                       frame.data(), static_cast<uint16_t>(packet.size()));
        ASSERT_GT(n, 0);
        HandleIdentifyAnswer(n, slot);
    }

    // Checks the slot's state, the panel and the lines for an outcome; name is the received
    // device name (empty: none taken). Only this edition gets the found line.
    void ExpectOutcome(Outcome outcome, uint8_t slot, const QString& name) {
        // Slots count from 0 in the code and from 1 in the lines: slot 1 gives "C2: ".
        const QString prefix = QStringLiteral("C%1: ").arg(slot + 1);
        QStringList lines;
        // A name starting with the sibling edition gets no found line, only the upgrade or
        // unusable line.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("Tavrin410QL"))) {
            lines << prefix + QStringLiteral("找到设备 ：") + name + "!";
        }
        if (outcome == Outcome::Upgrade) {
            lines << prefix + QStringLiteral("开始升级编程器固件......");
        }
        if (outcome == Outcome::Unusable) {
            lines << prefix + name +
                         QStringLiteral(
                             " 需要升级固件，固件文件\"TavrinKVQ.KBN\"无效或没有找到："
                             "更换该文件之前无法使用此编程器！");
        }
        if (outcome == Outcome::NotFound) lines << prefix + QStringLiteral("未找到设备!");
        EXPECT_EQ(LogTexts(), lines);

        const TSlotState& s = SlotState[slot];
        const bool identified = outcome == Outcome::Identified;
        const bool upgrade = outcome == Outcome::Upgrade;
        // Only Identified and Upgrade connect the slot. Only Identified enables the gauge and
        // shows the name; NotFound shows its own text, and the other outcomes leave "before".
        EXPECT_EQ(s.SlotConnected, identified || upgrade ? 1 : 0);
        EXPECT_EQ(s.SlotOperation, identified ? opIdentified : upgrade ? opUpgrade : opIdle);
        EXPECT_EQ(form->Gauges[slot]->isEnabled(), identified);
        const QString panel = identified                     ? name
                              : outcome == Outcome::NotFound ? QStringLiteral("未找到设备!")
                                                             : QStringLiteral("before");
        EXPECT_EQ(form->InfoPanel->text(), panel);
    }
};

TEST_F(IdentifyTest, AnswersIdentifyUpgradeOrAreNotFound) {
    // "V1.20" plus 35 'x' is the 40-character version. name300 is 18+282 = 300 characters.
    const QByteArray longVersion = "Tavrin410KVQ V1.20" + QByteArray(35, 'x');
    const QByteArray name300 = "Tavrin410KVQ V1.20" + QByteArray(282, 'y');
    // Only the marker's first three bytes are changed; the rest of the answer is intact.
    const QByteArray wrongMarker = QByteArray("KVX") + AnswerPacket("Tavrin410KVQ V1.20").mid(3);
    const QByteArray sibling = "Tavrin410QL V3.0";
    // fileOk: a good firmware file is loaded; a file version without it is that of a
    // damaged file (wrong sum), no version without it is no file at all.
    const struct {
        const char* what;
        QByteArray packet;
        const char* fwVersion;
        bool fileOk;
        Outcome outcome;
        QByteArray name;
    } cases[] = {
        {"current version", AnswerPacket("Tavrin410KVQ V1.20"), "V1.20", true, Outcome::Identified,
         "Tavrin410KVQ V1.20"},
        {"current version, damaged file", AnswerPacket("Tavrin410KVQ V1.20"), "V1.20", false,
         Outcome::Identified, "Tavrin410KVQ V1.20"},
        {"older version", AnswerPacket("Tavrin410KVQ V1.20"), "V1.21", true, Outcome::Upgrade,
         "Tavrin410KVQ V1.20"},
        {"older version, damaged file", AnswerPacket("Tavrin410KVQ V1.10"), "V1.20", false,
         Outcome::Unusable, "Tavrin410KVQ V1.10"},
        {"no version, file version", AnswerPacket("Tavrin410KVQ"), "V1.20", true, Outcome::Upgrade,
         "Tavrin410KVQ"},
        {"no version, no file", AnswerPacket("Tavrin410KVQ"), "", false, Outcome::Identified,
         "Tavrin410KVQ"},
        {"longer edition name", AnswerPacket("Tavrin410KVQ-X V2.0"), "V1.20", true,
         Outcome::Identified, "Tavrin410KVQ-X V2.0"},
        {"lower case", AnswerPacket("tavrin410kvq V1.20"), "V1.20", true, Outcome::NotFound, ""},
        {"sibling edition", AnswerPacket(sibling), "V1.20", true, Outcome::Upgrade, sibling},
        {"sibling edition, damaged file", AnswerPacket(sibling), "V1.20", false, Outcome::Unusable,
         sibling},
        {"sibling edition, no file", AnswerPacket(sibling), "", false, Outcome::Unusable, sibling},
        {"name length 0", AnswerPacket("Tavrin410KVQ V1.20", 0), "V1.20", true, Outcome::NotFound,
         ""},
        {"wrong marker", wrongMarker, "V1.20", true, Outcome::NotFound, ""},
        {"CR ends the name before its version", AnswerPacket("Tavrin410KVQ\r V2.00"), "V1.00", true,
         Outcome::Upgrade, "Tavrin410KVQ"},
        {"version of 40 characters", AnswerPacket(longVersion), "V1.21", true, Outcome::Upgrade,
         longVersion},
        {"version of 40 characters, damaged file", AnswerPacket(longVersion), "V1.21", false,
         Outcome::Unusable, longVersion},
        {"answer shorter than its name", AnswerPacket("Tavrin410KVQ V1.20").chopped(3), "V1.20",
         true, Outcome::NotFound, ""},
        {"300 printable characters cut at 255", AnswerPacket(name300, 255), "V1.20", true,
         Outcome::Identified, name300.left(255)},
    };
    // Rows worth noting: the name match is case-sensitive, and a CR ends the name, leaving no
    // version. A name length of 0 is not found. With the length byte 255, only the first 255
    // characters are taken. chopped(3) removes the zero and the check word, so the name runs to
    // the packet's end and is not found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The shared records carry the previous row's firmware state, so each row starts from a
        // reset.
        ResetSharedRecords();
        SlotState[1].SlotOperation = opIdle;
        form->InfoMemo->ClearLines();
        form->InfoPanel->setText(QStringLiteral("before"));
        form->Gauges[1]->setEnabled(false);
        SetFwVersion(c.fwVersion);
        FirmwareFile.FirmwareFileOk = c.fileOk ? 1 : 0;
        FirmwareFile.FwBaseAddr = 0x2000;
        FirmwareFile.FwEndAddr = 0x6000;
        // Older content behind a short answer must not be taken for its name.
        SlotBuffers[1].PacketBuf.fill('A');
        Receive(c.packet, 1);
        ExpectOutcome(c.outcome, 1, QString::fromLatin1(c.name));
    }
}

TEST_F(IdentifyTest, FrameThatDoesNotDecodeIsIgnored) {
    SlotState[2].SlotOperation = opIdle;
    const uint8_t frames[][12] = {
        {0xC0, 0x4B, 0x56, 0x51, 0x05, 0xC0},                 // shorter than a packet
        {0xC0, 0x4B, 0x56, 0xDB, 0x41, 0x05, 0, 0, 0, 0xC0},  // bad escape
    };
    const uint16_t lengths[] = {6, 10};
    for (int i = 0; i < 2; ++i) {
        // The raw bytes are copied without encoding, so the handler meets frames that fail to
        // decode.
        std::memcpy(SlotBuffers[2].FrameBuf.data(), frames[i], lengths[i]);
        HandleIdentifyAnswer(lengths[i], 2);
        // Unlike an answer that names no programmer, a frame that does not decode logs nothing and
        // changes no state.
        ExpectOutcome(Outcome::Ignored, 2, QString());
    }
}

TEST_F(IdentifyTest, EachFrameThatNamesNoProgrammerIsReported) {
    Receive(AnswerPacket("OtherDevice V1.0"), 3);
    Receive(AnswerPacket("Tavrin410KVQ V1.20", 0), 3);
    // No line is suppressed as a repeat: two frames give two identical lines.
    EXPECT_EQ(LogTexts(),
              (QStringList{QStringLiteral("C4: 未找到设备!"), QStringLiteral("C4: 未找到设备!")}));
}

TEST_F(IdentifyTest, PanelShowsTheLatestIdentification) {
    Receive(AnswerPacket("Tavrin410KVQ V1.20"), 0);
    Receive(AnswerPacket("Tavrin410KVQ-X V2.0"), 2);
    EXPECT_EQ(form->InfoPanel->text(), QStringLiteral("Tavrin410KVQ-X V2.0"));
    EXPECT_EQ(SlotState[0].SlotConnected, 1);
    EXPECT_EQ(SlotState[2].SlotConnected, 1);
    // Slot 1 received nothing, so it stays disconnected with its gauge disabled.
    EXPECT_EQ(SlotState[1].SlotConnected, 0);
    EXPECT_FALSE(form->Gauges[1]->isEnabled());
}

// Character-wise: "V1.10" is older than "V1.9" because '1' < '9'. "V1.2" and "V1.20" need no
// upgrade either way. An empty file version never asks for one, and a name without a version
// always does when the file has one. Only the first version after the name counts, so "V1.0" in
// the last two rows.
TEST(CompareFwVersion, ComparesVersionTextsNotNumbers) {
    const struct {
        const char* name;
        const char* fwVersion;
        uint8_t expected;
    } cases[] = {
        {"Tavrin410KVQ V1.10", "V1.9", kFwUpgradeNeeded},
        {"Tavrin410KVQ V1.2", "V1.20", 0},
        {"Tavrin410KVQ V1.20", "V1.2", 0},
        {"Tavrin410KVQ V1.20", "V1.20", 0},
        {"Tavrin410KVQ V1.20", "V1.21", kFwUpgradeNeeded},
        {"Tavrin410KVQ V0.9", "", 0},
        {"Tavrin410KVQ", "V1.20", kFwUpgradeNeeded},
        {"Tavrin410KVQ", "", 0},
        {"Tavrin410KVQ-V9 V1.0", "V1.1", kFwUpgradeNeeded},
        {"Tavrin410KVQ V1.0 V9.9", "V1.1", kFwUpgradeNeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.fwVersion);
        SetFwVersion(c.fwVersion);
        EXPECT_EQ(CompareFwVersion(c.name), c.expected);
    }
    // FirmwareFile is shared, so the version is cleared for later tests.
    SetFwVersion("");
}

}  // namespace
