#pragma once
// The login and current-user state. The login state is filled by the caller before each open; the
// rights of the connected user are read by each open. Every TDatabase keeps its own copy of the
// rights (a sync run writes into two databases with different users); the process-wide copy
// describes the database opened last and serves code that has no database at hand.
//
// Thread: main thread only.

#include <QString>
#include <cstdint>

namespace kivo {

// The connected user's rights in one database.
struct TUserRights {
    int32_t CurrentUserID = 0;
    int64_t CurrentWriteAccessMask = 0;
    bool CurrentFullAccess = false;
    bool NoEditCategory = true;
    bool NoEditContField = true;
    bool NoEditNoteIcon = true;

    bool isAdministrator() const { return CurrentUserID == 1; }
};

struct TLoginState {
    QString DBLogin;          // server login to use
    QString DBPassword;       // server password; empty means "ask"
    QString DBDataPassword;   // data password offered for an enciphered database
    QString CurrentLogin;     // login actually used ("SYSDBA" for a local file)
    QString CurrentPassword;  // password actually used (empty for a local file)

    // Wipes the passwords (DBPassword, DBDataPassword, CurrentPassword): they are needed only
    // while a database opens.
    void forgetSecrets();
};

// The process-wide copies.
TLoginState& loginState();
TUserRights& currentRights();

}  // namespace kivo
