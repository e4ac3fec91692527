#pragma once
// The IMAP form of a message's state (RFC 3501 flag list): the system flags a message's status,
// read and flagged state give, then its tags as keywords. Pure functions; thread-safe.

#include <QString>
#include <cstdint>

namespace kivo {

enum TMessageStatus : uint8_t { msNew = 0, msReply = 1, msForward = 2, msDraft = 3 };

// Bits 0..4: \Answered, \Flagged, \Deleted, \Draft, \Seen.
enum TMessageFlag : uint8_t { mfAnswered = 1, mfFlagged = 2, mfDeleted = 4, mfDraft = 8, mfSeen = 16 };

// The flag byte of a message's state.
uint8_t MessageFlagSet(TMessageStatus status, bool unread, bool flagged);
// The names of the set flags, each followed by a blank, trimmed.
QString MessageFlagSetToStr(uint8_t flags);

// The flag names, then the tags (stored form: comma-separated) with blanks as "_" and commas as
// blanks; trimmed.
QString MessageFlagsStr(TMessageStatus status, bool unread, bool flagged, const QString& tags);

struct TMessageFlagsState {
    TMessageStatus Status = msNew;
    bool Unread = true;
    bool Flagged = false;
    QString Keywords;  // the keywords as tags: comma-separated, "_" as blanks; empty when none
};
// Reads a flag list: "\" words set flags (without regard to case; \Recent is known and ignored),
// "$" words are ignored, the others are keywords.
TMessageFlagsState ParseMessageFlagsStr(const QString& flags);

}  // namespace kivo
