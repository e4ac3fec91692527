#include "db/LostConnection.h"

#include "db/DatabaseError.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <ibase.h>

namespace kivo {

bool IsLostConnection(const EDatabaseError& error) {
    // The remote client's codes for a broken or refused wire, and the engine's for a database or
    // server shut down under its attachments.
    for (const intptr_t code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
                                isc_lost_db_connection, isc_net_server_shutdown, isc_shutdown, isc_att_shutdown})
        if (error.has(code))
            return true;
    return false;
}

bool IsLostConnection(const std::exception& error) {
    const auto* database = dynamic_cast<const EDatabaseError*>(&error);
    return database && IsLostConnection(*database);
}

QString LostConnectionMessage(const QString& database, const QString& engineText) {
    QString message = database.isEmpty() ? GetLangStr(LangText::ConnectionLostSomewhere)
                                         : GetLangStr(LangText::ConnectionLost).arg(database);
    message += QLatin1Char(' ') + GetLangStr(LangText::ConnectionLostWhy);
    if (!engineText.isEmpty())
        message += QLatin1Char('\n') + GetLangStr(LangText::EngineDetails).arg(engineText);
    return message;
}

}  // namespace kivo
