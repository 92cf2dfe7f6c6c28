// Memory views and checksum display: the flash view, the OTP data view and the image
// checksums in the information log and the status bar.
#include <QTabWidget>
#include <algorithm>

#include "console/HexViewModel.h"
#include "console/MainWindow.h"
#include "platform/HexText.h"
#include "target/InfoLog.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

constexpr uint32_t kRowBytes = THexViewModel::kRowBytes;
constexpr uint32_t kFlashImageRows = kFlashImageSize / kRowBytes;
constexpr uint32_t kDataAreaImageRows = kDataAreaImageSize / kRowBytes;

// Rows of the span StartAddr..EndAddr (a last partial row counts). An empty span (EndAddr
// below StartAddr) has none.
uint64_t SpanRows(uint32_t StartAddr, uint32_t EndAddr) {
    if (EndAddr < StartAddr) return 0;
    const uint64_t n = uint64_t(EndAddr) - StartAddr + 1;
    return (n + kRowBytes - 1) / kRowBytes;
}

// OTP data bytes held by the image: a larger data area size cannot be read.
uint32_t OtpBytes() {
    return std::min<uint32_t>(ChipParams.DataAreaSize, kDataAreaImageSize);
}

void ShowOtpTab(TTavrinKVQxFRM& form) {
    const int tab = form.ViewPageCtrl->indexOf(form.TabSheetEEP);
    form.ViewPageCtrl->setTabVisible(tab, true);
    form.ViewPageCtrl->setTabText(tab, QStringLiteral("OTP Data"));
}

// Whole rows of the data area only; a last partial row is not shown.
void FillEepRows(TTavrinKVQxFRM& form, uint32_t labelBase) {
    const uint32_t rows = std::min(OtpBytes() / kRowBytes, kDataAreaImageRows);
    form.EEPDataViewModel->Fill(TargetImages.DataAreaImage.data(), rows, labelBase);
}

QString AddrLine(const char* title, uint32_t addr) {
    return QString::fromUtf8(title) + QStringLiteral(" = ") + Hex0x(addr, 4) + QLatin1Char('.');
}

}  // namespace

void TTavrinKVQxFRM::FillHexViewer(uint32_t StartAddr, uint32_t EndAddr) {
    // Rows are read from the image on demand; a span beyond the image end is cut there.
    const uint32_t flashStart = ChipParams.FlashStartAddr;
    const uint32_t firstRow = (StartAddr - flashStart) / kRowBytes;
    if (StartAddr < flashStart || firstRow >= kFlashImageRows) {
        HexViewerModel->Clear();
        return;
    }
    const uint64_t rows =
        std::min<uint64_t>(SpanRows(StartAddr, EndAddr), kFlashImageRows - firstRow);
    if (rows == 0) {
        HexViewerModel->Clear();
        return;
    }
    HexViewerModel->Fill(TargetImages.FlashImage.data() + size_t(firstRow) * kRowBytes,
                         static_cast<uint32_t>(rows), StartAddr & ~(kRowBytes - 1));
}

void TTavrinKVQxFRM::RedrawHexRows(uint32_t Offset) {
    // Four bytes written at any offset lie within one row or span two.
    const uint32_t row = Offset / kRowBytes;
    if (row >= kFlashImageRows) return;
    HexViewerModel->RedrawBytes(TargetImages.FlashImage.data() + size_t(row) * kRowBytes,
                                2 * kRowBytes);
}

void TTavrinKVQxFRM::FillDataView() {
    if (ChipParams.ChipHasOtp != 0) {
        ShowOtpData();
        return;
    }
    if (ChipParams.DataAreaSize == 0) {
        ViewPageCtrl->setTabVisible(ViewPageCtrl->indexOf(TabSheetEEP), false);
        return;
    }
    ShowOtpTab(*this);
    FillEepRows(*this, ChipParams.DataAreaStartAddr);
}

void TTavrinKVQxFRM::ShowOtpData() {
    ShowOtpTab(*this);
    // A data area size of 0 gives an empty span, whose check values are 0.
    const uint32_t lastIdx = OtpBytes() - 1;
    ImageChecksums.OtpCrc = CalcCrc16(TargetImages.DataAreaImage.data(), 0, lastIdx);
    ImageChecksums.OtpSum16 =
        NegatedAcc16(CalcAccSum(TargetImages.DataAreaImage.data(), 0, lastIdx));
    AddInfo(QStringLiteral("OTP Data CRC  Sum = ") + Hex0x(ImageChecksums.OtpCrc, 4));
    AddInfo(QStringLiteral("OTP Data AccChkSum = ") + Hex0x(ImageChecksums.OtpSum16, 4));
    // OTP data are shown by offset, the base at which OTP data files are read.
    FillEepRows(*this, 0);
}

void TTavrinKVQxFRM::ShowImageChecksums(uint32_t StartAddr, uint32_t EndAddr) {
    // The span is cut at the image end; a span outside the image sums to 0.
    const uint32_t flashStart = ChipParams.FlashStartAddr;
    ImageChecksums.ImageChecksum = TakeFlashSums(StartAddr, EndAddr, false).Sum;

    AddLogLine(kSeparatorLine);
    AddInfo(AddrLine("目标Flash首地址", flashStart));
    AddInfo(AddrLine("目标Flash尾地址", ImageRanges.ValidEndAddr));
    if (ChipParams.DataAreaSize > 0) {
        AddLogLine(kSeparatorLine);
        AddInfo(AddrLine("目标EEP Data首地址", ChipParams.DataAreaStartAddr));
        AddInfo(AddrLine("目标EEP Data尾地址", ChipParams.DataAreaEndAddr));
    }
    AddLogLine(kSeparatorLine);
    AddInfo(QStringLiteral("主 Flash CRC AccChkSum = ") + Hex0x(ImageChecksums.FlashCrc, 4));
    AddInfo(QStringLiteral("主 Flash ACC AccChkSum = ") + Hex0x(ImageChecksums.FlashSum16, 4));
    AddInfo(QStringLiteral("目标芯片有效数据尾地址 = ") + Hex0x(ImageRanges.ValidEndAddr, 8));
    AddLogLine(kSeparatorLine);

    SetStatusPanel(0, QStringLiteral("文件校验和：") + Hex0x(ImageChecksums.FileChecksum, 8));
    SetStatusPanel(1, QStringLiteral("芯片校验和：") + Hex0x(ImageChecksums.ImageChecksum, 8));
}

void TTavrinKVQxFRM::ShowLoadedImage() {
    ShowImageChecksums(ImageRanges.ImageStartAddr, ImageRanges.ImageEndAddr);
    AddInfo(AddrLine("目标有效数据尾地址", ImageRanges.ValidEndAddr));
    FillHexViewer(ImageRanges.ImageStartAddr, ImageRanges.ImageEndAddr);
}
