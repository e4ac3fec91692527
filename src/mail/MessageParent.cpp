/*
 * Finds a message's parent from ever weaker evidence: In-Reply-To, then the references, then the
 * thread ID. The first usable candidate wins, and 0 means none was found.
 */
#include "mail/MessageParent.h"

namespace kivo {

int64_t ResolveMessageParent(const TParentQuery& message, const TParentLookup& lookup) {
    auto usable = [&](int64_t id) {
        // Keeps a message from becoming its own parent; without an Accepts callback every other
        // positive id passes.
        return id > 0 && id != message.idMessage && (!lookup.Accepts || lookup.Accepts(id));
    };
    auto byMessageID = [&](const QByteArray& value) -> int64_t {
        if (value.isEmpty() || value == message.MessageID)
            return -1;
        const int64_t id = lookup.ByMessageID(value);
        return usable(id) ? id : -1;
    };
    if (const int64_t id = byMessageID(message.InReplyTo); id > 0)
        return id;
    // Looks at no more than the last kMaxParentReferences entries, nearest ancestor first, which
    // bounds the lookups for a long list.
    const qsizetype first = std::max<qsizetype>(0, message.References.size() - kMaxParentReferences);
    for (qsizetype i = message.References.size() - 1; i >= first; --i)
        if (const int64_t id = byMessageID(message.References[i]); id > 0)
            return id;
    if (!message.ThreadID.isEmpty() && lookup.ByThreadID) {
        const int64_t id = lookup.ByThreadID(message.ThreadID, message.idMessage);
        if (usable(id))
            return id;
    }
    return 0;
}

}  // namespace kivo
