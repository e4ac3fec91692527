#pragma once
// TMimeMessage: a message source parsed by GMime, and what the mail model reads from its parts:
// the text part that stands for the body, its decoded text, the character sets of the parts.
// The parse works on the raw source bytes as they are; nothing is changed before it.
//
// Walks over the part tree use a work list (no recursion), so a deeply nested source costs no
// stack; GMime itself stops nesting at 1024 levels.
//
// Ownership: the object owns the parsed message (move-only). Thread: one thread at a time per
// object. No errors: a source GMime cannot read gives an object without message (Parsed() false).

#include <QByteArray>
#include <QString>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

namespace kivo {

enum TPGPFlag : int { pfEncrypted = 1, pfSigned = 2 };

class TMimeMessage {
public:
    TMimeMessage() = default;
    explicit TMimeMessage(QByteArrayView source);
    ~TMimeMessage();
    TMimeMessage(TMimeMessage&& other) noexcept;
    TMimeMessage& operator=(TMimeMessage&& other) noexcept;
    TMimeMessage(const TMimeMessage&) = delete;
    TMimeMessage& operator=(const TMimeMessage&) = delete;

    bool Parsed() const { return message_ != nullptr; }
    GMimeMessage* get() const { return message_; }

    // The part that stands for the body: the message itself when it is text; else the first
    // text/html part, else the first text/plain part; else the first text part inside
    // multipart/alternative, mixed or related. Parts that are attachments (a file name or an
    // "attachment" disposition) are never the body. Null when there is none.
    GMimeObject* FindTextPart() const;
    // The body part's text, transfer-decoded and decoded from `charSet` when given, else from the
    // part's own character set; every line followed by CR LF. Empty without a body part.
    QString DecodedBody(const QString& charSet) const;
    // Whether the body part is HTML.
    bool BodyIsHTML() const;
    // The character set of the body part, else of the message's Content-Type, else the first
    // non-empty one of any part.
    QString CharSet() const;

private:
    GMimeMessage* message_ = nullptr;
};

// `text` with every line (ended by CR LF, CR or LF) followed by CR LF.
QString ToCrLfLines(const QString& text);

// The plain text stored for searching: the HTML body as text when the body is HTML, else the
// decoded body; and the PGP flags its first line shows (a "BEGIN PGP MESSAGE" or "BEGIN PGP
// SIGNED MESSAGE" armour; an HTML body never sets them).
struct TBodyText {
    QString Text;
    int PGPFlags = 0;
};
TBodyText ReadBodyText(const TMimeMessage& message, const QString& charSet);

}  // namespace kivo
