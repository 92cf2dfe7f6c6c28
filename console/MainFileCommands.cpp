// Object, option-byte and OTP data files: the file commands, loading by extension and
// saving by the filter chosen.
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <span>

#include "console/BusyGuard.h"
#include "console/MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/HexText.h"
#include "platform/TimeFormat.h"
#include "target/InfoLog.h"
#include "target/ObjectFiles.h"
#include "target/OffsetDialog.h"
#include "target/OptionBytes.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kOptionFileBase = 0x1FFFF800;
constexpr uint32_t kOptionBytesUsed = 128;
constexpr uint32_t kFlashLastRow = kFlashImageSize / 16 - 1;
constexpr uint32_t kDataAreaLastRow = kDataAreaImageSize / 16 - 1;
constexpr uint32_t kBinOffsetRowMask = ~uint32_t{0xF};

// Filter entries of SaveDialog1, which select the format of the memory save.
constexpr int kSaveAsBin = 1;
constexpr int kSaveAsHex = 2;
constexpr int kSaveAsS19 = 3;

const QString kChooseChipFirst = QStringLiteral("请先选择芯片型号！");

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

// The part of the flash image that the chosen chip's flash covers: a load keeps only
// what fits there.
std::span<uint8_t> ChipFlash() {
    const uint64_t bytes =
        std::min<uint64_t>(uint64_t{ChipParams.FlashSizeKB} * 1024, kFlashImageSize);
    return std::span<uint8_t>(TargetImages.FlashImage).first(static_cast<size_t>(bytes));
}

// What the operator is told, in a box and in the log, when a file did not fit.
QString LeftOutText(const TLeftOut& leftOut) {
    return QStringLiteral("目标文件超出芯片Flash范围：自地址 %1 起共 %2 字节未加载！")
        .arg(Hex0x(leftOut.FirstAddr, 8))
        .arg(leftOut.Count);
}

// Asks where a raw binary file goes; false when the operator's entry was refused, which
// cancels the load. Any other file needs no offset.
bool TakeLoadOffset(const QString& fileName) {
    if (ObjFormatOfName(fileName) != TObjFormat::Bin || !FormOfsAddr) return true;
    return Dialogs::ExecForm(*FormOfsAddr) != TFormOfsAddr::kRefused;
}

// Reads a raw binary at BinLoadOffset, as far as the flash reaches (not only its first
// MiB: chips of 2 MiB and more take larger files); the file's range is reported as the
// file has it.
void ReadRawFile(const QString& fileName, std::span<uint8_t> flash, TLeftOut& leftOut) {
    const uint32_t offset = ImageRanges.BinLoadOffset;
    const uint64_t at = offset & kBinOffsetRowMask;
    const uint64_t first = std::min<uint64_t>(at, flash.size());
    const uint64_t room = flash.size() - first;
    int32_t lastIdx = -1;
    ReadBinFileSum(fileName, flash.subspan(first), lastIdx, ImageChecksums.FileChecksum, room);
    const QFileInfo info(fileName);
    const uint64_t fileSize = info.isFile() && info.isReadable() ? uint64_t(info.size()) : 0;
    ImageRanges.FileStartAddr = ChipParams.FlashStartAddr + offset;
    ImageRanges.FileEndAddr = ImageRanges.FileStartAddr + static_cast<uint32_t>(fileSize) - 1;
    const uint64_t keptEnd = at + std::min(fileSize, room);  // the first index not loaded
    if (fileSize > room) {
        leftOut.Add(uint64_t{ChipParams.FlashStartAddr} + keptEnd, at + fileSize - keptEnd);
    }
}

