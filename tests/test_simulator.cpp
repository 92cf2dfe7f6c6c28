// The senders against the programmer simulator over pseudo-terminals: every command is
// answered as a programmer answers it, and every fault can be injected.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "link/CommandPackets.h"
#include "link/FrameCodec.h"
#include "link/OtpWrite.h"
#include "link/ResultMessages.h"
#include "platform/SerialPort.h"
#include "support/EventWait.h"
#include "target/ConfigRecord.h"
#include "target/ObjectFiles.h"
#include "target/RandomGen.h"
#include "target/SharedRecords.h"
#include "tools/kvqsim/KvqSim.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One program-side port: a TComm on the simulator's terminal, collecting frames.
struct TProgramPort {
    // The TComm is kept behind a unique_ptr so that its address, which the fixture stores as a
    // slot's SlotComm, stays fixed.
    std::unique_ptr<TComm> comm = std::make_unique<TComm>();
    // Bytes can arrive in pieces; the cutter buffers them until a whole frame is there.
    TFrameCutter cutter;
    std::vector<Bytes> frames;  // decoded, in arrival order
    bool hungUp = false;

    // The connected lambdas capture this, so a TProgramPort must not move after Open; the
    // fixture's std::array keeps them in place.
    void Open(const QString& path) {
        comm->CommName = path;
        comm->OpenPort();
        QObject::connect(comm.get(), &TComm::OnReceiveData,
                         [this](const uint8_t* b, uint16_t n) { Take(b, n); });
        QObject::connect(comm.get(), &TComm::OnRequestHangup, [this] { hungUp = true; });
    }
    // DecodeFrame writes no more than the encoded frame's size, so the packet is first sized to
    // the frame and then cut to the decoded length. A frame that fails decoding is reported as a
    // test failure but is still stored, so later counts stay aligned.
    void Take(const uint8_t* b, uint16_t n) {
        cutter.Append(b, n);
        QByteArray frame;
        while (cutter.Next(frame)) {
            Bytes packet(static_cast<size_t>(frame.size()));
            uint16_t length = 0;
            const uint8_t code =
                DecodeFrame(reinterpret_cast<const uint8_t*>(frame.constData()),
                            static_cast<uint16_t>(frame.size()), packet.data(), length);
            EXPECT_EQ(code, ResOk);
            packet.resize(length);
            frames.push_back(packet);
        }
    }
};

// Each SimulatorTest starts from reset shared records and a 16 KiB HC32F460KETA chip. The
// simulator has two ports, each paired with a program-side TProgramPort.
class SimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedRecords(true);
        ChipParams.ChipName = QStringLiteral("HC32F460KETA");
        ChipParams.ProgTypeCode = 0x1C;
        ChipParams.ChipSeriesCode = 0x40;
        ChipParams.ChipModelIndex = 5;
        ChipParams.ProgSizeKB = 16;
        // i * 5 repeats every 256 bytes, and i >> 9 changes the pattern every 512 bytes, so a
        // block read or written at the wrong KiB does not match by chance.
        for (uint32_t i = 0; i < 64 * 1024; ++i) {
            TargetImages.FlashImage[i] = static_cast<uint8_t>(i * 5 + (i >> 9));
        }
        // Storing each TComm as the slot's SlotComm makes the Send functions for slot s write to
        // that simulator port.
        sim = std::make_unique<TKvqSim>(2);
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(sim->Port(s)->IsOpen());
            ports[s].Open(sim->Port(s)->DevicePath());
            SlotState[s].SlotComm = ports[s].comm.get();
        }
    }
    void TearDown() override {
        for (auto& p : ports) p.comm->ClosePort();
        ResetSharedRecords(true);
    }

    // The next frame that slot s receives; fails the test when none comes.
    Bytes Answer(int s = 0) {
        auto& p = ports[s];
        const size_t seen = taken[s];
        EXPECT_TRUE(WaitFor([&] { return p.frames.size() > seen; })) << "no answer on slot " << s;
        if (p.frames.size() <= seen) return {};
        ++taken[s];
        return p.frames[seen];
    }
    // The answer code of the next frame, after its check word has been tested.
    uint8_t AnswerCode(int s = 0) {
        const Bytes a = Answer(s);
        if (a.size() < 10) return 0xFF;
        return CheckAnswerPacket(a.data(), static_cast<uint16_t>(a.size()));
    }
    // True when the simulator took in a packet and sent nothing within a while.
    bool HandledSilently(int s, int packetsBefore) {
        if (!WaitFor([&] { return sim->Port(s)->PacketsReceived() > packetsBefore; })) return false;
        WaitFor([] { return false; }, 150);
        return ports[s].frames.size() == taken[s];
    }
    Bytes FlashOf(int s, size_t from, size_t count) {
        const auto& f = sim->Port(s)->Chip().Flash;
        return Bytes(f.begin() + from, f.begin() + from + count);
    }
    static Bytes ImageAt(size_t from, size_t count) {
        return Bytes(TargetImages.FlashImage.begin() + from,
                     TargetImages.FlashImage.begin() + from + count);
    }
    // Programs the whole chip through the senders, block by block.
    void ProgramChip(int s) {
        for (uint16_t kb = 0; kb < ChipParams.ProgSizeKB; kb += 4) {
            SlotState[s].SlotBlockIndex = kb;
            SendProgramBlock(s);
            ASSERT_EQ(AnswerCode(s), ResOk) << "block " << kb;
        }
    }

    std::unique_ptr<TKvqSim> sim;
    std::array<TProgramPort, 2> ports;
    std::array<size_t, 2> taken{};
};

