#include "target/ProjectFile.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/GbkText.h"
#include "platform/SafeFile.h"
#include "target/ConfigRecord.h"
#include "target/InfoLog.h"
#include "target/LoadedBytes.h"
#include "target/MainFormApi.h"
#include "target/OptionBytes.h"
#include "target/RandomGen.h"
#include "target/SharedRecords.h"

namespace {

constexpr char kCfgTag[] = "CFG";
constexpr char kMfmTag[] = "MFM";
constexpr char kEepTag[] = "EEP";
constexpr uint32_t kTagSize = 3;
constexpr uint32_t kSignatureSize = 6;
constexpr uint8_t kKindOtpBit = 0x80;
constexpr uint8_t kKindDevMask = 0x0F;

// The most a reader can take from a file: the largest flash and OTP sections and the sum.
// Bytes behind that (the closing bytes) are never read.
constexpr uint32_t kMaxMfmSection = kTagSize + 1 + (kPrjSaltSpan + 1) * (kFlashImageSize / 1024);
constexpr uint32_t kMaxEepSection = kTagSize + 2 + 1 + kPrjOtpStageSize + kPrjOtpStageSize / 1024;
constexpr uint32_t kMaxReadBytes =
    kPrjCfgTagAt + kTagSize + 1 + kPrjCfgDataSize + kMaxMfmSection + kMaxEepSection + 4;

// Record fields behind the control block that a project restores.
constexpr uint16_t kRecSerialOn = 0x044;
constexpr uint16_t kRecSerialSize = 0x045;
constexpr uint16_t kRecSerialStep = 0x046;
constexpr uint16_t kRecSerialAddr = 0x048;
constexpr uint16_t kRecSerialValue1 = 0x04C;
constexpr uint16_t kRecCountLimitOn = 0x054;
constexpr uint16_t kRecCountLimit = 0x056;
constexpr uint16_t kRecDataAreaSize = kCfgCtrlBlock + 26;

// Editions by programmer type code; every other code is "Tavrin410XXX".
struct TEdition {
    uint8_t Code;
    const char* Name;
};
constexpr TEdition kEditions[] = {
    {3, "Tavrin410QE"},   {5, "Tavrin410RJU"},  {7, "Tavrin410BY"},   {9, "Tavrin410DOK"},
    {11, "Tavrin410VR4"}, {13, "Tavrin410LUZ"}, {15, "Tavrin410KN"},  {31, "Tavrin410KN"},
    {16, "Tavrin410JA"},  {19, "Tavrin410WEV"}, {21, "Tavrin410TOH"}, {22, "Tavrin410GIB"},
    {27, "Tavrin410QL"},  {43, "Tavrin410QL"},  {29, "Tavrin410DYX"}, {32, "Tavrin410OP"},
    {35, "Tavrin410IH"},  {45, "Tavrin410IH"},  {37, "Tavrin410EK"},  {39, "Tavrin410ZAR"},
    {48, "Tavrin410GU"},  {51, "Tavrin410AX"},  {53, "Tavrin410BIQ"}, {54, "Tavrin410VOY"},
    {57, "Tavrin410OC"},  {59, "Tavrin410UQL"}, {61, "Tavrin410JUT"},
};
constexpr char kOtherEdition[] = "Tavrin410XXX";

using TPrjKey = std::array<uint8_t, kPrjKeySize>;
using TOtpStage = std::array<uint8_t, kPrjOtpStageSize>;

// What the last save or successful load left.
struct TProjectFileState {
    uint32_t PrjSum = 0;
    uint32_t PrjFlashBytes = 0;
    TPrjKey PrjKey{};
    TOtpStage PrjOtpStage{};
};
TProjectFileState ProjectFileState;

// The project file in memory, written or read one byte at a time; every byte that passes
// is added to PrjSum as stored.
class TPrjFile {
  public:
    TPrjFile() = default;
    explicit TPrjFile(QByteArray bytes) : bytes_(std::move(bytes)) {}

