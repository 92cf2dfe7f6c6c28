#pragma once
// A column of controls that keeps its full width and scrolls vertically when the window
// is lower than the column, so that a laptop screen shows the window whole and no control
// is squeezed or laid over another.
#include <QScrollArea>

class TScrollColumn : public QScrollArea {
    Q_OBJECT
  public:
    // Takes the column's content widget.
    explicit TScrollColumn(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int ScrollBarRoom() const;
};
