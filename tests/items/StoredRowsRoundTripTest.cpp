// Attachments of every owner kind, item links, thread parameters and templates written by another
// program (isql-fb) are read into the model with their stored forms, and written back, in place or
// into a second database, byte for byte: the tables' dumps are equal. Plain and enciphered, on
// both backends.

#include "BackendTest.h"
#include "Isql.h"
#include "db/DatabaseEncipherer.h"
#include "db/TDB.h"
#include "items/ItemLinks.h"
#include "items/TAttachmentList.h"
#include "items/TTemplateList.h"
#include "items/TThreadParamList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Owners of every kind that carries attachments, and a contact in the trash.
const QString kOwners = QStringLiteral(R"(
insert into NoteTrees (idNoteTree,ReadAccess,WriteAccess) values(201326593,-1,-1);
insert into ToDoLists (idToDoList,ReadAccess,WriteAccess) values(218103809,-1,-1);
insert into MailAccounts (idAccount,Name) values(150994945,'Mail');
insert into MailFolders (idFolder,idAccount,Name) values(134217729,150994945,'Inbox');
insert into Contacts (idContact,ReadAccess,WriteAccess) values(1001,-1,-1);
insert into Contacts (idContact,ReadAccess,WriteAccess,Status) values(1002,-1,-1,1);
insert into Groups (idContact,ReadAccess,WriteAccess) values(72057594037927937,-1,-1);
insert into Notes (idNote,idNoteTree,ReadAccess,WriteAccess) values(144115188075855873,201326593,-1,-1);
insert into Tasks (idTask,ReadAccess,WriteAccess) values(216172782113783809,-1,-1);
insert into ToDos (idToDo,idList,ReadAccess,WriteAccess) values(288230376151711745,218103809,-1,-1);
insert into PassEntries (idPassEntry,ReadAccess,WriteAccess) values(720575940379279361,-1,-1);
insert into PassGroups (idPassGroup,ReadAccess,WriteAccess) values(792633534417207297,-1,-1);
insert into Messages (idMessage,idFolder) values(504403158265495553,134217729);
insert into MailIdentities (idIdentity,Email) values(234881025,'me@example.com');
)");

// These two IDs repeat literals from the SQL texts and must change together with them.
constexpr int64_t kTask = 216172782113783809;
constexpr int64_t kNote = 144115188075855873;

// Attachment IDs: kind 5 in the top byte.
constexpr int64_t attachmentID(int n) {
    // The cast comes before the shift because 56 bits do not fit an int. attachmentID(1) is
    // 360287970189639681, the first ID in kRows, so n is the row's position there.
    return (int64_t(5) << 56) + n;
}

// Each row holds a form that is easy to lose on the way through the model: null beside empty data,
// a name that is not UTF-8, a tab, a name without a file part, CRLF beside bare LF, columns left
// null. Control characters are built with ascii_char so that the stored bytes do not depend on
// this source file's line ends. The row counts and values are repeated in the checks below.
const QString kRows = QStringLiteral(R"(
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639681,1001,'2024-03-01 10:00:00','report.pdf',x'00FF10');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639682,72057594037927937,'2024-03-01 10:00:01','cid:part1@x|logo.png',x'89504E47');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639683,144115188075855873,null,'cid:only@x',x'FFD8');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639684,216172782113783809,'2024-03-01 10:00:03','C:\Docs\plan.xlsx',null);
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639685,288230376151711745,'2024-03-01 10:00:04','/home/u/notes.txt',null);
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639686,720575940379279361,'2024-03-01 10:00:05',x'4E616D65E9','');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639687,792633534417207297,'2024-03-01 10:00:06','a' || ascii_char(9) || 'b.txt',x'01');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639688,504403158265495553,'2024-03-01 10:00:07',lpad('',396,'n') || '.txt','mail part');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639689,234881025,'2024-03-01 10:00:08','card.vcf','BEGIN:VCARD');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639690,-1,'2024-03-01 10:00:09','mine.bin',lpad('',20000,'ab'));
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639691,1002,'2024-03-01 10:00:10','trashed.doc',x'0102');
insert into Attachments (idAttachment,idParent,LastChanged,FileName,Data)
  values(360287970189639692,1001,'2024-03-01 10:00:11',null,x'03');