    uint32_t PrjSum = 0;
    const QByteArray& Bytes() const { return bytes_; }
    void Reserve(qsizetype size) { bytes_.reserve(size); }

    void WritePrjByte(uint8_t B) {
        bytes_.append(static_cast<char>(B));
        PrjSum += B;
    }
    void WritePrjWord(uint16_t W) {
        WritePrjByte(static_cast<uint8_t>(W));
        WritePrjByte(static_cast<uint8_t>(W >> 8));
    }
    void WritePrjDWord(uint32_t D) {
        WritePrjWord(static_cast<uint16_t>(D));
        WritePrjWord(static_cast<uint16_t>(D >> 16));
    }
    void WritePrjFill(uint32_t Count, uint8_t Value) {
        for (uint32_t i = 0; i < Count; ++i) WritePrjByte(Value);
    }
    void WritePrjRandom(uint32_t Count) {
        for (uint32_t i = 0; i < Count; ++i) WritePrjByte(RandomByte());
    }
    // Width 0: every byte of S combined with Mask. Width above 0: a text field of Width
    // bytes, the text cut at a whole character, then zero bytes.
    void WritePrjStr(const QByteArray& S, uint32_t Width, uint8_t Mask) {
        const uint32_t n = Width == 0 ? static_cast<uint32_t>(S.size()) : FieldLength(S, Width);
        for (uint32_t i = 0; i < n; ++i) WritePrjByte(static_cast<uint8_t>(S[i]) ^ Mask);
        if (Width > n) WritePrjFill(Width - n, 0);
    }

    // A byte past the end of the file reads as 0.
    uint8_t ReadPrjByte() {
        if (pos_ >= bytes_.size()) return 0;
        const uint8_t b = static_cast<uint8_t>(bytes_[pos_++]);
        PrjSum += b;
        return b;
    }
    uint16_t ReadPrjWord() {
        const uint16_t lo = ReadPrjByte();
        return static_cast<uint16_t>(lo | (ReadPrjByte() << 8));
    }
    uint32_t ReadPrjDWord() {
        const uint32_t lo = ReadPrjWord();
        return lo | (uint32_t{ReadPrjWord()} << 16);
    }
    // Count bytes; zero bytes stay zero, the others are combined with Mask. The text is
    // what comes before the first zero.
    QByteArray ReadPrjStr(uint32_t Count, uint8_t Mask) {
        QByteArray text;
        bool ended = false;
        for (uint32_t i = 0; i < Count; ++i) {
            const uint8_t b = ReadPrjByte();
            ended = ended || b == 0;
            if (!ended) text.append(static_cast<char>(b ^ Mask));
        }
        return text;
    }
    void SkipPrjBytes(uint32_t Count) {
        for (uint32_t i = 0; i < Count; ++i) ReadPrjByte();
    }
    // The stored sum: read past the counting.
    uint32_t ReadStoredSum() {
        const uint32_t sum = PrjSum;
        const uint32_t stored = ReadPrjDWord();
        PrjSum = sum;
        return stored;
    }

  private:
    // Bytes of a text field: at most Width, never half of a two-byte character.
    static uint32_t FieldLength(const QByteArray& S, uint32_t Width) {
        uint32_t n = 0;
        while (n < static_cast<uint32_t>(S.size())) {
            const uint32_t len = static_cast<uint8_t>(S[n]) >= 0x81 ? 2 : 1;
            if (n + len > Width) break;
            n += len;
        }
        return std::min<uint32_t>(n, static_cast<uint32_t>(S.size()));
    }

