#pragma once

#include <QString>

#include <stdexcept>

// Every failure of the serial port, with the system's reason in the message.
class SerialError : public std::runtime_error {
public:
    explicit SerialError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};
