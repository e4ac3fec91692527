/*
 * Translates between field-cipher algorithms and their names through one table, kNames, which the
 * four public functions scan from the top. A lookup by algorithm gives an empty string when no row
 * matches, and parsing gives nullopt.
 */
#include "db/CryptoAlgorithmNames.h"

namespace kivo {
namespace {

struct AlgorithmNames {
    TABSCryptoAlgorithm algorithm;
    const char* enumeratorName;
    const char* shortName;
    const char* alias;  // a second short form, or nullptr
};

// Row order shows in the help texts, since cryptoAlgorithmShortNames lists the rows as they stand.
// An algorithm needs a row here to be named or parsed.
const AlgorithmNames kNames[] = {
    {TABSCryptoAlgorithm::craRijndael_128, "craRijndael_128", "aes128", "rijndael128"},
    {TABSCryptoAlgorithm::craRijndael_256, "craRijndael_256", "aes256", "rijndael256"},
    {TABSCryptoAlgorithm::craDES_Single, "craDES_Single", "des", nullptr},
    {TABSCryptoAlgorithm::craDES_Triple, "craDES_Triple", "3des", nullptr},
    {TABSCryptoAlgorithm::craBlowfish, "craBlowfish", "blowfish", nullptr},
    {TABSCryptoAlgorithm::craTwofish_128, "craTwofish_128", "twofish128", nullptr},
    {TABSCryptoAlgorithm::craTwofish_256, "craTwofish_256", "twofish256", nullptr},
    {TABSCryptoAlgorithm::craSquare, "craSquare", "square", nullptr},
};

// Without the null test a missing alias would act as an empty string, and blank input would match
// the first row lacking one, craDES_Single.
bool sameName(const QString& text, const char* name) {
    return name && text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString cryptoAlgorithmName(TABSCryptoAlgorithm algorithm) {
    for (const AlgorithmNames& names : kNames) {
        if (names.algorithm == algorithm)
            return QLatin1String(names.enumeratorName);
    }
    return {};
}

QString cryptoAlgorithmShortName(TABSCryptoAlgorithm algorithm) {
    for (const AlgorithmNames& names : kNames) {
        if (names.algorithm == algorithm)
            return QLatin1String(names.shortName);
    }
    return {};
}

std::optional<TABSCryptoAlgorithm> cryptoAlgorithmFromName(const QString& name) {
    const QString text = name.trimmed();
    for (const AlgorithmNames& names : kNames) {
        // For example, " AES256 " is trimmed, misses the three names of the first row and matches
        // the second row's short name, giving craRijndael_256.
        if (sameName(text, names.enumeratorName) || sameName(text, names.shortName) || sameName(text, names.alias))
            return names.algorithm;
    }
    return std::nullopt;
}

QStringList cryptoAlgorithmShortNames() {
    QStringList result;
    for (const AlgorithmNames& names : kNames)
        result << QLatin1String(names.shortName);
    return result;
}

}  // namespace kivo
