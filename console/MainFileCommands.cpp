// Object, option-byte and OTP data files: the file commands, loading by extension and
// saving by the filter chosen.
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <span>
#include <vector>

#include "console/BusyGuard.h"
#include "console/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/HexText.h"
#include "platform/TimeFormat.h"
#include "target/InfoLog.h"
#include "target/LoadedBytes.h"
#include "target/ObjectFiles.h"
#include "target/OffsetDialog.h"
#include "target/OptionBytes.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kOptionFileBase = 0x1FFFF800;
constexpr uint32_t kFlashLastRow = kFlashImageSize / 16 - 1;
constexpr uint32_t kDataAreaLastRow = kDataAreaImageSize / 16 - 1;
constexpr uint32_t kBinOffsetRowMask = ~uint32_t{0xF};

// Filter entries of SaveDialog1, which select the format of the memory save.
constexpr int kSaveAsBin = 1;
constexpr int kSaveAsHex = 2;
constexpr int kSaveAsS19 = 3;

const QString kChooseChipFirst = QStringLiteral("请先选择芯片型号！");
// %1: the file name. The extensions are those ObjFormatOfName takes.
const QString kNoReaderText = QStringLiteral(
    "无法识别目标文件\"%1\"的类型，未加载！\n可加载的目标文件：.hex、.s10 ~ "
    ".s19、.mot、.srec、.bin");
// %1: the file name. A file that stores nothing would leave an erased chip to program.
const QString kNoDataText = QStringLiteral("目标文件\"%1\"中没有芯片Flash范围内的数据，未加载！");

// %1: the file name. Such a file would leave the option bytes or the OTP data erased.
const QString kNoOptionDataText =
    QStringLiteral("选项字节文件\"%1\"中没有选项字节范围内的数据，未加载！");
const QString kNoOtpDataText =
    QStringLiteral("OTP数据文件\"%1\"中没有OTP数据范围内的数据，未加载！");
// %1: the file name. A longer raw file is no such file: an application binary, say.
const QString kOptionTooLongText =
    QStringLiteral("选项字节文件\"%1\"的长度超出选项字节范围，未加载！");
const QString kOtpTooLongText = QStringLiteral("OTP数据文件\"%1\"的长度超出OTP数据范围，未加载！");

// The extension of the file name, dot included, upper-cased; empty when it has none.
// Only a to z change: other letters would map onto the Latin ones the readers look for.
QString UpperExt(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty()) return QString();
    QString ext = QLatin1Char('.') + suffix;
    for (QChar& c : ext) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
    }
    return ext;
}

bool IsS1Digit(const QString& extNoDot) {
    return extNoDot.size() >= 3 && extNoDot.startsWith(QStringLiteral("S1")) &&
           extNoDot[2] >= u'0' && extNoDot[2] <= u'9';
}

bool ChipChosen() {
    if (ChipParams.ChipSelected) return true;
    Dialogs::Information(kChooseChipFirst);
    return false;
}

// The object file formats, named by the file's extension.
enum class TObjFormat { None, Bin, Hex, SRec };

TObjFormat ObjFormatOfName(const QString& fileName) {
    const QString ext = UpperExt(fileName);
    if (ext == QStringLiteral(".HEX")) return TObjFormat::Hex;
    if (IsS1Digit(ext.mid(1)) || ext == QStringLiteral(".MOT") || ext == QStringLiteral(".SREC")) {
        return TObjFormat::SRec;
    }
    if (ext == QStringLiteral(".BIN")) return TObjFormat::Bin;
    return TObjFormat::None;
}

// The format of a SaveDialog1 filter entry.
TObjFormat ObjFormatOfEntry(int filterIndex) {
    switch (filterIndex) {
        case kSaveAsBin:
            return TObjFormat::Bin;
        case kSaveAsHex:
            return TObjFormat::Hex;
        case kSaveAsS19:
            return TObjFormat::SRec;
        default:
            return TObjFormat::None;
    }
}

