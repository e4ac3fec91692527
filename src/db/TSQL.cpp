/*
 * Prepares SQL text with named parameters as Firebird statements, sends the bound values in forms
 * the server converts, and reads rows back as numbers, dates, text or blobs. Setting a parameter
 * prepares the statement on demand, because the parameter slots are known only then; ExecQuery
 * picks a form for each marker, enciphers where needed, fills one message and opens a cursor or
 * executes once. Column readers work on a single row buffer whose text is deciphered in place when
 * the row arrives, so they need a current row. Close drops the result but keeps the prepared
 * statement and the bound values, which allows repeated execution. When the database closes,
 * orphan frees the handles, and the statement can no longer be prepared or executed.
 */
#include "db/TSQL.h"

#include "db/AnsiCodec.h"
#include "db/DayCount.h"
#include "db/FirebirdClient.h"
#include "db/SqlParameterNames.h"
#include "db/TDB.h"
#include "db/WriteFaults.h"

#include <ibase.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <variant>

namespace kivo {

using fb::checked;

namespace {

using Firebird::IMessageMetadata;

// A type of its own, so that the variant below can tell a date-time from a plain double and send
// it as a timestamp.
struct DateTimeValue {
    double dayCount;
};
// A blob made in the statement's transaction beforehand (its ID), written in pieces.
struct BlobIdValue {
    ISC_QUAD id;
};
// A bound parameter: null, integer, floating point, date-time, bytes (text or blob content), or a
// blob written already.
using ParamValue = std::variant<std::monostate, int64_t, double, DateTimeValue, QByteArray, BlobIdValue>;

// Describes one output column and where its value and null flag lie in the row buffer. The scale
// is negative for decimal columns: 12.34 with scale -2 is held as the integer 1234.
struct Column {
    unsigned type = 0;  // without the nullable bit
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    QString name;
};

// Takes the pointer by reference and clears it, so a second call does nothing and a freed
// description cannot be used by mistake.
void releaseMetadata(IMessageMetadata*& metadata) {
    if (metadata) {
        metadata->release();
        metadata = nullptr;
    }
}

// The largest text a VARCHAR parameter can carry in a message.
constexpr int kMaxVaryingLength = 32765;

// Callers pass the negated scale, so scale -2 gives 100. Results fit up to an exponent of 18; an
// exponent of 0 gives 1.
int64_t powerOfTen(int exponent) {
    int64_t value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

bool isTextType(unsigned type) {
    return type == SQL_TEXT || type == SQL_VARYING;
}

}  // namespace

// The handles, descriptions and row buffer live from Prepare to freeStatement. The bound values
// are the exception: freeStatement leaves them, and they go only with a new SQL text or a changed
// number of parameters.
struct TSQLPrivate {
    Firebird::IStatement* statement = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    unsigned statementType = 0;
    PositionalSql positional;
    IMessageMetadata* inputMetadata = nullptr;
    IMessageMetadata* outputMetadata = nullptr;
    std::vector<Column> columns;
    std::vector<unsigned char> row;
    std::vector<ParamValue> params;  // one per distinct parameter name (or per marker)
    QStringList columnNames;         // the column of each marker, for messages (filled on first need)
    // Holds the deciphered content of blobs of the current row by column index, so reading the
    // same field twice does not fetch it twice. It is mutable because the const readers fill it,
    // and it must be emptied whenever the row changes.
    mutable std::map<int, QByteArray> blobCache;
    bool noCipher = false;       // text as stored ("/*$NoCr*/" or "/*$Stored*/")
    bool blobsAsStored = false;  // blobs as stored too ("/*$Stored*/")
    // Each marker's type (without the nullable bit) and length as the statement describes them.
    std::vector<unsigned> markerTypes;
    std::vector<unsigned> markerLengths;
    // The message the last execution sent: the form (type, length) of each marker, the metadata
    // built for it and where each value and null flag lies. Executions whose values travel in the
    // same forms reuse it (text bound to a text column travels as that column's longest text).
    std::vector<std::pair<unsigned, unsigned>> sentShape;
    IMessageMetadata* sentMetadata = nullptr;
    std::vector<unsigned> sentOffsets;
    std::vector<unsigned> sentNullOffsets;
    unsigned sentLength = 0;

    // Does not touch the cursor, so callers run Close first. Clearing sentMetadata is what forces
    // the next execution to build its message form anew; the offset vectors may stay, as they are
    // refilled then.
    void freeStatement() noexcept {
        releaseMetadata(sentMetadata);
        sentShape.clear();
        markerTypes.clear();
        markerLengths.clear();
        releaseMetadata(inputMetadata);
        releaseMetadata(outputMetadata);
        columns.clear();
        row.clear();
        columnNames.clear();
        fb::finishOrReleaseQuietly(statement, fb::freeHandle);
    }

