/*
 * Writes the statements into a script file and returns the shell command that has isql run it;
 * nothing is executed here.
 */
#include "ServerSql.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace kivo::test {

namespace {

QString shellQuoted(QString word) {
    return "'" + word.replace("'", "'\\''") + "'";
}

}  // namespace

bool HaveServerSqlTool() {
    const QString tool = QStringLiteral(KIVO_TEST_ISQL);
    return !tool.isEmpty() && !tool.endsWith(QLatin1String("-NOTFOUND"));
}

QString ServerSqlCommand(const TestServer& server, const QString& descriptor, const QString& statements,
                         const QString& scriptFile) {
    QFile script(scriptFile);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + scriptFile.toStdString());
    // SET TRANSACTION comes first so that the statements run under its settings; a last statement
    // without its semicolon would run into the COMMIT.
    script.write(("SET TRANSACTION READ WRITE NO WAIT READ COMMITTED;\n" + statements + "\nCOMMIT;\n").toUtf8());
    script.close();
    // With -bail isql stops at the first error, so the closing COMMIT is not reached after a
    // failed statement.
    QStringList words{QStringLiteral(KIVO_TEST_ISQL), "-q", "-bail", "-user", server.login, "-password",
                      server.password, "-i", scriptFile, descriptor};
    for (QString& word : words)
        word = shellQuoted(word);
    return words.join(' ');
}

}  // namespace kivo::test
