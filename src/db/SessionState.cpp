/*
 * Keeps the process-wide login state and user rights in function-local statics, created on first
 * use, and wipes the login's passwords on request.
 */
#include "db/SessionState.h"

#include "shell/SecretWipe.h"

namespace kivo {

void TLoginState::forgetSecrets() {
    wipe(DBPassword);
    wipe(DBDataPassword);
    wipe(CurrentPassword);
}

TLoginState& loginState() {
    static TLoginState state;
    return state;
}

TUserRights& currentRights() {
    static TUserRights rights;
    return rights;
}

}  // namespace kivo
