#pragma once
// The command line of the desktop program:
//
//     kivosync [--help | --version] [FIRST [SECOND]] [Qt's own options]
//
// FIRST and SECOND name the databases of the two sides (a local file or host:/path). Qt's own
// options (-platform NAME, -style NAME, …) are left for QApplication. Both help and version need
// no display; a start without one is refused with a message instead of Qt's abort.
//
// Plain functions, no Qt application needed. Thread: any.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kivo {

struct StartArguments {
    bool help = false;      // --help, -h
    bool version = false;   // --version
    QStringList databases;  // FIRST, SECOND
};

// Parses the arguments after the program's name. False on a usage error, with `error` saying why
// in one line (an unknown option names the nearest known one).
[[nodiscard]] bool ParseStartArguments(const QStringList& args, StartArguments& parsed, QString& error);

// The text of --help and the line of --version.
QString StartUsageText();
QString StartVersionText();

// Empty when Qt can show a window here; otherwise why not, in one line. A platform asked for by
// -platform or QT_QPA_PLATFORM other than X11 or Wayland (offscreen, say) is taken as able to; X11
// needs DISPLAY (or -display), Wayland WAYLAND_DISPLAY, and no platform asked for either of them.
QString MissingDisplay(const QStringList& args, const QProcessEnvironment& environment);

}  // namespace kivo
