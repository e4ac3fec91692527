#pragma once
// The row of an item exactly as its database stores it, as a JSON object: the run log keeps an
// item's row from before a write, and restoring an item writes it back byte for byte.
//
// A row is read from the kind's EditView (items/ItemTypes.h) by its ID column, every column
// ("select *"), with the values passed as stored: in an encrypted database text and blob values
// stay enciphered and are never deciphered here. In the JSON object every column name (as the
// server names it, upper case) holds:
//   - null for NULL;
//   - integers as numbers, or as decimal text beyond 2^53 (item IDs);
//   - fractional numbers as numbers;
//   - date-times as text "2024-06-01 12:30:00.0000" (exact to the engine's tick);
//   - text and blob values as text when the database is plain and the bytes are valid UTF-8, else
//     as {"base64": …} of the stored bytes (every text of an encrypted database).
// Table and column names never come from the JSON: the kind's names come from the program, and a
// column is written back only when the view has it.
//
// Errors: EDatabaseError from the database. Thread: the TDB's thread.

#include "db/TSQL.h"
#include "items/ItemTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

namespace kivo {

class TDB;

// The stored row of item `id` of `kind` in `db` as its connected user sees it, or nothing when
// there is no such row (or no view for the kind).
std::optional<QJsonObject> ReadStoredRow(TDB& db, TItemType kind, int64_t id);

// A short fingerprint of a row (or of its absence), to tell later whether it changed.
QString StoredRowDigest(const std::optional<QJsonObject>& row);

// The stored bytes of a text or blob value; nothing when `value` holds none.
std::optional<QByteArray> StoredBytes(const QJsonValue& value);
// The day count of a date-time value; nothing when `value` is not one.
std::optional<double> StoredDateTime(const QJsonValue& value);

// Binds `value`, as ReadStoredRow gave it for `column` of `kind`, to parameter `param` of `sql`
// (a statement that passes values as stored). EKivoError when the value has another form.
void BindStoredValue(TSQL& sql, int param, const QString& column, TColumnKind kind, const QJsonValue& value);

// A value as a person reads it: numbers and dates as they are, text as text (bytes that are not
// UTF-8 as the system's code page), enciphered bytes only as their length.
QString StoredValueText(const QJsonValue& value, bool enciphered);

}  // namespace kivo