// Reads an object file into the chip's part of the flash image by its extension; when
// no reader takes it, nothing is read and the file fields keep their values.
void ReadObjectFile(const QString& fileName, TLeftOut& leftOut) {
    const std::span<uint8_t> flash = ChipFlash();
    switch (ObjFormatOfName(fileName)) {
        case TObjFormat::Hex:
            ReadHexFile(fileName, ChipParams.FlashStartAddr, flash, ImageRanges.FileStartAddr,
                        ImageRanges.FileEndAddr, ImageChecksums.FileChecksum, &leftOut);
            break;
        case TObjFormat::SRec:
            ReadS19File(fileName, ChipParams.FlashStartAddr, flash, ImageRanges.FileStartAddr,
                        ImageRanges.FileEndAddr, ImageChecksums.FileChecksum, &leftOut);
            break;
        case TObjFormat::Bin:
            ReadRawFile(fileName, flash, leftOut);
            break;
        case TObjFormat::None:
            break;
    }
}

// A file opened into erased flash and data-area images.
void EraseImages() {
    FillRows16(TargetImages.FlashImage.data(), kFlashLastRow, 0xFF);
    FillRows16(TargetImages.DataAreaImage.data(), kDataAreaLastRow, 0xFF);
}

// Steps shared by the open and load-more commands: busy and chip checks, dialog, the load offset
// of a raw binary. Returns the chosen file, empty when the command ends there.
QString ChooseObjectFile(TFileDialog& dialog) {
    if (RefusedWhileBusy() || !ChipChosen() || !dialog.Execute() ||
        !TakeLoadOffset(dialog.FileName))
        return QString();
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

void TTavrinKVQxFRM::LoadObjectFile(const QString& FileName) {
    if (TakeLoadOffset(FileName)) LoadObjectFileAtOffset(FileName);
}

void TTavrinKVQxFRM::LoadObjectFileAtOffset(const QString& FileName) {
    TargetImages.ImageLoaded = 1;
    TLeftOut leftOut;
    ReadObjectFile(FileName, leftOut);
    // Written after the reading, so that no record error follows it.
    AddInfo(QStringLiteral("File \"%1\" has been loaded!").arg(FileName));
    AddInfo(QStringLiteral("目标文件 ACC AccChkSum = ") + Hex0x(ImageChecksums.FileChecksum, 8));
    AddLogLine(QString());
    AddInfo(QStringLiteral("目标文件首地址 = %1.").arg(Hex0x(ImageRanges.FileStartAddr, 4)));
    AddInfo(QStringLiteral("目标文件尾地址 = %1.").arg(Hex0x(ImageRanges.FileEndAddr, 4)));
    if (ChipParams.ChipName.left(8) == QStringLiteral("HC32F460")) TakeProtectWordsFromImage();
    FindValidEnd();
    ShowImageChecksums(ImageRanges.ImageStartAddr, ImageRanges.ImageEndAddr);
    AddInfo(QStringLiteral("目标有效数据尾地址 = %1.").arg(Hex0x(ImageRanges.ValidEndAddr, 4)));
    FillHexViewer(ImageRanges.ImageStartAddr, ImageRanges.ImageEndAddr);
    FillDataView();
    ViewPageCtrl->setCurrentWidget(ChipSett);
    if (leftOut.Count > 0) {
        const QString text = LeftOutText(leftOut);
        AddInfo(text);
        Dialogs::Warning(text);
    }
}

void TTavrinKVQxFRM::SaveImageToFile() {
    // The name's own format extension decides; otherwise the chosen entry.
    SaveDialog1.FileName = WithEntryExt(SaveDialog1);
    const QString& file = SaveDialog1.FileName;
    TObjFormat format = ObjFormatOfName(file);
    if (format == TObjFormat::None) format = ObjFormatOfEntry(SaveDialog1.FilterIndex);
    const auto& image = TargetImages.FlashImage;
    const uint32_t start = ChipParams.FlashStartAddr;
    const uint32_t end = ImageRanges.ValidEndAddr;
    switch (format) {
        case TObjFormat::Bin:
            WriteBinFile(file, image, 0, end - start);
            break;
        case TObjFormat::Hex:
            WriteHexFile(file, image, start, start, end);
            break;
        case TObjFormat::SRec:
            WriteS19File(file, image, start, start, end);
            break;
        case TObjFormat::None:
            break;
    }
}

void TTavrinKVQxFRM::FileOpenBtnClick() {
    const QString file = ChooseObjectFile(OpenDialog1);
    if (file.isEmpty()) return;
    EraseImages();
    ProductEdit->setText(QFileInfo(file).fileName());
    SetStatusPanel(2, file);
    LoadObjectFileAtOffset(file);
}

void TTavrinKVQxFRM::SpdBtnLoadMoreClick() {
    const QString file = ChooseObjectFile(OpenDialog1);
    if (file.isEmpty()) return;
    // Nothing loaded since the chip choice: merge into an erased image, as an open does.
    if (!TargetImages.ImageLoaded) EraseImages();
    LoadObjectFileAtOffset(file);
}

void TTavrinKVQxFRM::FileSaveBtnClick() {
    if (RefusedWhileReading(kFlashRead)) return;
    if (TargetImages.ImageLoaded && RunSaveDialog(SaveDialog1, true)) SaveImageToFile();
}

void TTavrinKVQxFRM::LoadOptionByteFile1Click() {
    if (!RefusedWhileBusy() && ChipChosen() && OpenDialog1.Execute()) {
        LoadOptionByteFile(OpenDialog1.FileName);
    }
}

void TTavrinKVQxFRM::SaveOptionByte1Click() {
    if (!RunSaveDialog(SaveDialog1, false)) return;
    CalcOptSum();
    WriteBinFile(SaveDialog1.FileName, TargetImages.OptionBytes, 0, kOptionBytesUsed - 1);
}

void TTavrinKVQxFRM::LoadOptionByteFile(const QString& FileName) {
    auto& opt = TargetImages.OptionBytes;
    std::fill_n(opt.begin(), kOptionBytesUsed, uint8_t{0xFF});
    // Only the first three characters of the extension count.
    const QString ext = UpperExt(FileName).mid(1, 3);
    uint32_t start = 0, end = 0, sum = 0;
    int32_t lastIdx = -1;
    if (ext == QStringLiteral("HEX")) {
        ReadHexFile(FileName, kOptionFileBase, opt, start, end, sum);
    } else if (IsS1Digit(ext)) {
        ReadS19File(FileName, kOptionFileBase, opt, start, end, sum);
    } else if (ext == QStringLiteral("BIN")) {
        ReadBinFile(FileName, opt, lastIdx);
    }
}

void TTavrinKVQxFRM::LoadOTPDataFile1Click() {
    if (RefusedWhileBusy() || !ChipChosen() || !OpenDialogOTP.Execute()) return;
    const QString file = OpenDialogOTP.FileName;
    auto& otp = TargetImages.DataAreaImage;
    FillRows16(otp.data(), kDataAreaLastRow, 0xFF);
    AddLogLine(QStringLiteral("> Load OTP Data file of \"%1\" at ").arg(file) + ShortDateStr() +
               QLatin1Char(',') + LongTimeStr());
    const QString ext = UpperExt(file);
    uint32_t start = 0, end = 0, sum = 0;
    int32_t lastIdx = -1;
    if (ext == QStringLiteral(".HEX")) {
        ReadHexFile(file, ImageRanges.OtpStartAddr, otp, start, end, sum);
    } else if (ext == QStringLiteral(".S19")) {
        ReadS19File(file, ImageRanges.OtpStartAddr, otp, start, end, sum);
    } else {
        ReadBinFile(file, otp, lastIdx);
    }
    ShowOtpData();
}

void TTavrinKVQxFRM::SaveOTPDatatoFile1Click() {
    if (RefusedWhileReading(kOtpRead)) return;
    if (!RunSaveDialog(SaveDialog1, false)) return;
    // The OTP data in use; none when the chip has no OTP area.
    const auto used = std::span<const uint8_t>(TargetImages.DataAreaImage)
                          .first(std::min<size_t>(ChipParams.DataAreaSize, kDataAreaImageSize));
    WriteBinFile(SaveDialog1.FileName, used, 0, uint32_t{ChipParams.DataAreaSize} - 1);
}
