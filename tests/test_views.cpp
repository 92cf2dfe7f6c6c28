// Memory views and checksum display: cell texts, rows and labels of the flash and OTP
// views, the OTP tab, the checksum lines and the status bar panels.
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <numeric>

#include "console/HexViewModel.h"
#include "platform/LogMemo.h"
#include "support/MainFixture.h"
#include "target/ObjectFiles.h"
#include "target/SharedRecords.h"

namespace {

const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);

// Gives upper-case hex, padded with zeros to the given width: Hex(0x1F, 4) gives "001F". Wider
// values keep all their digits.
QString Hex(uint32_t value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Grid row 0 is the horizontal header and grid row n is model row n-1, so Cell(v, 1, 0) is the
// first data row's address label. The tests expect a row past the end to read as an empty string.
QString Cell(QTableView* view, int gridRow, int column) {
    if (gridRow == 0) return view->model()->headerData(column, Qt::Horizontal).toString();
    return view->model()->data(view->model()->index(gridRow - 1, column)).toString();
}

}  // namespace

// Each test starts from a started-up window. TextsSince pairs with a Count() taken before the
// action, so only the log texts that the action added are compared.
class ViewsTest : public MainFixture {
  protected:
    void SetUp() override {
        MainFixture::SetUp();
        StartUp();
    }
    int Rows(QTableView* view) const { return view->model()->rowCount(); }
    bool OtpTabVisible() const {
        return form->ViewPageCtrl->isTabVisible(form->ViewPageCtrl->indexOf(form->TabSheetEEP));
    }
    QStringList TextsSince(int count) const { return LogTexts().mid(count); }
    int Count() const { return form->InfoMemo->LineCount(); }
};

// Row 0x10..0x1F fills grid row 2. Column 0 holds the address and columns 1..16 the bytes. In the
// text column 17, 0x20..0x7F show as themselves (0x7F included) and every other byte shows as '.'.
// For example, 0x1F, 0x80, 0x00 and 0xFF become "....".
TEST_F(ViewsTest, ByteCellsAndTextColumn) {
    const uint8_t row[16] = {0x41, 0x20, 0x7F, 0x1F, 0x80, 0x00, 0xFF, 0x7E,
                             0x30, 0x61, 0x09, 0x0A, 0xA0, 0x5A, 0x21, 0x2E};
    std::copy(std::begin(row), std::end(row), TargetImages.FlashImage.begin() + 0x10);
    form->FillHexViewer(0, 0x1F);
    QTableView* v = form->HexViewer;
    ASSERT_EQ(Rows(v), 2);
    const char* bytes[16] = {"41", "20", "7F", "1F", "80", "00", "FF", "7E",
                             "30", "61", "09", "0A", "A0", "5A", "21", "2E"};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(Cell(v, 2, c + 1), QString::fromLatin1(bytes[c])) << c;
    EXPECT_EQ(Cell(v, 2, 17), QStringLiteral("A ") + QChar(0x7F) +
                                  QStringLiteral("...."
                                                 "~0a...Z!."));
    EXPECT_EQ(Cell(v, 2, 0), QStringLiteral("0x00000010"));
}

// Both views share the same header labels ("  0" to "  F" over columns 1..16, blanks at 0 and 17),
// the same byte and text column widths, the same row height and the same scroll bar policy.
TEST_F(ViewsTest, HeaderWidthsHeightAndColours) {
    form->FillHexViewer(0, 0xFF);
    ChipParams.DataAreaSize = 64;
    form->FillDataView();
    for (QTableView* v : {form->HexViewer, form->EEPDataView}) {
        SCOPED_TRACE(v->objectName().toStdString());
        EXPECT_EQ(Cell(v, 0, 0), QString());
        EXPECT_EQ(Cell(v, 0, 1), QStringLiteral("  0"));
        EXPECT_EQ(Cell(v, 0, 11), QStringLiteral("  A"));
        EXPECT_EQ(Cell(v, 0, 16), QStringLiteral("  F"));
        EXPECT_EQ(Cell(v, 0, 17), QString());
        EXPECT_EQ(v->model()->columnCount(), 18);
        for (int c = 1; c <= 16; ++c) EXPECT_EQ(v->columnWidth(c), 25) << c;
        EXPECT_EQ(v->columnWidth(17), 130);
        EXPECT_EQ(v->rowHeight(0), 20);
        EXPECT_EQ(v->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    // The widest texts fit their columns whole, beside the cell's text margins.
    for (QTableView* v : {form->HexViewer, form->EEPDataView}) {
        // A cell loses the focus frame margin plus one pixel on each side, so a column must be
        // wider than its text by twice that.
        const int margins =
            2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
        const QFontMetrics fm(v->font());
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("0x00000000")) + margins, v->columnWidth(0));
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("FF")) + margins, v->columnWidth(1));
        EXPECT_LE(fm.horizontalAdvance(QString(16, QLatin1Char('W'))) + margins,
                  v->columnWidth(17));
    }
    EXPECT_EQ(form->HexViewer->columnWidth(0), 70);
    // Only the address column differs in width between the two views.
    EXPECT_EQ(form->EEPDataView->columnWidth(0), 73);
    const QModelIndex hex = form->HexViewer->model()->index(3, 5);
    const QModelIndex eep = form->EEPDataView->model()->index(3, 5);
    EXPECT_EQ(hex.data(Qt::ForegroundRole).value<QColor>(), kNavy);
    EXPECT_EQ(eep.data(Qt::ForegroundRole).value<QColor>(), kGreen);
}