    QByteArray bytes_;
    qsizetype pos_ = 0;
};

// A text field's bytes as the program keeps texts in files.
QByteArray FieldBytes(const QString& text) {
    QByteArray bytes = ToGbk(text);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return bytes;
}

uint8_t PrjKindByte() {
    return static_cast<uint8_t>((ChipParams.DevKind & kKindDevMask) |
                                (ChipParams.ChipHasOtp != 0 ? kKindOtpBit : 0));
}

// ---- section encoding ------------------------------------------------------------------

// Data byte j of a section is stored as byte XOR PrjKey[i] XOR salt, i counting the bytes
// since the last salt. A renewing section draws a new salt after every 1024th byte.
void WriteSectionData(TPrjFile& f, const TPrjKey& key, const uint8_t* data, uint32_t count,
                      bool renewSalt) {
    uint8_t salt = RandomByte();
    f.WritePrjByte(salt);
    uint32_t i = 0;
    for (uint32_t j = 0; j < count; ++j) {
        f.WritePrjByte(data[j] ^ key[i] ^ salt);
        if (++i == kPrjSaltSpan && renewSalt) {
            salt = RandomByte();
            f.WritePrjByte(salt);
            i = 0;
        }
    }
}

void ReadSectionData(TPrjFile& f, const TPrjKey& key, uint8_t* data, uint32_t count,
                     bool renewSalt) {
    uint8_t salt = f.ReadPrjByte();
    uint32_t i = 0;
    for (uint32_t j = 0; j < count; ++j) {
        data[j] = f.ReadPrjByte() ^ key[i] ^ salt;
        if (++i == kPrjSaltSpan && renewSalt) {
            salt = f.ReadPrjByte();
            i = 0;
        }
    }
}

// A tag as stored, unmasked (zero bytes stay zero).
bool ReadTag(TPrjFile& f, const char* tag, uint8_t mask) {
    return f.ReadPrjStr(kTagSize, mask) == QByteArray(tag);
}

// ---- saving ----------------------------------------------------------------------------

void WritePrjHeader(TPrjFile& f, uint8_t TypeCode, uint32_t flashBytes) {
    const TMainFormApi* form = AppContext.TavrinKVQxFRM;
    f.WritePrjStr(QByteArray(PrjSignature), 0, 0);
    f.WritePrjByte(PrjFormatVersion);
    f.WritePrjByte(ChipParams.ProgTypeCode);
    f.WritePrjStr(QByteArray(GetEditionName(TypeCode).toLatin1()), kPrjEditionWidth, PrjTextMask);
    f.WritePrjStr(FieldBytes(form ? form->ChipFieldText() : QString()), kPrjChipNameWidth,
                  PrjTextMask);
    f.WritePrjStr(FieldBytes(form ? form->ProductText() : QString()), kPrjObjFileNameWidth,
                  PrjTextMask);
    f.WritePrjFill(64, 0);
    f.WritePrjDWord(ProductionSettings.CountLimit);
    f.WritePrjFill(84, 0);
    for (int k = 2; k <= 4; ++k) f.WritePrjDWord(ProductionSettings.SerialValue[k]);
    f.WritePrjByte(ProductionSettings.SerialViewFlags);
    f.WritePrjByte(0);
    f.WritePrjDWord(flashBytes);
    f.WritePrjWord(ChipParams.DataAreaSize);
    f.WritePrjFill(16, 0);
    f.WritePrjDWord(ChipParams.FlashStartAddr);
    f.WritePrjDWord(ChipParams.DataAreaStartAddr);
    f.WritePrjDWord(ChipParams.OptFileAddr);
    f.WritePrjFill(12, 0);
    f.WritePrjByte(0);
    f.WritePrjByte(PrjKindByte());
    const TImageChecksums& c = ImageChecksums;
    for (uint16_t v : {c.FlashSum16, c.FlashCrc, c.OtpSum16, c.OtpCrc, c.OptSum, c.OptSumInv}) {
        f.WritePrjDWord(v);
    }
    f.WritePrjFill(24, 0);
}

void WriteCfgSection(TPrjFile& f, const TPrjKey& key) {
    f.WritePrjStr(QByteArray(kCfgTag), 0, PrjTagMaskCfg);
    // The salt is drawn before the record, whose filler comes from the same generator.
    const uint8_t salt = RandomByte();
    f.WritePrjByte(salt);
    BuildConfigRecord(0);
    std::array<uint8_t, kPrjCfgDataSize> data;
    std::memcpy(data.data(), SlotBuffers[0].PacketBuf.data() + kConfigRecordOffset,
                kConfigRecordSize);
    for (uint32_t i = kConfigRecordSize; i < kPrjCfgDataSize; ++i) data[i] = RandomByte();
    for (uint32_t i = 0; i < kPrjCfgDataSize; ++i) f.WritePrjByte(data[i] ^ key[i] ^ salt);
}

void WriteMfmSection(TPrjFile& f, const TPrjKey& key, std::span<const uint8_t> flash) {
    f.WritePrjStr(QByteArray(kMfmTag), 0, PrjTagMaskMfm);
    WriteSectionData(f, key, flash.data(), static_cast<uint32_t>(flash.size()), true);
}

// The header and the configuration record take the flash checksums of the bytes that the
// file stores; the image's own stand again once the file is written.
class TStoredFlashSums {
  public:
    explicit TStoredFlashSums(const TFlashToSave& flash)
        : crc_(ImageChecksums.FlashCrc), sum16_(ImageChecksums.FlashSum16) {
        ImageChecksums.FlashCrc = flash.FlashCrc();
        ImageChecksums.FlashSum16 = flash.FlashSum16();
    }
    ~TStoredFlashSums() {
        ImageChecksums.FlashCrc = crc_;
        ImageChecksums.FlashSum16 = sum16_;
    }
    TStoredFlashSums(const TStoredFlashSums&) = delete;
    TStoredFlashSums& operator=(const TStoredFlashSums&) = delete;

