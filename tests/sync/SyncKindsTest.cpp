// The table of kinds as everything that reads it sees it: each row one kind with a key, a word
// and a name of its own, the steps and their order that a run takes for every choice of the
// options (also for a row added later), the English language file naming every kind, and a real
// run that takes exactly those steps and reports only the parts the rows declare.

#include "StatusRecorder.h"
#include "SyncTestDatabases.h"
#include "shell/DataPaths.h"
#include "shell/IniFile.h"
#include "shell/LangTexts.h"
#include "shell/LanguageFile.h"
#include "shell/Status.h"
#include "sync/SyncKinds.h"
#include "sync/SyncTypes.h"

#include <gtest/gtest.h>
#include <QSet>
#include <algorithm>
#include <set>

using namespace kivo;
using namespace kivo::test;

namespace {

// "users mail contacts collectedAddresses/17 …": each step's key, with the codes of the
// run-level records released after it.
QString orderText(const std::vector<SyncRunStep>& steps) {
    QStringList words;
    for (const SyncRunStep& step : steps) {
        QString word = syncKindKey(step.kind);
        for (int code : step.releasedAfter)
            word += QStringLiteral("/%1").arg(code);
        words << word;
    }
    return words.join(' ');
}

// Every subset of the bits the options offer.
std::vector<TItemTypes> everyChoice() {
    std::vector<TItemType> bits;
    for (const SyncKindRow* row : syncKindOptions())
        bits.push_back(syncKindOptionBit(*row));
    std::vector<TItemTypes> choices;
    for (unsigned mask = 0; mask < (1u << bits.size()); ++mask) {
        TItemTypes items;
        for (size_t i = 0; i < bits.size(); ++i)
            if (mask & (1u << i))
                items.Include(bits[i]);
        choices.push_back(items);
    }
    return choices;
}

}  // namespace

TEST(SyncKindsTableTest, EveryRowIsOneKindWithAKeyAWordAndABoxOfItsOwn) {
    QSet<QString> keys, words, boxes, partKeys;
    QSet<int> nameTexts, places, optionTexts;
    uint16_t optionBits = 0;
    for (int i = 0; i < syncKindCount; ++i) {
        const SyncKindRow& row = syncKinds()[size_t(i)];
        const std::string where = row.key;
        EXPECT_EQ(row.id, TSyncKindId(i)) << where;
        EXPECT_EQ(&syncKindRow(row.id), &row) << where;
        EXPECT_EQ(findSyncKind(row.key), &row) << where;
        EXPECT_FALSE(QString(row.name).isEmpty()) << where;
        EXPECT_FALSE(keys.contains(row.key)) << where;
        keys.insert(row.key);
        EXPECT_FALSE(nameTexts.contains(row.nameText)) << where;
        nameTexts.insert(row.nameText);
        // A kind is chosen one way only: always, through the kinds sharing it, or by its bits.
        const bool shared = std::any_of(syncKinds().begin(), syncKinds().end(),
                                        [&](const SyncKindRow& other) { return other.sharedStep == row.id; });
        EXPECT_EQ(int(row.always) + int(shared) + int(!row.selectedBy.Empty()), 1) << where;
        if (row.sharedStep) {
            // The summary lists a shared step before the kinds that need it.
            EXPECT_LT(int(*row.sharedStep), int(row.id)) << where;
            EXPECT_FALSE(syncKindRow(*row.sharedStep).sharedStep) << where;
        }
        partKeys.clear();
        for (const SyncPartRow& part : row.parts) {
            EXPECT_FALSE(partKeys.contains(part.key)) << where << " part " << part.key;
            partKeys.insert(part.key);
            EXPECT_EQ(findSyncPart(row.id, part.key), &part);
        }
        if (!row.option.word) {
            EXPECT_EQ(row.option.box, nullptr) << where;
            continue;
        }
        // The word of an option is the kind's key: the command line and the summary agree.
        EXPECT_EQ(QString(row.option.word), QString(row.key));
        EXPECT_FALSE(words.contains(row.option.word)) << where;
        words.insert(row.option.word);
        EXPECT_FALSE(boxes.contains(row.option.box)) << where;
        boxes.insert(row.option.box);
        EXPECT_FALSE(places.contains(row.option.place)) << where;
        places.insert(row.option.place);
        EXPECT_FALSE(optionTexts.contains(row.option.text)) << where;
        optionTexts.insert(row.option.text);
        const uint16_t bit = uint16_t(1u << syncKindOptionBit(row));
        EXPECT_EQ(row.selectedBy.Bits(), bit) << where;
        EXPECT_EQ(optionBits & bit, 0) << where;
        optionBits |= bit;
    }
    EXPECT_EQ(findSyncKind("calendar"), nullptr);
    // The boxes fill the dialog's places from the first, and the settings' default is every one.
    for (int place = 0; place < int(places.size()); ++place)
        EXPECT_TRUE(places.contains(place)) << place;
    EXPECT_EQ(optionBits, uint16_t(TSettings().SyncItems));
    EXPECT_EQ(optionBits, TSyncOptions().SyncItems.Bits());
}

