#pragma once
// The login history of the settings ("Logins"), as the main window reads and updates it.
//
// An entry is one of:
// - a bare login name ("ANNA"): a server login remembered without its passwords;
// - login "|" password "|" data password: a server login remembered with its passwords.
// (Older versions also kept "||" + the data password of a local database; the settings drop such
// entries when they are read.)
// The list is most recent first. Plain functions, no state; main thread only like the settings.

#include <QString>
#include <QStringList>
#include <QVector>

namespace kivo {

// One entry split at "|". A data password may itself hold "|": the third field runs to the end.
struct TLoginEntry {
    QString Login;
    QString Password;
    QString DataPassword;
};
TLoginEntry splitLoginEntry(const QString& entry);

// What a login drop-down offers: for each entry in order whose login is not empty, the login and
// the entry's position in the history.
struct TLoginChoice {
    QString Login;
    int HistoryIndex = -1;
};
QVector<TLoginChoice> loginChoices(const QStringList& history);

// The entry remembered for a server login: login "|" password "|" data password when `remember`
// is set, else the bare login. A password holding "|" could not be split back out of the entry,
// so such a login is remembered bare (the side's own remembered password is not affected). A login
// holding "|" cannot be remembered at all: the result is empty.
QString serverLoginEntry(const QString& login, const QString& password, const QString& dataPassword, bool remember);

// Removes the first entry whose login equals `login` (exact comparison; logins are upper case).
// Nothing happens when there is none.
void DeleteLogin(QStringList& history, const QString& login);

}  // namespace kivo
