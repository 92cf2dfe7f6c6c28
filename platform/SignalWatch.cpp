/*
 * Brings watched POSIX signals from the signal handler into the event loop through a non-blocking
 * pipe. The handler writes one byte per signal into the write end. A socket notifier on the read
 * end calls Drain on the object's thread, and Drain emits Raised once for each byte. The pipe ends
 * are file-level globals shared by the handler and the watch, so only one watch can work at a
 * time.
 */
#include "platform/SignalWatch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <utility>
#include <vector>

namespace {

// -1 means there is no pipe; the destructor checks this before closing anything.
int pipeRead = -1;
int pipeWrite = -1;

// Runs inside the signal: only async-signal-safe calls.
void OnSignal(int signalNumber) {
    // errno is put back because the interrupted code may be about to read it. With a full
    // non-blocking pipe the write fails instead of blocking the handler, and that signal is lost.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = savedErrno;
}

}  // namespace

struct SignalWatch::Saved {
    std::vector<std::pair<int, struct sigaction>> handlers;
};

SignalWatch::SignalWatch(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), saved_(std::make_unique<Saved>()) {
    int fds[2];
    // On failure no handler is installed and the watch stays inert.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pipeRead = fds[0];
    pipeWrite = fds[1];
    notifier_ = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatch::Drain);

    for (int number : signalNumbers) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction before {};
        // Only signals whose handler was actually replaced are remembered, so the destructor
        // restores exactly those.
        if (::sigaction(number, &action, &before) == 0)
            saved_->handlers.emplace_back(number, before);
    }
}

SignalWatch::~SignalWatch() {
    // Handlers are restored before the pipe closes, so a late signal never writes to a closed
    // descriptor.
    for (const auto& [number, before] : saved_->handlers) ::sigaction(number, &before, nullptr);
    if (pipeRead < 0) return;
    delete notifier_;
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

void SignalWatch::Drain() {
    unsigned char bytes[64];
    ssize_t n;
    // Reads until the non-blocking pipe is empty, so several queued signals all go out in one
    // activation.
    while ((n = ::read(pipeRead, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) emit Raised(bytes[i]);
    }
}
