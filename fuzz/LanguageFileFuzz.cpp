// Language files from arbitrary bytes: reading never crashes; a file is a language file exactly
// when it names its language; every text it holds is found by its number, its line breaks stand
// where its "|" stood, and its list items put back together give the text as written.

#include "FuzzCheck.h"
#include "shell/IniFile.h"
#include "shell/LanguageFile.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile file;
    if (!file.parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    const std::optional<TLanguageInfo> info = LanguageInfoOf(file);
    check(info.has_value() == !file.readString("Info", "LanguageName").isEmpty(),
          "a language file is one that names its language");
    if (info)
        check(info->ID == languageIdFromHex(file.readString("Info", "LanguageID")), "the identifier as written");

    const TLanguageTexts texts = LanguageTextsOf(file);
    for (auto entry = texts.cbegin(); entry != texts.cend(); ++entry) {
        bool isNumber = false;
        const int number = entry.key().toInt(&isNumber);
        // Only a number written plainly ("12", not "012" or "+12") is ever looked up.
        if (!isNumber || QString::number(number) != entry.key())
            continue;
        const QString& raw = entry.value();
        QString lineBreaks = raw;
        lineBreaks.replace(QLatin1Char('|'), QLatin1Char('\r'));
        check(LanguageText(texts, number) == lineBreaks, "a text is found by its number");
        QStringList parts;
        for (int index = 0;; ++index) {
            const QString part = LanguageSubText(texts, number, index);
            if (index > raw.count(QLatin1Char('|'))) {
                check(part.isEmpty(), "no part past the last");
                break;
            }
            parts.append(part);
        }
        check(parts.join(QLatin1Char('|')) == raw, "the parts make up the text");
        check(LanguageSubText(texts, number, -1).isEmpty(), "no part before the first");
    }
    return 0;
}
