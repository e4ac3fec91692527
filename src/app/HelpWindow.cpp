/*
 * Shows a local HTML page in a text browser and decides itself where each clicked link leads.
 * followLink resolves the link against the page shown, loads an existing file of the page's folder
 * into the browser, drops other local files and passes the rest to openExternalUrl. The window
 * title follows the document's title.
 */
#include "app/HelpWindow.h"

#include "app/AppIcon.h"
#include "app/ExternalLinks.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kivo {

HelpWindow* HelpWindow::showPage(const QString& path, QWidget* parent) {
    auto* window = new HelpWindow(path, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow::HelpWindow(const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(QFileInfo(path).absolutePath()) {
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(applicationIcon());
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Otherwise the browser would load a target by itself, without the folder test in followLink.
    browser_->setOpenLinks(false);
    browser_->setSearchPaths({folder_});
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(browser_->documentTitle()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    browser_->setSource(QUrl::fromLocalFile(path));
    setWindowTitle(browser_->documentTitle());
    resize(720, 640);
}

void HelpWindow::followLink(const QUrl& link) {
    // Gives a relative link such as "#part" or "page.html" the scheme and path the tests below
    // need.
    const QUrl target = browser_->source().resolved(link);
    if (target.isLocalFile()) {
        // Only pages of the help folder itself; the anchor of the page shown is a jump within it.
        const QFileInfo file(target.toLocalFile());
        // With folder "/h/help", "/h/help/a.html" becomes "a.html" and "/h/b.html" becomes
        // "../b.html", which is refused. The result stays absolute for a file on another drive.
        const QString inFolder = QDir(folder_).relativeFilePath(file.absoluteFilePath());
        if (!file.exists() || inFolder.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(inFolder))
            return;
        browser_->setSource(target);
        return;
    }
    openExternalUrl(target);
}

}  // namespace kivo
