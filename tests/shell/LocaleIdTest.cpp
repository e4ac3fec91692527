/*
 * Checks the mapping of POSIX locale names to numeric language identifiers, first from given names
 * and then from the environment variables. The second test changes the environment of the whole
 * process, so a guard object clears the variables first and restores them at the end.
 */
#include "shell/LocaleId.h"

#include <gtest/gtest.h>
#include <QByteArray>

#include <cstdlib>
#include <optional>

namespace {

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            // An unset variable leaves the optional empty, so it is unset again later, while one
            // set to an empty text comes back empty.
            if (qEnvironmentVariableIsSet(kNames[i]))
                saved_[i] = qgetenv(kNames[i]);
            qunsetenv(kNames[i]);
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                qputenv(kNames[i], *saved_[i]);
            else
                qunsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<QByteArray> saved_[3];
};

}  // namespace

TEST(LocaleId, PosixNamesMapToLanguageIdentifiers) {
    // Encoding and modifier do not count. The unlisted country in "de_BE" gives plain German,
    // 0x0407, and an unknown language gives 0x0409.
    const struct {
        const char* name;
        quint32 id;
    } cases[] = {
        {"de_DE", 1031},         {"de_DE.UTF-8", 1031}, {"de_AT.UTF-8", 0x0C07}, {"de_BE.UTF-8", 0x0407},
        {"de", 0x0407},          {"en_US.UTF-8", 1033}, {"en_GB", 0x0809},       {"fr_FR.UTF-8", 1036},
        {"fr_FR@euro", 1036},    {"fr_CA", 0x0C0C},     {"pt_BR.UTF-8", 0x0416}, {"ru_RU.KOI8-R", 0x0419},
        {"zh_TW.UTF-8", 0x0404}, {"nl-BE", 0x0813},     {"C", 0x0409},           {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},     {"", 0x0409},          {"xx_YY", 0x0409},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kivo::localeIdFromName(QString::fromLatin1(c.name)), c.id) << c.name;
}

TEST(LocaleId, UserLocaleTakesTheFirstSetVariable) {
    LocaleEnvironment restore;
    EXPECT_EQ(kivo::userDefaultLocaleId(), 0x0409u) << "nothing set";
    // Variables are set from the weakest to the strongest, so each step shows one overriding those
    // before it.
    qputenv("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(kivo::userDefaultLocaleId(), 1036u);
    qputenv("LC_MESSAGES", "de_DE.UTF-8");
    EXPECT_EQ(kivo::userDefaultLocaleId(), 1031u);
    qputenv("LC_ALL", "");
    EXPECT_EQ(kivo::userDefaultLocaleId(), 1031u) << "an empty variable does not count";
    qputenv("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(kivo::userDefaultLocaleId(), 0x0410u);
}
