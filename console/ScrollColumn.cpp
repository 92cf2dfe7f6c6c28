#include "console/ScrollColumn.h"

#include <QEvent>
#include <QScrollBar>

TScrollColumn::TScrollColumn(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setWidget(content);
    // Controls shown or hidden per chip change the content's size.
    content->installEventFilter(this);
}

int TScrollColumn::ScrollBarRoom() const {
    return verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

QSize TScrollColumn::sizeHint() const {
    const QSize content = widget()->sizeHint();
    return {content.width() + ScrollBarRoom(), content.height() + 2 * frameWidth()};
}

QSize TScrollColumn::minimumSizeHint() const {
    // As wide as the content wants; as low as a few rows of it.
    return {widget()->minimumSizeHint().width() + ScrollBarRoom(),
            QScrollArea::minimumSizeHint().height()};
}

bool TScrollColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