insert into Links (idLink,idItem,Link) values(11,1001,'kivo://C:\Data\other.kivo/tasks/42');
insert into Links (idLink,idItem,Link) values(12,1001,'/notes/144115188075855873');
insert into Links (idLink,idItem,Link) values(13,216172782113783809,'notes/5');
insert into Links (idLink,idItem,Link) values(14,216172782113783809,'kivo:///' || lpad('',179,'d') || '.kivo/tasks/1');
insert into Links (idLink,idItem,Link) values(15,144115188075855873,'not a link at all');

insert into Threads (idThread,LastChanged,SyncType,Name,URL,ItemTypes,Login,Params,Run,RunEvery,Direction,DeleteItems)
  values(101,'2024-02-01 08:00:00',6,'Calendar','https://example.com/dav',25,'me|secret',
         'a=1' || ascii_char(13) || ascii_char(10) || 'b=2' || ascii_char(13) || ascii_char(10),3,15,1,1);
insert into Threads (idThread,LastChanged,SyncType,Name,Login,Params,Run,RunEvery,Direction,DeleteItems)
  values(102,'2024-02-01 08:00:01',7,'Phone','bob','x' || ascii_char(10) || 'y',0,0,0,2);
insert into Threads (idThread,SyncType) values(103,8);
insert into Threads (idThread,SyncType,Name,Login) values(104,0,'Off','hidden|pw');

insert into Templates (idTemplate,LastChanged,TemplateType,Name,Text,TemplateIndex,TemplateDefault)
  values(201,'2024-01-01 12:00:00',0,'Call','line1' || ascii_char(13) || ascii_char(10) || 'line2',0,1);
insert into Templates (idTemplate,LastChanged,TemplateType,Name,Text,TemplateIndex,TemplateDefault)
  values(202,'2024-01-01 12:00:01',0,'Visit','',1,0);
insert into Templates (idTemplate,TemplateType) values(203,6);
)");

// Every owner that has a row in Links. A link added for another owner needs its ID here too, or
// copyRows leaves it out and the dumps differ.
const int64_t kLinkOwners[] = {1001, kTask, kNote};

// The stored rows of the tables, one line each (readable when a comparison fails).
std::string rowsOf(TDB& db, const QStringList& tables) {
    QStringList rows;
    // A dump line begins with its table's name and ": ". Matching the colon as well keeps a table
    // whose name merely starts the same from slipping in. The lines stay in the order of the dump,
    // not in that of `tables`.
    for (const QString& row : StoredTables(db))
        for (const QString& table : tables)
            if (row.startsWith(table + QStringLiteral(": ")))
                rows << row;
    return rows.join(QLatin1Char('\n')).toStdString();
}

// In capitals, as the database keeps unquoted names, because rowsOf compares them with case.
const QStringList kTables = {"ATTACHMENTS", "LINKS", "THREADS", "TEMPLATES"};

// Compares dumps of whole tables, so a column that the model reads wrongly but writes back
// unchanged would pass; checkLoadedValues covers that side by looking at the values themselves.
// copyRows then writes the rows into a second database through new objects, and storeBack writes
// them over themselves.
class StoredRowsRoundTripTest : public BackendTest {
protected:
    // A database with the owners, and with the rows when `withRows`; opened, and enciphered when
    // `cipher` is given.
    void open(TDB& db, const QString& name, bool withRows, std::optional<TABSCryptoAlgorithm> cipher) {
        const QString descriptor = location().newDatabase(name);
        // isql fills the database before the model opens it, so the rows owe nothing to the code
        // under test.
        RunIsql(location(), descriptor, kOwners + (withRows ? kRows : QString()));
        location().setLogin(db);
        db.Open(descriptor);
        // isql can only write plain values, so enciphering comes last and converts the rows
        // already there. The empty target is enciphered too, so that rows stored in it later go
        // through the cipher.
        if (cipher)
            EncipherDatabase(db, QStringLiteral("data password"), *cipher);
    }

