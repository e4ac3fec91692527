#pragma once
// The nearest of a few known words to one that is not known: what a command line suggests for a
// mistyped option or command ("--dryrun": did you mean "--dry-run"?). Plain functions. Thread: any.

#include <QString>
#include <QStringList>

namespace kivo {

// The number of single-character insertions, deletions, substitutions and swaps of two neighbours
// that turn `a` into `b` (optimal string alignment distance); letters compare case-sensitively.
int EditDistance(const QString& a, const QString& b);

// The candidate nearest to `word`, when it is near enough to be what was meant: at most two edits
// away, and fewer than half of the word's characters changed. The first of equally near ones; empty
// when none is near.
QString NearestWord(const QString& word, const QStringList& candidates);

}  // namespace kivo
