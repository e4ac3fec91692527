/*
 * Sorts the command line into the program's own options, database names and Qt's options, and
 * tells beforehand whether Qt would find a display. ParseStartArguments steps over Qt's options
 * without storing them; MissingDisplay looks up the ones it needs again in the same argument list
 * through qtOptionValue. Nothing here keeps state between calls.
 */
#include "app/StartArguments.h"

#include "shell/NearestWord.h"
#include "shell/ProgramVersion.h"

namespace kivo {

namespace {

// Qt's own options (QGuiApplication, QApplication and the X11 platform), which QApplication takes
// off the command line itself; Qt takes them with one dash or two.
const QStringList kQtOptionsWithValue = {"platform",        "platformpluginpath", "platformtheme", "plugin",
                                         "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
                                         "style",           "stylesheet",         "display",       "geometry"};
// These stand alone. An option that takes a value must be in the list above instead, or its value
// would be read as a database name.
const QStringList kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// Used only to suggest a near match for a mistyped option. ParseStartArguments tests for each
// option itself, so a new one belongs in both places.
const QStringList kOwnOptions = {"--help", "-h", "--version"};

// The name of a Qt option ("-platform", "--style=Fusion" give "platform", "style"), or empty.
QString qtOptionName(const QString& arg) {
    QString name = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
    name = name.section(QLatin1Char('='), 0, 0);
    return kQtOptionsWithValue.contains(name) || kQtFlags.contains(name) ? name : QString();
}

// The value given to Qt's option `name` in `args`, or empty.
QString qtOptionValue(const QStringList& args, const QString& name) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // What follows "--" is a database name, even if it looks like an option.
        if (arg == QLatin1String("--"))
            break;
        if (!arg.startsWith(QLatin1Char('-')) || qtOptionName(arg) != name)
            continue;
        // Everything after the first "=" is the value, so "-platform=xcb:a=b" gives "xcb:a=b".
        if (arg.contains(QLatin1Char('=')))
            return arg.section(QLatin1Char('='), 1);
        return i + 1 < args.size() ? args[i + 1] : QString();
    }
    return {};
}

}  // namespace

bool ParseStartArguments(const QStringList& args, StartArguments& parsed, QString& error) {
    parsed = StartArguments();
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" counts as a name, and so does an argument starting with a dash once "--" has
        // been seen.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            parsed.databases << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            parsed.help = true;
        } else if (arg == QLatin1String("--version")) {
            parsed.version = true;
        } else if (const QString qt = qtOptionName(arg); !qt.isEmpty()) {
            // "-platform xcb a.kivo" skips "xcb" and keeps a.kivo as a database; "-platform=xcb
            // a.kivo" has nothing to skip. If the value is missing at the end, the index just
            // passes the end and the loop stops.
            if (kQtOptionsWithValue.contains(qt) && !arg.contains(QLatin1Char('=')))
                ++i;  // its value is Qt's too
        } else {
            error = QStringLiteral("unknown option '%1'").arg(arg);
            const QString nearest = NearestWord(arg, kOwnOptions);
            if (!nearest.isEmpty())
                error += QStringLiteral(" (did you mean '%1'?)").arg(nearest);
            return false;
        }
    }
    // Surplus names do not matter when only the help or the version is asked for.
    if (parsed.databases.size() > 2 && !parsed.help && !parsed.version) {
        error = QStringLiteral("at most two databases can be given");
        return false;
    }
    return true;
}

QString StartUsageText() {
    return QStringLiteral(
        "Usage: kivosync [FIRST [SECOND]]\n"
        "  Shows the window that keeps two databases of the personal information manager in step.\n"
        "  FIRST and SECOND name the first and the second database: a local file (path.kivo) or\n"
        "  host:/path on a Firebird server. Without them the window shows the databases of the\n"
        "  last time.\n"
        "Options:\n"
        "  --help, -h   this text\n"
        "  --version    the program's version\n"
        "  Qt's options (for example -platform NAME, -style NAME) are taken as Qt takes them.\n"
        "The same without a window: kivosync-cli (see 'kivosync-cli help' and man kivosync-cli).\n");
}

QString StartVersionText() {
    return QStringLiteral("kivosync %1").arg(QLatin1String(ProgramVersion));
}

QString MissingDisplay(const QStringList& args, const QProcessEnvironment& environment) {
    // The command line comes before the environment, which is read only if the option gives
    // nothing.
    QString platform = qtOptionValue(args, QStringLiteral("platform"));
    if (platform.isEmpty())
        platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // "xcb:option=…", and a list of platforms to try ("wayland;xcb"): each is tried in turn.
    QStringList platforms;
    // "xcb:a=b;wayland" gives "xcb" and "wayland".
    for (const QString& entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        platforms << entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (platforms.isEmpty())
        platforms = {QStringLiteral("wayland"), QStringLiteral("xcb")};
    // Only the presence of a display name is checked; no connection is tried.
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
                     !qtOptionValue(args, QStringLiteral("display")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // One usable platform is enough: for "wayland;xcb" with only DISPLAY set, wayland fails, xcb
    // passes and the result is empty. The message below is reached only if every platform listed
    // is X11 or Wayland and lacks its display.
    for (const QString& name : platforms) {
        if (name == QLatin1String("xcb") ? x11 : name.startsWith(QLatin1String("wayland")) ? wayland : true)
            return {};
    }
    return QStringLiteral("there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set)");
}

}  // namespace kivo