// Writes the bytes as Intel HEX or S-records at addresses from `base` on, or raw for any
// other format: the memory, option-byte and OTP data saves.
void WriteImageFile(const QString& fileName, TObjFormat format, std::span<const uint8_t> bytes,
                    uint32_t base) {
    // An empty image writes no data record.
    const uint32_t end = base + static_cast<uint32_t>(std::max<size_t>(bytes.size(), 1)) - 1;
    switch (format) {
        case TObjFormat::Hex:
            WriteHexFile(fileName, bytes, base, base, end);
            break;
        case TObjFormat::SRec:
            WriteS19File(fileName, bytes, base, base, end);
            break;
        case TObjFormat::Bin:
        case TObjFormat::None:
            WriteBinFile(fileName, bytes, 0, static_cast<uint32_t>(bytes.size()) - 1);
            break;
    }
}

// The part of the flash image that the chosen chip's flash covers: a load keeps only
// what fits there.
std::span<uint8_t> ChipFlash() {
    const uint64_t bytes =
        std::min<uint64_t>(uint64_t{ChipParams.FlashSizeKB} * 1024, kFlashImageSize);
    return std::span<uint8_t>(TargetImages.FlashImage).first(static_cast<size_t>(bytes));
}

// Tells the operator, in the log and in a box, what of a file did not fit the chip.
void WarnLeftOut(const TLeftOut& leftOut) {
    if (leftOut.Count == 0) return;
    const QString text = QStringLiteral("目标文件超出芯片Flash范围：自地址 %1 起共 %2 字节未加载！")
                             .arg(Hex0x(leftOut.FirstAddr, 8))
                             .arg(leftOut.Count);
    AddInfo(text);
    Dialogs::Warning(text);
}

// A record that a load changes before it knows whether it completes: the record comes
// back as it was unless the load keeps it.
template <class T>
class THeldForLoad {
  public:
    explicit THeldForLoad(T& held) : held_(held), before_(held) {}
    ~THeldForLoad() {
        if (!kept_) held_ = before_;
    }
    THeldForLoad(const THeldForLoad&) = delete;
    THeldForLoad& operator=(const THeldForLoad&) = delete;
    void Keep() { kept_ = true; }

  private:
    T& held_;
    T before_;
    bool kept_ = false;
};

// Asks where a raw binary file goes; false when the dialog was closed without OK or the
// operator's entry was refused, which cancels the load. Any other file needs no offset.
bool TakeLoadOffset(const QString& fileName) {
    if (ObjFormatOfName(fileName) != TObjFormat::Bin || !FormOfsAddr) return true;
    return Dialogs::ExecForm(*FormOfsAddr) == QDialog::Accepted;
}

// Loads the file at the offset that the operator gives a raw binary. The offset stays as
// it was unless the load completes.
bool LoadAtTakenOffset(TTavrinKVQxFRM& form, const QString& fileName, bool fromErased) {
    THeldForLoad offset(ImageRanges.BinLoadOffset);
    if (!TakeLoadOffset(fileName) || !form.LoadObjectFileAtOffset(fileName, fromErased)) {
        return false;
    }
    offset.Keep();
    return true;
}

// An object file read into a copy of the chip's part of the flash image, with its range,
// its sum and what the reader noted: the images take it only once it is read completely.
struct TStagedFile {
    // The copy starts erased, or as the present image for a file merged into it.
    explicit TStagedFile(bool erased) {
        const std::span<const uint8_t> flash = ChipFlash();
        if (erased) {
            Flash.assign(flash.size(), 0xFF);
        } else {
            Flash.assign(flash.begin(), flash.end());
        }
        Notes.Watched.From = kProtectWordsAt;
        Notes.Watched.To = kProtectWordsEnd - 1;
        Notes.OptionWatched.From = 0;
        Notes.OptionWatched.To = kOptionBytesUsed - 1;
        // A merged file that stores where the program wrote bytes of its own (the serial
        // number, the protection words) replaces them.
        if (erased) return;
        for (const uint32_t index : ProgramWrittenIndexes()) {
            Notes.WatchedBytes.push_back({.From = index, .To = index});
        }
    }
    std::vector<uint8_t> Flash;
    // A file whose records store nothing leaves its range as the last file had it.
    uint32_t StartAddr = ImageRanges.FileStartAddr;
    uint32_t EndAddr = ImageRanges.FileEndAddr;
    uint32_t Sum = 0;
    // The protection words of an HC32F460 image watched, and the option bytes in use that
    // records of the option-byte window reach.
    TReadNotes Notes;
};

