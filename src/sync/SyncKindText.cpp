// The name of a kind in the current language: apart from the table (sync/SyncKinds.cpp), which
// the command line's fuzz target reads without the language texts.

#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "sync/SyncKinds.h"

namespace kivo {

QString syncKindText(TSyncKindId kind) {
    const QString text = GetLangSubStr(LangText::SyncKindNames, syncKindRow(kind).nameText);
    return text.isEmpty() ? syncKindName(kind) : text;
}

}  // namespace kivo
