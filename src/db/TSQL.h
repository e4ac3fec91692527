#pragma once
// A prepared statement handed out by TDB's pools. Callers never create one: they ask TDB for a
// statement by its SQL text, bind parameters by position, execute, and read columns by position.
//
// Parameters are written ":P0", ":P1", … in the SQL text (any ":Name" works); with ParamCheck on
// they become positional parameters, numbered by first appearance, and a name used twice is one
// parameter. Column and parameter indexes are 0-based.
//
// Text comes in three forms chosen per column by the caller: AsString / SetString convert from and
// to the ANSI code page (Windows-1252), AsUTF8String / SetUTF8String use UTF-8, AsRawBytes /
// SetRawBytes pass the bytes unchanged. Blob columns and parameters are read and written as one
// whole value through the same accessors, whatever their size; a blob too large to hold in memory
// moves in pieces instead (db/BlobStream.h: TBlobReader, TBlobWriter, TDB::CopyBlob).
//
// A text value that does not fit the column it is bound to is refused before anything is sent
// (EDatabaseError naming the column); nothing is ever cut short. In an INSERT or UPDATE of an
// encrypted database every value bound to a text column is enciphered, decided by the column and
// not by the C++ type bound: an integer is written as its decimal text; a floating-point or
// date-time value bound to a text column is refused.
//
// Dates are day counts (days since 30 December 1899, time as fraction).
//
// A statement whose text holds the marker /*$NoCr*/ reads and writes its text columns and text
// parameters as stored (the tables that are never enciphered); its blobs are still deciphered and
// enciphered. The marker /*$Stored*/ passes every value as stored, blobs included: the stored
// bytes of an encrypted database as they are, never deciphered (the run log and restoring an item
// from it).
//
// Errors: every client-library failure is an EDatabaseError carrying the server's message and
// codes. A statement whose database was closed while a StatementHold kept it refuses every use.
// Thread: owned by one TDB and used on that TDB's thread only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TDB;
class FirebirdTransaction;
struct TSQLPrivate;

// What a column holds, as the server describes it.
enum class TColumnKind { Integer, Number, DateTime, Text, Blob };

class TSQL {
public:
    ~TSQL();
    TSQL(const TSQL&) = delete;
    TSQL& operator=(const TSQL&) = delete;

    const QString& SQLText() const { return sqlText_; }
    // Replaces the text: closes the statement and discards its preparation and parameters.
    void SetSQLText(const QString& text);
    // When off, the text reaches the server untouched (colons in procedure bodies stay).
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool on);

    bool Prepared() const;
    void Prepare();
    // Executes with the bound parameters. A SELECT is positioned on its first row at once.
    void ExecQuery();
    // Ends the result set (if any). Bound parameter values are kept.
    void Close();
    bool Open() const { return open_; }
    bool Eof() const { return eof_; }
    void Next();
    // Rows touched by the last INSERT, UPDATE or DELETE.
    int64_t RowsAffected() const { return rowsAffected_; }
    // Whether a StatementHold keeps this statement (the pool then never hands it out again).
    bool Held() const { return holds_ > 0; }

    int FieldCount() const;
    // The name and the kind of a column of the prepared statement (no current row needed).
    QString FieldName(int column) const;
    TColumnKind ColumnKind(int column) const;
    bool IsNull(int column) const;
    int32_t AsInteger(int column) const;
    int64_t AsInt64(int column) const;
    double AsDouble(int column) const;
    double AsDateTime(int column) const;
    QString AsString(int column) const;
    QString AsUTF8String(int column) const;
    QByteArray AsRawBytes(int column) const;

    int ParamCount() const;
    void SetNull(int param);
    void SetInteger(int param, int32_t value);
    void SetInt64(int param, int64_t value);
    void SetDouble(int param, double value);
    void SetDateTime(int param, double dayCount);
    void SetBoolean(int param, bool value);  // stored as SMALLINT 1 or 0
    void SetString(int param, const QString& value);
    void SetUTF8String(int param, const QString& value);
    void SetRawBytes(int param, const QByteArray& value);

private:
    friend class TDB;
    friend class StatementHold;
    friend class TBlobReader;
    friend class TBlobWriter;
    TSQL(TDB& db, FirebirdTransaction& transaction);
    // The blob ID in a blob column of the current row (its 8 bytes), for reading it in pieces.
    uint64_t blobIdAt(int column) const;
    // Binds a blob that a TBlobWriter made in this statement's transaction.
    void setBlobId(int param, uint64_t blobId);
    // The statement passes blobs as stored ("/*$Stored*/"): no cipher touches them.
    bool blobsAsStored() const;
    // A column of the statement; checkColumn also needs a current row.
    void checkIndex(int column) const;
    void checkColumn(int column) const;
    void checkParam(int param);
    void checkUsable() const;
    // The column a marker stands for, or its parameter name (":P3"), for messages.
    QString markerColumn(unsigned marker) const;
    QByteArray columnBytes(int column) const;
    void fetch();
    // Frees the server statement and refuses every later use: the connection is going away while
    // a holder still has the object.
    void orphan() noexcept;

    TDB& db_;
    FirebirdTransaction& transaction_;
    QString sqlText_;
    bool paramCheck_ = true;
    bool open_ = false;
    bool eof_ = true;
    int64_t rowsAffected_ = 0;
    int holds_ = 0;
    bool orphaned_ = false;
    std::unique_ptr<TSQLPrivate> d_;
};

// A write statement held by its caller. While a hold exists the pool never hands the statement
// to anybody else and never gives it another SQL text; a request that finds every statement held
// makes the pool grow. Hold it for as long as the statement is used (across other database calls
// too); a TSQL pointer taken out of it is valid only while the hold lives. Move-only.
class StatementHold {
public:
    StatementHold() = default;
    ~StatementHold();
    StatementHold(StatementHold&& other) noexcept;
    StatementHold& operator=(StatementHold&& other) noexcept;
    StatementHold(const StatementHold&) = delete;
    StatementHold& operator=(const StatementHold&) = delete;

    TSQL* get() const { return sql_.get(); }
    TSQL* operator->() const { return sql_.get(); }
    TSQL& operator*() const { return *sql_; }
    explicit operator bool() const { return sql_ != nullptr; }

private:
    friend class TDB;
    explicit StatementHold(std::shared_ptr<TSQL> sql);
    std::shared_ptr<TSQL> sql_;
};

// Closes a read statement when the scope ends, whatever way it ends.
class TSQLCloser {
public:
    explicit TSQLCloser(TSQL* sql) : sql_(sql) {}
    ~TSQLCloser() {
        if (sql_)
            sql_->Close();
    }
    TSQLCloser(const TSQLCloser&) = delete;
    TSQLCloser& operator=(const TSQLCloser&) = delete;

private:
    TSQL* sql_;
};

}  // namespace kivo
