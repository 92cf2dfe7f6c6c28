#pragma once
// Progress gauge: a bar with position, maximum and foreground colour. The position is
// held within 0..maximum; lowering the maximum below the position lowers the position.
#include <QColor>
#include <QWidget>

// The two colours a gauge shows: running or passed, and failed.
inline const QColor kGaugeBlue{0, 0, 255};
inline const QColor kGaugeRed{255, 0, 0};

class TGauge : public QWidget {
    Q_OBJECT
  public:
    explicit TGauge(QWidget* parent = nullptr);

    int Progress() const { return progress_; }
    void SetProgress(int value);
    int MaxValue() const { return max_; }
    void SetMaxValue(int value);
    QColor ForeColor() const { return foreColor_; }
    void SetForeColor(const QColor& color);
    // A new run: blue, the maximum set before the position so that the position is not
    // held under the old maximum.
    void Restart(int maxValue, int position);

    QSize sizeHint() const override { return {160, 22}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int progress_ = 0;
    int max_ = 100;
    QColor foreColor_ = kGaugeBlue;
};
