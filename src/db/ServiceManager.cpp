/*
 * Attaches to a Firebird service manager, starts a backup or restore there and reads the job's
 * output line by line. The constructor makes the attachment that the start methods and nextLine
 * share through service_. After a start, the caller repeats nextLine until it returns false.
 * Detaching goes through a helper that may throw in detach() and through a quiet one in the
 * destructor.
 */
#include "db/ServiceManager.h"

#include "db/FirebirdClient.h"

#include <ibase.h>
#include <QFile>
#include <algorithm>

namespace kivo {

using fb::checked;

namespace {

// File names travel in the system's file-name encoding, like the database names of attachments.
QByteArray fileName(const QString& path) {
    return QFile::encodeName(path);
}

}  // namespace

FirebirdService::FirebirdService(const QString& server, const QByteArray& userName, const QByteArray& password) {
    const bool embedded = server.isEmpty();
    // The engine is prepared before the attach below needs it. A server login is checked here too,
    // before anything is sent.
    if (embedded)
        fb::prepareEmbeddedEngine();
    else if (userName.trimmed().isEmpty())
        throw EKivoError("A database server's services need a login; none was given.");
    fb::ParameterBlock spb(Firebird::IXpbBuilder::SPB_ATTACH);
    // The SYSDBA fallback is reached only for the embedded engine, because a server without a
    // login has already thrown.
    spb.addString(isc_spb_user_name, userName.isEmpty() ? QByteArray("SYSDBA") : userName);
    if (!embedded && !password.isEmpty())
        spb.addString(isc_spb_password, password);
    // A local service must never reach a server.
    if (embedded)
        spb.addString(isc_spb_config, "Providers=Engine12");
    const QByteArray name = embedded ? QByteArray("service_mgr") : (server + ":service_mgr").toUtf8();
    Firebird::IProvider* provider = fb::master()->getDispatcher();
    try {
        service_ = checked([&](fb::Status* s) {
            return provider->attachServiceManager(s, name.constData(), spb.length(), spb.buffer());
        });
    } catch (...) {
        // The provider reference is released on both paths, since it is needed only for the attach
        // call; service_ outlives it.
        provider->release();
        throw;
    }
    provider->release();
}

FirebirdService::~FirebirdService() {
    fb::finishOrReleaseQuietly(service_, fb::detachHandle);
}

void FirebirdService::detach() {
    fb::finishOrRelease(service_, fb::detachHandle);
}

void FirebirdService::startRestore(const QString& backupFile, const QString& databasePath) {
    if (!service_)
        throw EDatabaseError("Service manager not attached");
    fb::ParameterBlock spb(Firebird::IXpbBuilder::SPB_START);
    spb.addTag(isc_action_svc_restore);
    spb.addString(isc_spb_bkp_file, fileName(backupFile));
    spb.addString(isc_spb_dbname, fileName(databasePath));
    // isc_spb_res_create, not replace: an existing file is never overwritten.
    spb.addInt(isc_spb_options, isc_spb_res_create | isc_spb_res_use_all_space);
    spb.addInt(isc_spb_res_buffers, 100);
    spb.addInt(isc_spb_res_page_size, 4096);
    spb.addTag(isc_spb_verbose);
    // This only launches the job; its progress is fetched through nextLine.
    checked([&](fb::Status* s) { service_->start(s, spb.length(), spb.buffer()); });
}

void FirebirdService::startBackup(const QString& databasePath, const QString& backupFile) {
    if (!service_)
        throw EDatabaseError("Service manager not attached");
    fb::ParameterBlock spb(Firebird::IXpbBuilder::SPB_START);
    spb.addTag(isc_action_svc_backup);
    spb.addString(isc_spb_dbname, fileName(databasePath));
    spb.addString(isc_spb_bkp_file, fileName(backupFile));
    spb.addTag(isc_spb_verbose);
    checked([&](fb::Status* s) { service_->start(s, spb.length(), spb.buffer()); });
}

bool FirebirdService::nextLine(QString& line) {
    if (!service_)
        return false;
    const unsigned char receive[] = {isc_info_svc_line};
    unsigned char buffer[2048];
    // Asks again for as long as the service reports that no data is ready, so the call blocks
    // until a line or the end arrives.
    for (;;) {
        checked([&](fb::Status* s) { service_->query(s, 0, nullptr, sizeof receive, receive, sizeof buffer, buffer); });
        const unsigned char* p = buffer;
        if (*p == isc_info_data_not_ready)
            continue;
        if (*p != isc_info_svc_line)
            return false;
        ++p;
        // The length is two bytes, low byte first: 0x2C 0x01 is 44 + 256 = 300.
        const unsigned length = unsigned(p[0]) | (unsigned(p[1]) << 8);
        p += 2;
        if (length == 0)
            return false;  // no more output: the service has finished
        // The tag and the length take 3 of the 2048 bytes, so at most 2045 bytes of text are read,
        // which keeps the read inside the buffer.
        line = QString::fromUtf8(reinterpret_cast<const char*>(p), int(std::min<unsigned>(length, sizeof buffer - 3)));
        return true;
    }
}

}  // namespace kivo
