/*
 * Turns one database row into a JSON object that can be stored, compared by hash, shown to a
 * person and bound back to a statement. Reading picks a JSON form per column kind, and the parsing
 * and binding functions accept just those forms, so a change to how a value is written needs the
 * matching change where it is read. Text and blobs travel as raw bytes throughout; nothing here
 * deciphers them. The functions share no state beyond the constants for the integer limit, the
 * tick and the day offset.
 */
#include "sync/StoredRow.h"

#include "db/AnsiCodec.h"
#include "db/DayCount.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "shell/KivoError.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace kivo {

namespace {

constexpr int64_t kLargestExactInteger = int64_t(1) << 53;
constexpr int64_t kTicksPerSecond = 10000;
// QDate's Julian day of Firebird's day 0, 17 November 1858.
constexpr int64_t kJulianDayOfFirebirdDayZero = 2400001;

// JSON numbers are doubles, which hold every integer exactly only up to 2^53. The limit itself is
// excluded: 9007199254740991 stays a number, 9007199254740992 becomes text.
QJsonValue integerValue(int64_t value) {
    if (value > -kLargestExactInteger && value < kLargestExactInteger)
        return QJsonValue(double(value));
    return QJsonValue(QString::number(value));
}

// "2024-06-01 12:30:00.0000": the engine's own precision, readable and exact.
QString dateTimeText(double dayCount) {
    const FirebirdTimestamp stamp = dayCountToTimestamp(dayCount);
    const QDate date = QDate::fromJulianDay(int64_t(stamp.date) + kJulianDayOfFirebirdDayZero);
    // Whole seconds since midnight; the remainder is printed as the four-digit fraction. For 12:30
    // the time is 450000000 ticks, so 45000 seconds: 45000 / 3600 = 12 and 45000 / 60 % 60 = 30.
    const int64_t seconds = stamp.time / kTicksPerSecond;
    return QStringLiteral("%1 %2:%3:%4.%5")
        .arg(date.toString(Qt::ISODate))
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(stamp.time % kTicksPerSecond, 4, 10, QLatin1Char('0'));
}

QJsonValue bytesValue(const QByteArray& bytes, bool enciphered) {
    if (!enciphered) {
        const QString text = QString::fromUtf8(bytes);
        // Decoding replaces invalid UTF-8 with U+FFFD, so only bytes that survive the round trip
        // may be kept as text. The single byte E4 comes back as EF BF BD and is therefore stored
        // as base64 "5A==".
        if (text.toUtf8() == bytes)
            return QJsonValue(text);
    }
    return QJsonObject{{"base64", QString::fromLatin1(bytes.toBase64())}};
}

}  // namespace

std::optional<QJsonObject> ReadStoredRow(TDB& db, TItemType kind, int64_t id) {
    const TItemKindInfo& names = ItemKindInfo(kind);
    if (names.EditView.isEmpty() || names.IdColumn.isEmpty())
        return std::nullopt;
    // The view and column names are the program's own (the kind table), never outside input.
    TSQL* query = db.PrepareReadSQL(
        QStringLiteral("select * from %1 where %2=:P0 /*$Stored*/").arg(names.EditView, names.IdColumn));
    TSQLCloser closer(query);
    query->SetInt64(0, id);
    query->ExecQuery();
    if (query->Eof())
        return std::nullopt;
    const bool enciphered = db.Enciphered();
    QJsonObject row;
    for (int c = 0; c < query->FieldCount(); ++c) {
        const QString name = query->FieldName(c);
        // NULL is settled before the column kind is looked at, which keeps it distinct from an
        // empty text or a zero.
        if (query->IsNull(c)) {
            row.insert(name, QJsonValue::Null);
            continue;
        }
        switch (query->ColumnKind(c)) {
            case TColumnKind::Integer:
                row.insert(name, integerValue(query->AsInt64(c)));
                break;
            case TColumnKind::Number:
                row.insert(name, query->AsDouble(c));
                break;
            case TColumnKind::DateTime:
                row.insert(name, dateTimeText(query->AsDateTime(c)));
                break;
            case TColumnKind::Text:
            case TColumnKind::Blob:
                row.insert(name, bytesValue(query->AsRawBytes(c), enciphered));
                break;
        }
    }
    return row;
}