    void checkLoadedValues(TDB& db) {
        TAttachmentList all(db);
        // Deleted ones included, because attachment 11 belongs to contact 1002, which is in the
        // trash.
        all.LoadAll(/*IncludeDeleted=*/true);
        // A failed ASSERT leaves only this function; the test body goes on with copying.
        ASSERT_EQ(all.Count(), 12);
        std::map<int64_t, TAttachment*> byID;
        for (int i = 0; i < all.Count(); ++i)
            byID[all[i]->idAttachment()] = all[i];
        // at() throws for an ID that was not loaded, where operator[] would insert a null pointer
        // and crash on its use.
        auto at = [&](int n) { return byID.at(attachmentID(n)); };
        // A stored name "cid:part1@x|logo.png" splits at the bar into CID and file name; without a
        // bar, as in row 3, all of it is the CID and the file name is empty. Null data makes a
        // linked file of size 0, as in rows 4 and 5. Rows 6, 8 and 11 are checked separately
        // below.
        const struct {
            int n;
            int ownerKind;
            QString fileName, cid;
            int64_t size;
            bool linked;
        } expected[] = {
            {1, itContact, "report.pdf", "", 3, false},     {2, itContGroup, "logo.png", "cid:part1@x", 4, false},
            {3, itNote, "", "cid:only@x", 2, false},        {4, itTask, "C:\\Docs\\plan.xlsx", "", 0, true},
            {5, itToDo, "/home/u/notes.txt", "", 0, true},  {7, itPassGroup, "a\tb.txt", "", 1, false},
            {9, itMailIdentity, "card.vcf", "", 11, false}, {10, -1, "mine.bin", "", 20000, false},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(e.n);
            EXPECT_EQ(at(e.n)->OwnerKind(), e.ownerKind);
            EXPECT_EQ(at(e.n)->FileName(), e.fileName);
            EXPECT_EQ(at(e.n)->CID(), e.cid);
            EXPECT_EQ(at(e.n)->Size(), e.size);
            EXPECT_EQ(at(e.n)->IsLinkedFile(), e.linked);
            // The size has to be known without fetching the bytes. This must be checked before the
            // calls of Data() below, which load them.
            EXPECT_FALSE(at(e.n)->DataLoaded());
        }
        EXPECT_EQ(at(6)->OwnerKind(), itPassEntry);
        EXPECT_EQ(at(6)->StoredName(), QByteArray("Name\xE9"));  // not UTF-8: kept as stored
        EXPECT_EQ(at(8)->OwnerKind(), itMessage);
        // 396 times "n" and the four characters of ".txt".
        EXPECT_EQ(at(8)->StoredName().size(), 400);
        EXPECT_EQ(at(11)->OwnerStatus(), 1);
        // The length is given because the first byte is zero; without it the expected array would
        // be empty.
        EXPECT_EQ(at(1)->Data(), QByteArray("\x00\xFF\x10", 3));
        EXPECT_EQ(at(10)->Data(), QByteArray("ab").repeated(10000));

        TAttachmentList live(db);
        live.LoadAll(/*IncludeDeleted=*/false);
        // Only the attachment of the trashed contact is missing. The one with parent -1, which has
        // no owner at all, still counts.
        EXPECT_EQ(live.Count(), 11);
        // Loading by owner kind replaces the eleven entries instead of adding to them.
        live.Load(itTask);
        ASSERT_EQ(live.Count(), 1);
        EXPECT_EQ(live[0]->idAttachment(), attachmentID(4));

        TLinkTable links;
        ItemLoadLinks(db, links, kTask);
        ASSERT_EQ(links.Count(), 2);
        EXPECT_EQ(links.At(links.IndexOfID(13)).Link, "notes/5");
        EXPECT_EQ(links.At(links.IndexOfID(14)).Link.size(), kLinkColumnBytes);

        TThreadParamList threads(db);
        threads.LoadAll();
        EXPECT_EQ(threads.Count(), 3);  // not the one of no service kind
        // The pointer belongs to the list, so `threads` has to outlive its use.
        const TThreadParam* calendar = threads.FindParam(101);
        ASSERT_NE(calendar, nullptr);
        // Login and password share one column, divided by a bar: "me|secret". Without a bar, as in
        // "bob" below, the password is empty.
        EXPECT_EQ(calendar->Login(), "me");
        EXPECT_EQ(calendar->Password(), "secret");
        // The stored text ends in CRLF, which must not produce a third, empty entry. Thread 102
        // uses a bare LF and no final line end, and also gives two entries. The lists no longer
        // show that difference, yet writing back has to reproduce it.
        EXPECT_EQ(calendar->Params(), (QStringList{"a=1", "b=2"}));
        // The stored Run value 3 has to answer for both occasions at once.
        EXPECT_TRUE(calendar->RunsOn(trOnStart) && calendar->RunsOn(trOnExit));
        EXPECT_EQ(calendar->Direction(), sdFromKivo);
        EXPECT_TRUE(calendar->ItemTypes().Contains(itContact) && calendar->ItemTypes().Contains(itTask));
        const TThreadParam* phone = threads.FindParam(102);
        ASSERT_NE(phone, nullptr);
        EXPECT_EQ(phone->Login(), "bob");
        EXPECT_EQ(phone->Password(), "");
        EXPECT_EQ(phone->Params(), (QStringList{"x", "y"}));
        // The column holds 2 here, which must read as false and still be written back as 2.
        EXPECT_FALSE(phone->DeleteItems());

        TTemplateList templates(db);
        templates.Load(ttToDo);
        // Templates 201 and 202; 203 has another type and is left out by this load.
        ASSERT_EQ(templates.Count(), 2);
        EXPECT_EQ(templates[0]->Name(), "Call");
        EXPECT_EQ(templates[0]->Lines(), (QStringList{"line1", "line2"}));
        EXPECT_TRUE(templates[0]->Default());
        EXPECT_EQ(templates[1]->Text(), "");
    }