  private:
    uint16_t crc_;
    uint16_t sum16_;
};

void WriteEepSection(TPrjFile& f, const TPrjKey& key) {
    f.WritePrjStr(QByteArray(kEepTag), 0, PrjTagMaskEep);
    const uint16_t n = StageOtpData();
    f.WritePrjWord(n);
    if (n > 0) WriteSectionData(f, key, ProjectFileState.PrjOtpStage.data(), n, true);
}

// ---- loading ---------------------------------------------------------------------------

// A project as read from a file, applied to the records only when the file is good.
struct TPrjStage {
    uint8_t ProgTypeCode = 0;
    QString ChipName;
    QString ObjFileName;
    std::array<uint32_t, 3> SerialValues{};  // [2] to [4]
    uint8_t SerialViewFlags = 0;
    uint32_t FlashBytes = 0;
    uint16_t DataAreaSize = 0;
    uint32_t FlashStartAddr = 0;
    uint32_t DataAreaStartAddr = 0;
    uint32_t OptFileAddr = 0;
    uint8_t KindByte = 0;
    std::array<uint16_t, 6> Checksums{};  // in the order of the header
    TPrjKey Key{};
    std::array<uint8_t, kPrjCfgDataSize> Cfg{};
    std::vector<uint8_t> Flash;
    TOtpStage OtpStage{};
    uint32_t Sum = 0;
};

void ReadPrjHeader(TPrjFile& f, TPrjStage& s) {
    f.SkipPrjBytes(1);  // format version: any value loads
    s.ProgTypeCode = f.ReadPrjByte();
    f.SkipPrjBytes(kPrjEditionWidth);
    s.ChipName = FromGbk(f.ReadPrjStr(kPrjChipNameWidth, PrjTextMask));
    s.ObjFileName = FromGbk(f.ReadPrjStr(kPrjObjFileNameWidth, PrjTextMask));
    f.SkipPrjBytes(64 + 4 + 84);  // the count limit comes from the configuration record
    for (uint32_t& v : s.SerialValues) v = f.ReadPrjDWord();
    s.SerialViewFlags = f.ReadPrjByte();
    f.SkipPrjBytes(1);
    s.FlashBytes = f.ReadPrjDWord();
    s.DataAreaSize = f.ReadPrjWord();
    f.SkipPrjBytes(16);
    s.FlashStartAddr = f.ReadPrjDWord();
    s.DataAreaStartAddr = f.ReadPrjDWord();
    s.OptFileAddr = f.ReadPrjDWord();
    f.SkipPrjBytes(12 + 1);
    s.KindByte = f.ReadPrjByte();
    for (uint16_t& v : s.Checksums) v = static_cast<uint16_t>(f.ReadPrjDWord());
    f.SkipPrjBytes(24);
}

bool FlashLengthFits(uint32_t n) {
    return n != 0 && n <= kFlashImageSize && n % 1024 == 0;
}

uint16_t RecordDataAreaSize(const TPrjStage& s) {
    return static_cast<uint16_t>(s.Cfg[kRecDataAreaSize] | (s.Cfg[kRecDataAreaSize + 1] << 8));
}

// Parses the file into the stage; returns its code. Sizes that no file of this program
// has end the reading at once, before any data is taken.
uint8_t ParseProject(TPrjFile& f, TPrjStage& s) {
    if (f.ReadPrjStr(kSignatureSize, 0) != QByteArray(PrjSignature)) return PrjBadSignature;
    ReadPrjHeader(f, s);
    if (!FlashLengthFits(s.FlashBytes)) return PrjBadFlashLength;
    if (s.DataAreaSize > kPrjOtpStageSize) return PrjBadOtpSize;
    for (uint8_t& b : s.Key) b = f.ReadPrjByte();

    uint8_t code = PrjOk;
    if (ReadTag(f, kCfgTag, PrjTagMaskCfg)) {
        ReadSectionData(f, s.Key, s.Cfg.data(), kPrjCfgDataSize, false);
    } else {
        code = PrjBadCfgTag;
    }
    if (ReadTag(f, kMfmTag, PrjTagMaskMfm)) {
        s.Flash.resize(s.FlashBytes);
        ReadSectionData(f, s.Key, s.Flash.data(), s.FlashBytes, true);
    } else {
        code = PrjBadMfmTag;
    }
    if (ReadTag(f, kEepTag, PrjTagMaskEep)) {
        const uint16_t n = f.ReadPrjWord();
        if (n > kPrjOtpStageSize) return PrjBadOtpSize;
        // OTP bytes beyond the file's count read as erased, never as an earlier project's.
        s.OtpStage.fill(0xFF);
        if (n > 0) ReadSectionData(f, s.Key, s.OtpStage.data(), n, true);
    } else {
        code = PrjBadEepTag;
    }
    s.Sum = f.PrjSum;
    const uint32_t stored = f.ReadStoredSum();
    if (code != PrjOk) return code;
    if (stored != s.Sum) return PrjBadSum;
    if (RecordDataAreaSize(s) > kPrjOtpStageSize) return PrjBadOtpSize;
    return PrjOk;
}

void ApplyStage(const TPrjStage& s) {
    ChipParams.ProgTypeCode = s.ProgTypeCode;
    ChipParams.ChipName = s.ChipName;
    ProjectInfo.ObjFileName = s.ObjFileName;
    for (int k = 0; k < 3; ++k) ProductionSettings.SerialValue[k + 2] = s.SerialValues[k];
    ProductionSettings.SerialViewFlags = s.SerialViewFlags;
    ChipParams.FlashSizeKB = static_cast<uint16_t>(s.FlashBytes / 1024);
    ChipParams.DataAreaSize = s.DataAreaSize;
    ChipParams.FlashStartAddr = s.FlashStartAddr;
    ChipParams.DataAreaStartAddr = s.DataAreaStartAddr;
    ChipParams.OptFileAddr = s.OptFileAddr;
    ChipParams.DevKind = s.KindByte & kKindDevMask;
    ChipParams.ChipHasOtp = s.KindByte & kKindOtpBit;
    TImageChecksums& c = ImageChecksums;
    c.FlashSum16 = s.Checksums[0];
    c.FlashCrc = s.Checksums[1];
    c.OtpSum16 = s.Checksums[2];
    c.OtpCrc = s.Checksums[3];
    c.OptSum = s.Checksums[4];
    c.OptSumInv = s.Checksums[5];
    std::copy(s.Cfg.begin(), s.Cfg.end(), TargetImages.CfgBlock.begin());
    // The image is not cleared: bytes beyond the project's flash keep their content.
    std::copy(s.Flash.begin(), s.Flash.end(), TargetImages.FlashImage.begin());
    FlashBytesReplaced(0, s.Flash.size());

    ProjectFileState.PrjSum = s.Sum;
    ProjectFileState.PrjFlashBytes = s.FlashBytes;
    ProjectFileState.PrjKey = s.Key;
    ProjectFileState.PrjOtpStage = s.OtpStage;
}

// Only the bytes a reader can take; a larger file is not held in memory whole.
QByteArray ReadProjectBytes(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
    }
    QByteArray bytes = file.read(kMaxReadBytes);
    if (file.error() != QFileDevice::NoError) {
        throw EInOutError(
            QStringLiteral("Cannot read file \"%1\": %2").arg(FileName, file.errorString()));
    }
    return bytes;
}