// The ten bytes are written as they stand, without EncodeFrame.
void SendIdentifyRequest(TComm& comm) {
    const uint8_t request[10] = {
        0xC0, IdentifyMarker[0], IdentifyMarker[1], IdentifyMarker[2], 0xC0, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF};
    comm.WritePortData(request, sizeof request);
}

// The answer echoes the marker in bytes 0 to 2, holds the name length in byte 3, the name from
// byte 22 and a zero byte after it. Port 0 keeps its default name; port 1 is given another one.
TEST_F(SimulatorTest, IdentifyAnswerEchoesMarkerAndCarriesEachPortsName) {
    sim->Port(1)->SetDeviceName(QStringLiteral("Tavrin410KVQ-X V2.0"));
    const struct {
        int slot;
        QByteArray name;
    } cases[] = {{0, "Tavrin410KVQ V1.20"}, {1, "Tavrin410KVQ-X V2.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        SendIdentifyRequest(*ports[c.slot].comm);
        const Bytes a = Answer(c.slot);
        const size_t n = static_cast<size_t>(c.name.size());
        ASSERT_GE(a.size(), 23 + n);
        EXPECT_EQ(Bytes(a.begin(), a.begin() + 3),
                  Bytes(std::begin(IdentifyMarker), std::end(IdentifyMarker)));
        EXPECT_EQ(a[3], n);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(a.data()) + 22, static_cast<int>(n)),
                  c.name);
        EXPECT_EQ(a[22 + n], 0);
    }
}

TEST_F(SimulatorTest, RamLoaderIsKeptAndAnswered) {
    SendDownloadRamCode(0);
    EXPECT_EQ(AnswerCode(), ResOk);
    const auto& store = sim->Port(0)->Store();
    EXPECT_TRUE(store.RamCodeLoaded);
    // The simulator keeps exactly the payload that slot 0's packet carried from byte 8 on.
    EXPECT_TRUE(std::equal(store.RamCode.begin(), store.RamCode.end(),
                           SlotBuffers[0].PacketBuf.begin() + 8));
}

