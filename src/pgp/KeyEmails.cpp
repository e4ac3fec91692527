#include "pgp/KeyEmails.h"

// GLib's headers use "signals" as a name, which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <mutex>

namespace kivo {

namespace {

QString firstAddress(InternetAddressList* list) {
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        QString found;
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            found = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        else if (INTERNET_ADDRESS_IS_GROUP(address))
            found = firstAddress(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)));
        if (found.contains(u'@'))
            return found;
    }
    return {};
}

}  // namespace

QString UserIdAddress(const QString& userId) {
    static std::once_flag mimeReady;
    std::call_once(mimeReady, [] { g_mime_init(); });
    const QByteArray text = userId.toUtf8();
    InternetAddressList* list = internet_address_list_parse(nullptr, text.constData());
    if (!list)
        return {};
    const QString address = firstAddress(list);
    g_object_unref(list);
    return address;
}

}  // namespace kivo