// Reads a raw binary at BinLoadOffset, as far as the flash reaches (not only its first
// MiB: chips of 2 MiB and more take larger files); the file's range is reported as the
// file has it, by the bytes read from it.
void ReadRawFile(const QString& fileName, TStagedFile& staged) {
    const std::span<uint8_t> flash = staged.Flash;
    const uint32_t offset = ImageRanges.BinLoadOffset;
    const uint64_t at = offset & kBinOffsetRowMask;
    const uint64_t first = std::min<uint64_t>(at, flash.size());
    const uint64_t room = flash.size() - first;
    int32_t lastIdx = -1;
    const uint64_t fileSize =
        ReadBinFileSum(fileName, flash.subspan(first), lastIdx, staged.Sum, room);
    staged.Notes.Stored = static_cast<uint64_t>(lastIdx + 1);
    staged.Notes.NoteStored(first, staged.Notes.Stored);
    staged.StartAddr = ChipParams.FlashStartAddr + offset;
    staged.EndAddr = staged.StartAddr + static_cast<uint32_t>(fileSize) - 1;
    const uint64_t keptEnd = at + std::min(fileSize, room);  // the first index not loaded
    if (fileSize > room) {
        staged.Notes.LeftOut.Add(uint64_t{ChipParams.FlashStartAddr} + keptEnd,
                                 at + fileSize - keptEnd);
    }
}

// Reads an object file into the staged copy by its extension; false when the operator
// stopped at a faulty record, or when no reader takes the extension.
bool ReadObjectFile(const QString& fileName, TStagedFile& f) {
    const uint32_t base = ChipParams.FlashStartAddr;
    switch (ObjFormatOfName(fileName)) {
        case TObjFormat::Hex:
            return ReadHexFile(fileName, base, f.Flash, f.StartAddr, f.EndAddr, f.Sum, &f.Notes);
        case TObjFormat::SRec:
            return ReadS19File(fileName, base, f.Flash, f.StartAddr, f.EndAddr, f.Sum, &f.Notes);
        case TObjFormat::Bin:
            ReadRawFile(fileName, f);
            return true;
        case TObjFormat::None:
            break;
    }
    return false;
}

// A file opened into erased flash and data-area images.
void EraseImages() {
    FillRows16(TargetImages.FlashImage.data(), kFlashLastRow, 0xFF);
    FillRows16(TargetImages.DataAreaImage.data(), kDataAreaLastRow, 0xFF);
}

// The images take a file read completely.
void ApplyStagedFile(const TStagedFile& staged, bool erased) {
    if (erased) {
        EraseImages();
        FlashBytesReplaced(0, kFlashImageSize);
    }
    for (const TWatchedRange& byte : staged.Notes.WatchedBytes) {
        if (byte.Hit) FlashBytesReplaced(byte.From, 1);
    }
    std::copy(staged.Flash.begin(), staged.Flash.end(), TargetImages.FlashImage.begin());
    ImageRanges.FileStartAddr = staged.StartAddr;
    ImageRanges.FileEndAddr = staged.EndAddr;
    ImageChecksums.FileChecksum = staged.Sum;
    TargetImages.ImageLoaded = 1;
}

// Steps shared by the open and load-more commands: busy and chip checks, dialog. Returns
// the chosen file, empty when the command ends there.
QString ChooseObjectFile(TFileDialog& dialog) {
    if (RefusedWhileBusy() || !ChipChosen() || !dialog.Execute()) return QString();
    return dialog.FileName;
}

