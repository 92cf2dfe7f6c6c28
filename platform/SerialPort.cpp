#include "platform/SerialPort.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include <QDeadlineTimer>
#include <QMetaObject>

#include "platform/Errors.h"

TComm::TComm(QObject* parent) : QObject(parent), port_(this), nestedDelivery_(this) {
    nestedDelivery_.setInterval(kNestedDeliveryMs);
    connect(&nestedDelivery_, &QTimer::timeout, this, &TComm::DeliverChunks);
    connect(&port_, &QSerialPort::readyRead, this, &TComm::ReadAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, &TComm::HandleError);
}

TComm::~TComm() {
    ClosePort();
}

QString TComm::DevicePath(const QString& name) {
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

void TComm::OpenPort() {
    if (port_.isOpen()) return;
    port_.setPortName(DevicePath(CommName));
    port_.setBaudRate(1000000);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::TwoStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        throw ECommsError(
            QStringLiteral("Error opening serial port:%1 (%2)").arg(CommName, OpenErrorReason()));
    }
    hangupPending_ = false;
    // A pseudo-terminal refuses the modem lines; that refusal is of no concern.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
}

void TComm::ClosePort() {
    if (port_.isOpen() && !hangupPending_) SendPending();
    hangupPending_ = false;
    if (!port_.isOpen()) return;
    port_.close();
}

// QSerialPort drops on close what it has not handed to the device yet; bytes queued
// before a close (a reset right before the program ends) still go out, within a bound.
// A device that fails meanwhile only ends the wait: the port is being closed anyway.
void TComm::SendPending() {
    const QDeadlineTimer deadline(kCloseWriteWaitMs);
    while (port_.isOpen() && port_.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
    }
}

// The system's reason as QSerialPort gives it ("Permission denied"), else errno's text.
QString TComm::OpenErrorReason() const {
    const int code = errno;
    const QString reason = port_.errorString();
    if (!reason.isEmpty() && port_.error() != QSerialPort::NoError) return reason;
    return QString::fromLocal8Bit(std::strerror(code));
}

quintptr TComm::PortHandle() const {
    return port_.isOpen() ? static_cast<quintptr>(port_.handle()) + 1 : 0;
}

bool TComm::WritePortData(const uint8_t* buffer, uint32_t count) {
    if (!port_.isOpen() || hangupPending_ || count == 0) return false;
    const qint64 n = port_.write(reinterpret_cast<const char*>(buffer), count);
    // QSerialPort would hand the bytes to the device on a later turn of the event loop,
    // behind the repaints that the handler caused; the programmer waits for them now.
    // Only while the device takes bytes: a write that finds it full reports a resource
    // error, which would read as a hang-up; the write notifier then sends them later.
    if (DeviceWritable()) port_.flush();
    return n == static_cast<qint64>(count);
}

bool TComm::DeviceWritable() const {
    pollfd fd{static_cast<int>(port_.handle()), POLLOUT, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLOUT) != 0;
}

// The chunks are handed on as soon as they are read, so that the answer's handler writes
// the next packet without another turn of the event loop (whose poll of the terminals may
// wait for the kernel, and whose repaints come first). QSerialPort does not emit readyRead
// again while a readyRead handler runs: while a handler waits in a modal dialog, a timer
// hands on what the port reads meanwhile.
void TComm::ReadAvailable() {
    if (deliveryDepth_ == 0) DeliverChunks();
}

void TComm::DeliverChunks() {
    struct TDepth {
        TComm& comm;
        explicit TDepth(TComm& c) : comm(c) {
            if (comm.deliveryDepth_++ == 0) comm.nestedDelivery_.start();
        }
        ~TDepth() {
            if (--comm.deliveryDepth_ == 0) comm.nestedDelivery_.stop();
        }
    } depth(*this);
    uint8_t chunk[kMaxChunk];
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const qint64 n = port_.read(reinterpret_cast<char*>(chunk), kMaxChunk);
        if (n <= 0) break;
        emit OnReceiveData(chunk, static_cast<uint16_t>(n));
    }
}

// A tty whose device went away (adapter pulled, far end of a pseudo-terminal closed)
// polls as hung up; reading it gives 0 bytes or EIO, which QSerialPort reports as a
// read or resource error, again on every turn of the event loop.
bool TComm::DeviceGone() const {
    if (!port_.isOpen()) return false;
    pollfd fd{static_cast<int>(port_.handle()), POLLIN, 0};
    if (::poll(&fd, 1, 0) < 0) return false;
    return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TComm::HandleError(QSerialPort::SerialPortError error) {
    if (hangupPending_ || !port_.isOpen()) return;
    switch (error) {
        case QSerialPort::ResourceError:
            ScheduleHangup();
            return;
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::UnknownError:
            if (DeviceGone()) {
                ScheduleHangup();
            } else if (error == QSerialPort::ReadError) {
                emit OnReceiveError(static_cast<uint32_t>(error));
            }
            // A write that failed shows as the operation's time-out.
            return;
        default:
            return;
    }
}

// Reported from an event of its own: the port may not be closed inside QSerialPort's
// own notification.
void TComm::ScheduleHangup() {
    hangupPending_ = true;
    QMetaObject::invokeMethod(this, &TComm::HangUp, Qt::QueuedConnection);
}

void TComm::HangUp() {
    if (!hangupPending_) return;  // closed (and maybe opened again) meanwhile
    DeliverChunks();
    if (!hangupPending_) return;
    ClosePort();
    emit OnRequestHangup();
}
