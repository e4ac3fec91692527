#pragma once
// Errors of the Firebird client library: the server's message text plus every ISC error code of
// the status vector, so that callers recognise specific failures by code (wrong login, file not
// found, not a database, ...) and never by the wording of the message.

#include "shell/KivoError.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kivo {

class EDatabaseError : public EKivoError {
public:
    // An error of the program's own database code (no server status).
    explicit EDatabaseError(const QString& message) : EKivoError(message) {}
    // An error with one ISC code (and its SQL code), e.g. passed on from another EDatabaseError.
    EDatabaseError(const QString& message, intptr_t iscCode, int sqlCode = 0) : EKivoError(message), sqlCode_(sqlCode) {
        if (iscCode)
            codes_.push_back(iscCode);
    }
    // An error of the server: every isc_arg_gds code of the status vector in order, the SQL code
    // and the operating system's error number (errno) when the status carried one.
    EDatabaseError(const QString& message, std::vector<intptr_t> codes, int sqlCode, int osError,
                   std::vector<intptr_t> numbers = {})
        : EKivoError(message),
          codes_(std::move(codes)),
          numbers_(std::move(numbers)),
          sqlCode_(sqlCode),
          osError_(osError) {}

    // The same error with another message (for example the failing item named after it), keeping
    // every code, so that callers further up still recognise it.
    EDatabaseError withMessage(const QString& message) const {
        return EDatabaseError(message, codes_, sqlCode_, osError_, numbers_);
    }

    // Whether the status vector holds this isc_… code anywhere.
    bool has(intptr_t code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }
    // The first code of the status vector, 0 when not from the server.
    intptr_t iscCode() const { return codes_.empty() ? 0 : codes_.front(); }
    const std::vector<intptr_t>& codes() const { return codes_; }
    // The numeric arguments of the status vector in order (e.g. the versions of an on-disk
    // structure that does not fit).
    const std::vector<intptr_t>& numbers() const { return numbers_; }
    int sqlCode() const { return sqlCode_; }
    // errno of a failed file or network operation of the server, 0 when none was reported.
    int osError() const { return osError_; }

private:
    std::vector<intptr_t> codes_;
    std::vector<intptr_t> numbers_;
    int sqlCode_ = 0;
    int osError_ = 0;
};

}  // namespace kivo
