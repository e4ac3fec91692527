#include "cli/CliCommand.h"

#include <QTextStream>

namespace kivo::cli {

int runCreate(const QStringList&) {
    QTextStream(stderr) << "kivosync-cli: 'create' is not available in this build\n";
    return exitFailed;
}

}  // namespace kivo::cli
