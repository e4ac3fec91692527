#pragma once
// Shared by the tests of opening, enciphering and restoring databases: new databases of the
// current schema (copies of the build's template, support/TestDatabase.h), the English language
// texts, a scripted user interface, a status recorder and a clean login state.

#include "BackendTest.h"
#include "ScriptedUserInterface.h"
#include "StatusRecorder.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "shell/LangStr.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>
#include <memory>

namespace kivo::test {

// One statement in its own transaction, through a plain connection as the location's login.
inline void execAsOwner(const DatabaseLocation& location, const QString& descriptor, const QString& sql) {
    TDB db;
    location.setLogin(db);
    db.Open(descriptor);
    db.ExecWriteSQL(1, sql, false);
    db.Close();
}

inline int64_t readAsOwner(const DatabaseLocation& location, const QString& descriptor, const QString& sql) {
    TDB db;
    location.setLogin(db);
    db.Open(descriptor);
    const int64_t value = db.ReadFieldAsInt64(sql);
    db.Close();
    return value;
}

class OpenTestBase : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Settings() = TSettings();
        InitLang(KIVO_SOURCE_DATA_DIR, 0x0409);
        ASSERT_FALSE(GetLangStr(80).isEmpty());
        loginState() = TLoginState();
        loginState().DBLogin = location().login();
        loginState().DBPassword = location().password();
        currentRights() = TUserRights();
        ui = std::make_unique<ScriptedUserInterface>();
        status = std::make_unique<StatusRecorder>();
    }
    void TearDown() override {
        status.reset();
        ui.reset();
    }

    // The login the location's connections use, as the database stores it.
    QString storedLogin() { return location().login().toUpper(); }

    std::unique_ptr<ScriptedUserInterface> ui;
    std::unique_ptr<StatusRecorder> status;
};

}  // namespace kivo::test
