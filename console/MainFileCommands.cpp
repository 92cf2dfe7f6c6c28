// Object, option-byte and OTP data files: the file commands, loading by extension and
// saving by the filter chosen.
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <span>

#include "console/BusyGuard.h"
#include "console/TV2xKVQxMain.h"
#include "platform/Dialogs.h"
#include "platform/HexText.h"
#include "platform/TimeFormat.h"
#include "target/Defin2QLx.h"
#include "target/HCxCfgSet.h"
#include "target/InfoLog.h"
#include "target/SetOfsAddr.h"
#include "target/TVxParseFileX.h"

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

// Reads an object file into the flash image by its extension; when no reader takes it,
// nothing is read and the file fields keep their values.
void ReadObjectFile(const QString& fileName) {
    const QString ext = UpperExt(fileName);
    auto& image = TargetImages.FlashImage;
    if (ext == QStringLiteral(".HEX")) {
        ReadHexFile(fileName, ChipParams.FlashStartAddr, image, ImageRanges.FileStartAddr,
                    ImageRanges.FileEndAddr, ImageChecksums.FileChecksum);
    } else if (IsS1Digit(ext.mid(1)) || ext == QStringLiteral(".MOT") ||
               ext == QStringLiteral(".SREC")) {
        ReadS19File(fileName, ChipParams.FlashStartAddr, image, ImageRanges.FileStartAddr,
                    ImageRanges.FileEndAddr, ImageChecksums.FileChecksum);
    } else if (ext == QStringLiteral(".BIN")) {
        // How the dialog was closed does not matter: it leaves a usable offset.
        if (FormOfsAddr) Dialogs::ExecForm(*FormOfsAddr);
        const uint32_t offset = ImageRanges.BinLoadOffset;
        const uint32_t first = std::min(offset & kBinOffsetRowMask, kFlashImageSize);
        int32_t lastIdx = -1;
        ReadBinFileSum(fileName, std::span<uint8_t>(image).subspan(first), lastIdx,
                       ImageChecksums.FileChecksum);
        ImageRanges.FileStartAddr = ChipParams.FlashStartAddr + offset;
        ImageRanges.FileEndAddr = static_cast<uint32_t>(lastIdx) + ImageRanges.FileStartAddr;
    }
}

// Steps shared by the open and load-more commands: busy and chip checks, dialog, the load
// line. Returns the chosen file, empty when the command ends there.
QString ChooseObjectFile(TFileDialog& dialog) {
    if (RefusedWhileBusy() || !ChipChosen() || !dialog.Execute()) return QString();
    AddInfo(QStringLiteral("File \"%1\" has been loaded!").arg(dialog.FileName));
    return dialog.FileName;
}

}  // namespace

void TTavrinKVQxFRM::LoadObjectFile(const QString& FileName) {
    TargetImages.ImageLoaded = 1;
    ReadObjectFile(FileName);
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
}

void TTavrinKVQxFRM::SaveImageToFile() {
    const QString& file = SaveDialog1.FileName;
    const auto& image = TargetImages.FlashImage;
    const uint32_t start = ChipParams.FlashStartAddr;
    const uint32_t end = ImageRanges.ValidEndAddr;
    switch (SaveDialog1.FilterIndex) {
        case kSaveAsBin:
            WriteBinFile(file, image, 0, end - start);
            break;
        case kSaveAsHex:
            WriteHexFile(file, image, start, start, end);
            break;
        case kSaveAsS19:
            WriteS19File(file, image, start, start, end);
            break;
        default:
            break;
    }
}

void TTavrinKVQxFRM::FileOpenBtnClick() {
    const QString file = ChooseObjectFile(OpenDialog1);
    if (file.isEmpty()) return;
    FillRows16(TargetImages.FlashImage.data(), kFlashLastRow, 0xFF);
    FillRows16(TargetImages.DataAreaImage.data(), kDataAreaLastRow, 0xFF);
    ProductEdit->setText(QFileInfo(file).fileName());
    SetStatusPanel(2, file);
    LoadObjectFile(file);
}

void TTavrinKVQxFRM::SpdBtnLoadMoreClick() {
    const QString file = ChooseObjectFile(OpenDialog1);
    if (!file.isEmpty()) LoadObjectFile(file);
}

void TTavrinKVQxFRM::FileSaveBtnClick() {
    if (TargetImages.ImageLoaded && SaveDialog1.Execute()) SaveImageToFile();
}

void TTavrinKVQxFRM::LoadOptionByteFile1Click() {
    if (!RefusedWhileBusy() && ChipChosen() && OpenDialog1.Execute()) {
        LoadOptionByteFile(OpenDialog1.FileName);
    }
}

void TTavrinKVQxFRM::SaveOptionByte1Click() {
    if (!SaveDialog1.Execute()) return;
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
    if (!SaveDialog1.Execute()) return;
    // The OTP data in use; none when the chip has no OTP area.
    const auto used = std::span<const uint8_t>(TargetImages.DataAreaImage)
                          .first(std::min<size_t>(ChipParams.DataAreaSize, kDataAreaImageSize));
    WriteBinFile(SaveDialog1.FileName, used, 0, uint32_t{ChipParams.DataAreaSize} - 1);
}
