#pragma once
// Errors of the Firebird client library: the server's message text plus the first ISC error code,
// so that callers can recognise specific failures (wrong login, unsupported on-disk structure).

#include "shell/KivoError.h"

#include <cstdint>

namespace kivo {

class EDatabaseError : public EKivoError {
public:
    EDatabaseError(const QString& message, intptr_t iscCode = 0, int sqlCode = 0)
        : EKivoError(message), iscCode_(iscCode), sqlCode_(sqlCode) {}
    // The first error code of the status vector (isc_… constant), 0 when not from the server.
    intptr_t iscCode() const { return iscCode_; }
    int sqlCode() const { return sqlCode_; }

private:
    intptr_t iscCode_;
    int sqlCode_;
};

}  // namespace kivo
