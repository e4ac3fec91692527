/*
 * Matches either engine code for a duplicate: a violated constraint or a unique index.
 */
#include "db/KeyViolation.h"

#include "db/DatabaseError.h"

#include <ibase.h>

namespace kivo {

bool IsKeyViolation(const EDatabaseError& error) {
    return error.has(isc_unique_key_violation) || error.has(isc_no_dup);
}

}  // namespace kivo