TEST_F(SimulatorTest, ConfigurationDownloadIsUnmaskedCheckedAndKept) {
    for (int i = 0; i < 4096; ++i) TargetImages.DataAreaImage[i] = static_cast<uint8_t>(i * 11);
    // With ChipHasOtp 0x80 the simulator also keeps the first 528 bytes of the data area as
    // ConfigOtp; with 0 it keeps none.
    for (uint8_t hasOtp : {uint8_t{0}, uint8_t{0x80}}) {
        SCOPED_TRACE(hasOtp);
        ChipParams.ChipHasOtp = hasOtp;
        SeedRandom(77);
        SlotState[0].SlotPhase = 0;
        SendDownloadStep(0);
        ASSERT_EQ(AnswerCode(), ResOk);
        // Reseeding with the same value makes BuildConfigRecord(1) rebuild, in slot 1's buffer,
        // the record that slot 0 sent. The simulator's unmasked copy is then compared with that
        // payload.
        SeedRandom(77);
        BuildConfigRecord(1);
        const auto& store = sim->Port(0)->Store();
        ASSERT_TRUE(store.ConfigLoaded);
        EXPECT_TRUE(std::equal(store.ConfigRecord.begin(), store.ConfigRecord.end(),
                               SlotBuffers[1].PacketBuf.begin() + 8));
        const Bytes otp(TargetImages.DataAreaImage.begin(),
                        TargetImages.DataAreaImage.begin() + (hasOtp ? 528 : 0));
        EXPECT_EQ(store.ConfigOtp, otp);
    }
}

// Phase 1 sends image blocks; blocks at KiB 0, 4 and 16 make the kept image 20 KiB long, up to the
// end of the last block. The gap from 8 to 16 KiB is not compared.
TEST_F(SimulatorTest, ImageBlocksAreKeptAtTheirKib) {
    SlotState[0].SlotPhase = 1;
    for (uint16_t kb : {uint16_t{0}, uint16_t{4}, uint16_t{16}}) {
        SlotState[0].SlotBlockIndex = kb;
        SendDownloadStep(0);
        ASSERT_EQ(AnswerCode(), ResOk);
    }
    const auto& image = sim->Port(0)->Store().Image;
    ASSERT_EQ(image.size(), 20u * 1024);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 8192), ImageAt(0, 8192));
    EXPECT_EQ(Bytes(image.begin() + 16384, image.end()), ImageAt(16384, 4096));
}

TEST_F(SimulatorTest, ProgramWritesFlashWithTheSerialNumber) {
    ProductionSettings.SerialOn = 0x0F;
    ProductionSettings.SerialAddr = 0x1004;
    ProductionSettings.SerialValue[1] = 0x00A1B2C3;
    std::fill(TargetImages.FlashImage.begin() + 0x1004, TargetImages.FlashImage.begin() + 0x1008,
              0xFF);
    ProgramChip(0);
    Bytes expected = ImageAt(0, 16 * 1024);
    // The serial value 0x00A1B2C3 is written low byte first at 0x1004: C3, B2, A1, 00.
    expected[0x1004] = 0xC3;
    expected[0x1005] = 0xB2;
    expected[0x1006] = 0xA1;
    expected[0x1007] = 0x00;
    EXPECT_EQ(FlashOf(0, 0, 16 * 1024), expected);
}

TEST_F(SimulatorTest, BlankCheckAnswersFromTheFlashAndEraseClearsIt) {
    SendCommand(CmdChipOp, SubBlankCheck, 0);
    EXPECT_EQ(AnswerCode(), ResOk);
    ProgramChip(0);
    SendCommand(CmdChipOp, SubBlankCheck, 0);
    // Once programmed, the chip is no longer blank and the answer code is 0x15, the same code the
    // simulator gives after SetChipNotBlank.
    EXPECT_EQ(AnswerCode(), 0x15);
    SendCommand(CmdChipOp, SubErase, 0);
    EXPECT_EQ(AnswerCode(), ResOk);
    EXPECT_EQ(FlashOf(0, 0, 16 * 1024), Bytes(16 * 1024, 0xFF));
    SendCommand(CmdChipOp, SubBlankCheck, 0);
    EXPECT_EQ(AnswerCode(), ResOk);
}

TEST_F(SimulatorTest, ReadBackGivesFourKibOfFlashAndErasedBytesPastTheChip) {
    ProgramChip(0);
    for (uint16_t kb : {uint16_t{4}, uint16_t{16}}) {
        SCOPED_TRACE(kb);
        SlotState[0].SlotBlockIndex = kb;
        SendReadBack(0);
        const Bytes a = Answer();
        // A read-back answer is 4106 bytes: 8 header bytes, 4096 data bytes and a 2-byte check
        // word. KiB 16 lies past the 16 KiB chip, so it reads as 0xFF.
        ASSERT_EQ(a.size(), 4106u);
        EXPECT_EQ(CheckAnswerPacket(a.data(), 4106), ResOk);
        const Bytes expected = kb < 16 ? ImageAt(kb * 1024u, 4096) : Bytes(4096, 0xFF);
        EXPECT_EQ(Bytes(a.begin() + 8, a.begin() + 4104), expected);
    }
}

