/*
 * Maps the locale named in the environment to a numeric language identifier through a fixed table.
 * userDefaultLocaleId picks the variable, localeIdFromName reduces its value to language and
 * territory, and lookUp searches the table, first for the pair and then for the language alone.
 * Each path ends in a nonzero identifier, with United States English as the last resort.
 */
#include "shell/LocaleId.h"

#include <QByteArray>

namespace kivo {

namespace {

// The name must be spelled as localeIdFromName builds it, lower-case language and upper-case
// territory, since lookUp compares bytes exactly.
struct LocaleEntry {
    const char* name;  // "ll" for the language's main identifier, "ll_CC" for a territory
    quint32 id;
};

// The common languages. A bare language names its main territory.
constexpr LocaleEntry kLocales[] = {
    {"af", 0x0436},    {"af_ZA", 0x0436}, {"ar", 0x0401},    {"ar_SA", 0x0401}, {"ar_IQ", 0x0801}, {"ar_EG", 0x0C01},
    {"ar_MA", 0x1801}, {"ar_AE", 0x3801}, {"be", 0x0423},    {"be_BY", 0x0423}, {"bg", 0x0402},    {"bg_BG", 0x0402},
    {"ca", 0x0403},    {"ca_ES", 0x0403}, {"cs", 0x0405},    {"cs_CZ", 0x0405}, {"da", 0x0406},    {"da_DK", 0x0406},
    {"de", 0x0407},    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"el", 0x0408},    {"el_GR", 0x0408}, {"en", 0x0409},    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09},
    {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"es", 0x0C0A},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A}, {"es_CO", 0x240A}, {"es_CL", 0x340A}, {"es_US", 0x540A},
    {"et", 0x0425},    {"et_EE", 0x0425}, {"eu", 0x042D},    {"eu_ES", 0x042D}, {"fa", 0x0429},    {"fa_IR", 0x0429},
    {"fi", 0x040B},    {"fi_FI", 0x040B}, {"fr", 0x040C},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"fr_LU", 0x140C}, {"gl", 0x0456},    {"gl_ES", 0x0456}, {"he", 0x040D},    {"he_IL", 0x040D},
    {"hi", 0x0439},    {"hi_IN", 0x0439}, {"hr", 0x041A},    {"hr_HR", 0x041A}, {"hu", 0x040E},    {"hu_HU", 0x040E},
    {"hy", 0x042B},    {"hy_AM", 0x042B}, {"id", 0x0421},    {"id_ID", 0x0421}, {"is", 0x040F},    {"is_IS", 0x040F},
    {"it", 0x0410},    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"ja", 0x0411},    {"ja_JP", 0x0411}, {"ka", 0x0437},
    {"ka_GE", 0x0437}, {"kk", 0x043F},    {"kk_KZ", 0x043F}, {"ko", 0x0412},    {"ko_KR", 0x0412}, {"lt", 0x0427},
    {"lt_LT", 0x0427}, {"lv", 0x0426},    {"lv_LV", 0x0426}, {"mk", 0x042F},    {"mk_MK", 0x042F}, {"ms", 0x043E},
    {"ms_MY", 0x043E}, {"nb", 0x0414},    {"nb_NO", 0x0414}, {"no", 0x0414},    {"no_NO", 0x0414}, {"nn", 0x0814},
    {"nn_NO", 0x0814}, {"nl", 0x0413},    {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pl", 0x0415},    {"pl_PL", 0x0415},
    {"pt", 0x0816},    {"pt_PT", 0x0816}, {"pt_BR", 0x0416}, {"ro", 0x0418},    {"ro_RO", 0x0418}, {"ru", 0x0419},
    {"ru_RU", 0x0419}, {"sk", 0x041B},    {"sk_SK", 0x041B}, {"sl", 0x0424},    {"sl_SI", 0x0424}, {"sq", 0x041C},
    {"sq_AL", 0x041C}, {"sr", 0x0C1A},    {"sr_RS", 0x0C1A}, {"sv", 0x041D},    {"sv_SE", 0x041D}, {"sv_FI", 0x081D},
    {"th", 0x041E},    {"th_TH", 0x041E}, {"tr", 0x041F},    {"tr_TR", 0x041F}, {"uk", 0x0422},    {"uk_UA", 0x0422},
    {"ur", 0x0420},    {"ur_PK", 0x0420}, {"vi", 0x042A},    {"vi_VN", 0x042A}, {"zh", 0x0804},    {"zh_CN", 0x0804},
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
};

// Returns 0 for an unknown name; no entry of the table uses 0, so callers can test the result as a
// condition.
quint32 lookUp(const QByteArray& name) {
    for (const LocaleEntry& entry : kLocales)
        if (name == entry.name)
            return entry.id;
    return 0;
}

}  // namespace

// "de_CH.UTF-8" becomes "de_CH" and gives 0x0807. "de_XX" is not in the table, so "de" gives
// 0x0407. "C" matches nothing and gives 0x0409.
quint32 localeIdFromName(const QString& localeName) {
    // "ll_CC.codeset@modifier": only the language and the territory count.
    QByteArray name = localeName.trimmed().toLatin1();
    // Cuts at both marks, so a name with a codeset, a modifier or both ends up the same.
    for (const char stop : {'.', '@'})
        if (const qsizetype at = name.indexOf(stop); at >= 0)
            name.truncate(at);
    // Lets the hyphenated form through as well: "pt-BR" is looked up as "pt_BR".
    name.replace('-', '_');

    const qsizetype underscore = name.indexOf('_');
    // Normalises the case for the exact comparison: "DE_ch" still finds "de_CH".
    QByteArray language = (underscore >= 0 ? name.left(underscore) : name).toLower();
    QByteArray territory = underscore >= 0 ? name.mid(underscore + 1).toUpper() : QByteArray();

    // A name without a territory, or with nothing after the underscore, goes straight to the
    // language lookup.
    if (!territory.isEmpty())
        if (const quint32 id = lookUp(language + '_' + territory))
            return id;
    if (const quint32 id = lookUp(language))
        return id;
    return kEnglishUnitedStatesLocaleId;
}

quint32 userDefaultLocaleId() {
    // The first variable that is not empty decides, even when its locale is unknown: with LC_ALL
    // set to "C" the result is 0x0409, whatever LANG says.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return localeIdFromName(value);
    }
    return kEnglishUnitedStatesLocaleId;
}

}  // namespace kivo
