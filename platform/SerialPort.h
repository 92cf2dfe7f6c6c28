#pragma once
// Serial port component of one programmer slot, on QSerialPort: 1000000 baud, 8 data
// bits, no parity, 2 stop bits, no flow control, DTR and RTS off. Received bytes reach
// the user-interface thread in chunks of 1 to 2048 bytes.
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>
#include <cstdint>

class TComm : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxChunk = 2048;
    // How long a close waits for queued bytes to go out.
    static constexpr int kCloseWriteWaitMs = 2000;
    // How often bytes are handed on while a receive handler waits in a nested loop.
    static constexpr int kNestedDeliveryMs = 5;

    explicit TComm(QObject* parent = nullptr);
    ~TComm() override;

    // The port name, set before opening ("ttyUSB0", "/dev/ttyUSB0", "/dev/pts/3").
    QString CommName;

    // Opens CommName; raises ECommsError "Error opening serial port:%s (%s)" with the
    // name and the system's reason on failure.
    void OpenPort();
    // Sends what is still queued, then closes the port; nothing on a closed port.
    void ClosePort();
    // Non-zero while the port is open.
    quintptr PortHandle() const;
    // Hands the bytes to the device at once (what it cannot take yet stays queued);
    // false when the port is closed or refuses them.
    bool WritePortData(const uint8_t* buffer, uint32_t count);

    // The device path that CommName stands for: a name without '/' lies in /dev.
    static QString DevicePath(const QString& name);

  signals:
    // A chunk of 1..kMaxChunk received bytes, valid during the call.
    void OnReceiveData(const uint8_t* buffer, uint16_t bufferLength);
    // A read failure of an open port; the mask is the QSerialPort error code.
    void OnReceiveError(uint32_t eventMask);
    // The device went away; the port is closed already.
    void OnRequestHangup();

  private:
    void SendPending();
    QString OpenErrorReason() const;
    void ReadAvailable();
    void DeliverChunks();
    void HandleError(QSerialPort::SerialPortError error);
    bool DeviceGone() const;
    bool DeviceWritable() const;
    void ScheduleHangup();
    void HangUp();

    QSerialPort port_;       // a child of the component, so that findChild reaches it
    QTimer nestedDelivery_;  // runs while a receive handler waits in a nested loop
    int deliveryDepth_ = 0;
    bool hangupPending_ = false;
};