TEST(SyncKindsTableTest, TheEnglishLanguageFileNamesEveryKindAsTheTableDoes) {
    IniFile file;
    ASSERT_EQ(file.load(languagesFolder() + "/English.lng"), IniFile::LoadResult::Loaded);
    const TLanguageTexts texts = LanguageTextsOf(file);
    for (const SyncKindRow& row : syncKinds())
        EXPECT_EQ(LanguageSubText(texts, LangText::SyncKindNames, row.nameText), QString(row.name)) << row.key;
    for (const SyncKindRow* row : syncKindOptions())
        EXPECT_FALSE(LanguageText(texts, row->option.text).isEmpty()) << row->key;
}

TEST(SyncKindsOrderTest, TheRunTakesTheChosenKindsWithTheirSharedStepsFirst) {
    const QString last = QStringLiteral(" links threadParams templates pgpKeys");
    const QString categories = QString::number(SyncCode::Categories);
    const QString collected = QString::number(SyncCode::CollectedAddresses);
    const struct {
        TItemTypes items;
        QString order;
    } cases[] = {
        {TItemTypes(), "users"},
        {TItemTypes{itToDo}, "users categories todos/" + categories},
        {TItemTypes{itTask, itToDo}, "users categories tasks todos/" + categories},
        {TItemTypes{itPassEntry}, "users noteIcons passwords"},
        {TItemTypes{itNote, itPassEntry}, "users noteIcons notes passwords"},
        {TItemTypes{itTask, itPassEntry}, "users categories tasks/" + categories + " noteIcons passwords"},
        {TItemTypes{itMessage}, "users mail"},
        {TItemTypes{itContact}, "users contacts"},
        {TItemTypes{itContact, itMessage}, "users mail contacts collectedAddresses/" + collected},
        {TSyncOptions().SyncItems, "users mail contacts collectedAddresses/" + collected +
                                       " noteIcons notes categories tasks todos/" + categories + " passwords"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orderText(SyncRunOrder(c.items)), c.order + last) << c.items.Bits();
}

// What holds for every choice, also for rows yet to come: the run takes each chosen kind once
// and nothing else, a shared step right before the first kind that needs it, the others in the
// table's order.
TEST(SyncKindsOrderTest, EveryChoiceRunsEachChosenKindOnceInTheTablesOrder) {
    for (const TItemTypes items : everyChoice()) {
        const std::vector<SyncRunStep> steps = SyncRunOrder(items);
        const std::string where = orderText(steps).toStdString();
        std::set<TSyncKindId> taken;
        int lastPlace = -1;
        for (size_t i = 0; i < steps.size(); ++i) {
            const SyncKindRow& row = syncKindRow(steps[i].kind);
            EXPECT_TRUE(syncKindSelected(row, items)) << where;
            EXPECT_FALSE(taken.count(row.id)) << where;
            taken.insert(row.id);
            const bool shared = i + 1 < steps.size() && syncKindRow(steps[i + 1].kind).sharedStep == row.id;
            if (shared)
                continue;
            EXPECT_GT(int(row.id), lastPlace) << where;
            lastPlace = int(row.id);
            if (row.sharedStep) {
                EXPECT_TRUE(taken.count(*row.sharedStep)) << where;
            }
        }
        for (const SyncKindRow& row : syncKinds())
            EXPECT_EQ(taken.count(row.id) == 1, syncKindSelected(row, items)) << where << " " << row.key;
    }
}

class SyncKindsRunTest : public SyncTest {};

// A real run with every kind: the steps it reports, in the order it shows them, are the planned
// ones; a kind without a routine is shown as not available; every part is one its row declares.
TEST_P(SyncKindsRunTest, ARunTakesThePlannedStepsAndReportsTheDeclaredParts) {
    for (const TItemTypes items : {TSyncOptions().SyncItems, TItemTypes{itToDo}, TItemTypes{itPassEntry}}) {
        TSyncOptions options;
        options.SyncItems = items;
        StatusRecorder recorder;
        ShowStatus(QString(), 0, /*canCancel=*/true);
        ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
        HideStatus();
        QStringList planned;
        for (const SyncRunStep& step : SyncRunOrder(items))
            if (syncKindRow(step.kind).routine)
                planned << syncKindName(step.kind);
        QStringList names;
        for (const SyncKindRow& row : syncKinds())
            names << QString(row.name);
        QStringList shown;
        for (const QString& text : recorder.texts())
            if (names.contains(text) && !shown.contains(text))
                shown << text;
        EXPECT_EQ(shown, planned) << items.Bits();
        for (const SyncKindRow& row : syncKinds()) {
            const TSyncKindSummary& kind = summary.kind(row.id);
            const TSyncKindState expected = !syncKindSelected(row, items) ? TSyncKindState::NotSelected
                                            : row.routine                 ? TSyncKindState::Done
                                                                          : TSyncKindState::NotBuilt;
            EXPECT_EQ(kind.state, expected) << items.Bits() << " " << row.key;
            for (const TSyncPartSummary& part : kind.parts) {
                const SyncPartRow* declared = findSyncPart(row.id, part.key);
                ASSERT_NE(declared, nullptr) << row.key << " part " << part.key.toStdString();
                EXPECT_EQ(part.name, QString(declared->name));
            }
        }
    }
}

KIVO_INSTANTIATE_EMBEDDED(SyncKindsRunTest);
