/*
 * Simulates programmers on pseudo-terminals, one TSimPort for each slot. Bytes read from the
 * master side are cut into delimited frames by TFrameCutter. An identify request is answered with
 * the port's name. Every other frame is decoded, checked for length and CRC, and passed through
 * the injected faults: silenced commands, forced result codes, spoiled check words, a changed
 * read-back byte and a hang-up. After that, each command acts on the simulated chip (flash, option
 * bytes, OTP, ID) or on the store of downloaded RAM code, configuration, image blocks and
 * firmware. Answers are framed and queued in pending_, which is flushed whenever the terminal can
 * take more. TKvqSim creates the ports and writes an ini file listing their device paths.
 */
#include "tools/kvqsim/KvqSim.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/CommandPackets.h"
#include "link/FirmwareUpgrade.h"
#include "link/FrameCodec.h"
#include "link/ResultMessages.h"
#include "platform/ByteOrder.h"
#include "platform/GbkText.h"
#include "target/ConfigRecord.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

// Offsets within the control block that the programmer reads.
constexpr int kCbSizeKB = 20;
// Byte offsets inside the control block that every chip command carries after the packet header.
constexpr int kCbFlashStart = 38;
constexpr int kCbReadAddr = 48;
constexpr int kCbReadLength = 52;

constexpr int kIdentifyNameOffset = 22;
constexpr int kMaxNameLength = 255;
// TFrameCutter keeps only the newest this many bytes, so noise without any delimiter cannot grow
// memory without bound.
constexpr int kMaxHeldBytes = 65536;               // a frame never comes near this
constexpr uint32_t kImageLimit = kFlashImageSize;  // the image store mirrors the flash image
// Blank check answer for a chip that holds data.
constexpr uint8_t kNotBlankCode = 0x15;

void Append16(QByteArray& a, uint16_t v) {
    a.append(static_cast<char>(v & 0xFF));
    a.append(static_cast<char>(v >> 8));
}

const uint8_t* Bytes(const QByteArray& a) {
    return reinterpret_cast<const uint8_t*>(a.constData());
}

}  // namespace

// ---- TFrameCutter ------------------------------------------------------------------------