    // The null flag is a separate 16-bit value beside the data; anything but 0 means null, and the
    // data bytes then carry no meaning.
    bool rowIsNull(int column) const {
        const Column& c = columns[column];
        return *reinterpret_cast<const int16_t*>(row.data() + c.nullOffset) != 0;
    }
};

TSQL::TSQL(TDB& db, FirebirdTransaction& transaction)
    : db_(db), transaction_(transaction), d_(std::make_unique<TSQLPrivate>()) {}

TSQL::~TSQL() {
    // An orphaned statement freed its handles when its database closed, and its transaction went
    // with that database: nothing of it may be touched any more.
    if (orphaned_)
        return;
    const ConnectionInUse use(transaction_.connection());
    Close();
    d_->freeStatement();
}

// Has to run while the transaction and its connection still exist, because it uses both to free
// the handles. The flag is set last and makes the destructor leave them alone.
void TSQL::orphan() noexcept {
    const ConnectionInUse use(transaction_.connection());
    Close();
    d_->freeStatement();
    orphaned_ = true;
}

// Guards the calls that would reach the connection through references that may no longer be valid:
// setting the text, preparing and executing.
void TSQL::checkUsable() const {
    if (orphaned_)
        throw EDatabaseError(
            QString("The database of this statement was closed while the statement was still held: %1").arg(sqlText_));
}

// A hold raises a count inside the statement for as long as it lives, in addition to sharing
// ownership. An empty pointer is accepted and counts nothing.
StatementHold::StatementHold(std::shared_ptr<TSQL> sql) : sql_(std::move(sql)) {
    if (sql_)
        ++sql_->holds_;
}

StatementHold::~StatementHold() {
    if (sql_)
        --sql_->holds_;
}

// The count stays the same because the hold only changes hands: the moved-from pointer is empty,
// so its destructor lowers nothing.
StatementHold::StatementHold(StatementHold&& other) noexcept : sql_(std::move(other.sql_)) {}

StatementHold& StatementHold::operator=(StatementHold&& other) noexcept {
    // Without this test, assigning a hold to itself would lower the count although the hold
    // continues. Otherwise the hold given up is released before the other one is taken over.
    if (this != &other) {
        if (sql_)
            --sql_->holds_;
        sql_ = std::move(other.sql_);
    }
    return *this;
}

void TSQL::SetSQLText(const QString& text) {
    checkUsable();
    Close();
    d_->freeStatement();
    sqlText_ = text;
    // Values bound for the old text must not survive: if the new text had the same number of
    // parameters, Prepare would keep them.
    d_->params.clear();
}

// An unchanged setting keeps the prepared statement. A change frees it, since the parameter
// markers are looked for in a different way and the text has to be prepared again.
void TSQL::SetParamCheck(bool on) {
    if (on == paramCheck_)
        return;
    Close();
    d_->freeStatement();
    paramCheck_ = on;
}

bool TSQL::Prepared() const {
    return d_->statement != nullptr;
}

// Does nothing when a statement is already prepared, so setters and ExecQuery can call it freely.
// Otherwise it fills all descriptions that binding, sending and reading depend on.
void TSQL::Prepare() {
    checkUsable();
    if (d_->statement)
        return;
    FirebirdConnection& connection = transaction_.connection();
    if (!connection.attached())
        throw EDatabaseError("Database not connected");
    const ConnectionInUse use(connection);
    if (paramCheck_) {
        d_->positional = toPositionalSql(sqlText_);
    } else {
        // With parameter checking off, the text goes to the server unchanged and the name lists
        // stay empty; the comparison of marker counts further down then supplies generated names.
        d_->positional = PositionalSql{sqlText_, {}, {}};
    }
    // Both markers are found by a plain, case-sensitive search of the whole text, so they must be
    // spelled exactly like this. The one for stored blobs includes the effect of the other.
    d_->blobsAsStored = sqlText_.contains("/*$Stored*/");
    d_->noCipher = d_->blobsAsStored || sqlText_.contains("/*$NoCr*/");
    const QByteArray text = sqlText_.isEmpty() ? QByteArray() : d_->positional.text.toUtf8();

    // Preparing needs a transaction for the metadata look-ups; a short one serves when ours is idle.
    std::unique_ptr<FirebirdTransaction> helper;
    FirebirdTransaction* transaction = &transaction_;
    if (!transaction_.active()) {
        helper = std::make_unique<FirebirdTransaction>(
            connection,
            std::vector<unsigned char>{isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version});
        helper->start();
        transaction = helper.get();
    }
    d_->statement = checked([&](fb::Status* s) {
        return connection.attachment()->prepare(s, transaction->handle(), text.size(), text.constData(), 3,
                                                Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    });
    // The prepared statement belongs to the attachment and not to the transaction it was prepared
    // in, so it stays usable after the helper has ended.
    if (helper)
        helper->commit();
    d_->statementType = checked([&](fb::Status* s) { return d_->statement->getType(s); });
    d_->inputMetadata = checked([&](fb::Status* s) { return d_->statement->getInputMetadata(s); });
    d_->outputMetadata = checked([&](fb::Status* s) { return d_->statement->getOutputMetadata(s); });

    const unsigned count = checked([&](fb::Status* s) { return d_->outputMetadata->getCount(s); });
    d_->columns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Column& c = d_->columns[i];
        // Firebird uses the lowest bit of a type code to say that the column may be null. It is
        // removed so that types can be compared with the plain constants; nulls are read from the
        // flag in the row.
        c.type = checked([&](fb::Status* s) { return d_->outputMetadata->getType(s, i); }) & ~1u;
        c.scale = checked([&](fb::Status* s) { return d_->outputMetadata->getScale(s, i); });
        c.length = checked([&](fb::Status* s) { return d_->outputMetadata->getLength(s, i); });
        c.offset = checked([&](fb::Status* s) { return d_->outputMetadata->getOffset(s, i); });
        c.nullOffset = checked([&](fb::Status* s) { return d_->outputMetadata->getNullOffset(s, i); });
        const char* alias = checked([&](fb::Status* s) { return d_->outputMetadata->getAlias(s, i); });
        c.name = QString::fromUtf8(alias);
    }
    // The buffer has the exact size of one output message and is reused for every row, so a
    // fetched row overwrites the one before it.
    d_->row.assign(checked([&](fb::Status* s) { return d_->outputMetadata->getMessageLength(s); }), 0);

    const unsigned markers = checked([&](fb::Status* s) { return d_->inputMetadata->getCount(s); });
    d_->markerTypes.resize(markers);
    d_->markerLengths.resize(markers);
    for (unsigned i = 0; i < markers; ++i) {
        d_->markerTypes[i] = checked([&](fb::Status* s) { return d_->inputMetadata->getType(s, i); }) & ~1u;
        d_->markerLengths[i] = checked([&](fb::Status* s) { return d_->inputMetadata->getLength(s, i); });
    }
    // markerNames has one entry per marker, pointing into the list of distinct names. In "a = :X
    // or b = :X" there are two markers but one name, so both entries are 0 and one bound value
    // serves both. Two plain "?" without entries become P0 and P1.
    if (markers != d_->positional.markerNames.size()) {
        // Text sent untouched, or a "?" written by the caller: each marker is a parameter of its own.
        d_->positional.markerNames.clear();
        d_->positional.names.clear();
        for (unsigned i = 0; i < markers; ++i) {
            d_->positional.markerNames.push_back(int(i));
            d_->positional.names.append(QString("P%1").arg(i));
        }
    }
    // Values bound earlier are kept when the number of parameters is the same, for example after
    // the parameter check was switched; otherwise every parameter starts as null.
    if (d_->params.size() != size_t(d_->positional.names.size()))
        d_->params.assign(size_t(d_->positional.names.size()), ParamValue{});
}

// Does not prepare by itself: after a new SQL text it returns 0 until Prepare or a setter has run.
int TSQL::ParamCount() const {
    return int(d_->params.size());
}

// Preparing comes before the range test because the number of parameters is not known earlier. A
// setter can therefore also fail with an error in the SQL text.
void TSQL::checkParam(int param) {
    Prepare();
    if (param < 0 || param >= int(d_->params.size()))
        throw EDatabaseError(QString("Parameter index %1 out of range in: %2").arg(param).arg(sqlText_));
}

void TSQL::SetNull(int param) {
    checkParam(param);
    d_->params[param] = std::monostate{};
}
void TSQL::SetInteger(int param, int32_t value) {
    SetInt64(param, value);
}
void TSQL::SetInt64(int param, int64_t value) {
    checkParam(param);
    d_->params[param] = value;
}
void TSQL::SetDouble(int param, double value) {
    checkParam(param);
    d_->params[param] = value;
}
void TSQL::SetDateTime(int param, double dayCount) {
    checkParam(param);
    d_->params[param] = DateTimeValue{dayCount};
}
void TSQL::SetBoolean(int param, bool value) {
    SetInt64(param, value ? 1 : 0);
}
// SetString and SetUTF8String differ only in the bytes they produce; the length limits in
// ExecQuery count those bytes, not characters. AsString and AsUTF8String are the matching readers.
void TSQL::SetString(int param, const QString& value) {
    SetRawBytes(param, toAnsi(value));
}
void TSQL::SetUTF8String(int param, const QString& value) {
    SetRawBytes(param, value.toUtf8());
}
void TSQL::SetRawBytes(int param, const QByteArray& value) {
    checkParam(param);
    // A null QByteArray is a value here: an empty text, not SQL null.
    d_->params[param] = value.isNull() ? QByteArray("") : value;
}
void TSQL::setBlobId(int param, uint64_t blobId) {
    checkParam(param);
    BlobIdValue value;
    // The ID is copied as eight raw bytes, so both representations must have the same size; the
    // check stops compilation if they ever differ.
    static_assert(sizeof value.id == sizeof blobId);
    std::memcpy(&value.id, &blobId, sizeof blobId);
    d_->params[param] = value;
}

namespace {

// One parameter as it is sent: its message type and length, and the bytes of a text or blob.
struct BoundParam {
    // Null is the starting form, so ExecQuery can skip a marker without a value and it is still
    // sent as null.
    enum class Form { Null, Integer, Double, Timestamp, Text, Blob, WrittenBlob } form = Form::Null;
    QByteArray bytes;
};

// Deciphers the text columns of a fetched row in place.
void decodeRow(TDB& db, const std::vector<Column>& columns, std::vector<unsigned char>& row,
               const std::function<bool(int)>& isNull) {
    // Works on the bytes in the row buffer itself. A CHAR column is deciphered over its full
    // length, while a VARCHAR begins with a two-byte length and only that many bytes after it are
    // treated. Null columns are skipped because their bytes are meaningless, and blobs are
    // deciphered when they are read.
    for (int c = 0; c < int(columns.size()); ++c) {
        if (isNull(c))
            continue;
        const Column& col = columns[c];
        unsigned char* data = row.data() + col.offset;
        if (col.type == SQL_TEXT)
            db.DecodeBuffer(data, col.length);
        else if (col.type == SQL_VARYING)
            db.DecodeBuffer(data + 2, *reinterpret_cast<uint16_t*>(data));
    }
}

}  // namespace

// Gives error messages something the reader can recognise: the column name when it can be worked
// out from the SQL text, else the parameter name with a colon, else the marker's number.
QString TSQL::markerColumn(unsigned marker) const {
    if (d_->columnNames.isEmpty())
        d_->columnNames = markerColumns(d_->positional.text);
    const QString column = marker < unsigned(d_->columnNames.size()) ? d_->columnNames.at(marker) : QString();
    if (!column.isEmpty())
        return column;
    const int name = d_->positional.markerNames[marker];
    return QStringLiteral(":") + d_->positional.names.value(name, QString::number(marker));
}

void TSQL::ExecQuery() {
    checkUsable();
    const ConnectionInUse use(transaction_.connection());
    // Ends the result of an earlier execution first. Bound values remain, so a caller that runs
    // the statement again only has to set the parameters that change.
    Close();
    Prepare();
    // Prepare can borrow a short transaction of its own, but running the statement needs the
    // caller's, so this has to be tested separately.
    if (!transaction_.active())
        throw EDatabaseError("Transaction not active");
    // A statement that ends or starts a transaction would end a preview's transaction behind its
    // back, perhaps by a commit: a preview never runs one.
    if (db_.InPreview() &&
        (d_->statementType == isc_info_sql_stmt_commit || d_->statementType == isc_info_sql_stmt_rollback ||
         d_->statementType == isc_info_sql_stmt_start_trans || d_->statementType == isc_info_sql_stmt_savepoint))
        throw EDatabaseError(QString("A preview runs no statement that ends a transaction: %1").arg(sqlText_));
    // Counted before the statement is sent, so one that the server rejects is included, while one
    // refused by the checks above is not.
    ++db_.executedStatements_;
    if (const int idTR = db_.writeTransactionId(transaction_))
        CheckWriteFault(db_, idTR, TWriteStep::Statement, sqlText_);
    Firebird::ITransaction* transaction = transaction_.handle();
    Firebird::IAttachment* attachment = transaction_.connection().attachment();
    const bool isWrite = d_->statementType == isc_info_sql_stmt_insert || d_->statementType == isc_info_sql_stmt_update;
    // Text columns of INSERT and UPDATE statements hold enciphered bytes in an encrypted database.
    FieldCipher* textCipher = (isWrite && !d_->noCipher) ? db_.writeCipher() : nullptr;

    // Decide how each marker travels, by the value bound and the column it is bound to.
    const unsigned markers = unsigned(d_->markerTypes.size());
    std::vector<BoundParam> bound(markers);
    for (unsigned i = 0; i < markers; ++i) {
        // The value is looked up through the marker's name, but the form is chosen per marker. One
        // parameter used for both a text and a number column can therefore travel in two different
        // forms.
        const ParamValue& value = d_->params[d_->positional.markerNames[i]];
        BoundParam& p = bound[i];
        const unsigned described = d_->markerTypes[i];
        const unsigned capacity = d_->markerLengths[i];
        const bool textColumn = isTextType(described);
        if (std::holds_alternative<std::monostate>(value))
            continue;
        if (std::holds_alternative<BlobIdValue>(value)) {
            if (described != SQL_BLOB)
                throw EDatabaseError(
                    QString("A blob written in pieces is bound to %1, which is not a blob.").arg(markerColumn(i)));
            p.form = BoundParam::Form::WrittenBlob;
        } else if (described == SQL_BLOB) {
            // A value for a blob column becomes the blob's content: bytes as they are, the integer
            // 42 as the two characters 42, and a double with 17 significant digits, enough to read
            // back the same value.
            p.form = BoundParam::Form::Blob;
            if (const auto* bytes = std::get_if<QByteArray>(&value))
                p.bytes = *bytes;
            else if (const auto* integer = std::get_if<int64_t>(&value))
                p.bytes = QByteArray::number(*integer);
            else if (const auto* real = std::get_if<double>(&value))
                p.bytes = QByteArray::number(*real, 'g', 17);
            else
                p.form = BoundParam::Form::Timestamp;  // the server writes the date as text
        } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            p.form = BoundParam::Form::Text;
            p.bytes = *bytes;
        } else if (const auto* integer = std::get_if<int64_t>(&value)) {
            if (textColumn && textCipher) {
                // Enciphered like any text of that column: the digits the server would store.
                p.form = BoundParam::Form::Text;
                p.bytes = QByteArray::number(*integer);
            } else {
                p.form = BoundParam::Form::Integer;
            }
        } else {
            if (textColumn && textCipher)
                throw EDatabaseError(QString("Column %1 holds enciphered text; a number or a date-time cannot be "
                                             "written into it. Bind the value as text.")
                                         .arg(markerColumn(i)));
            p.form = std::holds_alternative<double>(value) ? BoundParam::Form::Double : BoundParam::Form::Timestamp;
        }
        // The limit is counted in bytes and tested before enciphering: a column of 20 bytes takes
        // 20 and refuses 21. It also guarantees that the length fits the two-byte prefix written
        // into the message later.
        if (p.form == BoundParam::Form::Text) {
            // Never cut a value short: a value that does not fit its column is refused as a whole.
            const int limit = textColumn ? int(capacity) : kMaxVaryingLength;
            if (p.bytes.size() > limit)
                throw EDatabaseError(
                    textColumn ? QString("The value for column %1 is %2 bytes long; the column holds at most %3 bytes.")
                                     .arg(markerColumn(i))
                                     .arg(p.bytes.size())
                                     .arg(limit)
                               : QString("The value for %1 is %2 bytes of text, too long to be converted to the "
                                         "column's type.")
                                     .arg(markerColumn(i))
                                     .arg(p.bytes.size()));
            // The cipher works in place on p.bytes, whose data() call detaches it from the bound
            // parameter. The parameter stays in plain form, so a second execution does not
            // encipher text that is already enciphered.
            if (textColumn && textCipher)
                textCipher->encode(reinterpret_cast<uint8_t*>(p.bytes.data()), p.bytes.size());
        }
    }

