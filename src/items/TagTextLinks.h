#pragma once
// Rewriting the link targets of a formatted (tag) text. Items store the links of their formatted
// texts as small link IDs and show them as full "kivo://" links; this is the one place that finds
// the targets.
//
// A link element is recognised exactly as the tag-text reader recognises it: "<", the tag content
// up to the next ">", its name "a" (any case) split off at the first blank, and an attribute
// "href" (any case) split at the first "=" whose value, with surrounding double quotes removed
// and doubled quotes reduced, is not empty. Everything else of the text, including unrecognised
// tags and entities, is kept byte for byte; a rewritten element is written as <a href="%s"> with
// every double quote of the target written as "%22" and every ">" as "%3E", so a target can
// neither leave its attribute nor end its tag early (a reader ends a tag at the first ">").
//
// Pure function; thread-safe.

#include <QString>
#include <QStringList>
#include <functional>

namespace kivo {

// `rewrite` receives each link target and returns the new one (returning the argument keeps it).
QString RewriteTagTextLinks(const QString& tagText, const std::function<QString(const QString&)>& rewrite);

// Every link target of the text, in order.
QStringList TagTextLinkTargets(const QString& tagText);

}  // namespace kivo
