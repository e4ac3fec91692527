/*
 * Builds the one-line text of a note: a prefix with the key's ID, then a sentence chosen by the
 * kind of problem and filled from the detail field that kind uses.
 */
#include "pgp/PGPKeyNote.h"

#include "pgp/KeyEmails.h"
#include "pgp/PGPKeyId.h"

namespace kivo {

QString TPGPKeyNote::Text() const {
    const QString key = QStringLiteral("PGP key %1: ").arg(KeyIdHex(idKey));
    // Only the two framing kinds use this; the text is a string literal, so the uncopied view
    // stays valid.
    const QString why = QLatin1String(packetFaultText(fault));
    switch (problem) {
        case TPGPKeyProblem::PublicDataFraming:
            return key + QStringLiteral("public key data unreadable (%1); kept as stored").arg(why);
        case TPGPKeyProblem::PrivateDataFraming:
            return key + QStringLiteral("secret key data unreadable (%1); kept as stored").arg(why);
        case TPGPKeyProblem::PublicDataRefused:
            return key + QStringLiteral("public key data not readable as a key; kept as stored");
        case TPGPKeyProblem::PrivateDataRefused:
            return key + QStringLiteral("secret key data not readable as a key; kept as stored");
        case TPGPKeyProblem::IdMismatch:
            return key + QStringLiteral("the stored data is of key %1; kept as stored").arg(otherKeyId);
        // With a count of 3 this reads "3 e-mail address(es) left out: the list holds at most 200
        // bytes".
        case TPGPKeyProblem::EmailsCut:
            return key + QStringLiteral("%1 e-mail address(es) left out: the list holds at most %2 bytes")
                             .arg(count)
                             .arg(kEmailsColumnBytes);
        case TPGPKeyProblem::IdCollision:
            return key + QStringLiteral("another key with this ID is stored; this key was left out");
    }
    // Reached only by a value outside the enumeration, since each declared kind returns above.
    return key + QStringLiteral("unreadable; kept as stored");
}

}  // namespace kivo