    // Describe each marker by the form it travels in, so that the server converts.
    std::vector<std::pair<unsigned, unsigned>> shape(markers);
    for (unsigned i = 0; i < markers; ++i) {
        const BoundParam& p = bound[i];
        const unsigned described = d_->markerTypes[i];
        // Every marker is declared nullable so that its null flag is respected. A null keeps the
        // type the statement describes, and the length of 0 tells the loop below to leave the
        // length and scale as they are.
        unsigned type = described | 1u;
        unsigned length = 0;
        switch (p.form) {
            case BoundParam::Form::Null:
                break;
            case BoundParam::Form::Integer:
                type = SQL_INT64 | 1u;
                length = 8;
                break;
            case BoundParam::Form::Double:
                type = SQL_DOUBLE | 1u;
                length = 8;
                break;
            case BoundParam::Form::Timestamp:
                type = SQL_TIMESTAMP | 1u;
                length = 8;
                break;
            case BoundParam::Form::Blob:
            case BoundParam::Form::WrittenBlob:
                type = SQL_BLOB | 1u;
                length = sizeof(ISC_QUAD);
                break;
            case BoundParam::Form::Text:
                // For a text column of 40 bytes, values of 2 and 6 bytes both travel as a 40-byte
                // VARCHAR and share one form. For a column of another type the length follows the
                // value, so these two would need two forms. The minimum of 1 covers empty text.
                type = SQL_VARYING | 1u;
                // Into a text column as that column's longest text (the value fits, see above), so
                // that the message keeps its form from one execution to the next.
                length = isTextType(described) ? std::max(1u, d_->markerLengths[i])
                                               : std::max<unsigned>(1, unsigned(p.bytes.size()));
                break;
        }
        shape[i] = {type, length};
    }
    // Building a form takes several calls per marker, so it is done only when the types or lengths
    // differ from the last execution. A parameter that changes between null and a number can cause
    // a rebuild.
    if (markers > 0 && (!d_->sentMetadata || shape != d_->sentShape)) {
        releaseMetadata(d_->sentMetadata);
        d_->sentShape.clear();
        Firebird::IMetadataBuilder* builder = checked([&](fb::Status* s) { return d_->inputMetadata->getBuilder(s); });
        // Releases the builder on every way out of this block, including an exception from one of
        // the calls below.
        struct BuilderGuard {
            Firebird::IMetadataBuilder* b;
            ~BuilderGuard() { b->release(); }
        } builderGuard{builder};
        for (unsigned i = 0; i < markers; ++i) {
            const auto [type, length] = shape[i];
            if (bound[i].form == BoundParam::Form::Text && !isTextType(d_->markerTypes[i]))
                checked([&](fb::Status* s) { builder->setCharSet(s, i, 0); });
            checked([&](fb::Status* s) { builder->setType(s, i, type); });
            if (length) {
                checked([&](fb::Status* s) { builder->setLength(s, i, length); });
                // The builder starts from the described column and would keep its scale. Sent with
                // scale -2, the integer 5 would arrive as 0.05; with scale 0 the server converts
                // it to 5.00.
                if (type != (SQL_BLOB | 1u))
                    checked([&](fb::Status* s) { builder->setScale(s, i, 0); });
            }
        }
        IMessageMetadata* built = checked([&](fb::Status* s) { return builder->getMetadata(s); });
        d_->sentMetadata = built;
        d_->sentOffsets.resize(markers);
        d_->sentNullOffsets.resize(markers);
        for (unsigned i = 0; i < markers; ++i) {
            d_->sentOffsets[i] = checked([&](fb::Status* s) { return built->getOffset(s, i); });
            d_->sentNullOffsets[i] = checked([&](fb::Status* s) { return built->getNullOffset(s, i); });
        }
        d_->sentLength = checked([&](fb::Status* s) { return built->getMessageLength(s); });
        // Recorded last on purpose: if a call above throws, the shape is still empty, so the next
        // execution builds the form again and does not use offsets that were only partly filled.
        d_->sentShape = std::move(shape);
    }
    IMessageMetadata* input = markers > 0 ? d_->sentMetadata : nullptr;
    std::vector<unsigned char> message;

