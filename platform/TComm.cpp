/*
 * Drives one QSerialPort. OpenPort names and configures it, and WritePortData queues outgoing
 * bytes. The port's readyRead and errorOccurred signals, connected once in the constructor, feed
 * ReadAvailable and HandleError. Received bytes come out as OnReceiveData chunks, a vanished
 * device as a deferred OnRequestHangup, and other read failures as OnReceiveError.
 */
#include "platform/TComm.h"

#include <QTimer>

#include "platform/Errors.h"

TComm::TComm(QObject* parent) : QObject(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &TComm::ReadAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, &TComm::HandleError);
}

TComm::~TComm() {
    ClosePort();
}

QString TComm::DevicePath(const QString& name) {
    // A name without '/' is taken from /dev: "ttyUSB0" becomes "/dev/ttyUSB0", while "/dev/pts/3"
    // stays as it is.
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

void TComm::OpenPort() {
    // An open port is left as it is, without being set up again.
    if (port_.isOpen()) return;
    port_.setPortName(DevicePath(CommName));
    if (!port_.open(QIODevice::ReadWrite)) {
        throw ECommsError(QStringLiteral("Error opening serial port:%1").arg(CommName));
    }
    // Line settings are applied only after a successful open.
    port_.setBaudRate(1000000);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::TwoStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal refuses the modem lines; that refusal is of no concern.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    // Clears any error left behind by a refused modem line.
    port_.clearError();
}

void TComm::ClosePort() {
    if (!port_.isOpen()) return;
    port_.close();
}

quintptr TComm::PortHandle() const {
    // One is added so that a port on descriptor 0 still reads as open.
    return port_.isOpen() ? static_cast<quintptr>(port_.handle()) + 1 : 0;
}

bool TComm::WritePortData(const uint8_t* buffer, uint32_t count) {
    if (!port_.isOpen() || count == 0) return false;
    // QSerialPort queues what the device cannot take yet. The result is true only when every byte
    // was accepted; a zero count gives false.
    const qint64 n = port_.write(reinterpret_cast<const char*>(buffer), count);
    return n == static_cast<qint64>(count);
}

void TComm::ReadAvailable() {
    uint8_t chunk[kMaxChunk];
    // The port is checked again on each round because a receive handler may close it. n is at most
    // kMaxChunk, so it fits the 16-bit length.
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const qint64 n = port_.read(reinterpret_cast<char*>(chunk), kMaxChunk);
        if (n <= 0) break;
        emit OnReceiveData(chunk, static_cast<uint16_t>(n));
    }
}

void TComm::HandleError(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::NoError:
        // Open failures already surface as the exception from OpenPort, so they are not signalled
        // again.
        case QSerialPort::OpenError:
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
        case QSerialPort::UnsupportedOperationError:
            return;
        case QSerialPort::ResourceError:
            // The device went away (adapter pulled, far end of a pseudo-terminal closed).
            // Reported after the current event so that the port may be closed safely.
            QTimer::singleShot(0, this, [this] { emit OnRequestHangup(); });
            return;
        default:
            // The error code travels as its enum value.
            emit OnReceiveError(static_cast<uint32_t>(error));
            return;
    }
}
