/*
 * Measures edit distance row by row and picks the closest candidate within a limit that depends on
 * the word's length.
 */
#include "shell/NearestWord.h"

#include <algorithm>
#include <vector>

namespace kivo {

int EditDistance(const QString& a, const QString& b) {
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // Three rows of the distance table: two rows back are needed for a swap.
    std::vector<int> before(size_t(m + 1)), previous(size_t(m + 1)), current(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        previous[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            int best =
                std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, previous[size_t(j - 1)] + substitution});
            // A swap costs one edit on top of the distance two rows and two columns back: "ab" to
            // "ba" is 1, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, before[size_t(j - 2)] + 1);
            current[size_t(j)] = best;
        }
        // Rotates the rows: the finished one becomes `previous`, where the result is read, and the
        // oldest is overwritten next.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[size_t(m)];
}

QString NearestWord(const QString& word, const QStringList& candidates) {
    QString nearest;
    int nearestDistance = 3;
    for (const QString& candidate : candidates) {
        const int distance = EditDistance(word, candidate);
        // One edit needs a word of at least 3 characters, two edits at least 5; an empty word
        // matches nothing.
        if (distance < nearestDistance && distance * 2 < word.size()) {
            nearest = candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace kivo
