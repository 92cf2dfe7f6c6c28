#pragma once
// A stand-in for Tavrin410KVQ programmers, one per pseudo-terminal, for tests and
// demonstrations. It runs on the Qt event loop of the thread that creates it, so a test
// can run it next to the real main window; the kvqsim executable wraps the same classes.
//
// Each port answers the identify request with its device name, and every command packet
// with exactly one answer (none for reset, OTP write and OTP read), over a simulated chip
// (flash of the model's size, option bytes, OTP data, UID) and the programmer's own store
// (configuration record, image, RAM loader). Faults can be injected per port.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

// Cuts frames (start delimiter to end delimiter) out of a byte stream; bytes between
// frames are passed over, and of two delimiters in a row the second one starts a frame.
class TFrameCutter {
  public:
    void Append(const uint8_t* bytes, uint32_t count);
    // The next complete frame, delimiters included; false while none is complete.
    bool Next(QByteArray& frame);
    void Clear() { held_.clear(); }

  private:
    QByteArray held_;
};

// The chip in the socket of a simulated programmer.
struct TSimChip {
    uint16_t SizeKB = 128;        // taken from the control block of every packet
    uint32_t FlashStartAddr = 0;  // likewise
    std::vector<uint8_t> Flash;   // SizeKB KiB, erased value 0xFF
    std::array<uint8_t, 128> OptionBytes{};
    std::array<uint8_t, 4096> Otp{};
    std::array<uint8_t, 12> Uid{};
    uint8_t ProtectCode = 0;  // 0x10 or 0x13 while protected, else 0
};

// What a programmer keeps of the downloads and what it has been sent.
struct TSimStore {
    std::array<uint8_t, 4096> RamCode{};
    bool RamCodeLoaded = false;
    std::array<uint8_t, 512> ConfigRecord{};  // unmasked
    bool ConfigLoaded = false;
    std::vector<uint8_t> ConfigOtp;  // the 528 OTP bytes of a 0x610 download
    std::vector<uint8_t> Image;      // downloaded image, from offset 0
    int ResetCount = 0;
    int FirmwareBlocks = 0;
    uint16_t LastFirmwareAddr = 0;
    // The firmware image as unmasked from the blocks, from FwBaseAddr on; the fourth byte
    // of every group is not sent and stays 0xFF.
    std::vector<uint8_t> Firmware;
};

// A command, with the sub-code for 0x93 or the address of one firmware block for 0xB7;
// Sub < 0 matches every packet of the command.
struct TSimCommand {
    uint8_t Cmd = 0;
    int Sub = -1;
};

