#pragma once
// How many logins are attached to a server database, from the server's database information
// (isc_info_user_names). The question is asked over a short-lived attachment of its own, which is
// not counted. What the list holds is the server's choice: a server may show a login that is not
// privileged only its own attachments.
//
// Errors: EDatabaseError from the server. Thread: any; uses its own attachment.

#include <QByteArray>
#include <QString>

namespace kivo {

int AttachedLoginCount(const QString& serverDescriptor, const QByteArray& login, const QByteArray& password);

}  // namespace kivo
