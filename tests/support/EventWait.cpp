/*
 * Polls the Qt event queue in passes of up to 5 ms. WaitFor tests the condition before each pass,
 * and RunEvents always runs at least one pass.
 */
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void RunEvents(int milliseconds) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < milliseconds);
}