TEST_F(SimulatorTest, OptionBytesAreWrittenAndReadOptionBytesIsAnswered) {
    for (int i = 0; i < 128; ++i) TargetImages.OptionBytes[i] = static_cast<uint8_t>(i + 1);
    SendWriteOptionBytes(0);
    EXPECT_EQ(AnswerCode(), ResOk);
    const auto& ob = sim->Port(0)->Chip().OptionBytes;
    EXPECT_TRUE(std::equal(ob.begin(), ob.end(), TargetImages.OptionBytes.begin()));
    SendCommand(CmdChipOp, SubReadOptionBytes, 0);
    EXPECT_EQ(AnswerCode(), ResOk);
}

TEST_F(SimulatorTest, ChipIdIsTwelveBytesOfUid) {
    SendCommand(CmdChipOp, SubReadChipId, 0);
    const Bytes a = Answer();
    ASSERT_EQ(a.size(), 22u);
    EXPECT_EQ(CheckAnswerPacket(a.data(), 22), ResOk);
    const auto& uid = sim->Port(0)->Chip().Uid;
    EXPECT_EQ(Bytes(a.begin() + 8, a.begin() + 20), Bytes(uid.begin(), uid.end()));
}

TEST_F(SimulatorTest, ReadAtAddressGivesReadLengthBytes) {
    ChipParams.FlashStartAddr = 0x08000000;
    ProgramChip(0);
    // The address is taken relative to FlashStartAddr, so 0x08000010 is image offset 0x10. The
    // answer is 42 = 8 + 32 + 2 bytes.
    ReadRequest.ReadAddr = 0x08000010;
    ReadRequest.ReadLength = 32;
    SendReadAddress(CmdChipOp, SubReadAddress, 0);
    const Bytes a = Answer();
    ASSERT_EQ(a.size(), 42u);
    EXPECT_EQ(CheckAnswerPacket(a.data(), 42), ResOk);
    EXPECT_EQ(Bytes(a.begin() + 8, a.begin() + 40), ImageAt(0x10, 32));
}

TEST_F(SimulatorTest, OtpWriteOtpReadAndResetSendNothing) {
    for (int i = 0; i < 4096; ++i) TargetImages.DataAreaImage[i] = static_cast<uint8_t>(i ^ 0x3C);
    int before = sim->Port(0)->PacketsReceived();
    // OTP write, OTP read and programmer reset are received but never answered, so they are
    // checked through HandledSilently and the simulator's store.
    SendWriteOtp(0);
    ASSERT_TRUE(HandledSilently(0, before));
    const auto& otp = sim->Port(0)->Chip().Otp;
    EXPECT_TRUE(std::equal(otp.begin(), otp.begin() + 528, TargetImages.DataAreaImage.begin()));

    before = sim->Port(0)->PacketsReceived();
    SendCommand(CmdReadOtpBlock, 0, 0);
    EXPECT_TRUE(HandledSilently(0, before));

    before = sim->Port(0)->PacketsReceived();
    SendResetProgrammer(0);
    EXPECT_TRUE(HandledSilently(0, before));
    EXPECT_EQ(sim->Port(0)->Store().ResetCount, 1);
}

TEST_F(SimulatorTest, FirmwareBlockGetsAStatusAnswer) {
    // A firmware block of 0x800 bytes at 0x2400. Its status answer is 11 bytes: 8 header bytes,
    // one status byte and the check word.
    PutPacketHeader(CmdFirmwareBlock, 0x2400, 0x800, 0);
    std::fill(SlotBuffers[0].PacketBuf.begin() + 8, SlotBuffers[0].PacketBuf.begin() + 0x808, 0x5A);
    FinishPacket(0x800, 0);
    const Bytes a = Answer();
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(CheckAnswerPacket(a.data(), 11), ResOk);
    EXPECT_EQ(sim->Port(0)->Store().FirmwareBlocks, 1);
    EXPECT_EQ(sim->Port(0)->Store().LastFirmwareAddr, 0x2400);
    // Block index 0 at the address of block 1, unmasked groups: not taken as firmware.
    EXPECT_TRUE(sim->Port(0)->Store().Firmware.empty());
}

