#pragma once
// The exception type of the whole system. Every failure that reaches a caller is an EKivoError
// (or a subclass) whose message is either the database server's own text or a language string.

#include <QString>
#include <stdexcept>

namespace kivo {

class EKivoError : public std::runtime_error {
public:
    explicit EKivoError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A run or an operation that the user cancelled.
class EKivoCancelled : public EKivoError {
public:
    using EKivoError::EKivoError;
};

}  // namespace kivo
