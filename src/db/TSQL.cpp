#include "db/TSQL.h"

#include "db/AnsiCodec.h"
#include "db/DayCount.h"
#include "db/FirebirdClient.h"
#include "db/SqlParameterNames.h"
#include "db/TDB.h"

#include <ibase.h>
#include <cmath>
#include <cstring>
#include <map>
#include <variant>

namespace kivo {

using fb::checked;

namespace {

using Firebird::IMessageMetadata;

struct DateTimeValue {
    double dayCount;
};
// A bound parameter: null, integer, floating point, date-time, or bytes (text or blob content).
using ParamValue = std::variant<std::monostate, int64_t, double, DateTimeValue, QByteArray>;

struct Column {
    unsigned type = 0;  // without the nullable bit
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    QString name;
};

void releaseMetadata(IMessageMetadata*& metadata) {
    if (metadata) {
        metadata->release();
        metadata = nullptr;
    }
}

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
    mutable std::map<int, QByteArray> blobCache;
    bool noCipher = false;

    void freeStatement() {
        releaseMetadata(inputMetadata);
        releaseMetadata(outputMetadata);
        columns.clear();
        row.clear();
        if (statement) {
            Firebird::CheckStatusWrapper status(fb::master()->getStatus());
            statement->free(&status);
            if (status.getState() & Firebird::IStatus::STATE_ERRORS)
                statement->release();
            status.dispose();
            statement = nullptr;
        }
    }

    bool rowIsNull(int column) const {
        const Column& c = columns[column];
        return *reinterpret_cast<const int16_t*>(row.data() + c.nullOffset) != 0;
    }
};

TSQL::TSQL(TDB& db, FirebirdTransaction& transaction)
    : db_(db), transaction_(transaction), d_(std::make_unique<TSQLPrivate>()) {}

TSQL::~TSQL() {
    try {
        Close();
    } catch (...) {
        // Nothing can be reported from a destructor; the attachment cleans up.
    }
    d_->freeStatement();
}

void TSQL::SetSQLText(const QString& text) {
    Close();
    d_->freeStatement();
    sqlText_ = text;
    d_->params.clear();
}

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

void TSQL::Prepare() {
    if (d_->statement)
        return;
    FirebirdConnection& connection = transaction_.connection();
    if (!connection.attached())
        throw EDatabaseError("Database not connected");
    if (paramCheck_) {
        d_->positional = toPositionalSql(sqlText_);
    } else {
        d_->positional = PositionalSql{sqlText_, {}, {}};
    }
    d_->noCipher = sqlText_.contains("/*$NoCr*/");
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
    if (helper)
        helper->commit();
    d_->statementType = checked([&](fb::Status* s) { return d_->statement->getType(s); });
    d_->inputMetadata = checked([&](fb::Status* s) { return d_->statement->getInputMetadata(s); });
    d_->outputMetadata = checked([&](fb::Status* s) { return d_->statement->getOutputMetadata(s); });

    const unsigned count = checked([&](fb::Status* s) { return d_->outputMetadata->getCount(s); });
    d_->columns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Column& c = d_->columns[i];
        c.type = checked([&](fb::Status* s) { return d_->outputMetadata->getType(s, i); }) & ~1u;
        c.scale = checked([&](fb::Status* s) { return d_->outputMetadata->getScale(s, i); });
        c.length = checked([&](fb::Status* s) { return d_->outputMetadata->getLength(s, i); });
        c.offset = checked([&](fb::Status* s) { return d_->outputMetadata->getOffset(s, i); });
        c.nullOffset = checked([&](fb::Status* s) { return d_->outputMetadata->getNullOffset(s, i); });
        const char* alias = checked([&](fb::Status* s) { return d_->outputMetadata->getAlias(s, i); });
        c.name = QString::fromUtf8(alias);
    }
    d_->row.assign(checked([&](fb::Status* s) { return d_->outputMetadata->getMessageLength(s); }), 0);

