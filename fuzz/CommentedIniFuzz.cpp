// The INI file of the named pairs, which a person writes and the program edits, from arbitrary
// bytes: parsing never crashes and never reads past the input; a text it takes is written back line
// for line as it came (only line ends become "\n"); after a key is set and a section removed, every
// other section reads as before, and what is written reads back the same.

#include "FuzzCheck.h"
#include "shell/CommentedIniFile.h"

#include <QStringDecoder>
#include <QStringList>

using namespace kivo;

namespace {

// What the input's lines are, written with "\n" ends.
QByteArray normalised(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString text;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// Every section's keys and values (the first section of a name, as reading takes it).
QStringList contents(const CommentedIniFile& ini, const QString& except = {}) {
    QStringList all;
    for (const QString& section : ini.sections()) {
        if (!except.isEmpty() && section.compare(except, Qt::CaseInsensitive) == 0)
            continue;
        for (const QString& key : ini.keys(section))
            all << section.toLower() + QLatin1Char('/') + key.toLower() + QLatin1Char('=') + ini.value(section, key);
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    CommentedIniFile ini;
    if (!ini.parse(input))
        return 0;
    check(ini.serialize() == normalised(input), "every line is written back as it came");
    CommentedIniFile again;
    check(again.parse(ini.serialize()), "what was written reads back");
    check(contents(again) == contents(ini) && again.strayLines() == ini.strayLines(), "it reads back the same");

    const QStringList sections = ini.sections();
    if (sections.isEmpty() || sections.first().isEmpty())
        return 0;
    const QString first = sections.first();
    const QStringList others = contents(ini, first);
    ini.setValue(first, QStringLiteral("FuzzKey"), QStringLiteral(" a\nb "));
    check(ini.value(first, QStringLiteral("fuzzkey")) == QStringLiteral("a b"), "a value set reads back, on one line");
    check(contents(ini, first) == others, "setting a key changes no other section");
    ini.removeSection(first);
    check(contents(ini, first) == others, "removing a section changes no other section");
    check(again.parse(ini.serialize()) && contents(again) == contents(ini), "the edited file reads back the same");
    return 0;
}
