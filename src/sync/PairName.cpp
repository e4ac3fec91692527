/*
 * Checks the names of pairs, words the refusal of a bad one and derives the name of a pair's lock.
 */
#include "sync/PairName.h"

#include <QRegularExpression>

namespace kivo {

bool IsPairName(const QString& name) {
    // One first character and up to 63 more make the limit of 64.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return pattern.match(name).hasMatch();
}

QString PairNameProblem(const QString& name) {
    return QStringLiteral(
               "'%1' is not a pair name (1 to 64 letters, digits, '.', '-' and '_', starting with a letter or a "
               "digit)")
        .arg(name);
}

// "Laptop" and "laptop" both give "pair-laptop", so they share one lock.
QString PairLockName(const QString& name) {
    return QStringLiteral("pair-") + name.toLower();
}

}  // namespace kivo