// Each builder leaves a 74-byte packet (8 + 64 + 2) in slot 0's buffer. The packet length is
// rebuilt from the payload length in header bytes 6 and 7, then encoded and written by hand.
TEST_F(SimulatorTest, FaultyPacketsGetTheirResultCodes) {
    const struct {
        const char* name;
        std::function<void()> build;  // leaves a 74-byte packet in slot 0's buffer
        uint8_t code;
    } cases[] = {
        {"wrong check word",
         [] {
             SendCommand(CmdChipOp, SubErase, 0);
             // Byte 72 is the first byte of the check word, so flipping one of its bits spoils
             // only the check.
             SlotBuffers[0].PacketBuf[72] ^= 0x01;
         },
         ResBadCheck},
        {"unknown command",
         [] {
             PutPacketHeader(0x42, 0, kCommandPayload, 0);
             PutControlBlock(8, 0);
             FinishPacket(kCommandPayload, 0);
         },
         ResUnrecognizedCommand},
        {"unknown sub-code", [] { SendCommand(CmdChipOp, 0x77, 0); }, ResUnrecognizedCommand},
        {"image block past the image",
         [] { SendDownloadImageBlock(CmdDownloadImageBlock, 4096, 0); }, ResAddressOutOfRange},
    };
    SlotState[0].SlotComm = nullptr;  // the frames go out below
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.build();
        const uint16_t length = static_cast<uint16_t>(
            10 + (SlotBuffers[0].PacketBuf[6] | (SlotBuffers[0].PacketBuf[7] << 8)));
        const uint16_t frameLength =
            EncodeFrame(SlotBuffers[0].PacketBuf.data(), SlotBuffers[0].TxEncBuf.data(), length);
        ports[0].comm->WritePortData(SlotBuffers[0].TxEncBuf.data(), frameLength);
        EXPECT_EQ(AnswerCode(), c.code);
    }
}

// Slot 1's chip is not blank while slot 0's is, so each port answers from its own chip.
TEST_F(SimulatorTest, AnswersArePerPort) {
    sim->Port(1)->SetChipNotBlank();
    SendCommand(CmdChipOp, SubBlankCheck, 0);
    SendCommand(CmdChipOp, SubBlankCheck, 1);
    EXPECT_EQ(AnswerCode(0), ResOk);
    EXPECT_EQ(AnswerCode(1), 0x15);
}

TEST_F(SimulatorTest, WrongCheckWordOnTheNthAnswerOrOnEvery) {
    // Only the second answer gets a bad check word; the third is correct again. SetBadCheckEvery
    // then spoils every later answer, whatever its command.
    sim->Port(0)->SetBadCheckOnAnswer(2);
    for (uint8_t expected : {ResOk, ResBadCheck, ResOk}) {
        SendCommand(CmdChipOp, SubErase, 0);
        EXPECT_EQ(AnswerCode(), expected);
    }
    sim->Port(0)->SetBadCheckEvery(true);
    SendCommand(CmdChipOp, SubErase, 0);
    EXPECT_EQ(AnswerCode(), ResBadCheck);
    SendCommand(CmdChipOp, SubReadChipId, 0);
    EXPECT_EQ(AnswerCode(), ResBadCheck);
}

TEST_F(SimulatorTest, SilentCommandIsNeitherAnsweredNorActedOn) {
    // The silenced erase is neither answered nor carried out: the chip stays not blank, so the
    // blank check still answers 0x15.
    sim->Port(0)->SetSilent({CmdChipOp, SubErase});
    sim->Port(0)->SetChipNotBlank();
    const int before = sim->Port(0)->PacketsReceived();
    SendCommand(CmdChipOp, SubErase, 0);
    EXPECT_TRUE(HandledSilently(0, before));
    SendCommand(CmdChipOp, SubBlankCheck, 0);
    EXPECT_EQ(AnswerCode(), 0x15);
}

