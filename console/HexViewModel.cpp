/*
 * Serves a 16-byte-per-row hex grid straight from a caller's byte buffer. Fill swaps the buffer
 * inside a model reset, data and headerData format each cell on request through CellText, and
 * RedrawBytes tells views which rows a changed byte span touches. Only the pointer is stored, so
 * the caller must call Fill or Clear before the bytes go away.
 */
#include "console/HexViewModel.h"

#include <algorithm>

#include "platform/HexText.h"

THexViewModel::THexViewModel(QColor textColor, QObject* parent)
    : QAbstractTableModel(parent), textColor_(textColor) {}

void THexViewModel::Fill(const uint8_t* data, uint32_t rows, uint32_t labelBase) {
    beginResetModel();
    data_ = data;
    // A null buffer gives zero rows, so CellText and RedrawBytes never index it.
    rows_ = data ? rows : 0;
    labelBase_ = labelBase;
    endResetModel();
}

void THexViewModel::Clear() {
    Fill(nullptr, 0, 0);
}

void THexViewModel::RedrawBytes(const uint8_t* at, uint32_t count) {
    if (rows_ == 0 || count == 0) return;
    // Addresses as integers: the bytes may lie outside the shown span.
    const int64_t shownStart = static_cast<int64_t>(reinterpret_cast<uintptr_t>(data_));
    const int64_t from = static_cast<int64_t>(reinterpret_cast<uintptr_t>(at)) - shownStart;
    const int64_t to = from + count - 1;
    const int64_t lastShown = static_cast<int64_t>(rows_) * kRowBytes - 1;
    // E.g. with 10 rows shown (lastShown 159), a 20-byte span starting 8 bytes in gives from 8 and
    // to 27, which covers rows 0 to 1. A span starting before the view is clamped to row 0.
    if (to < 0 || from > lastShown) return;
    const int first = static_cast<int>(std::max<int64_t>(from, 0) / kRowBytes);
    const int last = static_cast<int>(std::min(to, lastShown) / kRowBytes);
    // Column 0 is left out because the address labels do not depend on the bytes.
    emit dataChanged(index(first, 1), index(last, kColumns - 1));
}

QString THexViewModel::CellText(int column, int gridRow) const {
    if (column < 0 || column >= kColumns) return {};
    if (gridRow == 0) {
        // Only the 16 byte columns get an offset digit, e.g. column 11 shows "  A".
        return column >= 1 && column <= 16
                   ? QStringLiteral("  ") + HexDigits(static_cast<uint64_t>(column - 1), 1)
                   : QString();
    }
    if (gridRow < 1 || static_cast<uint32_t>(gridRow - 1) >= rows_) return {};
    const uint32_t row = static_cast<uint32_t>(gridRow - 1);
    const uint8_t* bytes = data_ + static_cast<size_t>(row) * kRowBytes;
    if (column == 0) return Hex0x(labelBase_ + row * kRowBytes, 8);
    if (column <= 16) return HexDigits(bytes[column - 1], 2);
    QString text(kRowBytes, QLatin1Char('.'));
    for (uint32_t c = 0; c < kRowBytes; ++c) {
        const uint8_t b = bytes[c];
        // Bytes 0x20 to 0x7F show as themselves; all others stay '.'.
        if (b >= 0x20 && b <= 0x7F) text[c] = QChar(b);
    }
    return text;
}

int THexViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_);
}

int THexViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant THexViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
            // Passing row + 1 keeps body cells from ever reaching CellText's header row.
            return CellText(index.column(), index.row() + 1);
        case Qt::ForegroundRole:
            return textColor_;
        case Qt::TextAlignmentRole:
            if (index.column() >= 1 && index.column() <= 16) return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant THexViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return CellText(section, 0);
    if (role == Qt::ForegroundRole) return textColor_;
    return {};
}