// The first label is the start rounded down to 16, and the rows are the span length divided by 16,
// rounded up. So 0..0 gives 1 row and 0..0x10 (17 bytes) gives 2. The labels use addresses, while
// bytes come from the image at the address minus FlashStartAddr. Spans are cut at the image end:
// 0..0xFFFFFFFF gives 0x40000 rows.
TEST_F(ViewsTest, RowsAndLabelsOfSpans) {
    struct Case {
        uint32_t flashStart, start, end;
        int rows;
        const char* firstLabel;
        const char* lastLabel;
        uint32_t firstByteIndex;  // image index shown in the first byte cell
    };
    const Case cases[] = {
        {0, 0, 0x1FFF, 512, "0x00000000", "0x00001FF0", 0},
        // Row count from the length only: the bytes 0x10..0x17 are not shown.
        {0, 0x8, 0x17, 1, "0x00000000", "0x00000000", 0},
        {0, 0x10, 0x1F, 1, "0x00000010", "0x00000010", 0x10},
        {0, 0, 0, 1, "0x00000000", "0x00000000", 0},
        {0, 0, 0x10, 2, "0x00000000", "0x00000010", 0},
        {0x08000000, 0x08000000, 0x0801FFFF, 0x2000, "0x08000000", "0x0801FFF0", 0},
        {0x08000000, 0x08000100, 0x080001FF, 16, "0x08000100", "0x080001F0", 0x100},
        {0, 0, 0xFFFFF, 65536, "0x00000000", "0x000FFFF0", 0},
        // Beyond 65,536 rows the whole span is shown, up to the image end.
        {0, 0, 0x1FFFFF, 0x20000, "0x00000000", "0x001FFFF0", 0},
        {0, 0, 0xFFFFFFFF, 0x40000, "0x00000000", "0x003FFFF0", 0},
        {0x08000000, 0x083FFFF0, 0x0840000F, 1, "0x083FFFF0", "0x083FFFF0", 0x3FFFF0},
    };
    // The first byte of each 16-byte row holds the row number's low 8 bits, so the first byte cell
    // names the image row shown. For example, index 0x100 gives "10".
    for (uint32_t i = 0; i < 0x400000; i += 0x10) TargetImages.FlashImage[i] = uint8_t(i >> 4);
    QTableView* v = form->HexViewer;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << ".." << c.end);
        ChipParams.FlashStartAddr = c.flashStart;
        form->FillHexViewer(c.start, c.end);
        ASSERT_EQ(Rows(v), c.rows);
        EXPECT_EQ(Cell(v, 1, 0), QString::fromLatin1(c.firstLabel));
        EXPECT_EQ(Cell(v, c.rows, 0), QString::fromLatin1(c.lastLabel));
        EXPECT_EQ(Cell(v, 1, 1), Hex((c.firstByteIndex >> 4) & 0xFF, 2));
        // An empty read one past the last row proves that no extra row exists.
        EXPECT_EQ(Cell(v, c.rows + 1, 0), QString());
    }
}

// Each span below yields no rows, yet the header stays.
TEST_F(ViewsTest, EmptyOrOutsideSpansShowOnlyTheHeader) {
    const uint32_t spans[][3] = {
        {0, 0x10, 0xF},                        // end one below the start
        {0x08000000, 0x07FFFFF0, 0x0800000F},  // begins below the flash
        {0, 0x400000, 0x40000F},               // begins past the image
    };
    for (const auto& s : spans) {
        form->FillHexViewer(0, 0xFF);
        ChipParams.FlashStartAddr = s[0];
        form->FillHexViewer(s[1], s[2]);
        EXPECT_EQ(Rows(form->HexViewer), 0) << std::hex << s[1];
        EXPECT_EQ(Cell(form->HexViewer, 0, 1), QStringLiteral("  0"));
    }
}

