#include "pgp/KeyEmails.h"

#include "mail/MimeText.h"

namespace kivo {

QString UserIdAddress(const QString& userId) {
    // As the mail model reads an address list (GetEmail), but a name alone is no address.
    for (const TMailAddress& address : ParseAddressList(userId.toUtf8(), {}))
        if (address.Address.contains(u'@'))
            return address.Address;
    return {};
}

}  // namespace kivo
