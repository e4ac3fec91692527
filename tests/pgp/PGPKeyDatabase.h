#pragma once
// A new database of the current schema per test, for the key store's tests, with a look at the
// stored bytes of a key's row.

#include "BackendTest.h"
#include "db/TDB.h"
#include "db/TSQL.h"

namespace kivo::test {

class PGPKeyDatabaseTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        name_ = location().newDatabase("pgp.kivo");
        open();
    }

    void open() {
        location().setLogin(db_);
        db_.Open(name_);
    }

    // The stored bytes of one column of a key's row, enciphered values as they are.
    QByteArray storedColumn(const QString& column, int64_t idKey) {
        TSQL* query =
            db_.PrepareReadSQL(QStringLiteral("select %1 from PGPKeys where idKey=:P0 /*$Stored*/").arg(column));
        TSQLCloser closer(query);
        query->SetInt64(0, idKey);
        query->ExecQuery();
        return query->Eof() ? QByteArray() : query->AsRawBytes(0);
    }

    QString name_;
    TDB db_;
};

}  // namespace kivo::test
