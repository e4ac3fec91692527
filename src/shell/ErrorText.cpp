/*
 * Tries the most specific exception type first, since the program's own errors carry a ready
 * QString and the rest only bytes.
 */
#include "shell/ErrorText.h"

#include "shell/KivoError.h"

namespace kivo {

QString errorText(const std::exception& error) {
    if (const auto* kivoError = dynamic_cast<const EKivoError*>(&error))
        return kivoError->message();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("There is not enough memory to finish the operation.");
    return QString::fromLocal8Bit(error.what());
}

QString currentErrorText() {
    try {
        // Rethrows the exception in flight to recover its type; with none in flight this would end
        // the program.
        throw;
    } catch (const std::exception& error) {
        return errorText(error);
    } catch (...) {
        return QStringLiteral("An unexpected error of an unknown kind occurred.");
    }
}

}  // namespace kivo
