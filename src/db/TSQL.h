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
// whole value through the same accessors.
//
// Dates are day counts (days since 30 December 1899, time as fraction).
//
// Errors: every client-library failure is an EDatabaseError carrying the server's message.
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

    int FieldCount() const;
    QString FieldName(int column) const;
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
    TSQL(TDB& db, FirebirdTransaction& transaction);
    void checkColumn(int column) const;
    void checkParam(int param);
    QByteArray columnBytes(int column) const;
    void fetch();

    TDB& db_;
    FirebirdTransaction& transaction_;
    QString sqlText_;
    bool paramCheck_ = true;
    bool open_ = false;
    bool eof_ = true;
    int64_t rowsAffected_ = 0;
    std::unique_ptr<TSQLPrivate> d_;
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
