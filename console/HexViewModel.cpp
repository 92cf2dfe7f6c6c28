#include "console/HexViewModel.h"

#include "platform/HexText.h"

THexViewModel::THexViewModel(QColor textColor, QObject* parent)
    : QAbstractTableModel(parent), textColor_(textColor) {}

void THexViewModel::Fill(const uint8_t* data, uint32_t rows, uint32_t labelBase) {
    beginResetModel();
    data_ = data;
    rows_ = data ? rows : 0;
    labelBase_ = labelBase;
    endResetModel();
}

void THexViewModel::Clear() { Fill(nullptr, 0, 0); }

void THexViewModel::RedrawRows(uint32_t first, uint32_t count) {
    if (first >= rows_ || count == 0) return;
    const uint32_t last = std::min<uint32_t>(first + count, rows_) - 1;
    emit dataChanged(index(static_cast<int>(first), 1), index(static_cast<int>(last), kColumns - 1));
}

QString THexViewModel::CellText(int column, int gridRow) const {
    if (column < 0 || column >= kColumns) return {};
    if (gridRow == 0) {
        return column >= 1 && column <= 16
                   ? QStringLiteral("  ") + HexDigits(static_cast<uint64_t>(column - 1), 1)
                   : QString();
    }
    const uint32_t row = static_cast<uint32_t>(gridRow - 1);
    if (gridRow < 1 || row >= rows_) return {};
    const uint8_t* bytes = data_ + static_cast<size_t>(row) * 16;
    if (column == 0) {
        return Hex0x(labelBase_ + row * 16u, 8);
    }
    if (column <= 16) {
        return HexDigits(bytes[column - 1], 2);
    }
    QString text(16, QLatin1Char('.'));
    for (int c = 0; c < 16; ++c) {
        const uint8_t b = bytes[c];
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
    if (role == Qt::DisplayRole) return CellText(index.column(), index.row() + 1);
    if (role == Qt::ForegroundRole) return textColor_;
    if (role == Qt::TextAlignmentRole && index.column() >= 1 && index.column() <= 16) {
        return int(Qt::AlignCenter);
    }
    return {};
}

QVariant THexViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return CellText(section, 0);
    return {};
}
