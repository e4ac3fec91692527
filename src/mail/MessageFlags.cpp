/*
 * Translates a message's state into IMAP flag text and back, with a bit set as the middle form in
 * both directions. The round trip is not exact: a forwarded message is written as \Answered and
 * reads back as msReply.
 */
#include "mail/MessageFlags.h"

#include <QStringList>

namespace kivo {

namespace {
// Indexed by bit number, so the order must follow TMessageFlag: entry 3 is \Draft and 1 << 3 is
// mfDraft.
const char* const kFlagNames[] = {"\\Answered", "\\Flagged", "\\Deleted", "\\Draft", "\\Seen"};
}

uint8_t MessageFlagSet(TMessageStatus status, bool unread, bool flagged) {
    uint8_t flags = 0;
    if (status == msReply || status == msForward)
        flags |= mfAnswered;
    if (status == msDraft)
        flags |= mfDraft;
    if (!unread)
        flags |= mfSeen;
    if (flagged)
        flags |= mfFlagged;
    return flags;
}

QString MessageFlagSetToStr(uint8_t flags) {
    QString text;
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1 << bit))
            text += QLatin1String(kFlagNames[bit]) + QLatin1Char(' ');
    return text.trimmed();
}

QString MessageFlagsStr(TMessageStatus status, bool unread, bool flagged, const QString& tags) {
    QString keywords = tags;
    // Blanks are replaced before commas, or the separators would turn into underscores too: "to
    // do,work" becomes "to_do work".
    keywords.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(','), QLatin1Char(' '));
    return (MessageFlagSetToStr(MessageFlagSet(status, unread, flagged)) + QLatin1Char(' ') + keywords).trimmed();
}

TMessageFlagsState ParseMessageFlagsStr(const QString& flags) {
    uint8_t set = 0;
    QStringList keywords;
    for (const QString& word : flags.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('\\'))) {
            for (int bit = 0; bit < 5; ++bit)
                if (word.compare(QLatin1String(kFlagNames[bit]), Qt::CaseInsensitive) == 0)
                    set |= uint8_t(1 << bit);
        } else if (!word.startsWith(QLatin1Char('$'))) {
            QString keyword = word;
            keywords.append(keyword.replace(QLatin1Char('_'), QLatin1Char(' ')));
        }
    }
    TMessageFlagsState state;
    // \Answered wins when \Draft is set as well. \Deleted is recognised but has no field in the
    // result.
    state.Status = (set & mfAnswered) ? msReply : (set & mfDraft) ? msDraft : msNew;
    state.Unread = !(set & mfSeen);
    state.Flagged = set & mfFlagged;
    state.Keywords = keywords.join(QLatin1Char(','));
    return state;
}

}  // namespace kivo
