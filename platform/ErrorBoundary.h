#pragma once
// The edge of every event handler: an exception never crosses the Qt event loop; its
// message is shown in an error box instead, as the original framework did.
#include <QObject>
#include <exception>
#include <utility>

#include "platform/Dialogs.h"
#include "platform/Errors.h"

void ShowExceptionMessage(const std::exception& e);

template <class F>
void Guard(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// Connects a Qt signal to a handler that runs inside Guard().
template <class Sender, class Signal, class Receiver, class F>
void ConnectGuarded(Sender* sender, Signal signal, Receiver* context, F handler) {
    QObject::connect(sender, signal, context, [handler](auto&&...) { Guard(handler); });
}