// Records every dataChanged signal, so the test can check which model rows a redraw repaints.
TEST_F(ViewsTest, RedrawHexRowsRepaintsTheTwoRowsOfTheOffset) {
    form->FillHexViewer(0, 0x3F);
    QAbstractItemModel* m = form->HexViewer->model();
    std::vector<std::pair<int, int>> changed;
    QObject::connect(m, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         changed.emplace_back(a.row(), b.row());
                         EXPECT_EQ(a.column(), 1);  // the address column is not touched
                         EXPECT_EQ(b.column(), 17);
                     });
    const uint8_t serial[4] = {0x53, 0x4E, 0x31, 0x32};
    std::copy(std::begin(serial), std::end(serial), TargetImages.FlashImage.begin() + 0x1E);
    // Offset 0x1E falls in row 0x10, and its four bytes run into row 0x20. So one signal covers
    // model rows 1..2: bytes at columns 15 and 16 of grid row 2, and columns 1 and 2 of grid row
    // 3.
    form->RedrawHexRows(0x1E);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(1, 2));
    EXPECT_EQ(Cell(form->HexViewer, 2, 15), QStringLiteral("53"));
    EXPECT_EQ(Cell(form->HexViewer, 2, 16), QStringLiteral("4E"));
    EXPECT_EQ(Cell(form->HexViewer, 3, 1), QStringLiteral("31"));
    EXPECT_EQ(Cell(form->HexViewer, 3, 17).left(2), QStringLiteral("12"));
    // In the last shown row only that row exists; past the span nothing is repainted.
    changed.clear();
    // 0x30 is the last shown row (model row 3), so only that row is repainted. 0x40 lies past the
    // span and sends no signal. Neither redraw changes the row count.
    form->RedrawHexRows(0x30);
    form->RedrawHexRows(0x40);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(3, 3));
    EXPECT_EQ(Rows(form->HexViewer), 4);
}

// A 1 MiB span gives 65536 rows, yet showing them adds at most four child objects. This means
// cells come from the model and are not widgets.
TEST_F(ViewsTest, FillingAMebibyteCreatesNoObjectPerCell) {
    const auto before = form->HexViewer->findChildren<QObject*>().size();
    form->FillHexViewer(0, 0xFFFFF);
    form->ViewPageCtrl->setCurrentWidget(form->TabSheetFlash);
    form->show();
    ProcessEvents(50);
    EXPECT_EQ(Rows(form->HexViewer), 65536);
    EXPECT_LE(form->HexViewer->findChildren<QObject*>().size(), before + 4);
}

// Rows are whole 16-byte lines only: 520 / 16 = 32.5, so 32 rows show 512 bytes. The checksums
// still cover all 520 bytes.
TEST_F(ViewsTest, OtpDataOf520BytesShows32RowsAndChecksAll520) {
    ChipParams.ChipHasOtp = 0x80;
    ChipParams.DataAreaSize = 520;
    ChipParams.DataAreaStartAddr = 0x00100C00;
    for (int i = 0; i < 4096; ++i) TargetImages.DataAreaImage[i] = uint8_t(i * 7 + 3);
    uint32_t sum = 0;
    for (int i = 0; i < 520; ++i) sum += TargetImages.DataAreaImage[i];
    // The stored sum is the two's complement of the low 16 bits of the byte sum. A low word of 0
    // gives 0x10000, which truncates to 0.
    const uint16_t negated = uint16_t(0x10000 - (sum & 0xFFFF));
    const uint16_t crc = CalcCrc16(TargetImages.DataAreaImage.data(), 0, 519);
    // CalcCrc16 takes inclusive first and last indexes. This guard makes sure that a CRC stopping
    // at the 512 shown bytes would fail the test.
    ASSERT_NE(crc, CalcCrc16(TargetImages.DataAreaImage.data(), 0, 511));

    const int before = Count();
    form->FillDataView();
    EXPECT_TRUE(OtpTabVisible());
    EXPECT_EQ(form->ViewPageCtrl->tabText(form->ViewPageCtrl->indexOf(form->TabSheetEEP)),
              QStringLiteral("OTP Data"));
    EXPECT_EQ(ImageChecksums.OtpCrc, crc);
    EXPECT_EQ(ImageChecksums.OtpSum16, negated);
    EXPECT_EQ(TextsSince(before),
              (QStringList{QStringLiteral("OTP Data CRC  Sum = 0x") + Hex(crc, 4),
                           QStringLiteral("OTP Data AccChkSum = 0x") + Hex(negated, 4)}));
    QTableView* v = form->EEPDataView;
    ASSERT_EQ(Rows(v), 32);
    // Shown by offset, not by the data area's address.
    EXPECT_EQ(Cell(v, 1, 0), QStringLiteral("0x00000000"));
    EXPECT_EQ(Cell(v, 32, 0), QStringLiteral("0x000001F0"));
    // Byte 511 ends row 32, so bytes 512..519 are not shown.
    EXPECT_EQ(Cell(v, 32, 16), Hex((511 * 7 + 3) & 0xFF, 2));
}

