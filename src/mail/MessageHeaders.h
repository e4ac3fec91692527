#pragma once
// What a message's header block says, computed the same way wherever it is needed: when a
// message is parsed for storing, by an index rebuild, and by the mail sync's matching test, which
// computes Created, Received, Message-ID, Subject and From from each side's header block.
//
// Header lookup: among the lines up to the first empty one, the first that starts with "Name:"
// (without regard to case) gives the value: the rest of the line trimmed, each following line
// that starts with a blank or tab (folding) appended after one blank, trimmed. Values are bytes;
// texts are decoded through MimeText.h with the message's character set.
//
// Identifiers (Message-ID, In-Reply-To, References, thread ID) stay bytes and compare exactly.
// Times are UTC day counts (0: none or unreadable). Pure functions; thread-safe.

#include "mail/MimeText.h"
#include "mail/RawByteStringList.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kivo {

// The unfolded value of the first header `name`, or an empty array (also for an empty value).
QByteArray HeaderValue(const TRawByteStringList& headers, QByteArrayView name);
// Every header `name`, unfolded, in order.
QList<QByteArray> HeaderValues(const TRawByteStringList& headers, QByteArrayView name);

// Drops one leading "<" and one trailing ">".
QByteArray RemoveBrackets(QByteArrayView value);
// A References value split at every comma and at every run of blanks or control characters,
// each entry without its brackets, empty entries dropped; when the last entry then equals
// `inReplyTo` it is dropped too.
QList<QByteArray> SplitReferences(QByteArrayView value, QByteArrayView inReplyTo);
// The date of a Received header value: the text after its last ";", or without one the text from
// three characters before the first month abbreviation found ("Jan" tried first); UTC.
double ReceivedHeaderDate(QByteArrayView value);

// The first `maxBytes` bytes of `bytes`, cut back to the start of a UTF-8 character.
QByteArray CutAtCharacter(const QByteArray& bytes, qsizetype maxBytes);
// `text` with every control character (NUL, CR, LF, TAB, ...) turned into a blank.
QString BlankControls(QString text);

struct THeaderValues {
    double Created = 0;   // Date
    double Sent = 0;      // date of the last Received header; 0 without one
    double Received = 0;  // date of the first Received header; 0 without one
    bool HasReceived = false;
    QByteArray MessageID;  // Message-ID without brackets; empty when absent
    QByteArray InReplyTo;  // In-Reply-To without brackets
    QList<QByteArray> References;
    QByteArray ThreadID;  // first reference, else In-Reply-To; empty for a thread's first message
    QString Subject;      // decoded, control characters blanked
    QString From;         // display name of the first From address, else its address
    QString FromAddress;
    QString CharSet;  // the "charset" parameter of Content-Type
};

// The values of a header block; texts decoded with `charSet` when it is given, else with the
// Content-Type's.
THeaderValues ReadHeaderValues(const TRawByteStringList& headers, const QString& charSet = {});

// The rows of the address index: each distinct lower-case address once, with the type of its
// first appearance in the order sender (0), To (1), Cc (2), Bcc (3), sorted by address. An
// address longer than its column (60 bytes) gets no row.
struct TMessageEmail {
    QString Email;
    int EmailType = 0;
    bool operator==(const TMessageEmail&) const = default;
};
QList<TMessageEmail> MessageEmailRows(const TRawByteStringList& headers, const QString& charSet);

// "Name" or the address of each To mailbox joined by ", " (a single blank when there is none),
// and the addresses joined by ",".
QString RecipientNames(const TRawByteStringList& headers, const QString& charSet);
QString RecipientAddresses(const TRawByteStringList& headers, const QString& charSet);

// 3 - value (plus 1 when positive) of the first digit of X-Priority, else of Priority; values
// outside 1..5 count as 3: 1 -> 3, 2 -> 2, 3 -> 0, 4 -> -1, 5 -> -2.
int MessagePriority(const TRawByteStringList& headers);

}  // namespace kivo
