#pragma once
// The one rule that gives a message its parent in its folder's thread. Storing a message and
// rebuilding the message index both call it, so that both give every message the same parent.
//
// In order, the first candidate that exists, is not the message itself and is accepted:
//   1. the message whose Message-ID is the In-Reply-To;
//   2. the messages of the References, from the last entry to the first (at most the last 64);
//   3. the earliest other message of the same thread (by creation time, then ID);
// else 0. Identifiers the message itself carries as its own Message-ID are never looked up;
// empty ones neither. Comparisons are exact (case-sensitive bytes).
//
// The lookups are the caller's (SQL in a folder, or an index of a folder in memory). Thread: the
// caller's. Errors: whatever the lookups throw.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <functional>

namespace kivo {

struct TParentQuery {
    int64_t idMessage = 0;
    QByteArray MessageID;
    QByteArray InReplyTo;
    QList<QByteArray> References;
    QByteArray ThreadID;
};

struct TParentLookup {
    // The earliest message of the folder with this Message-ID, or -1.
    std::function<int64_t(const QByteArray& messageID)> ByMessageID;
    // The earliest message of the folder other than `exceptID` with this thread ID, or -1.
    std::function<int64_t(const QByteArray& threadID, int64_t exceptID)> ByThreadID;
    // Whether a found message may be the parent (a message list refuses one created later than
    // the message); none: every one may.
    std::function<bool(int64_t id)> Accepts;
};

inline constexpr int kMaxParentReferences = 64;

int64_t ResolveMessageParent(const TParentQuery& message, const TParentLookup& lookup);

}  // namespace kivo
