/*
 * Shows an EAppError's own QString message, else what() read as local 8-bit text.
 */
#include "platform/ErrorBoundary.h"

void ShowExceptionMessage(const std::exception& e) {
    if (auto* app = dynamic_cast<const EAppError*>(&e)) {
        Dialogs::Error(app->Message());
    } else {
        Dialogs::Error(QString::fromLocal8Bit(e.what()));
    }
}
