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

// What an open needs around it: the English texts, empty settings, a clean login state for
// `login`, a scripted user interface and a status recorder.
struct OpenSession {
    OpenSession(const QString& login, const QString& password) {
        Settings() = TSettings();
        InitLang(KIVO_SOURCE_DATA_DIR, 0x0409);
        loginState() = TLoginState();
        loginState().DBLogin = login;
        loginState().DBPassword = password;
        currentRights() = TUserRights();
        ui = std::make_unique<ScriptedUserInterface>();
        status = std::make_unique<StatusRecorder>();
    }
    ~OpenSession() {
        status.reset();
        ui.reset();
    }
    std::unique_ptr<ScriptedUserInterface> ui;
    std::unique_ptr<StatusRecorder> status;
};

class OpenTestBase : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        session_ = std::make_unique<OpenSession>(location().login(), location().password());
        ASSERT_FALSE(GetLangStr(80).isEmpty());
        ui = session_->ui.get();
        status = session_->status.get();
    }
    void TearDown() override { session_.reset(); }

    // The login the location's connections use, as the database stores it.
    QString storedLogin() { return location().login().toUpper(); }

    ScriptedUserInterface* ui = nullptr;
    StatusRecorder* status = nullptr;

private:
    std::unique_ptr<OpenSession> session_;
};

}  // namespace kivo::test
