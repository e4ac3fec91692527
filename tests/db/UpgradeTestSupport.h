#pragma once
// Shared by the upgrade tests: databases of older versions (support/OldDatabase.h) opened the way a
// synchronisation opens them, with the consent given and message times read in Europe/Berlin,
// and the questions the tests ask of the results.

#include "OldDatabase.h"
#include "TDatabaseTestSupport.h"
#include "db/TDatabase.h"
#include "db/upgrade/ReferenceSchema.h"
#include "db/upgrade/SchemaMetadata.h"
#include "db/upgrade/UpgradeEnvironment.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <memory>

namespace kivo::test {

// The rows of a select, each as its columns' raw bytes joined by "|" ("<null>" for null).
inline QStringList Rows(TDB& db, const QString& sql) {
    QStringList rows;
    TSQL* q = db.ExecReadSQL(sql + " /*$Stored*/");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next()) {
        QStringList values;
        for (int c = 0; c < q->FieldCount(); ++c)
            values << (q->IsNull(c) ? QString("<null>") : QString::fromUtf8(q->AsRawBytes(c)));
        rows << values.join('|');
    }
    return rows;
}

inline QString FirstSchemaDifference(TDB& db) {
    return upgrade::SchemaMetadata::FirstDifference(upgrade::ReferenceMetadata(), upgrade::SchemaMetadata::Read(db));
}

// Upgrades of local files, as SYSDBA (user 1 of the databases made by support/OldDatabase.h).
class UpgradeTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<OpenSession>("SYSDBA", QString());
        ui = session_->ui.get();
        status = session_->status.get();
        upgrade::TUpgradeEnvironment environment;
        environment.consent = upgrade::TUpgradeConsent::Given;
        environment.timeZone = QTimeZone("Europe/Berlin");
        environment_ = std::make_unique<upgrade::TScopedUpgradeEnvironment>(environment);
    }
    void TearDown() override {
        environment_.reset();
        session_.reset();
    }

    // A copy of the database of `version` in this test's folder.
    QString oldDatabase(int version, int subVersion = 0, const QString& name = "old.kivo") {
        const QString path = folder_.file(name);
        CopyOldDatabase(version, subVersion, path);
        return path;
    }
    // TDatabase::Open as a synchronisation opens the database.
    bool open(TDatabase& db, const QString& path) {
        QString name = path;
        return db.Open(name);
    }
    QString file(const QString& name) const { return folder_.file(name); }
    QStringList files() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    TempFolder folder_;
    ScriptedUserInterface* ui = nullptr;
    StatusRecorder* status = nullptr;

private:
    std::unique_ptr<OpenSession> session_;
    std::unique_ptr<upgrade::TScopedUpgradeEnvironment> environment_;
};

}  // namespace kivo::test
