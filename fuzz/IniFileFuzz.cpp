// The INI reader behind the settings file and the language files, from arbitrary bytes: parsing
// never crashes and never reads past the input; a text it takes is written back in a form that
// reads back to the same sections, keys and values, and writing that again changes nothing.

#include "FuzzCheck.h"
#include "shell/IniFile.h"

#include <cstdio>
#include <cstdlib>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile ini;
    if (!ini.parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    const QByteArray written = ini.serialize();
    IniFile again;
    check(again.parse(written), "what was written reads back");
    check(again.serialize() == written, "writing what was read back changes nothing");
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.keys(section)) {
            check(again.hasKey(section, key), "every key survives");
            check(again.readString(section, key) == ini.readString(section, key), "every value survives");
            static_cast<void>(ini.readInteger(section, key, 0));
            static_cast<void>(ini.readBool(section, key, false));
        }
    }
    return 0;
}