TEST_F(SimulatorTest, ProtectedChipRefusesUntilErased) {
    // A protected chip answers blank check, read-back and programming with the protection code. An
    // erase succeeds and lifts the protection, so the blank check after it answers ResOk.
    for (uint8_t code : {ResWriteProtected, ResReadProtected}) {
        SCOPED_TRACE(code);
        sim->Port(0)->SetProtected(code);
        SendCommand(CmdChipOp, SubBlankCheck, 0);
        EXPECT_EQ(AnswerCode(), code);
        SendReadBack(0);
        EXPECT_EQ(AnswerCode(), code);
        SendProgramBlock(0);
        EXPECT_EQ(AnswerCode(), code);
        SendCommand(CmdChipOp, SubErase, 0);
        EXPECT_EQ(AnswerCode(), ResOk);
        SendCommand(CmdChipOp, SubBlankCheck, 0);
        EXPECT_EQ(AnswerCode(), ResOk);
    }
}

TEST_F(SimulatorTest, ChosenResultCodeForACommand) {
    // The chosen code is answered without programming, so the flash stays erased at 0xFF.
    sim->Port(0)->SetResultFor({CmdProgramBlock}, 0x2C);
    SendProgramBlock(0);
    EXPECT_EQ(AnswerCode(), 0x2C);
    EXPECT_EQ(FlashOf(0, 0, 4096), Bytes(4096, 0xFF));
    SendCommand(CmdChipOp, SubErase, 0);  // other commands as usual
    EXPECT_EQ(AnswerCode(), ResOk);
}

TEST_F(SimulatorTest, ReadBackDiffersAtTheChosenAddress) {
    ChipParams.FlashStartAddr = 0x08000000;
    ProgramChip(0);
    // 0x08001234 minus the flash start 0x08000000 is offset 0x1234. That offset lies in the block
    // at KiB 4 (4096 to 8191), at 0x234 within the block, where the read-back byte comes back
    // inverted.
    sim->Port(0)->SetReadBackDiff(0x08001234);
    SlotState[0].SlotBlockIndex = 4;
    SendReadBack(0);
    const Bytes a = Answer();
    ASSERT_EQ(CheckAnswerPacket(a.data(), static_cast<uint16_t>(a.size())), ResOk);
    Bytes expected = ImageAt(4096, 4096);
    expected[0x234] ^= 0xFF;
    EXPECT_EQ(Bytes(a.begin() + 8, a.begin() + 4104), expected);
}

// The program's side is watched through plain descriptors here: what a hang-up looks
// like on the terminal, independent of the port component.
TEST_F(SimulatorTest, HangUpClosesTheTerminalsFarSide) {
    int fd[2];
    for (int s = 0; s < 2; ++s) {
        ports[s].comm->ClosePort();
        fd[s] = ::open(qPrintable(sim->Port(s)->DevicePath()), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd[s], 0);
    }
    bool signalled = false;
    QObject::connect(sim->Port(0), &TSimPort::HungUp, [&] { signalled = true; });
    sim->Port(0)->HangUp();
    EXPECT_TRUE(signalled);
    EXPECT_FALSE(sim->Port(0)->IsOpen());
    char byte = 0;
    // After the hang-up the far side reads end of file and writes fail with EIO.
    EXPECT_EQ(::read(fd[0], &byte, 1), 0);  // end of file
    EXPECT_EQ(::write(fd[0], "x", 1), -1);
    EXPECT_EQ(errno, EIO);

    // After its first answer: that answer reaches the program, the next packet hangs up.
    sim->Port(1)->SetHangUpAfter(1);
    SlotState[1].SlotComm = nullptr;
    auto sendErase = [&] {
        SendCommand(CmdChipOp, SubErase, 1);
        const uint16_t length =
            EncodeFrame(SlotBuffers[1].PacketBuf.data(), SlotBuffers[1].TxEncBuf.data(), 74);
        return ::write(fd[1], SlotBuffers[1].TxEncBuf.data(), length) == length;
    };
    ASSERT_TRUE(sendErase());
    // The probe only collects frames here; its TComm is never opened.
    TProgramPort probe;
    ASSERT_TRUE(WaitFor([&] {
        uint8_t chunk[64];
        const ssize_t n = ::read(fd[1], chunk, sizeof chunk);
        if (n > 0) probe.Take(chunk, static_cast<uint16_t>(n));
        return !probe.frames.empty();
    }));
    // An erase answer is 11 bytes long.
    EXPECT_EQ(CheckAnswerPacket(probe.frames[0].data(), 11), ResOk);
    EXPECT_TRUE(sim->Port(1)->IsOpen());
    ASSERT_TRUE(sendErase());
    EXPECT_TRUE(WaitFor([&] { return !sim->Port(1)->IsOpen(); }));
    EXPECT_EQ(::read(fd[1], &byte, 1), 0);
    for (int f : fd) ::close(f);
}