QString LoadMessage(uint8_t code) {
    switch (code) {
        case PrjOk:
            return QStringLiteral("Project File Open Success!");
        case PrjBadSignature:
            return QStringLiteral("Not Valid Quorel Project File");
        default:
            return QStringLiteral("Project File Data Has Been Corrupted!");
    }
}

// ---- restore ---------------------------------------------------------------------------

uint8_t Cfg8(uint16_t at) {
    return TargetImages.CfgBlock[at];
}
uint16_t Cfg16(uint16_t at) {
    return static_cast<uint16_t>(Cfg8(at) | (Cfg8(at + 1) << 8));
}
uint32_t Cfg32(uint16_t at) {
    return Cfg16(at) | (uint32_t{Cfg16(at + 2)} << 16);
}
// Control block byte b of the record.
constexpr uint16_t Blk(uint16_t b) {
    return kCfgCtrlBlock + b;
}

}  // namespace

QString GetEditionName(uint8_t Code) {
    for (const TEdition& e : kEditions) {
        if (e.Code == Code) return QString::fromLatin1(e.Name);
    }
    return QString::fromLatin1(kOtherEdition);
}

uint16_t StageOtpData() {
    // A data area is saved whole whether or not the chip marks it as OTP: the load puts
    // DataAreaSize bytes back in either case.
    const uint16_t n = std::min<uint16_t>(ChipParams.DataAreaSize, kDataAreaImageSize);
    std::copy_n(TargetImages.DataAreaImage.begin(), n, ProjectFileState.PrjOtpStage.begin());
    return n;
}

