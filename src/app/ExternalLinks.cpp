/*
 * Builds the program's help, support and maker links and passes URLs on to the desktop behind a
 * check. openExternalUrl is the gate: it admits the help page or a URL accepted by
 * isSafeExternalUrl, then calls the opener kept in urlOpener() when one is set, and
 * QDesktopServices otherwise.
 */
#include "app/ExternalLinks.h"

#include "shell/DataPaths.h"
#include "shell/ProgramVersion.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace kivo {

namespace {

const char kSupportAddress[] = "support@kivosync.example.org";

// Returned by reference so that setUrlOpener can assign to it; empty until then, which selects the
// desktop.
UrlOpener& urlOpener() {
    static UrlOpener opener;
    return opener;
}

}  // namespace

bool isSafeExternalUrl(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto URL has its address in the path and no host, so "mailto:" alone is refused here.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openExternalUrl(const QUrl& url) {
    // The help page is the one local file the program opens itself; everything else must be safe.
    const bool helpPage = url.isLocalFile() && QFileInfo(url.toLocalFile()) == QFileInfo(helpPagePath());
    if (!helpPage && !isSafeExternalUrl(url))
        return false;
    // Asked after the check, so a replacement opener receives admitted URLs only.
    if (const UrlOpener& opener = urlOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

QString helpPagePath() {
    return programDataFolder() + QStringLiteral("/help/kivosync.html");
}

QUrl supportMailUrl() {
    // Already percent-encoded; "%20" and "%0A" must reach the mail program as they are.
    const QString link = QStringLiteral("mailto:") + QLatin1String(kSupportAddress) +
                         QStringLiteral("?subject=KivoSync%20v.%20") + QLatin1String(ProgramVersion) +
                         QStringLiteral("&body=Dear%20Support,%0A%0AProblem%20description:");
    return QUrl(link, QUrl::TolerantMode);
}

QString makerWebUrl() {
    return QStringLiteral("https://kivosync.example.org/");
}

QString makerMailUrl() {
    return QStringLiteral("mailto:") + QLatin1String(kSupportAddress);
}

void setUrlOpener(UrlOpener opener) {
    urlOpener() = std::move(opener);
}

}  // namespace kivo
