/*
 * Converts between option words and a set of item bits by walking syncKindOptions() on each call,
 * so a new option row needs no change here.
 */
#include "sync/SyncKindWords.h"

#include "sync/SyncKinds.h"

namespace kivo {

QStringList SyncKindWords() {
    QStringList words;
    for (const SyncKindRow* row : syncKindOptions())
        words << QLatin1String(row->option.word);
    return words;
}

bool ParseSyncKindWords(const QString& list, TItemTypes& kinds, QString& unknownWord) {
    TItemTypes result;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Input is lower-cased but the table's word is not, so a row's word must be lower case to
        // match.
        const QString word = part.trimmed().toLower();
        if (word.isEmpty())
            continue;
        bool known = false;
        for (const SyncKindRow* row : syncKindOptions()) {
            if (word == QLatin1String(row->option.word)) {
                result.Include(syncKindOptionBit(*row));
                known = true;
            }
        }
        if (!known) {
            unknownWord = word;
            return false;
        }
    }
    // Written only after every word matched: a failed parse leaves the caller's `kinds` untouched.
    kinds = result;
    return true;
}

QString SyncKindWordList(TItemTypes kinds) {
    QStringList words;
    for (const SyncKindRow* row : syncKindOptions())
        if (kinds.Contains(syncKindOptionBit(*row)))
            words << QLatin1String(row->option.word);
    return words.join(QStringLiteral(", "));
}

}  // namespace kivo
