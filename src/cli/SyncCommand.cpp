#include "cli/CliCommand.h"

#include <QTextStream>

namespace kivo::cli {

int runSync(const QStringList&) {
    QTextStream(stderr) << "kivosync-cli: 'sync' is not available in this build\n";
    return exitFailed;
}

}  // namespace kivo::cli
