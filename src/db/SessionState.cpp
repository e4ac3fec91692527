#include "db/SessionState.h"

namespace kivo {

TLoginState& loginState() {
    static TLoginState state;
    return state;
}

TUserRights& currentRights() {
    static TUserRights rights;
    return rights;
}

}  // namespace kivo