// Without the OTP flag the tab still shows the data area. No lines are logged, and the preset
// OtpCrc must survive untouched. Labels use DataAreaStartAddr here, so row 32 is 0x00100C00 + 31 ×
// 16 = 0x00100DF0.
TEST_F(ViewsTest, DataAreaWithoutOtpShowsRowsByAddressWithoutChecksums) {
    ChipParams.ChipHasOtp = 0;
    ChipParams.DataAreaSize = 520;
    ChipParams.DataAreaStartAddr = 0x00100C00;
    ImageChecksums.OtpCrc = 0x1234;
    const int before = Count();
    form->FillDataView();
    EXPECT_TRUE(OtpTabVisible());
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(ImageChecksums.OtpCrc, 0x1234);
    ASSERT_EQ(Rows(form->EEPDataView), 32);
    EXPECT_EQ(Cell(form->EEPDataView, 1, 0), QStringLiteral("0x00100C00"));
    EXPECT_EQ(Cell(form->EEPDataView, 32, 0), QStringLiteral("0x00100DF0"));

    // No data area any more: the tab is hidden again.
    ChipParams.DataAreaSize = 0;
    // A data area size of 0 hides the tab again.
    form->FillDataView();
    EXPECT_FALSE(OtpTabVisible());
}

// Rows are the size divided by 16, rounded down and capped at 256. The sum covers the size in
// bytes, capped at 4096. So 8 gives no rows but 8 summed bytes, and 5000 behaves like 4096. Size 0
// gives a sum of 0, stored as 0.
TEST_F(ViewsTest, OtpAreasOutsideTheImage) {
    struct Case {
        uint16_t size;
        int rows;
        uint32_t checkedBytes;
    };
    const Case cases[] = {{0, 0, 0}, {8, 0, 8}, {16, 1, 16}, {4096, 256, 4096}, {5000, 256, 4096}};
    // Each of the 4096 image bytes holds the low 8 bits of its own index.
    for (int i = 0; i < 4096; ++i) TargetImages.DataAreaImage[i] = uint8_t(i);
    ChipParams.ChipHasOtp = 0x80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ChipParams.DataAreaSize = c.size;
        form->ShowOtpData();
        EXPECT_EQ(Rows(form->EEPDataView), c.rows);
        const uint32_t sum =
            std::accumulate(TargetImages.DataAreaImage.begin(),
                            TargetImages.DataAreaImage.begin() + c.checkedBytes, 0u);
        EXPECT_EQ(ImageChecksums.OtpSum16, uint16_t(0x10000 - (sum & 0xFFFF)));
    }
}

// 0x2000 bytes of 0xFF sum to 8192 × 255 = 0x1FE000. FlashSum16 keeps the low 16 bits, 0xE000. The
// chip panel shows the full sum in 8 digits, and the file panel shows FileChecksum the same way.
TEST_F(ViewsTest, ChecksumLinesAndStatusPanels) {
    std::fill_n(TargetImages.FlashImage.begin(), 0x2000, 0xFF);
    ImageRanges.ValidEndAddr = 0x1FFF;
    ImageChecksums.FileChecksum = 0x12345;
    const int before = Count();
    form->ShowImageChecksums(0, 0x1FFF);
    const uint16_t crc = CalcCrc16(TargetImages.FlashImage.data(), 0, 0x1FFF);
    EXPECT_EQ(ImageChecksums.ImageChecksum, 8192u * 255u);
    EXPECT_EQ(ImageChecksums.FlashSum16, 0xE000);  // plain, not negated
    EXPECT_EQ(ImageChecksums.FlashCrc, crc);
    const QString dots(43, QLatin1Char('.'));
    // The flash address lines print at least 4 hex digits with no further padding (0x0000,
    // 0x1FFF). The valid end line always prints 8 digits.
    EXPECT_EQ(TextsSince(before),
              (QStringList{dots, QStringLiteral("目标Flash首地址 = 0x0000."),
                           QStringLiteral("目标Flash尾地址 = 0x1FFF."), dots,
                           QStringLiteral("主 Flash CRC AccChkSum = 0x") + Hex(crc, 4),
                           QStringLiteral("主 Flash ACC AccChkSum = 0xE000"),
                           QStringLiteral("目标芯片有效数据尾地址 = 0x00001FFF"), dots}));
    // Separators are plain lines, the others carry the time.
    const QStringList lines = LogLines().mid(before);
    // Separators are the 43-dot line. Timed lines begin with "> ".
    EXPECT_EQ(lines[0], dots);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("> ")));
    EXPECT_EQ(form->StatusPanel(0)->text(), QStringLiteral("文件校验和：0x00012345"));
    EXPECT_EQ(form->StatusPanel(1)->text(), QStringLiteral("芯片校验和：0x001FE000"));
}

