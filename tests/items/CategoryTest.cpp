// Categories against real databases: loading without stamping, index renumbering, update then
// insert, the edit right, lookups by name and the built-in names.

#include "ItemsDatabase.h"
#include "items/ItemTime.h"
#include "items/TCategoryList.h"
#include "shell/LangStr.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Runs on real databases with the English texts loaded. The texts are needed because built-in
// categories have no name in their rows: Name() takes it from the current language while
// StoredName() stays empty.
class CategoryTest : public ItemsDatabaseTest {
protected:
    static void SetUpTestSuite() { InitLang(QStringLiteral(KIVO_SOURCE_DATA_DIR), 0x0409); }
    // Reads the change time past the list, so a test can tell a value loaded from the row from one
    // stamped while loading.
    double storedChangeTime(int32_t id) {
        return db_.ReadFieldAsDateTime("select LastChanged from Categories where idCategory=:P0", id);
    }
};

}  // namespace

TEST_P(CategoryTest, AFreshDatabaseHoldsTheBuiltInCategories) {
    TCategoryList categories(db_, rights_);
    categories.Load();
    ASSERT_EQ(categories.Count(), 10);
    for (int i = 0; i < categories.Count(); ++i) {
        EXPECT_FALSE(categories[i]->Modified()) << i;
        // IDs below 100 belong to the built-in categories; the tests below expect new ones from
        // 100 on.
        EXPECT_LT(categories[i]->idCategory(), 100);
        EXPECT_EQ(categories[i]->StoredName(), "");
        EXPECT_EQ(categories[i]->LastChanged(), storedChangeTime(categories[i]->idCategory())) << i;
    }
    TCategory* business = categories.FindCategory(1);
    ASSERT_TRUE(business);
    // The category's ID selects the part of language text 875 that names it.
    EXPECT_EQ(business->Name(), GetLangSubStr(875, 1));
    EXPECT_EQ(business->Name(), "Business");
}

TEST_P(CategoryTest, EveryBuiltInCategoryHasANameInEveryShippedLanguage) {
    TCategoryList categories(db_, rights_);
    categories.Load();
    ASSERT_EQ(categories.Count(), 10);
    ASSERT_FALSE(Languages().isEmpty());
    // The language is shared by the whole process. It is put back at the end because other tests
    // look for "Business" and "Personal".
    const int current = CurrentLanguage();
    for (int language = 0; language < Languages().size(); ++language) {
        SetLanguage(language);
        SCOPED_TRACE(Languages()[language].Name.toStdString());
        QStringList names;
        for (int i = 0; i < categories.Count(); ++i) {
            // The list was loaded once, before the language changed, so the name has to be looked
            // up on each call and not kept from loading.
            const QString name = categories[i]->Name();
            EXPECT_FALSE(name.trimmed().isEmpty()) << "category " << categories[i]->idCategory();
            // Two equal names in one language would make a lookup by name ambiguous.
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
            names << name;
        }
    }
    SetLanguage(current);
}

TEST_P(CategoryTest, LoadingRenumbersTiesWithoutMarkingChanges) {
    exec("delete from Categories where idCategory>4");
    exec("update Categories set CategoryIndex=0");
    TCategoryList categories(db_, rights_);
    categories.Load();
    ASSERT_EQ(categories.Count(), 4);
    // Four rows tied at 0 load as 0, 0, 1, 2. The new numbers exist in memory alone: the
    // categories stay unmodified, so the Store below passes them over and the highest stored index
    // remains 0.
    const int expected[] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(categories[i]->Index(), expected[i]) << i;
        EXPECT_FALSE(categories[i]->Modified()) << i;
        EXPECT_EQ(categories[i]->LastChanged(), storedChangeTime(categories[i]->idCategory())) << i;
    }
    categories.Store(false);
    EXPECT_EQ(readInt("select max(CategoryIndex) from Categories"), 0);  // nothing was written
}

TEST_P(CategoryTest, NewCategoriesAreInsertedAndThenUpdated) {
    TCategoryList categories(db_, rights_);
    categories.Load();
    TCategory* added = categories.AddNew();
    EXPECT_GE(added->idCategory(), 100);
    // The new category is the last in the list, so Count() - 2 is the one that was last before it.
    EXPECT_EQ(added->Index(), categories[categories.Count() - 2]->Index() + 1);
    added->SetName(QString::fromUtf8("Reisen ✈"));
    added->SetColor(0x00FF00);
    categories.Store(false);
    EXPECT_FALSE(added->Modified());
    EXPECT_EQ(readInt("select count(*) from Categories"), 11);

    // The second Store finds the row that the first one inserted. The count staying at 11 shows
    // that it was updated and not inserted again.
    added->SetColor(0x0000FF);
    added->Store(false);
    EXPECT_EQ(readInt("select count(*) from Categories"), 11);

    TCategoryList reloaded(db_, rights_);
    reloaded.Load();
    TCategory* found = reloaded.FindCategory(added->idCategory());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name(), QString::fromUtf8("Reisen ✈"));
    EXPECT_EQ(found->Color(), 0x0000FF);
    // The tolerance of 1e-6 days is about 0.09 seconds, room for the rounding of a time stored in
    // the database.
    EXPECT_NEAR(found->LastChanged(), added->LastChanged(), 1e-6);
    EXPECT_EQ(reloaded.FindCategory(QString::fromUtf8("Reisen ✈"), false), added->idCategory());

    // A renamed built-in category is stored under its fixed ID.
    TCategory* builtIn = reloaded.FindCategory(3);
    builtIn->SetName("Wichtig");
    reloaded.Store(false);
    EXPECT_EQ(readInt("select count(*) from Categories where idCategory=3 and Name='Wichtig'"), 1);
}

