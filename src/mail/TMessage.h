#pragma once
// TMessage: one stored e-mail message, an item of the "Messages" table read and written through
// "MessageView" (the connected user's rows). The database keeps the raw message as its header
// block and its body, each a compressed column (mail/CompressedColumn.h), a plain-text copy of
// the body for searching (compressed too), and columns derived from the source: subject, times,
// identifiers, character set, flags, size.
//
// Values are held as stored. Times (Created = the Date header, Sent, Received) are UTC from load
// to store (mail/MessageTime.h gives local time for display). Texts and identifiers keep the
// bytes they were read with, so a message that is loaded and stored again writes every column
// byte for byte as it was, and a NULL column stays NULL while its value does not change. The
// derived columns are computed from a source only when one is set (SetSource); a loaded message
// keeps its stored subject, identifiers and body text. Derived texts are cut to their column at a
// character boundary, and control characters in a subject or name are blanks.
//
// The compressed columns are read on first use, with an output cap (InflateCap of the message
// size). A column that does not inflate is damaged: it reads as empty for display, the list is
// told (TMessageList::OnProblem, with a language text naming the message), and no store ever
// writes anything in its place: the stored bytes are written back as they are.
//
// Mail items carry no access masks: a message is never read-only for the connected user and
// writes no mask columns. Parent: the one rule of mail/MessageParent.h, looked up in the
// message's folder (lookups on enciphered columns encipher their parameter); -1 means "not yet
// resolved" and is never written.
//
// Ownership: the message belongs to its TMessageList. Thread: the list's TDB thread. Errors:
// database failures propagate as EDatabaseError naming the message; a store that fails leaves
// the change flags as they were.

#include "items/TKivoItem.h"
#include "mail/CompressedColumn.h"
#include "mail/MessageFlags.h"
#include "mail/MessageHeaders.h"
#include "mail/RawByteStringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace kivo {

class TMessageList;

class TMessage : public TKivoItem {
public:
    explicit TMessage(TMessageList& list);

    TMessageList& MessageList() const;

    // ---- Stored values ----
    int32_t idFolder() const { return FidFolder; }
    int32_t idAccount() const { return FidAccount; }
    // A move to another folder or account: stamped, and the parent is resolved again at the store.
    void SetidFolder(int32_t value);
    void SetidAccount(int32_t value);
    // Ignored when unchanged, and when the list holds the message of
    // that ID created later than this one (a parent is never younger than its reply).
    void SetidParent(int64_t value) override;

    double Sent() const { return FSent; }          // UTC
    double Received() const { return FReceived; }  // UTC
    void SetSent(double utc);
    void SetReceived(double utc);
    void SetCreatedUTC(double utc);

    TMessageStatus MessageStatus() const { return TMessageStatus(FStatusValue & 0xFF); }
    void SetMessageStatus(TMessageStatus value);
    bool HasProcessedInvite() const { return ((FStatusValue >> 8) & 0xFF) == 1; }
    void SetHasProcessedInvite(bool value);
    bool Unread() const { return FUnreadValue == 1; }
    void SetUnread(bool value);
    bool Flagged() const { return FFlaggedValue == 1; }
    void SetFlagged(bool value);
    int PGPFlags() const { return FPGPFlags; }
    void SetPGPFlags(int value);
    bool MDNSent() const { return FMDNSentValue == 1; }
    void SetMDNSent(bool value);
    int32_t Size() const { return FSize; }
    // The byte length of the stored compressed body (a body of at most 8 bytes is empty), or of
    // the body lines when the source was set here.
    int64_t BodyLength() const { return FBodyLength; }

    // The stored character set, else the one the source names.
    QString CharSet() const;
    void SetCharSet(const QString& value);
    // The subject as stored (decoded, UTF-8).
    const QString& Subject() const { return FSubject; }
    void SetSubject(const QString& value);
    // Tags as stored: comma-separated (UTF-8).
    void SetMessageTags(const QString& value);
    // The Message-ID without brackets (the decimal ID when the message has none) and the thread ID.
    QByteArray MessageID() const;
    const QByteArray& ThreadID() const { return FThreadID; }

    // ---- The source ----
    // Sets the raw message: the header block, the body and every value derived from them; the
    // parent is resolved again at the next store. A source that is not MIME is kept as its lines,
    // and the list is told.
    void SetSource(QByteArrayView source);
    // A new body for the message, kept with its header lines (mail/MessageCompose.h): a plain
    // text, or an HTML text with its plain alternative, in the message's character set.
    void SetBodyText(const QString& text);
    void SetBodyHTML(const QString& html);
    // The HTML of the body, trimmed, when the body is HTML; else "".
    QString BodyHTML();
    // Forgets the source and what was read of the compressed columns: they are read again on use.
    void Reset() { forgetSource(); }
    // Whether a source was set since the message was loaded or last stored.
    bool SourceChanged() const { return FSourceChanged; }
    // The header lines (read from the database on first use; empty when damaged).
    const TRawByteStringList& Headers();
    // The whole source: the header lines, an empty line, the body lines (CR LF after each).
    QByteArray SourceText();
    // The plain text of the body: from the source when one was set, else the stored copy.
    QString BodyText();
    // Whether a compressed column read so far was damaged.
    bool Damaged() const { return FDamaged; }
    // The bytes of the compressed columns "Headers", "Body", "BodyText" (0, 1, 2) as stored (read
    // on first use; nullopt for NULL), or as a store would write them from a source that was set;
    // what a copy into another database writes.
    std::optional<QByteArray> StoredColumn(int index);