// A name typed without extension gets the chosen entry's.
QString WithEntryExt(const TFileDialog& dialog) {
    const QString ext = dialog.EntrySuffix(dialog.FilterIndex);
    if (!QFileInfo(dialog.FileName).suffix().isEmpty() || ext.isEmpty()) return dialog.FileName;
    return dialog.FileName + QLatin1Char('.') + ext;
}

// Runs SaveDialog1. The memory save names the file after the chosen entry; the raw saves
// keep the default extension.
bool RunSaveDialog(TFileDialog& dialog, bool extByFilter) {
    dialog.ExtByFilter = extByFilter;
    return dialog.Execute();
}

}  // namespace

bool TTavrinKVQxFRM::LoadObjectFile(const QString& FileName) {
    return LoadAtTakenOffset(*this, FileName, false);
}

bool TTavrinKVQxFRM::LoadObjectFileAtOffset(const QString& FileName, bool FromErased) {
    if (ObjFormatOfName(FileName) == TObjFormat::None) {
        Dialogs::Warning(kNoReaderText.arg(QFileInfo(FileName).fileName()));
        return false;
    }
    TStagedFile staged(FromErased);
    // Records in a file's option-byte window go straight into the option bytes.
    THeldForLoad optionBytes(TargetImages.OptionBytes);
    if (!ReadObjectFile(FileName, staged)) return false;
    if (staged.Notes.Stored == 0) {
        WarnLeftOut(staged.Notes.LeftOut);
        Dialogs::Warning(kNoDataText.arg(QFileInfo(FileName).fileName()));
        return false;
    }
    optionBytes.Keep();
    ApplyStagedFile(staged, FromErased);
    // Written after the reading, so that no record error follows it.
    AddInfo(QStringLiteral("File \"%1\" has been loaded!").arg(FileName));
    AddInfo(QStringLiteral("目标文件 ACC AccChkSum = ") + Hex0x(ImageChecksums.FileChecksum, 8));
    AddLogLine(QString());
    AddInfo(QStringLiteral("目标文件首地址 = %1.").arg(Hex0x(ImageRanges.FileStartAddr, 4)));
    AddInfo(QStringLiteral("目标文件尾地址 = %1.").arg(Hex0x(ImageRanges.FileEndAddr, 4)));
    // Only a file that put data where the words lie brings a protection of its own.
    if (ChipParams.ChipName.left(8) == QStringLiteral("HC32F460") && staged.Notes.Watched.Hit) {
        TakeProtectWordsFromImage();
    }
    if (staged.Notes.OptionWatched.Hit) TakeProtectFromOptionBytes(TOptionBytesLoad::ObjectFile);
    FindValidEnd();
    ShowLoadedImage();
    FillDataView();
    ViewPageCtrl->setCurrentWidget(ChipSett);
    WarnLeftOut(staged.Notes.LeftOut);
    return true;
}

void TTavrinKVQxFRM::SaveImageToFile() {
    // The name's own format extension decides; otherwise the chosen entry.
    SaveDialog1.FileName = WithEntryExt(SaveDialog1);
    const QString& file = SaveDialog1.FileName;
    TObjFormat format = ObjFormatOfName(file);
    if (format == TObjFormat::None) format = ObjFormatOfEntry(SaveDialog1.FilterIndex);
    if (format == TObjFormat::None) return;
    // From the flash start to the valid end, cut at the image's end.
    const uint32_t start = ChipParams.FlashStartAddr;
    const TFlashToSave flash(uint64_t{ImageRanges.ValidEndAddr} - start + 1, TSaveOf::MemoryFile);
    WriteImageFile(file, format, flash.Bytes(), start);
}

void TTavrinKVQxFRM::FileOpenBtnClick() {
    const QString file = ChooseObjectFile(OpenDialog1);
    if (file.isEmpty() || !LoadAtTakenOffset(*this, file, true)) return;
    ProductEdit->setText(QFileInfo(file).fileName());
    SetStatusPanel(2, file);
}

