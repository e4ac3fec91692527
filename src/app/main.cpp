// kivosync: the desktop program. Start-up reads the settings, chooses the language (no language
// file at all is fatal), installs the Qt dialogs and the progress window as the core's user
// interface, shows the main window and, when it closes, writes the settings file. The
// application object shows any error that escapes an event handler.

#include "app/KivoApplication.h"
#include "app/MainWindow.h"
#include "app/QtUserInterface.h"
#include "app/StatusWindow.h"
#include "shell/LangStr.h"
#include "shell/ProgramVersion.h"
#include "shell/Settings.h"
#include "shell/Status.h"
#include "shell/UserInterface.h"

#include <QMessageBox>
#include <QScreen>

int main(int argc, char** argv) {
    kivo::KivoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kivosync"));
    QApplication::setApplicationVersion(QString::fromLatin1(kivo::ProgramVersion));

    kivo::InitParam();
    try {
        kivo::InitLang();
    } catch (const kivo::ELanguageNotFound& error) {
        QMessageBox::critical(nullptr, QString::fromLatin1(kivo::kLanguageErrorCaption), error.message());
        return 1;
    }

    kivo::QtUserInterface userInterface;
    kivo::StatusWindow statusWindow;
    kivo::setUserInterface(&userInterface);
    kivo::setStatusView(&statusWindow);

    int result = 0;
    {
        kivo::MainWindow window;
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
