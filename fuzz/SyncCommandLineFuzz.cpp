// The sync command's arguments, from arbitrary bytes split at NUL into arguments: parsing never
// crashes, a refused line always says why, and an accepted one names both databases or a named
// pair.

#include "FuzzCheck.h"
#include "cli/SyncCommandLine.h"
#include "sync/PairName.h"

#include <QStringList>
#include <cstdio>
#include <cstdlib>

using namespace kivo;
using namespace kivo::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList args;
    for (const QByteArray& part : bytes.split('\0'))
        args.append(QString::fromUtf8(part));
    SyncCommandLine line;
    QString error;
    if (ParseSyncCommandLine(args, TSyncOptions{}, line, error))
        check(line.help || (line.pair.isEmpty() ? !line.db1.isEmpty() && !line.db2.isEmpty()
                                                : IsPairName(line.pair) && line.db1.isEmpty() && line.db2.isEmpty()),
              "an accepted line names both databases or a named pair");
    else
        check(!error.isEmpty(), "a refused line says why");
    TItemTypes kinds;
    QString kindsError;
    if (!ParseSyncKinds(args.value(0), kinds, kindsError))
        check(!kindsError.isEmpty(), "a refused kind list says why");
    return 0;
}
