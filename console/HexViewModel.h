#pragma once
// Table model of a memory view grid (HexViewer, EEPDataView). It reads the image on
// demand, so a view over 1 MiB creates no object per cell. Grid row 0, the header with
// the byte offsets "  0" .. "  F", is the horizontal header; model row k is grid row k + 1.
#include <QAbstractTableModel>
#include <QColor>
#include <cstdint>

class THexViewModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = 18;  // address, 16 bytes, text
    static constexpr uint32_t kRowBytes = 16;

    THexViewModel(QColor textColor, QObject* parent = nullptr);

    // Shows rows of 16 bytes: model row i is labelled labelBase + 16 i and shows the
    // bytes data[16 i .. 16 i + 15]. The data must outlive the fill.
    void Fill(const uint8_t* data, uint32_t rows, uint32_t labelBase);
    // Cuts the grid back to its header row.
    void Clear();
    // Repaints the rows that show any of the bytes [at, at + count).
    void RedrawBytes(const uint8_t* at, uint32_t count);

    uint32_t Rows() const { return rows_; }
    QColor TextColor() const { return textColor_; }
    // The text of a cell as the grid shows it (grid row 0 is the header).
    QString CellText(int column, int gridRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const uint8_t* data_ = nullptr;
    uint32_t rows_ = 0;
    uint32_t labelBase_ = 0;
    QColor textColor_;
};