    // ---- From the header block ----
    QByteArray HeaderValue(QByteArrayView name);
    QString From();
    QString FromAddress();
    QString FromFull();
    QString Recipient();
    QString RecipientAddresses();
    QString RecipientFull();
    QString CC();
    QString BCC();
    int Priority();
    QByteArray InReplyTo();
    QList<QByteArray> References();

    // ---- Flags in the IMAP form ----
    QString FlagsStr() const;
    void SetFlagsStr(const QString& flags);

    QString GetFullText() const override;
    QString GetShortText() const override { return FSubject; }

    // False for a message whose body was never fetched: its stored body is empty (at most 8
    // bytes: an empty stream), its source ends with the header block, and it has no attachments.
    bool FullLoaded();
    // Takes every stored value of `source` as it is stored - the compressed columns, subject,
    // identifiers, times, status, flags, size, character set, tags, LastChanged - without parsing
    // anything, as a copy into another database must write them. Folder, account and parent stay
    // this message's (the parent is resolved in its folder at the store); the address index is
    // made from the copied header block.
    void AssignStored(TMessage& source);

    // ---- Storing ----
    // Store(InTransaction, /*StoreMsg=*/false).
    void Store(bool InTransaction) override;
    // Writes the message when Modified, in write transaction 1 (started and committed here
    // unless InTransaction). With StoreMsg the compressed columns are written too (from the
    // source when one was set, else as they are stored) and the address index is rewritten;
    // without, only the row's other columns are updated. A new message is always written whole.
    // A parent not yet resolved (-1) is resolved first.
    void Store(bool InTransaction, bool StoreMsg);

    // The parent the rule finds in the message's folder of the database.
    int64_t FindParent();

    // ---- The row ----
    // Reads the row and forgets what was read of the compressed columns.
    void LoadFromQuery(TSQL& query) override;
    // The declaration of a message's row: the row's columns, the body's length (read only), then
    // the compressed columns, which a load leaves out (they are read on first use) and only the
    // record's insert and update write.
    static const ItemRow& DeclaredRow();
    const ItemRow& Row() const override { return DeclaredRow(); }

private:
    enum class ColumnState { NotRead, Read, Damaged };
    struct CompressedColumn {
        ColumnState state = ColumnState::NotRead;
        std::optional<QByteArray> stored;  // the column's bytes as stored (nullopt: NULL)
        QByteArray inflated;
        bool assigned = false;  // taken from another message's stored column
    };

    // Stamps the change (LastChanged := now, Modified). Mail items take every change: they have
    // no access masks.
    template <typename T>
    bool change(T& field, const T& value) {
        if (field == value)
            return false;
        field = value;
        MarkChanged();
        return true;
    }
    // Drops what was parsed or read from the compressed columns: they are read again on use.
    void forgetSource();
    // A compressed column made from the source that was set.
    QByteArray sourceColumn(int index) const;
    // The stored bytes of a compressed column, read once.
    CompressedColumn& column(int index);
    // Its inflated bytes; empty (and told to the list) when damaged.
    const QByteArray& inflated(int index);
    void noteProblem(int index, TInflateOutcome outcome);
    // The columns an update without the source writes (the row's, not the compressed ones).
    static const QStringList& rowColumns();
    // Binds a compressed column: from the source when one was set, else as stored.
    void writeCompressed(int index, RowValue& value);
    void storeAddressIndex();
    QString headerText(QByteArrayView name);
    void resolveParent();

    int32_t FidFolder = 0;
    int32_t FidAccount = 0;
    double FSent = 0;
    double FReceived = 0;
    int32_t FStatusValue = msDraft;  // STATUS as stored: the status in the low byte, 256 for the invitation
    int32_t FUnreadValue = 0;        // UNREAD, FLAGGED, MDNSENT as stored (1: yes)
    int32_t FFlaggedValue = 0;
    int32_t FMDNSentValue = 0;
    int32_t FPGPFlags = 0;
    int32_t FSize = 0;
    int64_t FBodyLength = 0;
    QByteArray FCharSet;
    QByteArray FMessageID;
    QByteArray FThreadID;
    // The subject and tags as read, so that unchanged ones are written back with their bytes.
    QString FLoadedSubject;
    QByteArray FStoredSubject;
    QString FLoadedTags;
    QByteArray FStoredTags;

    // The source, when one was set: the blocks to write and what they gave.
    bool FSourceChanged = false;
    QByteArray FHeaderText;
    QByteArray FBodyBlock;
    QString FBodyText;
    bool FBodyTextKnown = false;
    QByteArray FInReplyTo;
    QList<QByteArray> FReferences;
    bool FReferencesKnown = false;

    TRawByteStringList FHeaders;
    bool FHeadersKnown = false;
    CompressedColumn FCompressed[3];  // Headers, Body, BodyText
    bool FDamaged = false;
};

}  // namespace kivo