TEST_P(CategoryTest, SettersStampAndIgnoreEqualValues) {
    TCategoryList categories(db_, rights_);
    categories.Load();
    TCategory* category = categories.FindCategory(2);
    const double loaded = category->LastChanged();
    category->SetName(category->Name());  // the language name counts as the current name
    category->SetColor(category->Color());
    category->SetIndex(category->Index());
    category->SetidCategory(2);
    EXPECT_FALSE(category->Modified());
    EXPECT_EQ(category->LastChanged(), loaded);
    EXPECT_EQ(category->StoredName(), "");
    // ID 0 means no category. Unlike the equal values above it is a real change: the colour falls
    // back to clWindow and the change time is stamped.
    category->SetidCategory(0);
    EXPECT_TRUE(category->Modified());
    EXPECT_EQ(category->Color(), clWindow);
    EXPECT_GT(category->LastChanged(), NowDayCount() - 1);
}

TEST_P(CategoryTest, NamesThatMeanNoCategory) {
    TCategoryList categories(db_, rights_);
    categories.Load();
    // The empty name and language text 899 both stand for no category, so they give 0 and add
    // nothing although `true` allows adding.
    EXPECT_EQ(categories.FindCategory(QString(), true), 0);
    EXPECT_EQ(categories.FindCategory(GetLangStr(899), true), 0);
    EXPECT_EQ(categories.Count(), 10);
    EXPECT_EQ(categories.FindCategory(QString("Personal"), true), 2);
    // The second argument decides about unknown names: with false the answer is 0, with true a
    // category is added. The new one is in memory and marked as modified until it is stored.
    EXPECT_EQ(categories.FindCategory(QString("New one"), false), 0);
    const int32_t id = categories.FindCategory(QString("New one"), true);
    EXPECT_GE(id, 100);
    EXPECT_EQ(categories.Count(), 11);
    EXPECT_TRUE(categories.FindCategory(id)->Modified());
}

TEST_P(CategoryTest, WithoutTheEditRightNothingIsWritten) {
    TUserRights restricted = rights_;
    // Without this right each way of changing categories is closed: Store writes nothing, a lookup
    // by name adds nothing and returns 0, and neither deleting nor adding has an effect.
    restricted.NoEditCategory = true;
    TCategoryList categories(db_, restricted);
    categories.Load();
    TCategory* category = categories.FindCategory(1);
    category->SetName("changed");
    categories.Store(false);
    EXPECT_EQ(readInt("select count(*) from Categories where Name='changed'"), 0);
    EXPECT_EQ(categories.FindCategory(QString("brand new"), true), 0);
    categories.DeleteCategory(1, false);
    EXPECT_EQ(readInt("select count(*) from Categories"), 10);
    TCategory outside;
    outside.SetidCategory(500);
    categories.AddCategory(outside);
    EXPECT_EQ(categories.Count(), 10);
}

TEST_P(CategoryTest, AddingCopiesAndDeletingRemoves) {
    TCategoryList source(db_, rights_);
    source.Load();
    TCategory foreign;
    foreign.SetidCategory(4711);
    foreign.SetName("From elsewhere");
    foreign.SetColor(0x123456);
    source.AddCategory(foreign);
    // Adding goes by ID and the foreign category keeps its 4711, so the second call changes
    // nothing: 10 built-in ones and this one make 11.
    source.AddCategory(foreign);  // its ID is here now
    ASSERT_EQ(source.Count(), 11);
    source.Store(false);
    EXPECT_EQ(readInt("select Color from Categories where idCategory=4711"), 0x123456);

    // Copying a built-in category keeps its language name out of the database.
    TCategory copy(nullptr);
    copy.Assign(*source.FindCategory(5), false);
    EXPECT_EQ(copy.idCategory(), 5);
    EXPECT_EQ(copy.StoredName(), "");

    // Deleting takes effect in the list and in the database at once, with no Store after it.
    source.DeleteCategory(4711, false);
    EXPECT_EQ(source.IndexOfCategory(4711), -1);
    EXPECT_EQ(readInt("select count(*) from Categories where idCategory=4711"), 0);
}

KIVO_INSTANTIATE_EMBEDDED(CategoryTest);