    // Every row of the four tables read from `from` and written into `to` as a synchronisation
    // copies them: IDs, owners and change times kept.
    void copyRows(TDB& from, TDB& to) {
        TAttachmentList source(from);
        source.LoadAll(/*IncludeDeleted=*/true);
        TAttachmentList target(to);
        for (int i = 0; i < source.Count(); ++i) {
            // A new object gets an ID of its own at first; the full Assign has to replace it with
            // the source's, or the dumps differ.
            TAttachment* copy = target.AddNew();
            copy->Assign(*source[i], /*FullCopy=*/true);
            // Owner and change time are set explicitly after Assign, so that the target has the
            // source's values and no fresh stamp.
            copy->SetidParent(source[i]->idParent());
            copy->SetLastChanged(source[i]->LastChanged());
            copy->SetModified(true);
        }
        // No bytes were asked for with Data() here, so they have to reach the target through
        // Assign or Store. The source database must stay open until this is done.
        target.Store(/*InTransaction=*/false);

        for (int64_t owner : kLinkOwners) {
            // A fresh table for each owner, so that one owner's links are not saved again under
            // the next.
            TLinkTable links;
            ItemLoadLinks(from, links, owner);
            ItemSaveLinks(to, links, /*inTransaction=*/false, owner);
        }

        TThreadParamList threads(from);
        threads.LoadAll();
        TThreadParamList hidden(from);
        // LoadAll leaves out thread 104 because its SyncType is 0, but loading by ID finds it.
        // Without this second list the target would have three threads instead of four.
        hidden.Load(104);
        TThreadParamList threadCopies(to);
        for (const TThreadParamList* list : {&threads, &hidden})
            for (int i = 0; i < list->Count(); ++i) {
                TThreadParam* copy = threadCopies.AddNew();
                copy->Assign(*list->Get(i), /*FullCopy=*/true);
                // The flag has Store write the row even if Assign did not mark it as changed.
                copy->SetModified(true);
            }
        threadCopies.Store(/*InTransaction=*/false);

        TTemplateList templates(from);
        // Unlike Load(ttToDo), this takes all types, so template 203 with its null columns is
        // copied too.
        templates.LoadAll();
        TTemplateList templateCopies(to);
        for (int i = 0; i < templates.Count(); ++i) {
            TTemplate* copy = templateCopies.AddNew();
            copy->Assign(*templates[i], /*FullCopy=*/true);
            copy->SetModified(true);
        }
        templateCopies.Store(/*InTransaction=*/false);
    }

