#pragma once
// POSIX signals brought into the event loop: the handler only writes the signal number
// into a pipe, and a socket notifier on the pipe's other end emits Raised on the
// user-interface thread. One watch at a time; it restores the earlier handlers when it
// goes.
#include <QObject>
#include <initializer_list>
#include <memory>

class QSocketNotifier;

class SignalWatch : public QObject {
    Q_OBJECT
  public:
    explicit SignalWatch(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalWatch() override;

  signals:
    // One of the watched signals arrived.
    void Raised(int signalNumber);

  private:
    void Drain();

    struct Saved;  // the handlers in place before the watch
    std::unique_ptr<Saved> saved_;
    QSocketNotifier* notifier_ = nullptr;
};
