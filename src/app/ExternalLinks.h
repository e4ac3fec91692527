#pragma once
// Links the desktop program hands to the desktop: the help page, the support mail and the links
// of the about box. Main thread only.

#include <QString>
#include <QUrl>

#include <functional>

namespace kivo {

// Only web pages and mail links are ever handed to the desktop: a link from a language file or a
// setting must not start a program or open a local file.
bool isSafeExternalUrl(const QUrl& url);

// Hands a safe URL to the desktop (default browser or mail program). False when the URL is not
// safe or the desktop could not open it.
bool openExternalUrl(const QUrl& url);

// The local help page: "help/kivosync.html" in the program's data folder (beside the program).
// The window hands it to the desktop through openExternalUrl, the one local file it may.
QString helpPagePath();

// The support mail link of the Help menu, with the subject "KivoSync v. 7.2" and the start of a
// mail body.
QUrl supportMailUrl();

// The maker's links shown in the about box.
QString makerWebUrl();
QString makerMailUrl();

// Replaces how URLs reach the desktop (tests record them instead); an empty function restores the
// desktop. Returns what the opener answers.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

}  // namespace kivo