const uint8_t* PrjOtpStageBytes() {
    return ProjectFileState.PrjOtpStage.data();
}

void SaveProjectFile(const QString& FileName, uint8_t TypeCode) {
    // The header's length and the section must agree, also for a size the image cannot hold.
    const uint32_t flashBytes =
        std::min<uint32_t>(uint32_t{ChipParams.FlashSizeKB} * 1024, kFlashImageSize);
    TPrjFile f;
    f.Reserve(kPrjCfgTagAt + kTagSize + 1 + kPrjCfgDataSize + flashBytes + flashBytes / 1024 +
              kMaxEepSection + 4 + kPrjClosingBytes + 64);
    TPrjKey key;
    for (uint8_t& b : key) b = RandomByte();
    const TFlashToSave flash(flashBytes, TSaveOf::Project);
    {
        const TStoredFlashSums sums(flash);
        WritePrjHeader(f, TypeCode, flashBytes);
        for (uint8_t b : key) f.WritePrjByte(b);
        WriteCfgSection(f, key);
        WriteMfmSection(f, key, flash.Bytes());
        WriteEepSection(f, key);
    }
    const uint32_t sum = f.PrjSum;
    f.WritePrjDWord(sum);
    f.WritePrjRandom(kPrjClosingBytes);

    SaveFileSafely(FileName, f.Bytes());
    ProjectFileState.PrjSum = sum;
    ProjectFileState.PrjFlashBytes = flashBytes;
    ProjectFileState.PrjKey = key;

    const QString text = QStringLiteral("Created Project File : ") + FileName;
    Dialogs::Message(text);
    AddInfo(text);
}

