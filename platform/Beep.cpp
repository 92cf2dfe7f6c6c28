/*
 * Sounds the system's default beep by handing the call to QApplication::beep.
 */
#include "platform/Beep.h"

#include <QApplication>

void Beep() {
    QApplication::beep();
}