TEST_F(SimulatorTest, ProgressReportsComeBeforeProgramAnswers) {
    sim->Port(0)->SetProgressReports(true);
    SlotState[0].SlotBlockIndex = 4;
    SendProgramBlock(0);
    const Bytes report = Answer();
    ASSERT_GE(report.size(), 8u);
    // A progress report frame comes before the program answer. Its eight bytes sum to zero modulo
    // 256, which the loop below checks.
    EXPECT_EQ(Bytes(report.begin(), report.begin() + 7),
              (Bytes{0xFD, 0x40, 0x00, 0x04, 0x00, 0x10, 0x00}));
    uint8_t sum = 0;
    for (int i = 0; i < 8; ++i) sum = static_cast<uint8_t>(sum + report[i]);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(AnswerCode(), ResOk);
}

TEST_F(SimulatorTest, PortClosedAndOpenedAgainStillAnswers) {
    // Closing the program's side does not close the simulator's port, and after reopening the port
    // answers without a hang-up.
    ports[0].comm->ClosePort();
    WaitFor([] { return false; }, 100);
    EXPECT_TRUE(sim->Port(0)->IsOpen());
    ports[0].comm->OpenPort();
    SendCommand(CmdChipOp, SubErase, 0);
    EXPECT_EQ(AnswerCode(), ResOk);
    EXPECT_FALSE(ports[0].hungUp);
}

TEST(SimulatorSetup, FourPortsWrittenAsConfigurationFile) {
    TKvqSim sim(4);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ConfigTvk.ini"));
    ASSERT_TRUE(sim.WriteIni(ini));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[1], QStringLiteral("[Connection]"));
    EXPECT_EQ(lines[2], QStringLiteral("TOTDEV=4"));
    QStringList paths = sim.DevicePaths();
    // removeDuplicates works on a copy and returns how many entries it dropped, so 0 means all
    // four paths are different.
    EXPECT_EQ(QStringList(paths).removeDuplicates(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(paths[i].startsWith(QStringLiteral("/dev/pts/")));
        EXPECT_EQ(lines[3 + i], QStringLiteral("DEV%1=%2").arg(i + 1).arg(paths[i]));
    }
}

TEST(SimulatorProgram, PrintsItsPortsAndAnswersOnThem) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ConfigTvk.ini"));
    QProcess sim;
    // The program prints one device path per line; --name2 gives port 2 the name checked below.
    sim.start(qEnvironmentVariable("TVK_BINARY_DIR", QStringLiteral(TVK_BINARY_DIR)) +
                  QStringLiteral("/tools/kvqsim/kvqsim"),
              {QStringLiteral("--ports"), QStringLiteral("2"), QStringLiteral("--ini"), ini,
               QStringLiteral("--name2"), QStringLiteral("Tavrin410QL V3.0")});
    ASSERT_TRUE(sim.waitForStarted());
    QStringList paths;
    ASSERT_TRUE(WaitFor([&] {
        sim.waitForReadyRead(10);
        while (sim.canReadLine()) paths << QString::fromLocal8Bit(sim.readLine()).trimmed();
        return paths.size() == 2;
    }));
    EXPECT_TRUE(QFile::exists(ini));

    TProgramPort port;
    port.Open(paths[1]);
    SendIdentifyRequest(*port.comm);
    ASSERT_TRUE(WaitFor([&] { return !port.frames.empty(); }));
    const Bytes& a = port.frames[0];
    ASSERT_GE(a.size(), 23u + 16);
    // The 16 bytes from offset 22 are the name given with --name2.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(a.data()) + 22, 16), "Tavrin410QL V3.0");
    port.comm->ClosePort();
    sim.kill();
    sim.waitForFinished();
}

}  // namespace