void TFrameCutter::Append(const uint8_t* bytes, uint32_t count) {
    // When the limit is passed, the oldest bytes are dropped. A frame that began in the dropped
    // part loses its start and is skipped.
    held_.append(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
    if (held_.size() > kMaxHeldBytes) held_.remove(0, held_.size() - kMaxHeldBytes);
}

// Frames run from one delimiter to the next, and both are included. For example, held bytes x D D
// a D give the frame D a D: the x goes as noise and the first D goes as a doubled delimiter.
bool TFrameCutter::Next(QByteArray& frame) {
    const char delimiter = static_cast<char>(kFrameDelimiter);
    for (;;) {
        const qsizetype start = held_.indexOf(delimiter);
        if (start < 0) {
            // Without a delimiter no frame can start here, so everything held is discarded.
            held_.clear();
            return false;
        }
        if (start > 0) held_.remove(0, start);
        const qsizetype end = held_.indexOf(delimiter, 1);
        // The frame is not complete yet. What is held now begins with its delimiter, and the next
        // Append may complete it.
        if (end < 0) return false;
        if (end == 1) {  // two in a row: the second one starts
            held_.remove(0, 1);
            continue;
        }
        frame = held_.left(end + 1);
        // The closing delimiter is consumed with the frame, so the next frame needs its own
        // opening delimiter.
        held_.remove(0, end + 1);
        return true;
    }
}

// ---- TSimPort ----------------------------------------------------------------------------

TSimPort::TSimPort(int index, QObject* parent) : QObject(parent), index_(index) {
    // The chip starts erased, with all flash, option bytes and OTP at 0xFF.
    chip_.Flash.assign(static_cast<size_t>(chip_.SizeKB) * 1024, 0xFF);
    chip_.OptionBytes.fill(0xFF);
    chip_.Otp.fill(0xFF);
    // The last ID byte is the port index plus one, so each port reports a different chip ID.
    const uint8_t uid[12] = {'H',  'C',  '3',  '2',  0x5A, 0x01,
                             0x23, 0x45, 0x67, 0x89, 0xAB, static_cast<uint8_t>(index + 1)};
    std::copy(std::begin(uid), std::end(uid), chip_.Uid.begin());

    char name[256] = {};
    // If opening fails, both descriptors stay at -1 and no notifiers are made, so reads and writes
    // on the port do nothing.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(name);
    // Raw bytes both ways; the program's own port settings come on top when it opens.
    termios t{};
    if (tcgetattr(slave_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    // The master is non-blocking, so ReadMaster stops once everything is read and FlushPending
    // stops when the terminal buffer is full. Close-on-exec keeps both descriptors out of any
    // child processes.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);

    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &TSimPort::ReadMaster);
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    // The write notifier starts off. FlushPending turns it on only while bytes are waiting,
    // because a writable terminal would otherwise keep firing it.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &TSimPort::FlushPending);
}

TSimPort::~TSimPort() {
    // The notifiers are removed before the descriptors they watch are closed.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

// After this, master_ is -1, so ReadMaster, Write and HandleFrame's loop stop at once. Answers
// that were still waiting are dropped.
void TSimPort::HangUp() {
    if (master_ < 0) return;
    readNotifier_.reset();
    writeNotifier_.reset();
    ::close(master_);
    ::close(slave_);
    master_ = slave_ = -1;
    pending_.clear();
    emit HungUp();
}

// Clears every injected fault, including a protection code. Chip contents, the stores and the
// answer counter are left as they are.
void TSimPort::ClearFaults() {
    badCheckOn_ = 0;
    badCheckEvery_ = false;
    silent_.clear();
    results_.clear();
    readBackDiff_.reset();
    hangUpAfter_ = 0;
    chip_.ProtectCode = 0;
}

void TSimPort::SetChipNotBlank() {
    // One programmed byte is enough for the blank check to answer kNotBlankCode.
    if (!chip_.Flash.empty()) chip_.Flash[0] = 0x00;
}

void TSimPort::ReadMaster() {
    uint8_t chunk[4096];
    for (;;) {
        // Checked on each pass because handling a frame can hang the port up partway through a
        // chunk.
        if (master_ < 0) return;
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) break;  // EAGAIN: all read (no EIO while the slave stays open here)
        cutter_.Append(chunk, static_cast<uint32_t>(n));
        QByteArray frame;
        while (master_ >= 0 && cutter_.Next(frame)) HandleFrame(frame);
    }
}

void TSimPort::Write(const QByteArray& bytes) {
    if (master_ < 0) return;
    pending_.append(bytes);
    FlushPending();
}

// A partial write removes only the bytes the terminal took. The rest waits for the write notifier.
void TSimPort::FlushPending() {
    while (master_ >= 0 && !pending_.isEmpty()) {
        const ssize_t n =
            ::write(master_, pending_.constData(), static_cast<size_t>(pending_.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // full: go on when the far side has read
        }
        pending_.remove(0, n);
    }
    if (writeNotifier_) writeNotifier_->setEnabled(!pending_.isEmpty());
}

void TSimPort::HandleFrame(const QByteArray& frame) {
    // Hanging up as the next frame comes lets the last answer reach the program first.
    if (hangUpAfter_ > 0 && answers_ >= hangUpAfter_) {
        HangUp();
        return;
    }
    std::vector<uint8_t> packet(static_cast<size_t>(frame.size()));
    uint16_t length = 0;
    const uint8_t code =
        DecodeFrame(Bytes(frame), static_cast<uint16_t>(frame.size()), packet.data(), length);
    // An identify request decodes as ResBadFrame but still yields the marker as its packet. It is
    // recognised by that packet alone.
    if (code == ResBadFrame && length == sizeof IdentifyMarker &&
        std::equal(std::begin(IdentifyMarker), std::end(IdentifyMarker), packet.begin())) {
        last_ = QByteArray(reinterpret_cast<const char*>(packet.data()), length);
        ++packets_;
        AnswerIdentify();
        emit IdentifyHandled();
        return;
    }
    // Frames that fail to decode in any other way are dropped silently, without any answer.
    if (code != ResOk) return;  // line noise: no packet to answer
    last_ = QByteArray(reinterpret_cast<const char*>(packet.data()), length);
    ++packets_;
    HandlePacket(packet.data(), length);
    emit PacketHandled(packet[0]);
}

// A negative Sub matches any packet of the command. Sub is compared only for chip operations and
// firmware blocks. For example, a fault on CmdChipOp with Sub SubErase leaves blank checks alone.
bool TSimPort::Matches(const TSimCommand& c, const uint8_t* p) const {
    if (c.Cmd != p[0]) return false;
    // The parameter word: a chip operation's sub-code, a firmware block's address.
    const bool byWord = p[0] == CmdChipOp || p[0] == CmdFirmwareBlock;
    return c.Sub < 0 || !byWord || Get16(p + 1) == c.Sub;
}

void TSimPort::HandlePacket(const uint8_t* p, uint16_t n) {
    // A packet too short to hold a header and check word gets ResBadFrame before any field is
    // read.
    if (n < kPacketHeaderSize + kCheckWordSize) {
        SendStatus(p, ResBadFrame);
        return;
    }
    // The CRC covers everything up to the check word, which is the last two bytes.
    if (CalcCrc16(p, 0, n - 3u) != Get16(p + n - 2)) {
        SendStatus(p, ResBadCheck);
        return;
    }
    const uint16_t length = Get16(p + 6);
    // The length word at offset 6 must account for every byte between the header and the check
    // word.
    if (n != kPacketHeaderSize + length + kCheckWordSize) {
        SendStatus(p, ResBadFrame);
        return;
    }
    // Faults are applied only to well-formed packets. Silent commands take priority over forced
    // result codes, and both come before real handling.
    for (const TSimCommand& c : silent_) {
        if (Matches(c, p)) return;
    }
    for (const TResultFault& f : results_) {
        if (Matches(f.Command, p)) {
            SendStatus(p, f.Code);
            return;
        }
    }
    const uint8_t* payload = p + kPacketHeaderSize;
    switch (p[0]) {
        case CmdDownloadRamCode:
            HandleRamCode(p, length);
            return;
        case CmdDownloadConfig:
            HandleConfig(p, length);
            return;
        case CmdDownloadImageBlock:
            HandleImageBlock(p, length);
            return;
        case CmdFirmwareBlock:
            // The block count and last address are recorded even for a bad block. The answer is
            // ResOk regardless, so a spoiled upgrade shows only when the version does not change.
            ++store_.FirmwareBlocks;
            store_.LastFirmwareAddr = Get16(p + 1);
            // A block out of order or wrongly made spoils the upgrade: no new version.
            if (TakeFirmwareBlock(p, length) && (p[3] == 0 || p[3] == nextFirmwareBlock_)) {
                nextFirmwareBlock_ = p[3] + 1;
            } else {
                nextFirmwareBlock_ = -1;
            }
            SendStatus(p, ResOk);
            return;
        case CmdResetProgrammer:
            if (std::equal(std::begin(ResetSignature), std::end(ResetSignature), p + 1)) {
                ++store_.ResetCount;
                if (store_.ConfigLoaded) WorkAlone();
                // The upgrade version is adopted only if at least one block was taken in sequence
                // and none went wrong since. The reset itself sends no answer.
                if (nextFirmwareBlock_ > 0 && !upgradeVersion_.isEmpty()) {
                    name_ = QStringLiteral("Tavrin410KVQ ") + upgradeVersion_;
                }
                nextFirmwareBlock_ = -1;
            } else {
                SendStatus(p, ResUnrecognizedCommand);
            }
            return;
        default:
            break;
    }
    // Every other command carries the control block.
    if (length < kControlBlockSize) {
        SendStatus(p, ResBadFrame);
        return;
    }
    // Size and start address follow each command's control block, so they are set before the
    // command acts.
    AdoptControlBlock(payload);
    switch (p[0]) {
        case CmdChipOp:
            HandleChipOp(p);
            return;
        case CmdProgramBlock:
            HandleProgram(p);
            return;
        case CmdReadBack:
            HandleReadBack(p);
            return;
        case CmdWriteOtp:
            HandleWriteOtp(p);
            return;
        case CmdReadOtpBlock:
            // No answer is sent at all.
            return;  // the result reaches the chip, not the link
        default:
            SendStatus(p, ResUnrecognizedCommand);
            return;
    }
}

void TSimPort::AdoptControlBlock(const uint8_t* block) {
    // No model has more than the flash image holds.
    const uint16_t sizeKB = std::min<uint16_t>(Get16(block + kCbSizeKB), kFlashImageSize / 1024);
    if (sizeKB != chip_.SizeKB) {
        chip_.SizeKB = sizeKB;
        chip_.Flash.resize(static_cast<size_t>(sizeKB) * 1024, 0xFF);
    }
    chip_.FlashStartAddr = Get32(block + kCbFlashStart);
}

void TSimPort::HandleChipOp(const uint8_t* p) {
    const uint8_t* payload = p + kPacketHeaderSize;
    switch (Get16(p + 1)) {
        case SubBlankCheck: {
            // A protected chip answers its protection code in place of the blank check. Only an
            // erase clears that code.
            if (chip_.ProtectCode) {
                SendStatus(p, chip_.ProtectCode);
                return;
            }
            // Flash of size zero counts as blank.
            const bool blank = std::all_of(chip_.Flash.begin(), chip_.Flash.end(),
                                           [](uint8_t b) { return b == 0xFF; });
            SendStatus(p, blank ? ResOk : kNotBlankCode);
            return;
        }
        case SubErase:
            std::fill(chip_.Flash.begin(), chip_.Flash.end(), 0xFF);
            chip_.ProtectCode = 0;
            SendStatus(p, ResOk);
            return;
        case SubReadOptionBytes:
            SendStatus(p, ResOk);
            return;
        case SubWriteOptionBytes:
            if (Get16(p + 6) < kWriteOptionPayload) {
                SendStatus(p, ResBadFrame);
                return;
            }
            // The option bytes follow the control block. The length check above ensures the
            // payload holds them.
            std::copy_n(payload + kControlBlockSize, chip_.OptionBytes.size(),
                        chip_.OptionBytes.begin());
            SendStatus(p, ResOk);
            return;
        case SubReadChipId:
            SendData(p, chip_.Uid.data(), static_cast<uint16_t>(chip_.Uid.size()));
            return;
        case SubReadAddress:
            HandleReadAddress(p);
            return;
        default:
            SendStatus(p, ResUnrecognizedCommand);
            return;
    }
}

void TSimPort::HandleRamCode(const uint8_t* p, uint16_t length) {
    // Only an exact payload length is accepted. For example, a short block gets ResBadFrame and
    // leaves any earlier RAM code in place.
    if (length != kRamCodePayload) {
        SendStatus(p, ResBadFrame);
        return;
    }
    std::copy_n(p + kPacketHeaderSize, kRamCodePayload, store_.RamCode.begin());
    store_.RamCodeLoaded = true;
    SendStatus(p, ResOk);
}

void TSimPort::HandleConfig(const uint8_t* p, uint16_t length) {
    if (length != kConfigPayload && length != kConfigOtpPayload) {
        SendStatus(p, ResBadFrame);
        return;
    }
    std::vector<uint8_t> plain(p + kPacketHeaderSize, p + kPacketHeaderSize + length);
    // Unmasked with the packet's parameter word. The result must pass the CRC and the sum, and its
    // second copy of the record must equal the first.
    ConfigMask(plain.data(), length, Get16(p + 1));
    const uint8_t* rec = plain.data();
    const bool good =
        CalcCrc16(rec, 0, kCfgCrc - 1) == Get16(rec + kCfgCrc) &&
        static_cast<uint16_t>(CalcAccSum(rec, 0, kCfgSum - 1)) == Get16(rec + kCfgSum) &&
        std::equal(rec, rec + kConfigRecordSize, rec + kConfigRecordSize);
    if (!good) {
        SendStatus(p, ResBadCheck);
        return;
    }
    std::copy_n(rec, kConfigRecordSize, store_.ConfigRecord.begin());
    store_.ConfigLoaded = true;
    // The longer payload carries OTP bytes after the two records. The shorter one clears any OTP
    // kept from an earlier download.
    if (length == kConfigOtpPayload) {
        store_.ConfigOtp.assign(rec + kConfigPayload, rec + kConfigPayload + kOtpDownloadBytes);
    } else {
        store_.ConfigOtp.clear();
    }
    SendStatus(p, ResOk);
}

bool TSimPort::TakeFirmwareBlock(const uint8_t* p, uint16_t length) {
    const uint16_t addr = Get16(p + 1);
    // The block number in byte 3 must match the address. For example, addr = kFwBaseAddr + 3 *
    // kFwBlockUnits needs block 3.
    if (length != kFwBlockPayload || p[5] != kFwBlockMarker || addr < kFwBaseAddr ||
        p[3] != static_cast<uint8_t>((addr - kFwBaseAddr) / kFwBlockUnits)) {
        return false;
    }
    // Pairs of blocks share masks. Block number 5 is rounded down to 4, so it uses table entries 4
    // and 5, the same as block 4.
    const uint8_t m0 = FwMaskTable[p[3] & 0xFE];
    const uint8_t m1 = FwMaskTable[(p[3] & 0xFE) + 1];
    // One address unit is two bytes of store, so the offset is twice the distance from the base.
    // The store grows with erased bytes where needed.
    const size_t at = 2 * size_t{uint16_t(addr - kFwBaseAddr)};
    if (store_.Firmware.size() < at + kFwBlockPayload) {
        store_.Firmware.resize(at + kFwBlockPayload, 0xFF);
    }
    const uint8_t* group = p + kPacketHeaderSize;
    for (size_t g = 0; g < kFwBlockPayload; g += 4, group += 4) {
        // Each four-byte group carries three data bytes. The fourth must equal m1, and a mismatch
        // stops the block after the groups already stored.
        if (group[3] != m1) return false;
        store_.Firmware[at + g] = group[0] ^ m0;
        store_.Firmware[at + g + 1] = group[1] ^ m1;
        store_.Firmware[at + g + 2] = group[2] ^ m0;
    }
    return true;
}

void TSimPort::HandleImageBlock(const uint8_t* p, uint16_t length) {
    // The parameter word counts KB. For example, word 3 stores the block at byte 3072, provided
    // the whole block stays below kImageLimit.
    const uint32_t at = static_cast<uint32_t>(Get16(p + 1)) * 1024;
    if (length != kImageBlockPayload || at + kBlockBytes > kImageLimit) {
        SendStatus(p, ResAddressOutOfRange);
        return;
    }
    if (store_.Image.size() < at + kBlockBytes) store_.Image.resize(at + kBlockBytes, 0xFF);
    std::copy_n(p + kPacketHeaderSize, kBlockBytes, store_.Image.begin() + at);
    SendStatus(p, ResOk);
}

void TSimPort::HandleProgram(const uint8_t* p) {
    const uint16_t kb = Get16(p + 1);
    const size_t at = static_cast<size_t>(kb) * 1024;
    if (Get16(p + 6) != kProgramPayload) {
        SendStatus(p, ResBadFrame);
        return;
    }
    if (chip_.ProtectCode) {
        SendStatus(p, chip_.ProtectCode);
        return;
    }
    if (at >= chip_.Flash.size()) {
        SendStatus(p, ResAddressOutOfRange);
        return;
    }
    // The progress report goes out before the status answer.
    if (progress_) SendProgressReport(StepProgram, 0, kb, chip_.SizeKB);
    // Flash programming only clears bits; a block past the chip's end is cut there.
    const uint8_t* data = p + kPacketHeaderSize + kControlBlockSize;
    const size_t count = std::min<size_t>(kBlockBytes, chip_.Flash.size() - at);
    // Flash is ANDed, so programming 0x0F over 0xF0 leaves 0x00. Writing new data needs an erase
    // first.
    for (size_t i = 0; i < count; ++i) chip_.Flash[at + i] &= data[i];
    SendStatus(p, ResOk);
}

uint8_t TSimPort::ChipByte(uint32_t address) const {
    // The offset is computed in 64 bits, so an address below the flash start cannot wrap into
    // range. Addresses off the chip read as erased 0xFF.
    const uint64_t offset = static_cast<uint64_t>(address) - chip_.FlashStartAddr;
    if (address < chip_.FlashStartAddr || offset >= chip_.Flash.size()) return 0xFF;
    return chip_.Flash[offset];
}

void TSimPort::HandleReadBack(const uint8_t* p) {
    if (chip_.ProtectCode) {
        SendStatus(p, chip_.ProtectCode);
        return;
    }
    const uint32_t base = chip_.FlashStartAddr + static_cast<uint32_t>(Get16(p + 1)) * 1024;
    std::vector<uint8_t> data(kBlockBytes);
    for (uint32_t i = 0; i < kBlockBytes; ++i) data[i] = ChipByte(base + i);
    // The injected difference inverts exactly one byte, and only in the block that holds it. For
    // example, a difference at base + 5 inverts data[5].
    if (readBackDiff_ && *readBackDiff_ >= base && *readBackDiff_ - base < kBlockBytes) {
        data[*readBackDiff_ - base] ^= 0xFF;
    }
    SendData(p, data.data(), kBlockBytes);
}

void TSimPort::HandleReadAddress(const uint8_t* p) {
    const uint8_t* block = p + kPacketHeaderSize;
    const uint32_t address = Get32(block + kCbReadAddr);
    const uint16_t count = Get16(block + kCbReadLength);
    // Fewer than three bytes would read as a status answer.
    if (count < 3 || count > kBlockBytes) {
        SendStatus(p, ResAddressOutOfRange);
        return;
    }
    std::vector<uint8_t> data(count);
    for (uint32_t i = 0; i < count; ++i) data[i] = ChipByte(address + i);
    SendData(p, data.data(), count);
}

void TSimPort::HandleWriteOtp(const uint8_t* p) {
    // Sends no answer either way. A payload of the wrong length is ignored without notice.
    if (Get16(p + 6) != kWriteOtpPayload) return;
    std::copy_n(p + kPacketHeaderSize + kControlBlockSize, kOtpDownloadBytes, chip_.Otp.begin());
}

void TSimPort::AnswerIdentify() {
    // The name is sent in GBK, cut to 255 bytes. An empty name is sent as "?" so the length byte
    // is never zero.
    QByteArray name = ToGbk(name_).left(kMaxNameLength);
    if (name.isEmpty()) name = "?";
    QByteArray answer(reinterpret_cast<const char*>(IdentifyMarker), sizeof IdentifyMarker);
    answer.append(static_cast<char>(name.size()));
    // Zeros fill up to offset 22, where the name begins. A terminating zero and the CRC follow it.
    answer.append(QByteArray(kIdentifyNameOffset - answer.size(), '\0'));
    answer.append(name);
    answer.append('\0');
    Append16(answer, CalcCrc16(Bytes(answer), 0, static_cast<uint32_t>(answer.size()) - 1));
    // Not counted as an answer, so hangUpAfter_ and badCheckOn_ numbering skip identify replies.
    SendPacket(answer, false);
}

void TSimPort::SendStatus(const uint8_t* request, uint8_t code) {
    SendData(request, &code, 1);
}

void TSimPort::SendData(const uint8_t* request, const uint8_t* data, uint16_t count) {
    // The first six request bytes are echoed. Then come the data length, the data and the CRC.
    QByteArray packet(reinterpret_cast<const char*>(request), 6);  // command, word, chip codes
    Append16(packet, count);
    packet.append(reinterpret_cast<const char*>(data), count);
    uint16_t check = CalcCrc16(Bytes(packet), 0, static_cast<uint32_t>(packet.size()) - 1);
    // answers_ + 1 is this answer's number. For example, badCheckOn_ at 2 spoils only the second
    // counted answer.
    const int number = answers_ + 1;
    if (badCheckEvery_ || number == badCheckOn_) check ^= 0xFFFF;
    Append16(packet, check);
    SendPacket(packet, true);
}

void TSimPort::WorkAlone() {
    // A run starts only when chips are configured and no run is already counting down.
    if (aloneChips_ <= 0 || aloneLeft_ > 0) return;
    aloneLeft_ = aloneChips_;
    QTimer::singleShot(50, this, &TSimPort::ReportAloneChip);
}

void TSimPort::ReportAloneChip() {
    if (aloneLeft_ <= 0 || !IsOpen()) return;
    uint8_t* rec = store_.ConfigRecord.data();
    // When the serial option is on, the current serial is reported in two halves and then advanced
    // by the stored step. For example, serial 100 with step 2 reports 100 and leaves 102 for the
    // next chip.
    if (rec[kCfgSerialOn] == kFlagOn) {
        // The programmer's own number goes into the chip, then moves on in its store.
        const uint32_t serial = Get32(rec + kCfgSerialValue);
        SendProgressReport(StepOptionBytes, 1, static_cast<uint16_t>(serial),
                           static_cast<uint16_t>(serial >> 16));
        Put32(rec, kCfgSerialValue, serial + Get16(rec + kCfgSerialStep));
    }
    SendProgressReport(StepDone, kReportStatusGood, 0, 0);
    // One chip is reported every 50 ms until the count runs out or the port closes.
    if (--aloneLeft_ > 0) QTimer::singleShot(50, this, &TSimPort::ReportAloneChip);
}

void TSimPort::SendProgressReport(uint8_t step, uint8_t status, uint16_t lo, uint16_t hi) {
    QByteArray report;
    report.append(static_cast<char>(kProgressReportCommand));
    report.append(static_cast<char>(step));
    report.append(static_cast<char>(status));
    Append16(report, lo);
    Append16(report, hi);
    // The appended byte makes the eight bytes sum to zero modulo 256. For example, bytes summing
    // to 0x34 get 0xCC.
    uint8_t sum = 0;
    for (char c : report) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    report.append(static_cast<char>(static_cast<uint8_t>(0x100 - sum)));
    Append16(report, CalcCrc16(Bytes(report), 0, static_cast<uint32_t>(report.size()) - 1));
    SendPacket(report, false);
}

void TSimPort::SendPacket(QByteArray packet, bool countAsAnswer) {
    // Room for twice the packet plus two bytes and the trailer. EncodeFrame returns how much it
    // used.
    QByteArray frame(packet.size() * 2 + 2 + kFrameTrailerLength, '\0');
    const uint16_t n = EncodeFrame(Bytes(packet), reinterpret_cast<uint8_t*>(frame.data()),
                                   static_cast<uint16_t>(packet.size()));
    frame.truncate(n);
    // Frames from a programmer need no trailer.
    frame.chop(kFrameTrailerLength);
    Write(frame);
    if (countAsAnswer) ++answers_;
}

// ---- TKvqSim -----------------------------------------------------------------------------

TKvqSim::TKvqSim(int ports, QObject* parent) : QObject(parent) {
    // For example, 0 ports becomes 1, and anything above kSlotCount becomes kSlotCount.
    ports = std::clamp(ports, 1, kSlotCount);
    for (int i = 0; i < ports; ++i) ports_.push_back(std::make_unique<TSimPort>(i));
}

QStringList TKvqSim::DevicePaths() const {
    QStringList paths;
    for (const auto& port : ports_) paths << port->DevicePath();
    return paths;
}

bool TKvqSim::WriteIni(const QString& fileName) const {
    // Devices are numbered from 1 in the file, DEV1 for port 0. TOTDEV gives their count.
    QByteArray text = "; programmer simulator ports\n[Connection]\n";
    text += "TOTDEV=" + QByteArray::number(PortCount()) + "\n";
    for (int i = 0; i < PortCount(); ++i) {
        text +=
            "DEV" + QByteArray::number(i + 1) + "=" + Port(i)->DevicePath().toLocal8Bit() + "\n";
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Fails when the file cannot be opened, when the write is short, or when flushing fails.
    return file.write(text) == text.size() && file.flush();
}