    if (input) {
        // The message starts as zeros, so the unused rest of a short text and the data of a null
        // marker have defined bytes.
        message.assign(d_->sentLength, 0);
        for (unsigned i = 0; i < markers; ++i) {
            const BoundParam& p = bound[i];
            const ParamValue& value = d_->params[d_->positional.markerNames[i]];
            const unsigned offset = d_->sentOffsets[i];
            const unsigned nullOffset = d_->sentNullOffsets[i];
            auto* nullFlag = reinterpret_cast<int16_t*>(message.data() + nullOffset);
            unsigned char* data = message.data() + offset;
            *nullFlag = p.form == BoundParam::Form::Null ? -1 : 0;
            // The form chosen earlier fixes which alternative of the variant is present, so the
            // std::get calls below cannot throw. A number that is sent as text is taken from
            // p.bytes and not from the variant.
            switch (p.form) {
                case BoundParam::Form::Null:
                    break;
                case BoundParam::Form::Integer: {
                    const int64_t v = std::get<int64_t>(value);
                    std::memcpy(data, &v, 8);
                    break;
                }
                case BoundParam::Form::Double: {
                    const double v = std::get<double>(value);
                    std::memcpy(data, &v, 8);
                    break;
                }
                case BoundParam::Form::Timestamp: {
                    const FirebirdTimestamp ts = dayCountToTimestamp(std::get<DateTimeValue>(value).dayCount);
                    ISC_TIMESTAMP stamp{ts.date, ts.time};
                    std::memcpy(data, &stamp, sizeof stamp);
                    break;
                }
                case BoundParam::Form::Text: {
                    const uint16_t length = uint16_t(p.bytes.size());  // checked above: at most 32765
                    std::memcpy(data, &length, 2);
                    std::memcpy(data + 2, p.bytes.constData(), size_t(p.bytes.size()));
                    break;
                }
                case BoundParam::Form::Blob: {
                    // Blobs are treated whatever the statement: one value, enciphered as a whole
                    // (unless the statement passes every value as stored).
                    QByteArray bytes = p.bytes;
                    if (!d_->blobsAsStored)
                        db_.EncodeBuffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
                    ISC_QUAD blobId{};
                    Firebird::IBlob* blob = checked(
                        [&](fb::Status* s) { return attachment->createBlob(s, transaction, &blobId, 0, nullptr); });
                    try {
                        constexpr int kSegment = 32768;
                        // The content is sent in pieces because a segment's length is limited:
                        // 70000 bytes go as 32768, 32768 and 4464. Empty content sends no segment,
                        // yet the blob exists and the field is not null.
                        for (int pos = 0; pos < bytes.size(); pos += kSegment) {
                            const int chunk = std::min<int>(kSegment, int(bytes.size()) - pos);
                            checked([&](fb::Status* s) { blob->putSegment(s, chunk, bytes.constData() + pos); });
                        }
                    } catch (...) {
                        // The unfinished blob is cancelled and not closed, so that its partial
                        // content is discarded; the original error is then passed on.
                        fb::finishOrReleaseQuietly(blob, [](auto* b, auto* s) { b->cancel(s); });
                        throw;
                    }
                    fb::finishOrRelease(blob, fb::closeHandle);
                    std::memcpy(data, &blobId, sizeof blobId);
                    break;
                }
                case BoundParam::Form::WrittenBlob: {
                    const ISC_QUAD blobId = std::get<BlobIdValue>(value).id;
                    std::memcpy(data, &blobId, sizeof blobId);
                    break;
                }
            }
        }
    }

