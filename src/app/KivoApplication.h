#pragma once
// The desktop program's application object. It is the general error handler of the program: an
// exception that escapes an event handler (a menu command, a button) is shown to the user as an
// error message (caption text 80) instead of ending the program, and the event counts as not
// handled. Runs always catch their own errors (SyncStarter); this is the net under everything else.
// Main thread only.

#include <QApplication>

#include <functional>

namespace kivo {

// Runs `deliver`; an exception it throws is shown through userInterface() and gives false.
bool deliverGuarded(const std::function<bool()>& deliver);

class KivoApplication : public QApplication {
    Q_OBJECT
public:
    KivoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kivo