uint8_t LoadProjectFile(const QString& FileName) {
    TPrjFile f(ReadProjectBytes(FileName));
    TPrjStage stage;
    const uint8_t code = ParseProject(f, stage);
    if (code == PrjOk) ApplyStage(stage);
    Dialogs::Message(LoadMessage(code));
    return code;
}

void UnpackCfgBlock() {
    TChipParams& chip = ChipParams;
    TCtrlSettings& ctrl = CtrlSettings;
    TProductionSettings& prod = ProductionSettings;
    TImageChecksums& sums = ImageChecksums;

    chip.ProgTypeCode = Cfg8(Blk(3));
    chip.ChipSeriesCode = Cfg8(Blk(4));
    chip.ChipModelIndex = Cfg8(Blk(5));
    ctrl.AutoDetectOn = Cfg8(Blk(7));
    chip.ProgSizeKB = Cfg16(Blk(20));
    chip.ChipWordA = Cfg16(Blk(22));
    chip.ChipWordB = Cfg16(Blk(24));
    chip.DataAreaSize = Cfg16(Blk(26));
    chip.DataAreaStartAddr = Cfg16(Blk(30));
    ctrl.CtrlFlags1 = Cfg8(Blk(32));
    ctrl.CtrlFlags2 = Cfg8(Blk(kCbCtrlFlags2));
    ctrl.OutputFlags = Cfg8(Blk(34));
    chip.CtrlFlags3 = Cfg8(Blk(35));
    ctrl.BlankCheckFlags = Cfg8(Blk(36));
    chip.ChipFlags = Cfg8(Blk(37));
    chip.FlashStartAddr = Cfg32(Blk(38));
    ctrl.PowerOnDelay = Cfg8(Blk(42));
    ctrl.PowerOffDelay = Cfg8(Blk(43));
    ctrl.ChipInDelay = Cfg16(Blk(44));
    ctrl.ChipOutDelay = Cfg16(Blk(46));
    sums.FlashCrc = Cfg16(Blk(48));
    sums.FlashSum16 = Cfg16(Blk(50));
    sums.OtpCrc = Cfg16(Blk(52));
    sums.OtpSum16 = Cfg16(Blk(54));
    sums.OptSumInv = Cfg16(Blk(56));
    sums.OptSum = Cfg16(Blk(58));
    chip.ChipGroupCode = Cfg8(Blk(60));
    ctrl.ProtectFlags = Cfg8(Blk(kCbProtectFlags));
    ctrl.RunTime = Cfg16(Blk(62));

    prod.SerialOn = Cfg8(kRecSerialOn);
    prod.SerialSize = Cfg8(kRecSerialSize);
    prod.SerialStep = Cfg16(kRecSerialStep);
    prod.SerialAddr = Cfg32(kRecSerialAddr);
    prod.SerialValue[1] = Cfg32(kRecSerialValue1);
    prod.CountLimitOn = Cfg8(kRecCountLimitOn);
    prod.CountLimit = Cfg32(kRecCountLimit);

    chip.DataAreaEndAddr = chip.DataAreaStartAddr + chip.DataAreaSize - 1u;
    ImageRanges.ValidEndAddr = chip.FlashStartAddr + uint32_t{chip.ProgSizeKB} * 1024u - 1u;
}

void RestorePrjBuffers() {
    std::copy_n(TargetImages.CfgBlock.begin() + kCfgOptionBytes, kCfgOptionBytesCount,
                TargetImages.OptionBytes.begin());
    const uint32_t n = std::min<uint32_t>(ChipParams.DataAreaSize, kDataAreaImageSize);
    std::copy_n(ProjectFileState.PrjOtpStage.begin(), n, TargetImages.DataAreaImage.begin());
}

void RestorePrjProtection() {
    TakeProtectFromProject(Cfg8(Blk(kCbProtectFlags)), Cfg8(Blk(kCbCtrlFlags2)));
}
