/*
 * Feeds a script to the isql-fb tool through its standard input, waits up to two minutes for it to
 * end, and turns a failed run into one exception that carries the tool's merged output.
 */
#include "Isql.h"

#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace kivo::test {

void RunIsql(const DatabaseLocation& location, const QString& descriptor, const QString& script) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (tool.isEmpty())
        throw std::runtime_error("isql-fb is not installed (scripts/setup installs it)");
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), location.login()};
    if (!location.password().isEmpty())
        arguments << QStringLiteral("-password") << location.password();
    arguments << descriptor;
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(tool, arguments);
    // The newline in front keeps COMMIT out of a last script line that ends in a comment; closing
    // the channel then gives the tool its end of input.
    isql.write((script + QStringLiteral("\nCOMMIT;\n")).toUtf8());
    isql.closeWriteChannel();
    const bool finished = isql.waitForFinished(120000);
    const QString output = QString::fromUtf8(isql.readAll());
    if (!finished || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 ||
        output.contains(QLatin1String("Statement failed")))
        throw std::runtime_error("isql-fb failed on " + descriptor.toStdString() + ": " + output.toStdString());
}

}  // namespace kivo::test