void TTavrinKVQxFRM::SpdBtnLoadMoreClick() {
    const QString file = ChooseObjectFile(OpenDialog1);
    if (file.isEmpty()) return;
    // Nothing loaded since the chip choice: merge into an erased image, as an open does.
    LoadAtTakenOffset(*this, file, !TargetImages.ImageLoaded);
}

void TTavrinKVQxFRM::FileSaveBtnClick() {
    if (RefusedWhileReading(kFlashRead)) return;
    if (TargetImages.ImageLoaded && RunSaveDialog(SaveDialog1, true)) SaveImageToFile();
}

namespace {

// The option-byte and OTP data files read as records what the object loader reads as
// records. Beyond that an option-byte file is read by the first three characters of its
// extension, as such files always have been: "HEX" as Intel HEX, "BIN" raw; no other.
TObjFormat OptionFormatOfName(const QString& fileName) {
    const TObjFormat format = ObjFormatOfName(fileName);
    if (format != TObjFormat::None) return format;
    const QString ext3 = UpperExt(fileName).mid(1, 3);
    if (ext3 == QStringLiteral("HEX")) return TObjFormat::Hex;
    if (ext3 == QStringLiteral("BIN")) return TObjFormat::Bin;
    return TObjFormat::None;
}

// An OTP data file whose extension names no record format is read raw.
TObjFormat OtpFormatOfName(const QString& fileName) {
    const TObjFormat format = ObjFormatOfName(fileName);
    return format == TObjFormat::Hex || format == TObjFormat::SRec ? format : TObjFormat::Bin;
}

// An option-byte or OTP data image that a file loads into. A load erases its first `size`
// bytes, the most that a raw file may hold; a file must put data into the first `used` of
// them, the area in use. Records are placed from `base` on; those of the option-byte
// window count when the image is the option bytes.
struct TSmallArea {
    std::span<uint8_t> image;
    size_t size;
    size_t used;
    uint32_t base;
    bool windowCounts;
    const QString& noDataText;   // %1: the file name
    const QString& tooLongText;  // %1: the file name
};

// What a file brought into a small area.
struct TAreaRead {
    bool complete = true;      // false: the operator stopped at a faulty record
    bool hit = false;          // a byte stored into the area in use
    bool tooLong = false;      // a raw file longer than the area's size
    bool optionBytes = false;  // records of the option-byte window wrote option bytes in use
};

TAreaRead ReadIntoArea(const QString& fileName, TObjFormat format, const TSmallArea& area) {
    TReadNotes notes;
    if (area.used > 0) notes.Watched = {.From = 0, .To = area.used - 1};
    notes.OptionWatched = {.From = 0, .To = kOptionBytesUsed - 1};
    uint32_t start = 0, end = 0, sum = 0;
    int32_t lastIdx = -1;
    TAreaRead read;
    switch (format) {
        case TObjFormat::Hex:
            read.complete = ReadHexFile(fileName, area.base, area.image, start, end, sum, &notes);
            break;
        case TObjFormat::SRec:
            read.complete = ReadS19File(fileName, area.base, area.image, start, end, sum, &notes);
            break;
        case TObjFormat::Bin:
            read.tooLong =
                ReadBinFileSum(fileName, area.image.first(area.size), lastIdx, sum) > area.size;
            notes.NoteStored(0, static_cast<uint64_t>(lastIdx + 1));
            break;
        case TObjFormat::None:
            read.complete = false;
            break;
    }
    read.optionBytes = notes.OptionWatched.Hit;
    read.hit = notes.Watched.Hit || (area.windowCounts && read.optionBytes);
    return read;
}

// Loads an option-byte or OTP data file; true when the image took it. Both images (records
// of the option-byte window reach the option bytes) change only when the file is read to
// its end, puts data into the area in use and, raw, fits the area's size. A file that
// cannot be read whole raises EInOutError; Abort at a faulty record changes nothing; a file
// too long or without data is refused with a box. `optionBytesWritten`, when given, tells whether
// records of the option-byte window wrote option bytes in use.
bool LoadSmallImage(const QString& fileName, TObjFormat format, const TSmallArea& area,
                    bool* optionBytesWritten = nullptr) {
    THeldForLoad optionBytes(TargetImages.OptionBytes);
    THeldForLoad otpData(TargetImages.DataAreaImage);
    FillRows16(area.image.data(), static_cast<uint32_t>(area.size / 16 - 1), 0xFF);
    const TAreaRead read = ReadIntoArea(fileName, format, area);
    if (optionBytesWritten) *optionBytesWritten = read.optionBytes;
    if (!read.complete) return false;
    if (read.tooLong || !read.hit) {
        const QString& text = read.tooLong ? area.tooLongText : area.noDataText;
        Dialogs::Warning(text.arg(QFileInfo(fileName).fileName()));
        return false;
    }
    optionBytes.Keep();
    otpData.Keep();
    return true;
}

// The OTP data in use; none when the chip has no OTP area.
std::span<const uint8_t> OtpDataInUse() {
    return std::span<const uint8_t>(TargetImages.DataAreaImage)
        .first(std::min<size_t>(ChipParams.DataAreaSize, kDataAreaImageSize));
}

}  // namespace

