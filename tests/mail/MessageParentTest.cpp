// The parent and thread rule over a folder held in memory: P (Message-ID p1, 10:00) and Q (q1,
// thread t, 10:30), and a later R (r1, thread t, 11:00).

#include "mail/MessageParent.h"

#include <gtest/gtest.h>

#include <map>

using namespace kivo;

namespace {

struct FolderMessage {
    int64_t id;
    QByteArray messageID;
    QByteArray threadID;
    int created;  // minutes
};

const FolderMessage kFolder[] = {{11, "p1", "", 600}, {12, "q1", "t", 630}, {13, "r1", "t", 660}};

// Lookups as the folder's index answers them: the earliest match.
TParentLookup folderLookup(int createdBefore = 24 * 60) {
    TParentLookup lookup;
    lookup.ByMessageID = [](const QByteArray& value) -> int64_t {
        for (const FolderMessage& m : kFolder)
            if (m.messageID == value)
                return m.id;
        return -1;
    };
    lookup.ByThreadID = [](const QByteArray& value, int64_t exceptID) -> int64_t {
        for (const FolderMessage& m : kFolder)
            if (m.threadID == value && m.id != exceptID)
                return m.id;
        return -1;
    };
    lookup.Accepts = [createdBefore](int64_t id) {
        for (const FolderMessage& m : kFolder)
            if (m.id == id)
                return m.created <= createdBefore;
        return true;
    };
    return lookup;
}

TEST(MessageParentTest, ResolvesThroughReplyReferencesAndThread) {
    struct Case {
        const char* what;
        TParentQuery message;
        int64_t parent;
    };
    const Case cases[] = {
        {"in-reply-to", {99, "m", "q1", {}, "q1"}, 12},
        {"a reference when the reply is unknown", {99, "m", "zz", {"p1", "zz"}, "p1"}, 11},
        {"the last known reference wins", {99, "m", "", {"p1", "q1"}, "p1"}, 12},
        {"the thread when no reference is known", {99, "m", "zz", {"t", "zz"}, "t"}, 12},
        {"none", {99, "m", "", {}, ""}, 0},
        {"nothing known", {99, "m", "zz", {"yy"}, "yy"}, 0},
        {"its own Message-ID is no parent", {11, "p1", "p1", {"p1"}, "p1"}, 0},
        {"itself in its thread is no parent", {12, "q1", "", {}, "t"}, 13},
        {"exact comparison", {99, "m", "Q1", {"P1"}, "T"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveMessageParent(c.message, folderLookup()), c.parent) << c.what;
}

TEST(MessageParentTest, RefusedCandidatesLetTheSearchGoOn) {
    // Messages created after 10:15 may not be parents: Q is refused, the next source is tried.
    EXPECT_EQ(ResolveMessageParent({99, "m", "q1", {"p1", "q1"}, "p1"}, folderLookup(615)), 11);
    EXPECT_EQ(ResolveMessageParent({99, "m", "q1", {}, "t"}, folderLookup(615)), 0);
}

TEST(MessageParentTest, LooksUpAtMostTheLast64References) {
    TParentQuery message{99, "m", "", {}, ""};
    message.References.append("p1");  // only reachable past the limit
    for (int i = 0; i < 100000; ++i)
        message.References.append("unknown" + QByteArray::number(i));
    int lookups = 0;
    TParentLookup lookup = folderLookup();
    const auto byMessageID = lookup.ByMessageID;
    lookup.ByMessageID = [&](const QByteArray& value) {
        ++lookups;
        return byMessageID(value);
    };
    EXPECT_EQ(ResolveMessageParent(message, lookup), 0);
    EXPECT_EQ(lookups, kMaxParentReferences);
}

}  // namespace
