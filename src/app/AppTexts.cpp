#include "app/AppTexts.h"

#include "shell/LangStr.h"

#include <QHash>

namespace kivo {

namespace {

const QHash<int, QString>& englishTexts() {
    static const QHash<int, QString> texts = {
        {AppText::SummaryTitle, QStringLiteral("Synchronization summary")},
        {AppText::SummaryKind, QStringLiteral("Items")},
        {AppText::SummaryFirst, QStringLiteral("First database")},
        {AppText::SummarySecond, QStringLiteral("Second database")},
        {AppText::SummarySkipped, QStringLiteral("Skipped")},
        {AppText::SummaryResult, QStringLiteral("Result")},
        {AppText::SummaryNew, QStringLiteral("%1 new")},
        {AppText::SummaryChanged, QStringLiteral("%1 changed")},
        {AppText::SummaryDeleted, QStringLiteral("%1 deleted")},
        {AppText::SummaryNoChange, QStringLiteral("no changes")},
        {AppText::SummaryStates,
         QStringLiteral("Not selected|Not available yet|Not reached|Running|Done|Cancelled|Refused|Failed")},
        {AppText::SummaryTotal, QStringLiteral("Total")},
        {AppText::SummaryKinds,
         QStringLiteral("Users|Mail|Contacts|Collected addresses|Note icons|Notes|Categories|Tasks|To-dos|"
                        "Password entries|Links|Thread parameters|Templates|PGP keys")},
        {AppText::SummaryReasons,
         QStringLiteral("read-only|no right|private|no partner|name in use|administrator or own login protected")},
        {AppText::HelpMissing, QStringLiteral("The help page %1 was not found.")},
        {AppText::OneWayTo2Hint, QStringLiteral("Copy the changes of the first database into the second one only")},
        {AppText::OneWayTo1Hint, QStringLiteral("Copy the changes of the second database into the first one only")},
        {AppText::SummaryError, QStringLiteral("The synchronization stopped with an error: %1")},
        {AppText::SummarySameId,
         QStringLiteral("Both databases had the same identity (one is a copy of the other); the first one "
                        "received a new identity and the items were matched as if never synchronized.")},
        {AppText::LinkFailed, QStringLiteral("The link %1 could not be opened.")},
        {AppText::SameDatabase,
         QStringLiteral("Both sides name the same database file, %1. Choose two different databases.")},
    };
    return texts;
}

}  // namespace

QString appText(int number) {
    QString text = GetLangStr(number);
    if (text.isEmpty())
        text = englishTexts().value(number);
    return text.replace(QLatin1Char('|'), QLatin1Char('\r'));
}

QString appSubText(int number, int index) {
    if (!GetLangStr(number).isEmpty())
        return GetLangSubStr(number, index);
    const QStringList parts = englishTexts().value(number).split(QLatin1Char('|'));
    return index >= 0 && index < parts.size() ? parts.at(index) : QString();
}

}  // namespace kivo
