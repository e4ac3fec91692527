#include "cli/CliCommand.h"

#include <QTextStream>

namespace kivo::cli {

int runInfo(const QStringList&) {
    QTextStream(stderr) << "kivosync-cli: 'info' is not available in this build\n";
    return exitFailed;
}

}  // namespace kivo::cli