// An absent row gives "none", which can never equal the 64 hex digits of a real row, not even of
// one without columns.
QString StoredRowDigest(const std::optional<QJsonObject>& row) {
    if (!row)
        return QStringLiteral("none");
    // QJsonObject keeps its keys sorted: equal rows give equal documents.
    const QByteArray document = QJsonDocument(*row).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(document, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> StoredBytes(const QJsonValue& value) {
    if (value.isString())
        return value.toString().toUtf8();
    // A missing "base64" key yields an undefined value, which is no string, so other objects fall
    // through to "nothing".
    if (value.isObject() && value.toObject().value("base64").isString())
        return QByteArray::fromBase64(value.toObject().value("base64").toString().toLatin1());
    return std::nullopt;
}

std::optional<double> StoredDateTime(const QJsonValue& value) {
    // "yyyy-MM-dd hh:mm:ss.ffff", as dateTimeText writes it.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{4})$"));
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!value.isString() || !match.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    const int hours = match.captured(2).toInt();
    const int minutes = match.captured(3).toInt();
    const int seconds = match.captured(4).toInt();
    // The pattern checks digits only: "2024-02-30" or "25:00:00" would match it and is turned away
    // here.
    if (!date.isValid() || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    // The four fraction digits are ticks already, since a second has 10000 of them. The largest
    // result, 23:59:59.9999, is 863999999 and fits the unsigned 32-bit time.
    const int64_t ticks =
        ((int64_t(hours) * 60 + minutes) * 60 + seconds) * kTicksPerSecond + match.captured(5).toInt();
    return timestampToDayCount(int32_t(date.toJulianDay() - kJulianDayOfFirebirdDayZero), uint32_t(ticks));
}

void BindStoredValue(TSQL& sql, int param, const QString& column, TColumnKind kind, const QJsonValue& value) {
    // Null binds as NULL whatever the column kind. An undefined value is not null and ends in the
    // refusal below.
    if (value.isNull()) {
        sql.SetNull(param);
        return;
    }
    // Throws, so the code after each call can rely on the value having been parsed; the
    // dereferences of the optionals below depend on that.
    const auto refuse = [&] {
        throw EKivoError(
            QStringLiteral("The logged value of column %1 has a form that column cannot take: %2")
                .arg(column)
                .arg(QString::fromUtf8(QJsonDocument(QJsonObject{{"value", value}}).toJson(QJsonDocument::Compact))));
    };
    switch (kind) {
        case TColumnKind::Integer: {
            // `ok` first tells which form the integer has, then, for text, whether it parsed. Both
            // forms that integerValue writes are taken; a value that is neither number nor text
            // gives an empty string here, which fails to parse.
            bool ok = value.isDouble();
            int64_t number = ok ? int64_t(value.toDouble()) : value.toString().toLongLong(&ok);
            if (!ok)
                refuse();
            sql.SetInt64(param, number);
            return;
        }
        case TColumnKind::Number:
            if (!value.isDouble())
                refuse();
            sql.SetDouble(param, value.toDouble());
            return;
        case TColumnKind::DateTime: {
            const std::optional<double> dayCount = StoredDateTime(value);
            if (!dayCount)
                refuse();
            sql.SetDateTime(param, *dayCount);
            return;
        }
        case TColumnKind::Text:
        case TColumnKind::Blob: {
            const std::optional<QByteArray> bytes = StoredBytes(value);
            if (!bytes)
                refuse();
            sql.SetRawBytes(param, *bytes);
            return;
        }
    }
}

// `enciphered` matters only for base64 values; numbers and strings print the same either way.
QString StoredValueText(const QJsonValue& value, bool enciphered) {
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The size limit keeps the cast to int64_t in range and also sends infinities to the
        // general format.
        if (std::floor(number) == number && std::fabs(number) < double(kLargestExactInteger))
            return QString::number(int64_t(number));
        // 17 significant digits tell any two doubles apart, at the price of showing 0.1 as
        // 0.10000000000000001.
        return QString::number(number, 'g', 17);
    }
    // Strings are dates, large integers or the text of a plain database: an encrypted
    // database's text is always held as base64.
    if (value.isString())
        return value.toString();
    const std::optional<QByteArray> bytes = StoredBytes(value);
    // Booleans, arrays and objects without base64 text are shown as raw JSON rather than dropped.
    if (!bytes)
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"v", value}}).toJson(QJsonDocument::Compact));
    if (enciphered)
        return QStringLiteral("(enciphered, %1 bytes)").arg(bytes->size());
    return fromAnsi(*bytes);
}

}  // namespace kivo
