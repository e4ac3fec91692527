/*
 * Sorts an exception from opening a database into a failure kind and turns that kind into a
 * translated sentence. The engine's codes are tested in a fixed order and the first match wins, so
 * one error carrying several codes gets the kind tested earliest. DescribeOpenFailure chains both
 * steps and hands over the exception's own text, which follows the sentence or stands alone when
 * the kind has none.
 */
#include "db/OpenFailure.h"

#include "db/DatabaseError.h"
#include "shell/ErrorText.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <errno.h>
#include <ibase.h>

namespace kivo {

namespace {

// Returns 0 for Other, which OpenFailureMessage takes as "no sentence of our own".
int textOf(TOpenFailure failure) {
    switch (failure) {
        case TOpenFailure::Missing:
            return LangText::MissingFile;
        case TOpenFailure::Unreadable:
            return LangText::UnreadableFile;
        case TOpenFailure::NotADatabase:
            return LangText::NotADatabase;
        case TOpenFailure::Damaged:
            return LangText::DamagedDatabase;
        case TOpenFailure::OlderStructure:
            return LangText::OlderStructure;
        case TOpenFailure::NewerStructure:
            return LangText::NewerStructure;
        case TOpenFailure::NotOfThisProgram:
            return LangText::NotOfThisProgram;
        case TOpenFailure::LoginRefused:
            return LangText::LoginNotDefined;
        case TOpenFailure::Other:
            break;
    }
    return 0;
}

}  // namespace

TOpenFailure ClassifyOpenFailure(const EDatabaseError& e) {
    if (e.has(isc_login))
        return TOpenFailure::LoginRefused;
    if (e.has(isc_wrong_ods) || e.has(isc_badodsver)) {
        // Arguments: the file, the structure found (major, minor), the one supported (major, minor).
        const auto& n = e.numbers();
        // Compares major numbers only: found 13 against supported 12 gives NewerStructure, 11
        // against 12 gives OlderStructure. The size test guards the indexes; with fewer than three
        // numbers the answer is OlderStructure.
        return n.size() >= 3 && n[0] > n[2] ? TOpenFailure::NewerStructure : TOpenFailure::OlderStructure;
    }
    if (e.has(isc_bad_db_format))
        return TOpenFailure::NotADatabase;
    if (e.has(isc_no_priv) || e.has(isc_io_access_err))
        return TOpenFailure::Unreadable;
    if (e.has(isc_io_error)) {
        // The operating system's reason tells the cases apart.
        switch (e.osError()) {
            case ENOENT:
            case ENOTDIR:
                return TOpenFailure::Missing;
            case EACCES:
            case EPERM:
            case EROFS:
            case EISDIR:
                return TOpenFailure::Unreadable;
            default:
                break;
        }
        // A read that found fewer bytes than the file's pages promise.
        if (e.has(isc_io_read_err) || e.has(isc_random))
            return TOpenFailure::Damaged;
        // An I/O error ends here, so the damage codes below are not consulted for it.
        return TOpenFailure::Other;
    }
    if (e.has(isc_bug_check) || e.has(isc_db_corrupt) || e.has(isc_no_crypt_plugin) || e.has(isc_decrypt_error) ||
        e.has(isc_badpage) || e.has(isc_bad_checksum))
        return TOpenFailure::Damaged;
    // An unknown table means the engine did open the file, but a statement named a table it lacks.
    if (e.has(isc_dsql_relation_err))
        return TOpenFailure::NotOfThisProgram;
    return TOpenFailure::Other;
}

TOpenFailure ClassifyOpenFailure(const std::exception& error) {
    // The cast result has the static type EDatabaseError, so this call picks the other overload
    // and does not recurse.
    if (const auto* database = dynamic_cast<const EDatabaseError*>(&error))
        return ClassifyOpenFailure(*database);
    return TOpenFailure::Other;
}

QString OpenFailureMessage(TOpenFailure failure, const QString& fileName, const QString& engineText) {
    const int text = textOf(failure);
    if (text == 0)
        return engineText;
    // The refused login is about the user, not about a file.
    QString message = failure == TOpenFailure::LoginRefused ? GetLangStr(text) : GetLangStr(text).arg(fileName);
    if (!engineText.isEmpty())
        message += "\n" + GetLangStr(LangText::EngineDetails).arg(engineText);
    return message;
}

QString DescribeOpenFailure(const std::exception& error, const QString& fileName) {
    return OpenFailureMessage(ClassifyOpenFailure(error), fileName, errorText(error));
}

}  // namespace kivo