// With FlashStartAddr 0x08000000, the span maps to image offsets 0x100..0x1FF. Only 0x11 + 0x22 =
// 0x33 is summed, and the byte at 0x200 is left out. The address lines still show FlashStartAddr
// and ValidEndAddr, not the span.
TEST_F(ViewsTest, AddressLinesShowFlashStartAndValidEndWhateverTheSpan) {
    ChipParams.FlashStartAddr = 0x08000000;
    ImageRanges.ValidEndAddr = 0x0801FFFF;
    ChipParams.DataAreaSize = 512;
    ChipParams.DataAreaStartAddr = 0x00100C00;
    ChipParams.DataAreaEndAddr = 0x00100DFF;
    TargetImages.FlashImage[0x100] = 0x11;
    TargetImages.FlashImage[0x1FF] = 0x22;
    TargetImages.FlashImage[0x200] = 0x80;  // outside the span
    const int before = Count();
    form->ShowImageChecksums(0x08000100, 0x080001FF);
    EXPECT_EQ(ImageChecksums.ImageChecksum, 0x33u);
    const QStringList texts = TextsSince(before);
    ASSERT_EQ(texts.size(), 11);
    EXPECT_EQ(texts[1], QStringLiteral("目标Flash首地址 = 0x8000000."));
    EXPECT_EQ(texts[2], QStringLiteral("目标Flash尾地址 = 0x801FFFF."));
    EXPECT_EQ(texts[3], QString(43, QLatin1Char('.')));
    EXPECT_EQ(texts[4], QStringLiteral("目标EEP Data首地址 = 0x100C00."));
    EXPECT_EQ(texts[5], QStringLiteral("目标EEP Data尾地址 = 0x100DFF."));
    EXPECT_EQ(texts[8], QStringLiteral("主 Flash ACC AccChkSum = 0x0033"));
    EXPECT_EQ(texts[9], QStringLiteral("目标芯片有效数据尾地址 = 0x0801FFFF"));
    EXPECT_EQ(form->StatusPanel(1)->text(), QStringLiteral("芯片校验和：0x00000033"));
}

// With no data area there are 8 lines and no EEP text. The end address shows as many digits as it
// needs, here five.
TEST_F(ViewsTest, FiveDigitValidEndAndNoEepLinesWithoutDataArea) {
    ImageRanges.ValidEndAddr = 0x1FFFF;
    ChipParams.DataAreaSize = 0;
    const int before = Count();
    form->ShowImageChecksums(0, 0x1FFFF);
    const QStringList texts = TextsSince(before);
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts[2], QStringLiteral("目标Flash尾地址 = 0x1FFFF."));
    EXPECT_EQ(texts[6], QStringLiteral("目标芯片有效数据尾地址 = 0x0001FFFF"));
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains(QStringLiteral("EEP"))) << t.toStdString();
    EXPECT_FALSE(OtpTabVisible());
}

// A span up to 0xFFFFFFFF is cut at the image end, so all-one bytes sum to kFlashImageSize. An end
// below the start sums nothing, and the chip panel reads 0x00000000.
TEST_F(ViewsTest, ChecksumSpanIsCutAtTheImageEnd) {
    std::fill(TargetImages.FlashImage.begin(), TargetImages.FlashImage.end(), 1);
    form->ShowImageChecksums(0, 0xFFFFFFFF);
    EXPECT_EQ(ImageChecksums.ImageChecksum, kFlashImageSize);
    form->ShowImageChecksums(0x200, 0x1FF);  // empty span
    EXPECT_EQ(ImageChecksums.ImageChecksum, 0u);
    EXPECT_EQ(form->StatusPanel(1)->text(), QStringLiteral("芯片校验和：0x00000000"));
}
