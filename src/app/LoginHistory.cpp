/*
 * Converts between history strings and their "|" separated fields. loginChoices and DeleteLogin
 * both read entries through splitLoginEntry, so the login offered and the login deleted follow the
 * same split.
 */
#include "app/LoginHistory.h"

namespace kivo {

namespace {
const QChar kSeparator = QLatin1Char('|');
}

TLoginEntry splitLoginEntry(const QString& entry) {
    TLoginEntry result;
    const qsizetype first = entry.indexOf(kSeparator);
    if (first < 0) {
        result.Login = entry;
        return result;
    }
    result.Login = entry.left(first);
    const qsizetype second = entry.indexOf(kSeparator, first + 1);
    if (second < 0) {
        result.Password = entry.mid(first + 1);
        return result;
    }
    // For "ANNA|x|y|z" first is 4 and second is 6: one character from 5 gives "x", and the rest
    // from 7 gives "y|z".
    result.Password = entry.mid(first + 1, second - first - 1);
    result.DataPassword = entry.mid(second + 1);
    return result;
}

QVector<TLoginChoice> loginChoices(const QStringList& history) {
    QVector<TLoginChoice> choices;
    for (int i = 0; i < history.size(); ++i) {
        // Skipped entries shift the choices against the history: for "" and "ANNA" the single
        // choice has index 1.
        const QString login = splitLoginEntry(history.at(i)).Login;
        if (!login.isEmpty())
            choices.append({login, i});
    }
    return choices;
}

QString serverLoginEntry(const QString& login, const QString& password, const QString& dataPassword, bool remember) {
    if (login.contains(kSeparator))
        return {};
    if (!remember || password.contains(kSeparator))
        return login;
    return login + kSeparator + password + kSeparator + dataPassword;
}

void DeleteLogin(QStringList& history, const QString& login) {
    for (int i = 0; i < history.size(); ++i) {
        if (splitLoginEntry(history.at(i)).Login == login) {
            // Later entries with the same login stay in the list.
            history.removeAt(i);
            return;
        }
    }
}

}  // namespace kivo