    // Every row loaded and written back over itself; half of the attachments with their bytes
    // loaded, half without.
    void storeBack(TDB& db) {
        TAttachmentList attachments(db);
        attachments.LoadAll(/*IncludeDeleted=*/true);
        for (int i = 0; i < attachments.Count(); ++i) {
            // Called only for its effect of loading the bytes. The attachments at odd positions
            // are stored without them, and Store must then leave the Data column as it is instead
            // of emptying it.
            if (i % 2 == 0)
                attachments[i]->Data();
            // Nothing was edited, so the flag is set by hand to have the rows written at all.
            attachments[i]->SetModified(true);
        }
        attachments.Store(/*InTransaction=*/false);
        for (int64_t owner : kLinkOwners) {
            TLinkTable links;
            ItemLoadLinks(db, links, owner);
            ItemSaveLinks(db, links, /*inTransaction=*/false, owner);
        }
        TThreadParamList threads(db);
        // Thread 104 is not in this list and is not rewritten. Its row is part of the comparison
        // all the same, so Store must not delete rows that the list does not hold.
        threads.LoadAll();
        for (int i = 0; i < threads.Count(); ++i)
            threads[i]->SetModified(true);
        threads.Store(/*InTransaction=*/false);
        TTemplateList templates(db);
        templates.LoadAll();
        for (int i = 0; i < templates.Count(); ++i)
            templates[i]->SetModified(true);
        templates.Store(/*InTransaction=*/false);
    }
};

TEST_P(StoredRowsRoundTripTest, RowsWrittenElsewhereLoadAndStoreBackByteForByte) {
    // The first round has no cipher, the second uses Twofish. Each round opens two new databases
    // under names of its own, so the second does not meet the files of the first.
    for (std::optional<TABSCryptoAlgorithm> cipher :
         {std::optional<TABSCryptoAlgorithm>(), std::optional(TABSCryptoAlgorithm::craTwofish_256)}) {
        SCOPED_TRACE(cipher ? "enciphered" : "plain");
        TDB written;
        TDB copied;
        open(written, cipher ? "written-enciphered.kivo" : "written.kivo", /*withRows=*/true, cipher);
        open(copied, cipher ? "copied-enciphered.kivo" : "copied.kivo", /*withRows=*/false, cipher);
        // Taken before the model has read or written a row; both comparisons below refer to this
        // dump.
        const std::string stored = rowsOf(written, kTables);
        // The lines are joined without a final line end, so 24 rows have 23 breaks. The check also
        // guards the comparisons: two empty dumps would be equal as well.
        ASSERT_EQ(std::count(stored.begin(), stored.end(), '\n') + 1, 12 + 5 + 4 + 3);

        checkLoadedValues(written);
        copyRows(written, copied);
        EXPECT_EQ(rowsOf(copied, kTables), stored);

        // Comes after copying, so that the copy is made from the rows as isql wrote them and not
        // from rows the model has already rewritten.
        storeBack(written);
        EXPECT_EQ(rowsOf(written, kTables), stored);
    }
}

KIVO_INSTANTIATE_BACKENDS(StoredRowsRoundTripTest);

}  // namespace
