/*
 * Looks a numbered text up in the current language and falls back to a built-in English table when
 * that language has nothing for the number. Both lookups decide on the same test, whether
 * GetLangStr returns an empty string, so a whole text and its parts come from the same language.
 * The table keeps "|" as the separator; one lookup turns it into line breaks, the other splits at
 * it. Placeholders such as %1 pass through untouched for the caller to fill.
 */
#include "app/AppTexts.h"

#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <QHash>

namespace kivo {

namespace {

// Built on the first call and kept for the rest of the run, so handing out a reference is fine. In
// the lists separated by "|" the position is the meaning: adding or moving a part changes what
// every later index returns.
const QHash<int, QString>& englishTexts() {
    static const QHash<int, QString> texts = {
        {LangText::SummaryTitle, QStringLiteral("Synchronization summary")},
        {LangText::SummaryKind, QStringLiteral("Items")},
        {LangText::SummaryFirst, QStringLiteral("First database")},
        {LangText::SummarySecond, QStringLiteral("Second database")},
        {LangText::SummarySkipped, QStringLiteral("Skipped")},
        {LangText::SummaryResult, QStringLiteral("Result")},
        {LangText::SummaryNew, QStringLiteral("%1 new")},
        {LangText::SummaryChanged, QStringLiteral("%1 changed")},
        {LangText::SummaryDeleted, QStringLiteral("%1 deleted")},
        {LangText::SummaryNoChange, QStringLiteral("no changes")},
        {LangText::SummaryStates,
         QStringLiteral("Not selected|Not available yet|Not reached|Running|Done|Cancelled|Refused|Failed")},
        {LangText::SummaryTotal, QStringLiteral("Total")},
        {LangText::SummaryReasons,
         QStringLiteral("read-only|no right|private|no partner|name in use|administrator or own login protected")},
        {LangText::HelpMissing, QStringLiteral("The help page %1 was not found.")},
        {LangText::OneWayTo2Hint, QStringLiteral("Copy the changes of the first database into the second one only")},
        {LangText::OneWayTo1Hint, QStringLiteral("Copy the changes of the second database into the first one only")},
        {LangText::SummaryError, QStringLiteral("The synchronization stopped with an error: %1")},
        {LangText::SummarySameId,
         QStringLiteral("Both databases had the same identity (one is a copy of the other); database %1 "
                        "received a new identity and the items were matched as if never synchronized.")},
        {LangText::SummaryRenewedId,
         QStringLiteral("Database %1 is a copy or an older state of the database that database %2 knew under "
                        "its identity; it received a new identity and the two were matched as new partners.")},
        {LangText::LinkFailed, QStringLiteral("The link %1 could not be opened.")},
        {LangText::SameDatabase,
         QStringLiteral("Both sides name the same database file, %1. Choose two different databases.")},
        {LangText::PreviewButton, QStringLiteral("Preview")},
        {LangText::PreviewDirections,
         QStringLiteral("Both ways|Only into the second database (>>)|Only into the first database (<<)")},
        {LangText::PreviewTitle, QStringLiteral("Synchronization preview")},
        {LangText::PreviewHeadline,
         QStringLiteral("Preview: nothing was written. This is what the synchronization would do.")},
        {LangText::PreviewColumns, QStringLiteral("Items|Title|Database|Action|Why")},
        {LangText::PreviewActions, QStringLiteral("new copy|update|delete|skipped|no change")},
        {LangText::PreviewCauses,
         QStringLiteral("changed in the other database|both databases changed it; the other one's change wins|"
                        "paired for the first time; the other one is newer|new in the other database|"
                        "deleted in the other database|not in the other database (one way)")},
        {LangText::PreviewNoItems, QStringLiteral("Nothing would be written.")},
        {LangText::SummaryConflicts, QStringLiteral("conflicts: %1")},
        {LangText::SummaryOpenLog, QStringLiteral("Show the log of this run")},
        {LangText::SummaryNoLog, QStringLiteral("No log was kept for this run: %1")},
        {LangText::RunLogTitle, QStringLiteral("Log of run %1")},
        {LangText::SavePairMenuItem, QStringLiteral("Save pair &as...")},
        {LangText::LoadPairMenuItem, QStringLiteral("&Load pair")},
        {LangText::SavePairCaption, QStringLiteral("Save pair")},
        {LangText::PairNamePrompt,
         QStringLiteral("Name of the pair (letters, digits, '.', '-' and '_'; 'kivosync-cli sync @NAME' runs it):")},
        {LangText::PairExists, QStringLiteral("A pair named %1 exists already. Replace it?")},
        {LangText::NoPairs, QStringLiteral("(no named pairs)")},
        {LangText::PairNameInvalid, QStringLiteral("%1 cannot name a pair: use 1 to 64 letters, digits, '.', '-' and "
                                                   "'_', starting with a letter or a digit.")},
    };
    return texts;
}

}  // namespace

// A number that neither the language nor the table knows gives an empty string, not an error.
QString appText(int number) {
    QString text = GetLangStr(number);
    if (text.isEmpty())
        text = englishTexts().value(number);
    // Works on a local copy, so the table keeps its "|" and appSubText can still split it. A list
    // read through this method comes out as lines: "Items|Title" becomes two lines.
    return text.replace(QLatin1Char('|'), QLatin1Char('\r'));
}

QString appSubText(int number, int index) {
    // The choice falls on the whole text, not on the single part: once the language has any text
    // for the number, its own parts are used and a part it lacks is not taken from the English
    // list.
    if (!GetLangStr(number).isEmpty())
        return GetLangSubStr(number, index);
    // Splits the raw table entry rather than the result of appText, where the separators are
    // already line breaks.
    const QStringList parts = englishTexts().value(number).split(QLatin1Char('|'));
    // Part 3 of "Not selected|Not available yet|Not reached|Running|..." is "Running", counting
    // from 0. That list has eight parts, so index 8 gives an empty string, as does a negative
    // index.
    return index >= 0 && index < parts.size() ? parts.at(index) : QString();
}

}  // namespace kivo