    const unsigned markers = checked([&](fb::Status* s) { return d_->inputMetadata->getCount(s); });
    if (markers != d_->positional.markerNames.size()) {
        // Text sent untouched, or a "?" written by the caller: each marker is a parameter of its own.
        d_->positional.markerNames.clear();
        d_->positional.names.clear();
        for (unsigned i = 0; i < markers; ++i) {
            d_->positional.markerNames.push_back(int(i));
            d_->positional.names.append(QString("P%1").arg(i));
        }
    }
    if (d_->params.size() != size_t(d_->positional.names.size()))
        d_->params.assign(size_t(d_->positional.names.size()), ParamValue{});
}

int TSQL::ParamCount() const {
    return int(d_->params.size());
}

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

void TSQL::ExecQuery() {
    Close();
    Prepare();
    if (!transaction_.active())
        throw EDatabaseError("Transaction not active");
    Firebird::ITransaction* transaction = transaction_.handle();
    Firebird::IAttachment* attachment = transaction_.connection().attachment();
    const bool isWrite = d_->statementType == isc_info_sql_stmt_insert || d_->statementType == isc_info_sql_stmt_update;
    FieldCipher* paramCipher = (isWrite && !d_->noCipher) ? db_.writeCipher() : nullptr;

    // Describe each marker by the value bound to it so that the server converts, then fill the message.
    IMessageMetadata* input = nullptr;
    std::vector<unsigned char> message;
    const unsigned markers = checked([&](fb::Status* s) { return d_->inputMetadata->getCount(s); });
    std::vector<QByteArray> texts(markers);
    std::vector<bool> isBlob(markers, false);
    if (markers > 0) {
        Firebird::IMetadataBuilder* builder = checked([&](fb::Status* s) { return d_->inputMetadata->getBuilder(s); });
        try {
            for (unsigned i = 0; i < markers; ++i) {
                const ParamValue& value = d_->params[d_->positional.markerNames[i]];
                const unsigned described =
                    checked([&](fb::Status* s) { return d_->inputMetadata->getType(s, i); }) & ~1u;
                unsigned type = described | 1u;
                unsigned length = 0;
                if (std::holds_alternative<int64_t>(value)) {
                    if (described == SQL_BLOB) {
                        texts[i] = QByteArray::number(std::get<int64_t>(value));
                    } else {
                        type = SQL_INT64 | 1u;
                        length = 8;
                    }
                } else if (std::holds_alternative<double>(value)) {
                    if (described == SQL_BLOB) {
                        texts[i] = QByteArray::number(std::get<double>(value), 'g', 17);
                    } else {
                        type = SQL_DOUBLE | 1u;
                        length = 8;
                    }
                } else if (std::holds_alternative<DateTimeValue>(value)) {
                    type = SQL_TIMESTAMP | 1u;
                    length = 8;
                } else if (std::holds_alternative<QByteArray>(value)) {
                    texts[i] = std::get<QByteArray>(value);
                }
                if (!texts[i].isNull() || std::holds_alternative<QByteArray>(value)) {
                    if (described == SQL_BLOB) {
                        isBlob[i] = true;
                        type = SQL_BLOB | 1u;
                        length = sizeof(ISC_QUAD);
                    } else {
                        type = SQL_VARYING | 1u;
                        length = std::max<unsigned>(1, unsigned(texts[i].size()));
                        if (!isTextType(described))
                            checked([&](fb::Status* s) { builder->setCharSet(s, i, 0); });
                    }
                }
                if (length) {
                    checked([&](fb::Status* s) { builder->setType(s, i, type); });
                    checked([&](fb::Status* s) { builder->setLength(s, i, length); });
                    if (type != (SQL_BLOB | 1u))
                        checked([&](fb::Status* s) { builder->setScale(s, i, 0); });
                } else {
                    checked([&](fb::Status* s) { builder->setType(s, i, type); });
                }
            }
            input = checked([&](fb::Status* s) { return builder->getMetadata(s); });
        } catch (...) {
            builder->release();
            throw;
        }
        builder->release();
    }
    struct MetadataGuard {
        IMessageMetadata*& m;
        ~MetadataGuard() { releaseMetadata(m); }
    } inputGuard{input};

    if (input) {
        message.assign(checked([&](fb::Status* s) { return input->getMessageLength(s); }), 0);
        for (unsigned i = 0; i < markers; ++i) {
            const ParamValue& value = d_->params[d_->positional.markerNames[i]];
            const unsigned offset = checked([&](fb::Status* s) { return input->getOffset(s, i); });
            const unsigned nullOffset = checked([&](fb::Status* s) { return input->getNullOffset(s, i); });
            auto* nullFlag = reinterpret_cast<int16_t*>(message.data() + nullOffset);
            unsigned char* data = message.data() + offset;
            if (std::holds_alternative<std::monostate>(value)) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            if (isBlob[i]) {
                QByteArray bytes = texts[i];
                db_.EncodeBuffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
                ISC_QUAD blobId{};
                Firebird::IBlob* blob =
                    checked([&](fb::Status* s) { return attachment->createBlob(s, transaction, &blobId, 0, nullptr); });
                try {
                    constexpr int kSegment = 32768;
                    for (int pos = 0; pos < bytes.size(); pos += kSegment) {
                        const int chunk = std::min<int>(kSegment, bytes.size() - pos);
                        checked([&](fb::Status* s) { blob->putSegment(s, chunk, bytes.constData() + pos); });
                    }
                    checked([&](fb::Status* s) { blob->close(s); });
                } catch (...) {
                    blob->release();
                    throw;
                }
                std::memcpy(data, &blobId, sizeof blobId);
            } else if (!texts[i].isNull() && !std::holds_alternative<int64_t>(value) &&
                       !std::holds_alternative<double>(value)) {
                QByteArray bytes = texts[i];
                if (paramCipher)
                    paramCipher->encode(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
                const uint16_t length = uint16_t(bytes.size());
                std::memcpy(data, &length, 2);
                std::memcpy(data + 2, bytes.constData(), bytes.size());
            } else if (std::holds_alternative<int64_t>(value)) {
                const int64_t v = std::get<int64_t>(value);
                std::memcpy(data, &v, 8);
            } else if (std::holds_alternative<double>(value)) {
                const double v = std::get<double>(value);
                std::memcpy(data, &v, 8);
            } else if (std::holds_alternative<DateTimeValue>(value)) {
                const FirebirdTimestamp ts = dayCountToTimestamp(std::get<DateTimeValue>(value).dayCount);
                ISC_TIMESTAMP stamp{ts.date, ts.time};
                std::memcpy(data, &stamp, sizeof stamp);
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
        fetch();
        return;
    }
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
        if (!d_->noCipher && db_.readCipher()) {
            for (int c = 0; c < int(d_->columns.size()); ++c) {
                if (d_->rowIsNull(c))
                    continue;
                const Column& col = d_->columns[c];
                unsigned char* data = d_->row.data() + col.offset;
                if (col.type == SQL_TEXT)
                    db_.DecodeBuffer(data, col.length);
                else if (col.type == SQL_VARYING)
                    db_.DecodeBuffer(data + 2, *reinterpret_cast<uint16_t*>(data));
            }
        }
    }
}

void TSQL::fetch() {
    d_->blobCache.clear();
    const int result = checked([&](fb::Status* s) { return d_->cursor->fetchNext(s, d_->row.data()); });
    if (result != Firebird::IStatus::RESULT_OK) {
        eof_ = true;
        return;
    }
    if (d_->noCipher || !db_.readCipher())
        return;
    for (int c = 0; c < int(d_->columns.size()); ++c) {
        if (d_->rowIsNull(c))
            continue;
        const Column& col = d_->columns[c];
        unsigned char* data = d_->row.data() + col.offset;
        if (col.type == SQL_TEXT)
            db_.DecodeBuffer(data, col.length);
        else if (col.type == SQL_VARYING)
            db_.DecodeBuffer(data + 2, *reinterpret_cast<uint16_t*>(data));
    }
}

void TSQL::Next() {
    if (!open_ || eof_)
        return;
    if (!d_->cursor) {
        eof_ = true;  // the single row of an EXECUTE PROCEDURE
        return;
    }
    fetch();
}

void TSQL::Close() {
    d_->blobCache.clear();
    open_ = false;
    eof_ = true;
    if (!d_->cursor)
        return;
    Firebird::IResultSet* cursor = d_->cursor;
    d_->cursor = nullptr;
    Firebird::CheckStatusWrapper status(fb::master()->getStatus());
    cursor->close(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS)
        cursor->release();  // the transaction already ended; the cursor is gone with it
    status.dispose();
}

int TSQL::FieldCount() const {
    return int(d_->columns.size());
}

QString TSQL::FieldName(int column) const {
    checkColumn(column);
    return d_->columns[column].name;
}

void TSQL::checkColumn(int column) const {
    if (column < 0 || column >= int(d_->columns.size()))
        throw EDatabaseError(QString("Column index %1 out of range in: %2").arg(column).arg(sqlText_));
    if (!open_ || eof_)
        throw EDatabaseError(QString("No current row in: %1").arg(sqlText_));
}

bool TSQL::IsNull(int column) const {
    checkColumn(column);
    return d_->rowIsNull(column);
}

QByteArray TSQL::columnBytes(int column) const {
    checkColumn(column);
    if (d_->rowIsNull(column))
        return {};
    const Column& c = d_->columns[column];
    const unsigned char* data = d_->row.data() + c.offset;
    switch (c.type) {
        case SQL_TEXT:
            return QByteArray(reinterpret_cast<const char*>(data), c.length);
        case SQL_VARYING:
            return QByteArray(reinterpret_cast<const char*>(data + 2), *reinterpret_cast<const uint16_t*>(data));
        case SQL_BLOB: {
            auto cached = d_->blobCache.find(column);
            if (cached != d_->blobCache.end())
                return cached->second;
            ISC_QUAD blobId;
            std::memcpy(&blobId, data, sizeof blobId);
            Firebird::IAttachment* attachment = transaction_.connection().attachment();
            Firebird::IBlob* blob = checked(
                [&](fb::Status* s) { return attachment->openBlob(s, transaction_.handle(), &blobId, 0, nullptr); });
            QByteArray bytes;
            try {
                char buffer[32768];
                for (;;) {
                    unsigned got = 0;
                    const int result =
                        checked([&](fb::Status* s) { return blob->getSegment(s, sizeof buffer, buffer, &got); });
                    if (result == Firebird::IStatus::RESULT_NO_DATA)
                        break;
                    bytes.append(buffer, int(got));
                }
                checked([&](fb::Status* s) { blob->close(s); });
            } catch (...) {
                blob->release();
                throw;
            }
            db_.DecodeBuffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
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
    if (c.type == SQL_FLOAT || c.type == SQL_DOUBLE || c.scale < 0)
        return QByteArray::number(AsDouble(column), 'g', 17);
    return QByteArray::number(AsInt64(column));
}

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
    if (c.scale < 0)
        return std::llround(double(raw) / double(powerOfTen(-c.scale)));
    return raw;
}

int32_t TSQL::AsInteger(int column) const {
    return int32_t(AsInt64(column));
}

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
            return double(AsInt64(column));
    }
}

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
            return double(*reinterpret_cast<const ISC_TIME*>(data)) / (86400.0 * 10000.0);
        default:
            return AsDouble(column);
    }
}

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
