/*
 * Loads, changes and stores a mail message as one table row. LoadFromQuery fills the plain
 * columns; column() fetches the three compressed ones and inflated() unpacks them when a getter
 * first needs them. SetSource replaces that path: while FSourceChanged is set, the source getters
 * answer from the parsed blocks and a full write compresses those blocks. Most setters go through
 * change(), which stamps the item, and Store writes a modified item by an insert, a full update or
 * an update of the plain columns. A parent of -1 asks Store to look it up before the row is bound.
 */
#include "mail/TMessage.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "mail/MessageCompose.h"
#include "mail/MessageParent.h"
#include "mail/MessageSource.h"
#include "mail/MessageTime.h"
#include "mail/MimeMessage.h"
#include "mail/TMessageList.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

namespace kivo {

namespace {

// The compressed columns, by their index in TMessage::FCompressed.
constexpr const char* kCompressedNames[] = {"Headers", "Body", "BodyText"};
// These values index kCompressedNames and FCompressed alike, and loops run from kHeaders to
// kBodyText, so the order here, the names above and the bound values in DeclaredRow must change
// together.
enum { kHeaders = 0, kBody = 1, kBodyText = 2 };

// Widths of the derived text columns, in bytes.
constexpr qsizetype kSubjectWidth = 400;
constexpr qsizetype kIdWidth = 255;
constexpr qsizetype kCharSetWidth = 20;
constexpr qsizetype kTagsWidth = 200;

// A UTF-8 text column read as its bytes: while the text is what was loaded, those bytes are
// written back (a text that is not valid UTF-8 keeps them); a changed text is written as `cut`
// makes it fit its column.
ItemRowEntry keptText(const QString& column, QString TKivoItem::*text, QString TMessage::*loaded,
                      QByteArray TMessage::*stored, QByteArray (*cut)(const QString&)) {
    return ItemColumn::Custom<TMessage>(
        {column}, RowRole::Stored,
        [=](TMessage& message, ItemColumn::Cells cells) {
            message.*stored = cells[0].AsRawBytes();
            // Decoding loses invalid bytes: a lone byte E9 becomes U+FFFD, which would go back as
            // three bytes. That is why the raw bytes are kept beside the text.
            message.*text = QString::fromUtf8(message.*stored);
            message.*loaded = message.*text;
        },
        [=](TMessage& message, ItemColumn::Values values) {
            // The test compares contents, not a change flag, so a text that was edited and then
            // set back to its loaded value is also written with its original bytes.
            values[0].SetRawBytes(message.*text == message.*loaded ? message.*stored : cut(message.*text));
        });
}

// A row of the address index "MessageEmails".
struct TMessageEmailRow {
    int64_t idMessage = 0;
    QString Email;
    int32_t EmailType = 0;
};

const RowDeclaration<TMessageEmailRow>& messageEmailRow() {
    using Column = RowColumns<TMessageEmailRow>;
    // Built on the first call and shared by all messages: it holds member pointers and column
    // names, no row values.
    static const RowDeclaration<TMessageEmailRow> row(
        nullptr, {.Table = QStringLiteral("MessageEmailView")},
        {{Column::Int64("idMessage", &TMessageEmailRow::idMessage), Column::Utf8("Email", &TMessageEmailRow::Email),
          Column::Int16("EmailType", &TMessageEmailRow::EmailType)}});
    return row;
}

}  // namespace

TMessage::TMessage(TMessageList& list) : TKivoItem(list, itMessage) {
    // Mail items carry no access masks: every user of the database may change them.
    FReadAccess = kAllAccess;
    FWriteAccess = kAllAccess;
    // While this is 0, SetidParent refuses a listed parent with a later creation time, so the time
    // has to be set before the parent.
    FCreated = 0;
}

TMessageList& TMessage::MessageList() const {
    // The cast holds because the constructor takes nothing but a TMessageList.
    return static_cast<TMessageList&>(List());
}

// ---- Setters ----

void TMessage::SetidFolder(int32_t value) {
    // FindParent searches within the folder, so a move makes the resolved parent stale; -1 makes
    // the next Store look again. Setting the same folder keeps the parent.
    if (change(FidFolder, value))
        FidParent = -1;
}

void TMessage::SetidAccount(int32_t value) {
    if (change(FidAccount, value))
        FidParent = -1;
}

void TMessage::SetidParent(int64_t value) {
    if (value == FidParent)
        return;
    // Only the positive ID of another message is tested for age. A parent the list does not hold
    // cannot be compared and is accepted, and equal times pass. With this message created at
    // 100.5, a listed parent created at 100.7 is refused and the old parent stays.
    if (value > 0 && value != FidItem) {
        const TKivoItem* parent = List().FindItem(value);
        if (parent && parent->Created() > FCreated)
            return;
    }
    FidParent = value;
    MarkChanged();
}

void TMessage::SetSent(double utc) {
    change(FSent, utc);
}

void TMessage::SetReceived(double utc) {
    change(FReceived, utc);
}

void TMessage::SetCreatedUTC(double utc) {
    change(FCreated, utc);
}

void TMessage::SetMessageStatus(TMessageStatus value) {
    // Replaces the low byte and keeps the invitation bit above it: a stored 257 set to status 2
    // gives 256 | 2 = 258.
    change(FStatusValue, (FStatusValue & ~0xFF) | int32_t(value));
}

void TMessage::SetHasProcessedInvite(bool value) {
    // Keeps the status byte and rewrites everything above it: 258 becomes 2 when the value is
    // false, and 2 becomes 258 when it is true.
    change(FStatusValue, (FStatusValue & 0xFF) | (value ? 256 : 0));
}

void TMessage::SetUnread(bool value) {
    // Compares the meaning, not the stored number: a stored 2 reads as false, so setting false
    // leaves the 2 in its column and does not stamp the message. SetFlagged and SetMDNSent work
    // the same way.
    if (value != Unread())
        change(FUnreadValue, int32_t(value ? 1 : 0));
}

void TMessage::SetFlagged(bool value) {
    if (value != Flagged())
        change(FFlaggedValue, int32_t(value ? 1 : 0));
}

void TMessage::SetPGPFlags(int value) {
    change(FPGPFlags, int32_t(value));
}

void TMessage::SetMDNSent(bool value) {
    if (value != MDNSent())
        change(FMDNSentValue, int32_t(value ? 1 : 0));
}

QString TMessage::CharSet() const {
    return QString::fromLatin1(FCharSet);
}

// The name is held as Latin-1 bytes, cut to its column. The header getters pass CharSet() on at
// each call and so follow the new set at once, while a loaded message without a new source keeps
// its stored body text.
void TMessage::SetCharSet(const QString& value) {
    // A body text taken from the source is decoded again in the new set.
    if (change(FCharSet, CutAtCharacter(value.toLatin1(), kCharSetWidth)) && FSourceChanged)
        FBodyText = ReadBodyText(TMimeMessage(SourceText()), CharSet()).Text;
}

void TMessage::SetSubject(const QString& value) {
    change(FSubject, BlankControls(value));
}

void TMessage::SetMessageTags(const QString& value) {
    change(FTags, NormalizeTags(value));
}

QByteArray TMessage::MessageID() const {
    return FMessageID.isEmpty() ? QByteArray::number(qlonglong(FidItem)) : FMessageID;
}

// ---- The source ----

void TMessage::SetSource(QByteArrayView source) {
    // Parsing runs before any member is assigned, so an exception from it leaves the message as it
    // was. It gets the character set the message had before this source.
    TParsedSource parsed = ParseMessageSource(source, CharSet());
    FSourceChanged = true;
    FHeaders = std::move(parsed.Headers);
    FHeadersKnown = true;
    FHeaderText = std::move(parsed.HeaderText);
    FBodyBlock = std::move(parsed.BodyText);
    FBodyText = std::move(parsed.PlainText);
    FBodyTextKnown = true;
    FBodyLength = parsed.BodyLength;
    // The column is 32 bits wide, so a larger source is recorded as the maximum: 3,000,000,000
    // bytes become 2,147,483,647.
    FSize = int32_t(std::min<int64_t>(parsed.Size, INT32_MAX));
    FCreated = parsed.Values.Created;
    FReceived = parsed.Values.Received;
    if (parsed.Values.HasReceived)
        FSent = parsed.Values.Sent;
    // A character set already known wins over the one the source names; that one only fills an
    // empty value.
    if (FCharSet.isEmpty())
        FCharSet = CutAtCharacter(parsed.CharSet.toLatin1(), kCharSetWidth);
    FSubject = parsed.Values.Subject;
    FMessageID = CutAtCharacter(parsed.Values.MessageID, kIdWidth);
    FThreadID = CutAtCharacter(parsed.Values.ThreadID, kIdWidth);
    FInReplyTo = parsed.Values.InReplyTo;
    FReferences = parsed.Values.References;
    FReferencesKnown = true;
    FPGPFlags = parsed.PGPFlags;
    FidParent = -1;
    FDamaged = false;
    // Bytes cached from the database belong to the old source and must not be shown or written
    // again.
    for (CompressedColumn& c : FCompressed)
        c = {};
    MarkChanged();
    // Told last, so that whoever is notified sees the message with all its new values. An empty
    // source is not reported.
    if (!parsed.MimeReadable && !source.isEmpty())
        MessageList().TellProblem(*this, GetLangStr(LangText::MessageNotMime).arg(DescribeForError()));
}

void TMessage::SetBodyText(const QString& text) {
    // The new body is joined to the current header lines and goes through SetSource, so size, body
    // text, times and identifiers are all derived anew and the parent is looked up again.
    SetSource(SourceWithTextBody(SourceText(), text, CharSet()));
}

void TMessage::SetBodyHTML(const QString& html) {
    SetSource(SourceWithHtmlBody(SourceText(), html, CharSet()));
}

QString TMessage::BodyHTML() {
    const TMimeMessage message(SourceText());
    return message.BodyIsHTML() ? message.DecodedBody(CharSet()).trimmed() : QString();
}

QByteArray TMessage::sourceColumn(int index) const {
    return CompressColumn(index == kHeaders ? FHeaderText : index == kBody ? FBodyBlock : FBodyText.toUtf8());
}

std::optional<QByteArray> TMessage::StoredColumn(int index) {
    if (FSourceChanged)
        return sourceColumn(index);
    return column(index).stored;
}

TMessage::CompressedColumn& TMessage::column(int index) {
    CompressedColumn& c = FCompressed[index];
    // With a source set, the database copy is out of date, so it is not fetched.
    if (c.state != ColumnState::NotRead || FSourceChanged)
        return c;
    c.state = ColumnState::Read;
    if (!KnownStored())
        return c;
    const QString sql = QStringLiteral("select %1 from MessageView where idMessage=:P0").arg(kCompressedNames[index]);
    TSQL* query = DB().PrepareReadSQL(sql);
    TSQLCloser closer(query);
    query->SetInt64(0, FidItem);
    query->ExecQuery();
    // A missing row and a NULL column both leave `stored` without a value; writeCompressed tells
    // what that means for the write.
    if (!query->Eof() && !query->IsNull(0))
        c.stored = query->AsRawBytes(0);
    return c;
}

const QByteArray& TMessage::inflated(int index) {
    CompressedColumn& c = column(index);
    if (c.state == ColumnState::Read && c.stored && c.inflated.isEmpty()) {
        // The output limit comes from the message size, so FSize has to be loaded before a column
        // is inflated.
        TInflated result = InflateColumn(*c.stored, InflateCap(FSize));
        if (result.ok()) {
            c.inflated = std::move(result.Bytes);
        } else {
            // The state stays Damaged until the cache is dropped, so the column is not inflated
            // again and the problem is told once. `stored` keeps its bytes for writeCompressed.
            c.state = ColumnState::Damaged;
            noteProblem(index, result.Outcome);
        }
    }
    static const QByteArray kNone;
    return c.state == ColumnState::Damaged ? kNone : c.inflated;
}

void TMessage::noteProblem(int index, TInflateOutcome outcome) {
    FDamaged = true;
    const QString reason = GetLangSubStr(LangText::MessageColumnReasons, outcome == TInflateOutcome::Damaged ? 0 : 1);
    MessageList().TellProblem(*this, GetLangStr(LangText::MessageColumnUnreadable)
                                         .arg(DescribeForError(), QLatin1String(kCompressedNames[index]), reason));
}

const TRawByteStringList& TMessage::Headers() {
    if (!FHeadersKnown) {
        // Set before the read: a damaged block gives an empty list, and later calls return that
        // list without trying again.
        FHeadersKnown = true;
        FHeaders.SetText(inflated(kHeaders));
    }
    return FHeaders;
}

QByteArray TMessage::SourceText() {
    // The header text already ends its last line with CR LF, so the added CR LF is the empty line
    // that separates it from the body.
    if (FSourceChanged)
        return FHeaderText + "\r\n" + FBodyBlock;
    // The stored header goes through the line list, so a lone CR or LF in it comes out as CR LF;
    // the body is appended as stored.
    const QByteArray headers = Headers().Text();
    return headers + "\r\n" + inflated(kBody);
}

QString TMessage::BodyText() {
    if (!FBodyTextKnown) {
        FBodyTextKnown = true;
        FBodyText = QString::fromUtf8(inflated(kBodyText));
    }
    return FBodyText;
}

// ---- From the header block ----

QByteArray TMessage::HeaderValue(QByteArrayView name) {
    return kivo::HeaderValue(Headers(), name);
}

QString TMessage::headerText(QByteArrayView name) {
    return DecodeHeaderText(HeaderValue(name), CharSet());
}

QString TMessage::From() {
    const QList<TMailAddress> from = ParseAddressList(HeaderValue("From"), CharSet());
    // Only the first sender counts. Its name is preferred, and the address stands in when there is
    // no name.
    if (from.isEmpty())
        return {};
    return BlankControls(from.first().Name.isEmpty() ? from.first().Address : from.first().Name);
}

QString TMessage::FromAddress() {
    const QList<TMailAddress> from = ParseAddressList(HeaderValue("From"), CharSet());
    return from.isEmpty() ? QString() : from.first().Address;
}

QString TMessage::FromFull() {
    return headerText("From");
}

QString TMessage::Recipient() {
    return RecipientNames(Headers(), CharSet());
}

QString TMessage::RecipientAddresses() {
    return kivo::RecipientAddresses(Headers(), CharSet());
}

QString TMessage::RecipientFull() {
    return headerText("To");
}

QString TMessage::CC() {
    return headerText("Cc");
}

QString TMessage::BCC() {
    return headerText("Bcc");
}

int TMessage::Priority() {
    return MessagePriority(Headers());
}

QByteArray TMessage::InReplyTo() {
    // Called for its side effect: References() fills FInReplyTo and the reference list together.
    if (!FReferencesKnown)
        References();
    return FInReplyTo;
}

QList<QByteArray> TMessage::References() {
    if (!FReferencesKnown) {
        FReferencesKnown = true;
        // Must come before the split below, which takes this value as an argument.
        FInReplyTo = RemoveBrackets(HeaderValue("In-Reply-To"));
        FReferences = SplitReferences(HeaderValue("References"), FInReplyTo);
    }
    return FReferences;
}

// ---- Flags ----

QString TMessage::FlagsStr() const {
    return MessageFlagsStr(MessageStatus(), Unread(), Flagged(), FTags);
}

void TMessage::SetFlagsStr(const QString& flags) {
    const TMessageFlagsState state = ParseMessageFlagsStr(flags);
    // Keywords are added to the tags, not put in their place: tags "a" with keyword "b" give "a,b"
    // before normalizing. Status, unread and flagged below are overwritten with what the string
    // gave.
    if (!state.Keywords.isEmpty())
        SetMessageTags(FTags.isEmpty() ? state.Keywords : FTags + QLatin1Char(',') + state.Keywords);
    SetMessageStatus(state.Status);
    SetUnread(state.Unread);
    SetFlagged(state.Flagged);
}

QString TMessage::GetFullText() const {
    // The header texts need the header block, read on demand: FullText is a display helper.
    auto* self = const_cast<TMessage*>(this);
    const QString cc = self->CC();
    const QString ccLine =
        cc.isEmpty() ? QString() : GetLangStr(LangText::MessageCc) + QStringLiteral(": ") + cc + QStringLiteral("\r\n");
    // All nine values go in with one arg() call, so a "%1" inside a subject or name is not taken
    // for a placeholder. The Cc line brings its own CR LF and vanishes when empty.
    return QStringLiteral("%1: %2\r\n%3: %4\r\n%5%6: %7\r\n%8: %9\r\n\r\n")
               .arg(GetLangStr(LangText::MessageFrom), self->FromFull(), GetLangStr(LangText::MessageTo),
                    self->RecipientFull(), ccLine, GetLangStr(LangText::MessageDate),
                    UtcDayCountToDateTime(FSent).toLocalTime().toString(Qt::ISODate),
                    GetLangStr(LangText::MessageSubject), FSubject) +
           self->BodyText();
}

void TMessage::forgetSource() {
    // With this flag off, FHeaderText and FBodyBlock are no longer read, so they need no clearing.
    // Subject, times and identifiers stay as they are.
    FSourceChanged = false;
    FHeadersKnown = false;
    FHeaders.Clear();
    FBodyTextKnown = false;
    FReferencesKnown = false;
    FDamaged = false;
    for (CompressedColumn& c : FCompressed)
        c = {};
}

bool TMessage::FullLoaded() {
    // The cheap test comes first: a length over 8 answers without reading the body. Shorter ones
    // need the body itself, and the attachment names are asked last.
    if (FBodyLength > 8)
        return true;
    if (FSourceChanged ? !FBodyBlock.isEmpty() && FBodyBlock != "\r\n" : !inflated(kBody).isEmpty())
        return true;
    return !AttachmentNames().isEmpty();
}

void TMessage::AssignStored(TMessage& source) {
    // Ends any source set here, since a set source would take precedence over the columns copied
    // below.
    forgetSource();
    for (int index = kHeaders; index <= kBodyText; ++index) {
        CompressedColumn& target = FCompressed[index];
        // Marked as read, so column() does not replace the copied bytes with those of this
        // message's own row.
        target.state = ColumnState::Read;
        target.stored = source.StoredColumn(index);
        target.assigned = true;
    }
    FCreated = source.FCreated;
    FLastChanged = source.FLastChanged;
    FSent = source.FSent;
    FReceived = source.FReceived;
    FStatusValue = source.FStatusValue;
    FUnreadValue = source.FUnreadValue;
    FFlaggedValue = source.FFlaggedValue;
    FMDNSentValue = source.FMDNSentValue;
    FPGPFlags = source.FPGPFlags;
    FSize = source.FSize;
    FBodyLength = source.FBodyLength;
    FCharSet = source.FCharSet;
    FMessageID = source.FMessageID;
    FThreadID = source.FThreadID;
    FSubject = source.FSubject;
    FLoadedSubject = source.FLoadedSubject;
    FStoredSubject = source.FStoredSubject;
    FTags = source.FTags;
    FLoadedTags = source.FLoadedTags;
    FStoredTags = source.FStoredTags;
    // NULLs of the copied columns stay NULL; the folder, account and parent are this message's.
    const RowNulls own = FRowNulls;
    // This overwrites the flags of all copied columns, so the three that stay this message's own
    // are put back from the saved set.
    CopyNullsFrom(source);
    for (const char16_t* column : {u"idParent", u"idFolder", u"idAccount"}) {
        const int index = Row().IndexOf(column);
        FRowNulls.Set(index, own.Test(index));
    }
    FidParent = -1;
    // Set directly because MarkChanged would stamp LastChanged with the current time and lose the
    // copied one.
    FModified = true;
}

// ---- The row ----

void TMessage::LoadFromQuery(TSQL& query) {
    TKivoItem::LoadFromQuery(query);  // the declared row, change flags cleared
    forgetSource();
    FIsStored = true;  // read from its table
}

const ItemRow& TMessage::DeclaredRow() {
    using Cells = ItemColumn::Cells;
    using Values = ItemColumn::Values;
    // Texts and identifiers are read as their bytes and, while unchanged, written back as those
    // bytes. Mail rows have no mask columns.
    static const ItemRow row = DeclareRow(
        itMessage, QString(),
        {{ItemColumn::Custom<TMessage>(
              {"idParent"}, RowRole::Stored,
              [](TMessage& message, Cells cells) { message.FidParent = cells[0].AsInt64(); },
              [](TMessage& message, Values values) { values[0].SetInt64(std::max<int64_t>(message.FidParent, 0)); }),
          ItemColumn::Int32("idFolder", &TMessage::FidFolder), ItemColumn::Int32("idAccount", &TMessage::FidAccount),
          CreatedColumn(), LastChangedColumn(),
          keptText(
              "Subject", &TMessage::FSubject, &TMessage::FLoadedSubject, &TMessage::FStoredSubject,
              [](const QString& subject) { return CutAtCharacter(BlankControls(subject).toUtf8(), kSubjectWidth); }),
          ItemColumn::DateTime("Sent", &TMessage::FSent), ItemColumn::DateTime("Received", &TMessage::FReceived),
          ItemColumn::Int16("Status", &TMessage::FStatusValue), ItemColumn::Int16("Unread", &TMessage::FUnreadValue),
          ItemColumn::Int32("MsgSize", &TMessage::FSize), ItemColumn::Bytes("CharSet", &TMessage::FCharSet),
          ItemColumn::Int16("Flagged", &TMessage::FFlaggedValue),
          keptText("Tags", &TMessage::FTags, &TMessage::FLoadedTags, &TMessage::FStoredTags,
                   [](const QString& tags) { return CutAtCharacter(tags.toUtf8(), kTagsWidth); }),
          ItemColumn::Int16("PGPFlags", &TMessage::FPGPFlags), ItemColumn::Int16("MDNSent", &TMessage::FMDNSentValue),
          ItemColumn::Custom<TMessage>(
              {"idMessageStr"}, RowRole::Stored,
              [](TMessage& message, Cells cells) { message.FMessageID = cells[0].AsRawBytes(); },
              [](TMessage& message, Values values) {
                  // A message made here stores its ID when it has no Message-ID; a loaded one keeps
                  // its column.
                  values[0].SetRawBytes(
                      CutAtCharacter(message.FSourceChanged ? message.MessageID() : message.FMessageID, kIdWidth));
              }),
          ItemColumn::Custom<TMessage>(
              {"idThread"}, RowRole::Stored,
              [](TMessage& message, Cells cells) { message.FThreadID = cells[0].AsRawBytes(); },
              [](TMessage& message, Values values) {
                  values[0].SetRawBytes(CutAtCharacter(message.FThreadID, kIdWidth));
              })},
         // The body's stored length tells a message whose body was never fetched without reading it.
         {[] {
             // The server computes the length, so a load learns it without transferring the body.
             // The column is read only and takes no part in writes.
             ItemRowEntry length = ItemColumn::Custom<TMessage>(
                 {"BodyLength"}, RowRole::ReadOnly,
                 [](TMessage& message, Cells cells) { message.FBodyLength = cells[0].AsInt64(); }, {});
             length.SelectAs = QStringLiteral("char_length(Body)");
             return length;
         }()},
         {ItemColumn::Custom<TMessage>(
             {kCompressedNames[kHeaders], kCompressedNames[kBody], kCompressedNames[kBodyText]}, RowRole::Stored, {},
             [](TMessage& message, Values values) {
                 for (int index = kHeaders; index <= kBodyText; ++index)
                     message.writeCompressed(index, values[size_t(index)]);
             })}});
    return row;
}

// The columns an update without the source writes: every stored column a load reads (the
// compressed ones are not among them).
const QStringList& TMessage::rowColumns() {
    static const QStringList columns = [] {
        const ItemRow& row = DeclaredRow();
        QStringList names;
        // The ReadOnly body length is loaded too but cannot be written, so the role test drops it.
        for (const QString& name : row.LoadedColumns())
            if (row.ColumnAt(row.IndexOf(name)).Role == RowRole::Stored)
                names << name;
        return names;
    }();
    return columns;
}

void TMessage::writeCompressed(int index, RowValue& value) {
    if (FSourceChanged) {
        value.SetRawBytes(sourceColumn(index));
        return;
    }
    // Not parsed here: the stored bytes go back as they are, damaged or not.
    const CompressedColumn& c = column(index);
    // Without stored bytes, NULL is written for a row already in the database or a copied column,
    // so a NULL stays NULL. A new message that has no source gets a compressed empty block
    // instead.
    if (c.stored)
        value.SetRawBytes(*c.stored);
    else if (KnownStored() || c.assigned)
        value.SetNull();
    else
        value.SetRawBytes(CompressColumn(QByteArrayView()));
}

void TMessage::resolveParent() {
    if (FidParent != -1)
        return;
    // Zero is the result when nothing is found or SetidParent refuses the candidate. It also takes
    // the place of -1, so the lookup is not repeated at the next store.
    FidParent = 0;
    SetidParent(FindParent());
}

int64_t TMessage::FindParent() {
    TParentQuery query;
    query.idMessage = FidItem;
    query.MessageID = FMessageID;
    query.InReplyTo = InReplyTo();
    query.References = References();
    query.ThreadID = FThreadID;
    TParentLookup lookup;
    lookup.ByMessageID = [this](const QByteArray& value) { return GetidMessage(DB(), value, FidFolder); };
    lookup.ByThreadID = [this](const QByteArray& value, int64_t exceptID) {
        return GetidMessageThread(DB(), value, FidFolder, exceptID);
    };
    // The same age rule as in SetidParent, applied during the search so that the rule can pass
    // over a candidate that is too young.
    lookup.Accepts = [this](int64_t id) {
        const TKivoItem* parent = List().FindItem(id);
        return !parent || parent->Created() <= FCreated;
    };
    return ResolveMessageParent(query, lookup);
}

void TMessage::Store(bool InTransaction) {
    Store(InTransaction, /*StoreMsg=*/false);
}

void TMessage::Store(bool InTransaction, bool StoreMsg) {
    // An unmodified message writes nothing, even with StoreMsg set.
    if (!FModified)
        return;
    const bool wasStored = FIsStored;
    const int64_t wasParent = FidParent;
    try {
        // Runs before the row is bound, because the idParent column writes a remaining -1 as 0.
        resolveParent();
        TOwnTransaction transaction(DB(), InTransaction);
        // Taken before DoStore, so the choice between insert and update rests on the state at
        // entry.
        const bool isNew = !IsStored();
        DoStore();
        const ItemRow& row = Row();
        if (StoreMsg || isNew) {
            // A new row always gets its compressed columns, so that it is never taken for damaged.
            const RowStatement which = isNew ? RowStatement::Insert : RowStatement::Update;
            StatementHold statement = DB().PrepareWriteSQL(1, row.SQL(which));
            row.Write(*this, *statement, which);
            ExecuteNamingItem(*statement);
            if (StoreMsg)
                storeAddressIndex();
        } else {
            // The column list is the same for all messages, so the statement text is built once.
            static const QString updateRow = row.UpdateColumnsSQL(rowColumns());
            StatementHold update = DB().PrepareWriteSQL(1, updateRow);
            row.WriteColumns(*this, *update, rowColumns());
            ExecuteNamingItem(*update);
        }
        transaction.commit();
    } catch (...) {
        // After a failure the message is again what it was: not stored if it was new, and with a
        // parent of -1 that the next attempt resolves again.
        FIsStored = wasStored;
        FidParent = wasParent;
        throw;
    }
    // Cleared only after the commit, so a failed store stays modified and can be repeated.
    FModified = false;
}

void TMessage::storeAddressIndex() {
    // A header block that cannot be read keeps the rows it had.
    const TRawByteStringList& headers = Headers();
    // Tested after Headers(), since reading the block is what may set the flag.
    if (FDamaged)
        return;
    // Old rows go first, so the index is replaced, not extended; a message that no longer has
    // addresses ends with none. The delete belongs to the transaction Store has open.
    DB().ExecSQLBatch(1, QStringLiteral("delete from MessageEmailView where idMessage=:P0"), QString::number(FidItem),
                      /*inTransaction=*/true);
    const QList<TMessageEmail> emails = MessageEmailRows(headers, CharSet());
    if (emails.isEmpty())
        return;
    const RowDeclaration<TMessageEmailRow>& declaration = messageEmailRow();
    // One prepared insert serves all addresses; each pass binds new values and executes it.
    StatementHold insert = DB().PrepareWriteSQL(1, declaration.InsertSQL());
    for (const TMessageEmail& email : emails) {
        TMessageEmailRow row{FidItem, email.Email, email.EmailType};
        declaration.Write(row, *insert, RowStatement::Insert);
        ExecuteNamingItem(*insert);
    }
}

}  // namespace kivo