class TSimPort : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kDefaultName = "Tavrin410KVQ V1.20";

    explicit TSimPort(int index, QObject* parent = nullptr);
    ~TSimPort() override;

    bool IsOpen() const { return master_ >= 0; }
    // The pseudo-terminal's device path, for the program side ("/dev/pts/N").
    QString DevicePath() const { return path_; }

    void SetDeviceName(const QString& name) { name_ = name; }
    QString DeviceName() const { return name_; }
    // Progress reports (step "program") before every program block answer.
    void SetProgressReports(bool on) { progress_ = on; }
    // The firmware version that an upgrade brings: after firmware blocks from index 0 on
    // without a gap and then the reset, the port names itself "Tavrin410KVQ " + version.
    // Empty (the default): the name stays.
    void SetUpgradeVersion(const QString& version) { upgradeVersion_ = version; }
    // Sends one progress report now; the check byte makes the eight bytes sum to 0.
    void SendProgressReport(uint8_t step, uint8_t status, uint16_t lo, uint16_t hi);
    // After the reset that ends a download, the programmer works alone on this many chips,
    // all good, one every 50 ms: each is reported with the serial number it got (the
    // downloaded record's, moving on by its step) when the record's serial numbers are on.
    void SetAloneChips(int count) { aloneChips_ = count; }

    // ---- faults ----
    // A wrong check word on answer number n (counted from 1 over the port's life; 0 off).
    void SetBadCheckOnAnswer(int n) { badCheckOn_ = n; }
    void SetBadCheckEvery(bool on) { badCheckEvery_ = on; }
    // The command is taken in and neither acted on nor answered.
    void SetSilent(TSimCommand c) { silent_.push_back(c); }
    // Data in the flash (not blank until erased).
    void SetChipNotBlank();
    // A protected chip: blank check, program and read-back answer the code until erased.
    void SetProtected(uint8_t code) { chip_.ProtectCode = code; }
    // The command is answered with a status answer of this code and not acted on.
    void SetResultFor(TSimCommand c, uint8_t code) { results_.push_back({c, code}); }
    // Read-back data differ from the flash at this chip address.
    void SetReadBackDiff(uint32_t address) { readBackDiff_ = address; }
    // Closes the terminal's far side now, as an unplugged programmer does.
    void HangUp();
    // Hangs up when a frame comes after answer number n has been sent (0 off).
    void SetHangUpAfter(int n) { hangUpAfter_ = n; }
    void ClearFaults();

    TSimChip& Chip() { return chip_; }
    TSimStore& Store() { return store_; }
    int AnswersSent() const { return answers_; }
    int PacketsReceived() const { return packets_; }
    // The last packet received (decoded), identify requests included.
    QByteArray LastPacket() const { return last_; }

  signals:
    // After an identify request or a command packet has been handled.
    void IdentifyHandled();
    void PacketHandled(uint8_t Cmd);
    void HungUp();

  private:
    struct TResultFault {
        TSimCommand Command;
        uint8_t Code;
    };

    void ReadMaster();
    void FlushPending();
    void HandleFrame(const QByteArray& frame);
    void HandlePacket(const uint8_t* p, uint16_t n);
    void HandleChipOp(const uint8_t* p);
    void AnswerIdentify();
    void AdoptControlBlock(const uint8_t* block);

    void HandleRamCode(const uint8_t* p, uint16_t length);
    void HandleConfig(const uint8_t* p, uint16_t length);
    void HandleImageBlock(const uint8_t* p, uint16_t length);
    // Takes a firmware block in; false when its layout or masking is not the upgrade's.
    bool TakeFirmwareBlock(const uint8_t* p, uint16_t length);
    void HandleProgram(const uint8_t* p);
    void HandleReadBack(const uint8_t* p);
    void HandleReadAddress(const uint8_t* p);
    void HandleWriteOtp(const uint8_t* p);

    void WorkAlone();
    void ReportAloneChip();

    void SendStatus(const uint8_t* request, uint8_t code);
    void SendData(const uint8_t* request, const uint8_t* data, uint16_t count);
    void SendPacket(QByteArray packet, bool countAsAnswer);
    void Write(const QByteArray& bytes);

    bool Matches(const TSimCommand& c, const uint8_t* p) const;
    uint8_t ChipByte(uint32_t address) const;

    int index_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
    QString name_ = QString::fromLatin1(kDefaultName);
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray pending_;
    TFrameCutter cutter_;

    TSimChip chip_;
    TSimStore store_;
    int answers_ = 0;
    int packets_ = 0;
    QByteArray last_;
    bool progress_ = false;
    int aloneChips_ = 0;
    int aloneLeft_ = 0;  // chips of the present lone work still to come

    int badCheckOn_ = 0;
    bool badCheckEvery_ = false;
    std::vector<TSimCommand> silent_;
    std::vector<TResultFault> results_;
    std::optional<uint32_t> readBackDiff_;
    int hangUpAfter_ = 0;

    QString upgradeVersion_;
    int nextFirmwareBlock_ = -1;  // of the firmware blocks received in order; -1 none
};

// One to four simulated programmers.
class TKvqSim : public QObject {
    Q_OBJECT
  public:
    explicit TKvqSim(int ports, QObject* parent = nullptr);

    int PortCount() const { return static_cast<int>(ports_.size()); }
    TSimPort* Port(int i) const { return ports_.at(static_cast<size_t>(i)).get(); }
    QStringList DevicePaths() const;
    // Writes the ports as a "ConfigTvk.ini" for the program; false when it cannot.
    bool WriteIni(const QString& fileName) const;

  private:
    std::vector<std::unique_ptr<TSimPort>> ports_;
};
