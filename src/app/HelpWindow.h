#pragma once
// The help page in a window of the program's own, for desktops that have no program to show a
// local HTML page with. Links within the help folder open in the window; web and mail links go to
// the desktop (ExternalLinks.h), and nothing else is followed. Nothing is fetched from the network.
// The window deletes itself when closed. Main thread only.

#include <QWidget>

class QTextBrowser;
class QUrl;

namespace kivo {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the page `path` (an existing HTML file) in a new window, shown and raised.
    static HelpWindow* showPage(const QString& path, QWidget* parent = nullptr);

    explicit HelpWindow(const QString& path, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }

    // What a click on `link` does (public so that tests can follow links).
    void followLink(const QUrl& link);

private:
    QString folder_;
    QTextBrowser* browser_ = nullptr;
};

}  // namespace kivo
