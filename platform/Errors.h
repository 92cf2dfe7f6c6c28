#pragma once
// Exceptions of the program. Each carries the text that the error box shows.
#include <QString>
#include <stdexcept>

class EAppError : public std::runtime_error {
  public:
    explicit EAppError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

  private:
    QString message_;
};

// A text that is no integer: "'%s' is not a valid integer value".
class EConvertError : public EAppError {
    using EAppError::EAppError;
};

// A file that cannot be opened, read or written.
class EInOutError : public EAppError {
    using EAppError::EAppError;
};

// A serial port that cannot be opened: "Error opening serial port:%s (%s)", the port's
// name and the system's reason.
class ECommsError : public EAppError {
    using EAppError::EAppError;
};
