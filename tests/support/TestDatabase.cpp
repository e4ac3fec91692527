#include "TestDatabase.h"

namespace kivo::test {

DatabaseLocation::DatabaseLocation(Backend backend) : backend_(backend) {
    if (backend == Backend::Server) {
        server_ = testServer();
        available_ = server_.has_value();
        if (available_)
            serverFolder_ = server_->newFolder();
    }
}

QString DatabaseLocation::descriptor(const QString& name) const {
    if (backend_ == Backend::Server)
        return server_->descriptor(*serverFolder_, name);
    return local_.file(name);
}

QString DatabaseLocation::login() const {
    return backend_ == Backend::Server ? server_->login : "SYSDBA";
}
QString DatabaseLocation::password() const {
    return backend_ == Backend::Server ? server_->password : QString();
}

void DatabaseLocation::setLogin(TDB& db) const {
    db.DBParams() = QStringList{"User_Name=" + login(), "Password=" + password()};
}

}  // namespace kivo::test
