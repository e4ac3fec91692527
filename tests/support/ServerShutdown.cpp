/*
 * Builds gfix command lines, which are either run here at once, with an exception on failure, or
 * handed out as shell text for another process to run later. Both forms share one argument order:
 * login, action, then the database.
 */
#include "ServerShutdown.h"

#include <QProcess>
#include <QStringList>
#include <stdexcept>

namespace kivo::test {

namespace {

QString tool() {
    return QStringLiteral(KIVO_TEST_GFIX);
}

QStringList arguments(const TestServer& server, const QString& descriptor, const QStringList& action) {
    return QStringList{"-user", server.login, "-password", server.password} + action + QStringList{descriptor};
}

// A single quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
QString shellQuoted(QString word) {
    return "'" + word.replace("'", "'\\''") + "'";
}

}  // namespace

bool HaveServerTool() {
    return !tool().isEmpty() && !tool().endsWith(QLatin1String("-NOTFOUND"));
}

QString ServerShutdownCommand(const TestServer& server, const QString& descriptor) {
    QStringList words{tool()};
    words += arguments(server, descriptor, {"-shut", "full", "-force", "0"});
    for (QString& word : words)
        word = shellQuoted(word);
    return words.join(' ');
}

void RunServerTool(const QStringList& arguments) {
    QProcess gfix;
    gfix.start(tool(), arguments);
    // A tool that did not start fails here too, as waitForFinished then returns false; the exit
    // code means something only after a normal exit.
    if (!gfix.waitForFinished(60000) || gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0)
        throw std::runtime_error("gfix " + arguments.join(' ').toStdString() +
                                 " failed: " + QString::fromLocal8Bit(gfix.readAllStandardError()).toStdString());
}

void BringServerDatabaseOnline(const TestServer& server, const QString& descriptor) {
    RunServerTool(arguments(server, descriptor, {"-online"}));
}

}  // namespace kivo::test
