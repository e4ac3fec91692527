// Sorting the lists of views: the bounded sort against an adversary, the tree order and the sort
// fields of a view.

#include "ItemsDatabase.h"
#include "items/SortFields.h"
#include "items/SortItems.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "items/ToDoOrder.h"

#include <gtest/gtest.h>
#include <QString>
#include <cmath>
#include <numeric>
#include <random>

using namespace kivo;

namespace {

// An input that drives a quicksort into its worst case, whatever its pivot rule: values are
// decided only while the sort compares them (the "gas" items stay undecided as long as possible).
class Adversary {
public:
    explicit Adversary(int n) : value_(size_t(n), n), gas_(n) {}

    int compare(int x, int y) {
        if (value_[x] == gas_ && value_[y] == gas_) {
            if (x == candidate_)
                value_[x] = solid_++;
            else
                value_[y] = solid_++;
        }
        if (value_[x] == gas_)
            candidate_ = x;
        else if (value_[y] == gas_)
            candidate_ = y;
        return value_[x] - value_[y];
    }
    const std::vector<int>& values() const { return value_; }

private:
    std::vector<int> value_;
    int gas_;
    int solid_ = 0;
    int candidate_ = 0;
};

// An item of a tree list as the tree order reads it.
struct Node {
    int64_t id;
    int64_t parent;
    int32_t index;
    QString subject;
    double changed;

    int64_t idItem() const { return id; }
    int64_t idParent() const { return parent; }
    int32_t Index() const { return index; }
    const QString& Subject() const { return subject; }
    double LastChanged() const { return changed; }
};

std::vector<int64_t> ids(const std::vector<Node*>& nodes) {
    std::vector<int64_t> out;
    for (const Node* node : nodes)
        out.push_back(node->id);
    return out;
}

}  // namespace

TEST(SortItemsTest, TheWorstOrderForQuicksortStaysShallowAndNLogN) {
    const int n = 100000;
    Adversary adversary(n);
    std::vector<int> items(n);
    std::iota(items.begin(), items.end(), 0);
    TSortStats stats;
    SortItems(
        items, [&adversary](int a, int b) { return adversary.compare(a, b); }, &stats);

    const double log2n = std::log2(double(n));
    // A plain quicksort goes n / 2 levels deep and compares about n² / 4 times here.
    EXPECT_LE(stats.maxDepth, int(2 * log2n) + 2);
    EXPECT_LE(stats.comparisons, int64_t(6 * n * log2n));
    EXPECT_TRUE(stats.heapFallback);
    for (int i = 1; i < n; ++i)
        ASSERT_LE(adversary.values()[size_t(items[size_t(i - 1)])], adversary.values()[size_t(items[size_t(i)])]) << i;

    // The order the adversary made, sorted again by its plain values: sorted, still shallow.
    std::vector<int> values = adversary.values();
    TSortStats again;
    SortItems(
        values, [](int a, int b) { return CompareValues(a, b); }, &again);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_LE(again.maxDepth, int(2 * log2n) + 2);
}

TEST(SortItemsTest, SortsWhatOrdinaryListsHold) {
    std::mt19937 random(17);
    for (int n : {0, 1, 2, 3, 16, 17, 100, 1000, 5000}) {
        for (int distinct : {1, 3, n + 1}) {
            std::vector<int> items(static_cast<size_t>(n));
            for (int& item : items)
                item = int(random() % unsigned(std::max(distinct, 1)));
            std::vector<int> expected = items;
            std::sort(expected.begin(), expected.end());
            SortItems(items, [](int a, int b) { return CompareValues(a, b); });
            EXPECT_EQ(items, expected) << n << " items, " << distinct << " values";
        }
    }
}