void TTavrinKVQxFRM::LoadOptionByteFile1Click() {
    if (!RefusedWhileBusy() && ChipChosen() && OpenDialog1.Execute()) {
        LoadOptionByteFile(OpenDialog1.FileName);
    }
}

void TTavrinKVQxFRM::SaveOptionByte1Click() {
    if (!RunSaveDialog(SaveDialog1, false)) return;
    CalcOptSum();
    const QString& file = SaveDialog1.FileName;
    WriteImageFile(file, OptionFormatOfName(file),
                   std::span<const uint8_t>(TargetImages.OptionBytes).first(kOptionBytesUsed),
                   kOptionFileBase);
}

void TTavrinKVQxFRM::LoadOptionByteFile(const QString& FileName) {
    const TObjFormat format = OptionFormatOfName(FileName);
    if (format == TObjFormat::None) {
        Dialogs::Warning(kNoReaderText.arg(QFileInfo(FileName).fileName()));
        return;
    }
    const TSmallArea area{.image = TargetImages.OptionBytes,
                          .size = kOptionBytesUsed,
                          .used = kOptionBytesUsed,
                          .base = kOptionFileBase,
                          .windowCounts = true,
                          .noDataText = kNoOptionDataText,
                          .tooLongText = kOptionTooLongText};
    if (LoadSmallImage(FileName, format, area)) {
        TakeProtectFromOptionBytes(TOptionBytesLoad::OptionByteFile);
    }
}

void TTavrinKVQxFRM::LoadOTPDataFile1Click() {
    if (RefusedWhileBusy() || !ChipChosen() || !OpenDialogOTP.Execute()) return;
    const QString file = OpenDialogOTP.FileName;
    const TSmallArea area{.image = TargetImages.DataAreaImage,
                          .size = kDataAreaImageSize,
                          .used = OtpDataInUse().size(),
                          .base = ImageRanges.OtpStartAddr,
                          .windowCounts = false,
                          .noDataText = kNoOtpDataText,
                          .tooLongText = kOtpTooLongText};
    bool optionBytes = false;
    if (!LoadSmallImage(file, OtpFormatOfName(file), area, &optionBytes)) return;
    AddLogLine(QStringLiteral("> Load OTP Data file of \"%1\" at ").arg(file) + ShortDateStr() +
               QLatin1Char(',') + LongTimeStr());
    if (optionBytes) TakeProtectFromOptionBytes(TOptionBytesLoad::OtpFile);
    ShowOtpData();
}

void TTavrinKVQxFRM::SaveOTPDatatoFile1Click() {
    if (RefusedWhileReading(kOtpRead)) return;
    if (!RunSaveDialog(SaveDialog1, false)) return;
    const QString& file = SaveDialog1.FileName;
    WriteImageFile(file, OtpFormatOfName(file), OtpDataInUse(), ImageRanges.OtpStartAddr);
}
