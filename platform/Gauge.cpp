/*
 * Paints a progress bar whose filled width and centred percent follow progress over maximum.
 * Setters clamp their values and call update(), so drawing happens on the next paint event.
 */
#include "platform/Gauge.h"

#include <QPainter>
#include <algorithm>

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TGauge::SetProgress(int value) {
    // A value that is unchanged after clamping skips the repaint.
    const int v = std::clamp(value, 0, max_);
    if (v == progress_) return;
    progress_ = v;
    update();
}

void TGauge::SetMaxValue(int value) {
    // A negative maximum becomes 0, and the position is pulled down to the new maximum.
    max_ = std::max(value, 0);
    if (progress_ > max_) progress_ = max_;
    update();
}

void TGauge::SetForeColor(const QColor& color) {
    foreColor_ = color;
    update();
}

void TGauge::Restart(int maxValue, int position) {
    SetMaxValue(maxValue);
    SetProgress(position);
    SetForeColor(kGaugeBlue);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, isEnabled() ? palette().base() : palette().window());
    // The 64-bit product cannot overflow int, and a maximum of 0 shows 0% with no bar. For
    // example, 50 of 200 gives 25%.
    const int percent = max_ > 0 ? static_cast<int>(100LL * progress_ / max_) : 0;
    const int filled = max_ > 0 ? static_cast<int>(1LL * r.width() * progress_ / max_) : 0;
    QColor bar = foreColor_;
    if (!isEnabled()) bar = bar.lighter(170);
    p.fillRect(QRect(r.left(), r.top(), filled, r.height()), bar);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r);
    const QString text = QStringLiteral("%1%").arg(percent);
    p.setPen(Qt::black);
    p.drawText(QRect(r.left(), r.top(), r.width(), r.height()), Qt::AlignCenter, text);
    // The text is drawn twice, black over the whole bar and then white clipped to the filled part.
    // This way the digits read white over the bar and black beside it.
    p.setClipRect(QRect(r.left(), r.top(), filled, r.height()));
    p.setPen(Qt::white);
    p.drawText(QRect(r.left(), r.top(), r.width(), r.height()), Qt::AlignCenter, text);
}
