// kivosync: the desktop program. Start-up reads the command line (help and version need no
// display; a start without a display is refused with a message), reads the settings, chooses the
// language (no language file at all is fatal), installs the Qt dialogs and the progress window as
// the core's user interface, shows the main window with the databases the command line named
// and, when it closes, writes the settings file. The application object shows any error that
// escapes an event handler.

#include "app/KivoApplication.h"
#include "app/MainWindow.h"
#include "app/QtUserInterface.h"
#include "app/StartArguments.h"
#include "app/StatusWindow.h"
#include "shell/LangStr.h"
#include "shell/ProgramVersion.h"
#include "shell/Settings.h"
#include "shell/Status.h"
#include "shell/UserInterface.h"

#include <QMessageBox>
#include <QScreen>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// While the application object is made: a platform that cannot start (a display that does not
// answer, a missing plugin) ends the program with Qt's reason and status 1 instead of an abort.
void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "kivosync: the window cannot be shown here; kivosync-cli works without one\n");
        std::fflush(stderr);
        std::_Exit(kExitFailed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    kivo::StartArguments start;
    QString problem;
    if (!kivo::ParseStartArguments(args, start, problem)) {
        QTextStream(stderr) << "kivosync: " << problem << " (see 'kivosync --help')\n";
        return kExitUsage;
    }
    if (start.help) {
        QTextStream(stdout) << kivo::StartUsageText();
        return 0;
    }
    if (start.version) {
        QTextStream(stdout) << kivo::StartVersionText() << "\n";
        return 0;
    }
    problem = kivo::MissingDisplay(args, QProcessEnvironment::systemEnvironment());
    if (!problem.isEmpty()) {
        QTextStream(stderr) << "kivosync: " << problem
                            << ".\nStart it in a desktop session, or use the command-line synchroniser, "
                               "for example:\n  kivosync-cli sync ~/first.kivo ~/second.kivo\n";
        return kExitFailed;
    }

    const QtMessageHandler previousHandler = qInstallMessageHandler(startupMessageHandler);
    kivo::KivoApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName(QStringLiteral("kivosync"));
    QApplication::setApplicationVersion(QString::fromLatin1(kivo::ProgramVersion));

    kivo::InitParam();
    try {
        kivo::InitLang();
    } catch (const kivo::ELanguageNotFound& error) {
        QMessageBox::critical(nullptr, QString::fromLatin1(kivo::kLanguageErrorCaption), error.message());
        return kExitFailed;
    }

    kivo::QtUserInterface userInterface;
    kivo::StatusWindow statusWindow;
    kivo::setUserInterface(&userInterface);
    kivo::setStatusView(&statusWindow);

    int result = 0;
    {
        kivo::MainWindow window;
        window.setStartDatabases(start.databases);
        userInterface.setMainWindow(&window);
        window.show();
        if (QScreen* screen = window.screen())
            window.move(screen->availableGeometry().center() - window.frameGeometry().center() + window.pos());
        result = app.exec();
    }  // destroying the window hands its values to the settings

    kivo::setStatusView(nullptr);
    kivo::setUserInterface(nullptr);
    kivo::SaveParam();
    return result;
}