    d_->blobCache.clear();
    rowsAffected_ = 0;
    if (d_->statementType == isc_info_sql_stmt_select || d_->statementType == isc_info_sql_stmt_select_for_upd) {
        d_->cursor = checked([&](fb::Status* s) {
            return d_->statement->openCursor(s, transaction, input, input ? message.data() : nullptr,
                                             d_->outputMetadata, 0);
        });
        open_ = true;
        eof_ = false;
        // The first row is fetched at once, so after ExecQuery a caller can test Eof and read
        // columns without calling Next. An empty result is at its end straight away.
        fetch();
        return;
    }
    // A statement that is not a SELECT can still return columns. Its row is written straight into
    // the row buffer, and without output columns both output arguments must be null.
    const bool returnsRow = !d_->columns.empty();
    checked([&](fb::Status* s) {
        return d_->statement->execute(s, transaction, input, input ? message.data() : nullptr,
                                      returnsRow ? d_->outputMetadata : nullptr, returnsRow ? d_->row.data() : nullptr);
    });
    rowsAffected_ = int64_t(checked([&](fb::Status* s) { return d_->statement->getAffectedRecords(s); }));
    if (returnsRow) {
        // EXECUTE PROCEDURE and RETURNING give one row without a cursor.
        open_ = true;
        eof_ = false;
        // This row does not come through fetch, so its text has to be deciphered here; otherwise
        // the readers would return enciphered bytes.
        if (!d_->noCipher && db_.readCipher())
            decodeRow(db_, d_->columns, d_->row, [this](int c) { return d_->rowIsNull(c); });
    }
}

// Overwrites the row buffer with the next row and deciphers its text once, so the column readers
// find plain bytes however often they are called. The blob cache is emptied first because its
// entries belong to the previous row.
void TSQL::fetch() {
    const ConnectionInUse use(transaction_.connection());
    d_->blobCache.clear();
    const int result = checked([&](fb::Status* s) { return d_->cursor->fetchNext(s, d_->row.data()); });
    // Errors have already been thrown by checked, so any other result means there are no more
    // rows. From here on the column readers refuse to read, since the buffer holds no current row.
    if (result != Firebird::IStatus::RESULT_OK) {
        eof_ = true;
        return;
    }
    if (d_->noCipher || !db_.readCipher())
        return;
    decodeRow(db_, d_->columns, d_->row, [this](int c) { return d_->rowIsNull(c); });
}

// Calling this on a closed statement or past the last row has no effect, so a loop may call it
// once too often without an error.
void TSQL::Next() {
    if (!open_ || eof_)
        return;
    if (!d_->cursor) {
        eof_ = true;  // the single row of an EXECUTE PROCEDURE
        return;
    }
    fetch();
}

// May be called repeatedly and without an open cursor. The prepared statement, the column
// descriptions and the bound values stay; only the result is given up, and reading a column
// afterwards throws.
void TSQL::Close() {
    d_->blobCache.clear();
    open_ = false;
    eof_ = true;
    if (!d_->cursor)
        return;
    // A failed close means the transaction already ended and took the cursor with it.
    const ConnectionInUse use(transaction_.connection());
    fb::finishOrReleaseQuietly(d_->cursor, fb::closeHandle);
}

// Available from Prepare on, without a current row, and still after Close; 0 before the statement
// is prepared. FieldName and ColumnKind likewise need only the description.
int TSQL::FieldCount() const {
    return int(d_->columns.size());
}

QString TSQL::FieldName(int column) const {
    checkIndex(column);
    return d_->columns[column].name;
}

TColumnKind TSQL::ColumnKind(int column) const {
    checkIndex(column);
    const Column& c = d_->columns[column];
    switch (c.type) {
        case SQL_TEXT:
        case SQL_VARYING:
            return TColumnKind::Text;
        case SQL_BLOB:
            return TColumnKind::Blob;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            return TColumnKind::DateTime;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return TColumnKind::Number;
        default:
            // Integer types carry decimals through their scale: scale -2 is reported as Number,
            // scale 0 as Integer. Booleans also end here as Integer, which agrees with AsInt64
            // returning 1 or 0 for them.
            return c.scale < 0 ? TColumnKind::Number : TColumnKind::Integer;
    }
}

void TSQL::checkIndex(int column) const {
    if (column < 0 || column >= int(d_->columns.size()))
        throw EDatabaseError(QString("Column index %1 out of range in: %2").arg(column).arg(sqlText_));
}

// The value readers all pass through here, directly or through another reader. It keeps them from
// returning leftover bytes of an earlier row once the result is closed or at its end.
void TSQL::checkColumn(int column) const {
    checkIndex(column);
    if (!open_ || eof_)
        throw EDatabaseError(QString("No current row in: %1").arg(sqlText_));
}

bool TSQL::IsNull(int column) const {
    checkColumn(column);
    return d_->rowIsNull(column);
}

// The common source for the string and byte readers. SQL null gives a null array, text and blobs
// give their plain bytes, and other types are written out as text.
QByteArray TSQL::columnBytes(int column) const {
    checkColumn(column);
    if (d_->rowIsNull(column))
        return {};
    const Column& c = d_->columns[column];
    const unsigned char* data = d_->row.data() + c.offset;
    switch (c.type) {
        case SQL_TEXT:
            // A CHAR value is returned at the full width of the column, padding included; the
            // numeric readers trim it before converting.
            return QByteArray(reinterpret_cast<const char*>(data), c.length);
        case SQL_VARYING:
            return QByteArray(reinterpret_cast<const char*>(data + 2), *reinterpret_cast<const uint16_t*>(data));
        case SQL_BLOB: {
            auto cached = d_->blobCache.find(column);
            if (cached != d_->blobCache.end())
                return cached->second;
            ISC_QUAD blobId;
            std::memcpy(&blobId, data, sizeof blobId);
            // The blob is opened in the statement's own transaction, so its content has to be read
            // while that transaction is still active, even though the row is already in memory.
            Firebird::IAttachment* attachment = transaction_.connection().attachment();
            const ConnectionInUse use(transaction_.connection());
            Firebird::IBlob* blob = checked(
                [&](fb::Status* s) { return attachment->openBlob(s, transaction_.handle(), &blobId, 0, nullptr); });
            QByteArray bytes;
            try {
                char buffer[32768];
                // The loop ends only on the no-data result. A segment longer than the buffer
                // arrives in several parts, each of which is appended before the next read.
                for (;;) {
                    unsigned got = 0;
                    const int result =
                        checked([&](fb::Status* s) { return blob->getSegment(s, sizeof buffer, buffer, &got); });
                    if (result == Firebird::IStatus::RESULT_NO_DATA)
                        break;
                    bytes.append(buffer, int(got));
                }
            } catch (...) {
                fb::finishOrReleaseQuietly(blob, fb::closeHandle);
                throw;
            }
            fb::finishOrRelease(blob, fb::closeHandle);
            if (!d_->blobsAsStored)
                db_.DecodeBuffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
            // An empty blob is turned into an empty array that is not null, because a null array
            // from this method stands for SQL null.
            if (bytes.isNull())
                bytes = QByteArray("");
            d_->blobCache[column] = bytes;
            return bytes;
        }
        default:
            break;
    }
    // Numbers and dates read as text.
    if (c.type == SQL_TIMESTAMP || c.type == SQL_TYPE_DATE || c.type == SQL_TYPE_TIME)
        return QByteArray::number(AsDateTime(column), 'g', 17);
    // Seventeen significant digits are enough for a double to be read back unchanged from its
    // text.
    if (c.type == SQL_FLOAT || c.type == SQL_DOUBLE || c.scale < 0)
        return QByteArray::number(AsDouble(column), 'g', 17);
    return QByteArray::number(AsInt64(column));
}

// Converts whatever the column holds to a whole number. Null gives 0, so a caller that must tell
// null from zero asks IsNull first; text that is not entirely an integer, apart from surrounding
// blanks, throws.
int64_t TSQL::AsInt64(int column) const {
    checkColumn(column);
    if (d_->rowIsNull(column))
        return 0;
    const Column& c = d_->columns[column];
    const unsigned char* data = d_->row.data() + c.offset;
    int64_t raw = 0;
    switch (c.type) {
        case SQL_SHORT:
            raw = *reinterpret_cast<const int16_t*>(data);
            break;
        case SQL_LONG:
            raw = *reinterpret_cast<const int32_t*>(data);
            break;
        case SQL_INT64:
            raw = *reinterpret_cast<const int64_t*>(data);
            break;
        case SQL_BOOLEAN:
            return *data ? 1 : 0;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return std::llround(AsDouble(column));
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_BLOB: {
            bool ok = false;
            const QByteArray text = columnBytes(column).trimmed();
            const int64_t value = text.toLongLong(&ok);
            if (!ok)
                throw EDatabaseError(QString("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
            return value;
        }
        default:
            throw EDatabaseError(QString("Column %1 cannot be read as a number").arg(c.name));
    }
    // Decimals are rounded, with halves going away from zero: the raw value 1250 with scale -2 is
    // 12.5 and gives 13, while 1234 gives 12.
    if (c.scale < 0)
        return std::llround(double(raw) / double(powerOfTen(-c.scale)));
    return raw;
}

int32_t TSQL::AsInteger(int column) const {
    return int32_t(AsInt64(column));
}

// Null gives 0 here as well. Date and time columns are handed to AsDateTime and come back as day
// counts.
double TSQL::AsDouble(int column) const {
    checkColumn(column);
    if (d_->rowIsNull(column))
        return 0;
    const Column& c = d_->columns[column];
    const unsigned char* data = d_->row.data() + c.offset;
    switch (c.type) {
        case SQL_FLOAT:
            return *reinterpret_cast<const float*>(data);
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return *reinterpret_cast<const double*>(data);
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            int64_t raw = c.type == SQL_SHORT  ? *reinterpret_cast<const int16_t*>(data)
                          : c.type == SQL_LONG ? *reinterpret_cast<const int32_t*>(data)
                                               : *reinterpret_cast<const int64_t*>(data);
            // Applies the column's scale without rounding to a whole number: raw 1234 with scale
            // -2 gives 12.34.
            return c.scale < 0 ? double(raw) / double(powerOfTen(-c.scale)) : double(raw);
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            return AsDateTime(column);
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_BLOB: {
            bool ok = false;
            const QByteArray text = columnBytes(column).trimmed();
            const double value = text.toDouble(&ok);
            if (!ok)
                throw EDatabaseError(QString("'%1' is not a valid number").arg(QString::fromLatin1(text)));
            return value;
        }
        default:
            // Reached only by types without a case above, such as booleans. AsInt64 calls back
            // into this method only for floating-point columns, which were handled earlier, so the
            // two cannot call each other endlessly.
            return double(AsInt64(column));
    }
}

// Returns a count of days with the time of day as the fraction. Columns that are not dates go
// through AsDouble, so a number or numeric text is taken as a day count already; null gives 0.
double TSQL::AsDateTime(int column) const {
    checkColumn(column);
    if (d_->rowIsNull(column))
        return 0;
    const Column& c = d_->columns[column];
    const unsigned char* data = d_->row.data() + c.offset;
    switch (c.type) {
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP stamp;
            std::memcpy(&stamp, data, sizeof stamp);
            return timestampToDayCount(stamp.timestamp_date, stamp.timestamp_time);
        }
        case SQL_TYPE_DATE:
            return timestampToDayCount(*reinterpret_cast<const ISC_DATE*>(data), 0);
        case SQL_TYPE_TIME:
            // Firebird counts the time of day in ten-thousandths of a second, so a day has
            // 864000000 units. Noon is 432000000 and gives 0.5, with no date part.
            return double(*reinterpret_cast<const ISC_TIME*>(data)) / (86400.0 * 10000.0);
        default:
            return AsDouble(column);
    }
}

bool TSQL::blobsAsStored() const {
    return d_->blobsAsStored;
}

// Returns the ID in the same eight-byte form that setBlobId accepts. The content is neither read
// nor deciphered here, and a column that is not a blob is refused because its bytes would not be
// an ID.
uint64_t TSQL::blobIdAt(int column) const {
    checkColumn(column);
    const Column& c = d_->columns[column];
    if (c.type != SQL_BLOB)
        throw EDatabaseError(QString("Column %1 is not a blob: it cannot be read in pieces").arg(c.name));
    uint64_t blobId = 0;
    static_assert(sizeof(ISC_QUAD) == sizeof blobId);
    std::memcpy(&blobId, d_->row.data() + c.offset, sizeof blobId);
    return blobId;
}

// AsString, AsUTF8String and AsRawBytes return the same deciphered bytes and differ only in how
// these are turned into characters. The caller has to choose the reader that matches the way the
// value was written.
QString TSQL::AsString(int column) const {
    return fromAnsi(columnBytes(column));
}
QString TSQL::AsUTF8String(int column) const {
    return QString::fromUtf8(columnBytes(column));
}
QByteArray TSQL::AsRawBytes(int column) const {
    return columnBytes(column);
}

}  // namespace kivo