TEST(TreeOrderTest, ParentsComeDirectlyBeforeTheirSubtrees) {
    // Two top-level groups at positions 2 and 1; the first in the list has a child, which has a
    // child of its own.
    Node a{10, 0, 2, "a", 1}, b{20, 0, 1, "b", 1}, child{11, 10, 0, "c", 1}, grandchild{12, 11, 5, "d", 1};
    for (int32_t field : {0, 1, 304}) {  // any sort field but 2 and 3 orders by position
        std::vector<Node*> nodes{&grandchild, &child, &a, &b};
        SortTree(nodes, field);
        EXPECT_EQ(ids(nodes), (std::vector<int64_t>{20, 10, 11, 12})) << field;
    }
    // By subject, case-insensitively; the children still follow their parent.
    Node upper{30, 0, 0, "B", 1}, lower{40, 0, 0, "a", 1}, under{41, 40, 0, "z", 1};
    std::vector<Node*> bySubject{&upper, &under, &lower};
    SortTree(bySubject, TreeSortField::Subject);
    EXPECT_EQ(ids(bySubject), (std::vector<int64_t>{40, 41, 30}));
    // Sort field 2 compares nothing but the earlier change, then the ID.
    Node late{50, 0, 0, "x", 2}, early{60, 0, 9, "y", 1}, early2{55, 0, 1, "z", 1};
    std::vector<Node*> byTime{&late, &early, &early2};
    SortTree(byTime, TreeSortField::None);
    EXPECT_EQ(ids(byTime), (std::vector<int64_t>{55, 60, 50}));
}

TEST(TreeOrderTest, ACycleOfParentsEndsTheChainInsteadOfHanging) {
    Node a{1, 2, 0, "a", 1}, b{2, 1, 1, "b", 1}, c{3, 0, 2, "c", 1};
    std::vector<Node*> nodes{&c, &b, &a};
    SortTree(nodes, 0);
    EXPECT_EQ(nodes.size(), 3u);
}

TEST(SortFieldsTest, StoredTextAndChanges) {
    struct Case {
        const char* text;
        std::vector<int32_t> fields;
    };
    const Case cases[] = {
        {"-304,305", {-304, 305}},
        {"0,304", {}},  // a first entry that is no field: no sort fields
        {"x,304", {}},
        {"", {}},
        {"304,0,x,-2", {304, -2}},  // later entries that are no field are left out
        {" 7 , 8 ", {7, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSortFields(QString::fromLatin1(c.text)), c.fields) << c.text;

    TSortFields sort;
    EXPECT_EQ(sort.SortField(), -1);
    sort.AddSortField(304);
    sort.AddSortField(304);
    EXPECT_EQ(sort.Text(), "-304");
    sort.AddSortField(305);
    EXPECT_EQ(sort.Text(), "-304,305");
    EXPECT_FALSE(sort.SetSortField(-304));
    EXPECT_TRUE(sort.SetSortField(1));
    EXPECT_EQ(sort.Text(), "1");
}

namespace {

std::vector<int64_t> toDoIds(const std::vector<TToDo*>& toDos) {
    std::vector<int64_t> out;
    for (const TToDo* toDo : toDos)
        out.push_back(toDo->idItem());
    return out;
}

}  // namespace

// To-dos read their database for some fields (assignees, attachments, rules); none is stored here.
class ToDoOrderTest : public kivo::test::ItemsDatabaseTest {};

TEST_P(ToDoOrderTest, SortFieldsThenPositionStartDueAndTitle) {
    TToDoList list(db_, rights_);
    auto add = [&list](const QString& title, int priority, double start) {
        TToDo* toDo = list.AddNew();
        toDo->SetTitle(title);
        toDo->SetPriority(priority);
        toDo->SetStartTime(start);
        return toDo;
    };
    TToDo* low = add("b", 1, 45000);
    TToDo* high = add("a", 3, 45000);
    TToDo* middleLate = add("c", 2, 45002);
    TToDo* middleEarly = add("d", 2, 45001);
    for (TToDo* toDo : {low, high, middleLate, middleEarly})
        toDo->SetIndex(0);
    std::vector<TToDo*> toDos{low, high, middleLate, middleEarly};

    // Descending priority; equal priorities by start, the later first.
    SortToDos(toDos, {-302}, 0);
    EXPECT_EQ(toDoIds(toDos),
              (std::vector<int64_t>{high->idItem(), middleLate->idItem(), middleEarly->idItem(), low->idItem()}));
    // No sort fields: the later start first, then the title.
    SortToDos(toDos, {}, 0);
    EXPECT_EQ(toDoIds(toDos).front(), middleLate->idItem());
    EXPECT_EQ(toDoIds(toDos)[2], high->idItem());  // "a" before "b" at the same start

    // The tree mode keeps a child right after its parent, whatever its own priority.
    middleEarly->SetidParent(low->idItem());
    SortToDos(toDos, {-302}, 1);
    EXPECT_EQ(toDoIds(toDos),
              (std::vector<int64_t>{high->idItem(), middleLate->idItem(), low->idItem(), middleEarly->idItem()}));
}

KIVO_INSTANTIATE_EMBEDDED(ToDoOrderTest);
