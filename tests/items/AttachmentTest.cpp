// Attachments: the stored name forms, data on demand and in pieces, copies, deletions, the
// items' attachment lists, files written only under the last component of a name, and bad input
// refused with nothing lost.

#include "ItemsDatabase.h"
#include "db/DatabaseEncipherer.h"
#include "db/DatabaseError.h"
#include "items/AttachmentFileName.h"
#include "items/ItemID.h"
#include "items/TAttachmentList.h"
#include "items/TContactList.h"
#include "items/TTaskList.h"
#include "items/TToDoListInfoList.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

using namespace kivo;
using namespace kivo::test;

namespace {

// A stored name is a file name alone, a Content-ID alone, or both joined by a bar. The fault
// tables further down judge only the last component of a name, so a folder in front neither helps
// nor hurts.
TEST(AttachmentNameTest, StoredFormsAndFileNames) {
    const struct {
        QByteArray stored;
        QString fileName, cid;
    } forms[] = {
        {"report.pdf", "report.pdf", ""},
        {"cid:part1@x|logo.png", "logo.png", "cid:part1@x"},
        {"cid:only@x", "", "cid:only@x"},
        {"cid:a|b|c.txt", "b|c.txt", "cid:a"},           // split at the first bar
        {"name|with bar.txt", "name|with bar.txt", ""},  // no Content-ID: the bar is part of the name
        {"", "", ""},
    };
    // Each row is checked in both directions, so splitting and joining must stay exact inverses:
    // "cid:part1@x|logo.png" splits into "cid:part1@x" and "logo.png" and joins back to the same
    // bytes. The "cid:" prefix remains part of the Content-ID.
    for (const auto& f : forms) {
        SCOPED_TRACE(f.stored.toStdString());
        const TAttachmentNameParts parts = SplitStoredAttachmentName(f.stored);
        EXPECT_EQ(parts.FileName, f.fileName);
        EXPECT_EQ(parts.CID, f.cid);
        EXPECT_EQ(StoredAttachmentName(f.fileName, f.cid), f.stored);
    }

    for (const char* linked : {"C:\\Docs\\a.pdf", "/home/u/a.pdf", "sub/a.pdf", "d:a.pdf", "\\\\srv\\share\\a"})
        EXPECT_TRUE(HasFolderPart(linked)) << linked;
    // A colon counts as a drive only after a single leading letter: "d:a.pdf" above has a folder
    // part, while "1:a.pdf" and ":a" are plain names.
    for (const char* embedded : {"a.pdf", "1:a.pdf", "", ":a"})
        EXPECT_FALSE(HasFolderPart(embedded)) << embedded;

    const struct {
        QString name, written;
    } writable[] = {
        {"a.pdf", "a.pdf"},           {"../../etc/passwd", "passwd"}, {"C:\\Windows\\system32\\x.dll", "x.dll"},
        {"/abs/path/y.txt", "y.txt"}, {"D:z.txt", "z.txt"},           {"..\\..\\w.txt", "w.txt"},
    };
    // Both kinds of slash and a drive prefix are cut whatever the platform, so "D:z.txt" becomes
    // "z.txt" even where a colon is legal in a file name.
    for (const auto& w : writable)
        EXPECT_EQ(FileNameForWriting(w.name), w.written) << w.name.toStdString();
    // The fault is that of the last component: "folder/" and "C:" leave nothing and are Empty,
    // "a/.." leaves ".." and is Dots. U+202E, which reverses the display of the text after it,
    // counts as a control character although it is far outside the ASCII range.
    const struct {
        QString name;
        TFileNameFault fault;
    } refused[] = {
        {"", TFileNameFault::Empty},
        {"folder/", TFileNameFault::Empty},
        {"C:", TFileNameFault::Empty},
        {"..", TFileNameFault::Dots},
        {"a/..", TFileNameFault::Dots},
        {"C:\\x\\.", TFileNameFault::Dots},
        {QString("a") + QChar(9) + "b.txt", TFileNameFault::ControlCharacter},
        {QString("evil") + QChar(0x202E) + "txt.exe", TFileNameFault::ControlCharacter},
        {QString(256, 'n'), TFileNameFault::TooLong},
    };
    for (const auto& r : refused) {
        try {
            FileNameForWriting(r.name);
            // ADD_FAILURE records the failure without leaving the test, so the remaining names are
            // still tried.
            ADD_FAILURE() << "accepted: " << r.name.toStdString();
        } catch (const EAttachmentFileName& error) {
            EXPECT_EQ(error.fault(), r.fault) << r.name.toStdString();
        }
    }
    // For display a control character is replaced rather than refused, so this call gives "a?b"
    // where FileNameForWriting would throw.
    EXPECT_EQ(PrintableAttachmentName(QString("a") + QChar(7) + "b"), "a?b");
}

// Gives each test a database with two contacts that can own attachments, so a copy from one to the
// other can be counted by idParent.
class AttachmentTest : public ItemsDatabaseTest {
protected:
    void SetUp() override {
        ItemsDatabaseTest::SetUp();
        // A skip or fatal failure in the base class only returns from the base SetUp. Without this
        // check the inserts below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("insert into Contacts (idContact,ReadAccess,WriteAccess) values(%1,-1,-1)").arg(kContact));
        exec(QStringLiteral("insert into Contacts (idContact,ReadAccess,WriteAccess) values(%1,-1,-1)").arg(kOther));
    }

    // The returned pointer belongs to the list. Take the item from the list again after a Load, as
    // that fills the list anew.
    TAttachment* addStored(TAttachmentList& list, const QString& name, const QByteArray& data) {
        TAttachment* attachment = list.AddNew();
        attachment->SetFileName(name);
        attachment->SetData(data);
        attachment->Store(/*InTransaction=*/false);
        return attachment;
    }

    // The filter is pasted into the where clause as it stands; the default condition is true for
    // every row and so counts the whole table.
    int rows(const QString& filter = QStringLiteral("1=1")) {
        return readInt(QStringLiteral("select count(*) from Attachments where ") + filter);
    }

    static constexpr int64_t kContact = 1001;
    static constexpr int64_t kOther = 1002;
};

TEST_P(AttachmentTest, DataComesOnDemandAndANameChangeKeepsTheStoredBytes) {
    // The length is given because the first byte is zero and would otherwise end the literal. Ten
    // bytes repeated 1000 times make 10,000, with values that any treatment as text would damage.
    const QByteArray bytes = QByteArray("\x00\x01payload\xFF", 10).repeated(1000);
    {
        // This list lives only in the inner block, so what follows has to come from the database
        // and not from objects still in memory.
        TAttachmentList list(db_, kContact);
        TAttachment* attachment = list.AddNew();
        attachment->SetFileName("a.bin");
        attachment->SetCID("cid:x@y");
        attachment->SetData(bytes);
        attachment->Store(/*InTransaction=*/false);
        EXPECT_FALSE(attachment->Modified());
    }
    TAttachmentList list(db_, kContact);
    // Without the data, a load still brings the name and the size, so Size() is right while
    // DataLoaded() is false.
    list.Load(/*LoadData=*/false);
    ASSERT_EQ(list.Count(), 1);
    TAttachment* loaded = list[0];
    EXPECT_EQ(loaded->StoredName(), "cid:x@y|a.bin");
    EXPECT_EQ(loaded->Size(), bytes.size());
    EXPECT_FALSE(loaded->DataLoaded());
    // One lookup serves both halves of the name: the item is found by its file name as well as by
    // its Content-ID.
    EXPECT_EQ(list.IndexOfItem(QStringLiteral("a.bin")), 0);
    EXPECT_EQ(list.IndexOfItem(QStringLiteral("cid:x@y")), 0);

    // Renamed without its bytes loaded: the update leaves the data column alone.
    const double before = loaded->LastChanged();
    loaded->SetFileName("b.bin");
    EXPECT_TRUE(loaded->Modified());
    // Not strictly greater, because the clock may not have moved between the load and the rename.
    EXPECT_GE(loaded->LastChanged(), before);
    loaded->Store(/*InTransaction=*/false);
    // A fresh list reads the row back. Had the update written the data that was never loaded, the
    // bytes would be gone here.
    TAttachmentList again(db_, kContact);
    again.Load(/*LoadData=*/true);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_TRUE(again[0]->DataLoaded());
    EXPECT_EQ(again[0]->FileName(), "b.bin");
    EXPECT_EQ(again[0]->CID(), "cid:x@y");
    EXPECT_EQ(again[0]->Data(), bytes);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(list[0]->StoreDataToStream(out), bytes.size());
    EXPECT_EQ(out.data(), bytes);
}

TEST_P(AttachmentTest, CopiesTakeTheirSourcesBytesAndListCopiesGetNewIDs) {
    TAttachmentList source(db_, kContact);
    addStored(source, "one.txt", "first");
    addStored(source, "two.txt", QByteArray(70000, 'z'));
    source.Load(/*LoadData=*/false);  // the bytes stay in the database

    TAttachmentList copies(db_, kOther);
    copies.Assign(source);
    ASSERT_EQ(copies.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        // The size is known at once, but the new IDs make the copies rows of their own, so storing
        // them cannot overwrite the source.
        EXPECT_NE(copies[i]->idAttachment(), source[i]->idAttachment());
        EXPECT_EQ(copies[i]->Size(), source[i]->Size());
    }
    // The source list was loaded without data, so the bytes of the copies have to be fetched from
    // its rows by the time this store ends.
    copies.Store(/*InTransaction=*/false);
    TAttachmentList stored(db_, kOther);
    stored.Load(/*LoadData=*/true);
    ASSERT_EQ(stored.Count(), 2);
    // Looked up by name, since the order in which a load returns the rows is not relied on.
    EXPECT_EQ(stored[stored.IndexOfItem(QStringLiteral("one.txt"))]->Data(), "first");
    EXPECT_EQ(stored[stored.IndexOfItem(QStringLiteral("two.txt"))]->Data(), QByteArray(70000, 'z'));
    EXPECT_EQ(rows(), 4);

    TAttachmentList single(db_, kOther);
    // A full copy of a single attachment keeps the source's ID, unlike the list copy above. It is
    // not stored here, as that ID already has a row.
    single.AddNew()->Assign(*source[0], /*FullCopy=*/true);
    EXPECT_EQ(single[0]->idAttachment(), source[0]->idAttachment());
}

TEST_P(AttachmentTest, EmbeddedPicturesAndInvitations) {
    TAttachmentList list(db_, kContact);
    list.AddNew()->SetFileName("contract.pdf");
    list.AddNew()->SetCID("cid:pic1");
    TAttachment* picture = list.AddNew();
    picture->SetCID("cid:pic2");
    picture->SetFileName("pic2.png");
    // Only contract.pdf counts. An attachment with a Content-ID is an embedded picture, even when
    // it has a file name too, like pic2.png.
    EXPECT_EQ(list.RealAttachmentsCount(), 1);

    TAttachment* reply = list.AddNew();
    reply->SetFileName("reply.ics");
    // Names Ann as attendee, but the method is REPLY, so it is no invitation.
    reply->SetData("BEGIN:VCALENDAR\r\nMETHOD:REPLY\r\nATTENDEE;CN=Ann:mailto:ann@example.com\r\n");
    TAttachment* request = list.AddNew();
    request->SetFileName("Invite.ICS");
    request->SetData(
        "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nATTENDEE;CN=Ann;ROLE=REQ-PARTICIPANT:mailto:an\r\n"
        " n@Example.com\r\nEND:VCALENDAR\r\n");
    TAttachment* text = list.AddNew();
    text->SetFileName("request.txt");
    text->SetData("METHOD:REQUEST\nATTENDEE:mailto:ann@example.com\n");
    EXPECT_FALSE(reply->IsInviteFor("ann@example.com"));
    EXPECT_TRUE(request->IsInviteFor("ANN@example.com"));  // folded line joined, case ignored
    EXPECT_FALSE(request->IsInviteFor("bob@example.com"));
    EXPECT_FALSE(text->IsInviteFor("ann@example.com"));  // not a calendar file
    // The reply comes earlier in the list and is passed over. The result is the list's own item,
    // not a copy, and null when nobody by that address is invited.
    EXPECT_EQ(list.GetInviteFor("ann@example.com"), request);
    EXPECT_EQ(list.GetInviteFor("bob@example.com"), nullptr);
}

TEST_P(AttachmentTest, LoadsByIDsAndDeletes) {
    TAttachmentList list(db_, kContact);
    const int64_t first = addStored(list, "a", "1")->idAttachment();
    const int64_t second = addStored(list, "b", "2")->idAttachment();
    TAttachmentList some(db_);
    some.Load(QStringLiteral("%1, 99, %2").arg(first).arg(second));  // 99 has no row
    EXPECT_EQ(some.Count(), 2);
    // Text that is not a list of IDs must be refused as a whole; pasted into a where clause, this
    // one would match every row.
    EXPECT_THROW(some.Load(QStringLiteral("%1) or (1=1").arg(first)), EKivoError);
    EXPECT_EQ(some.Count(), 2);  // refused before anything was cleared or read

    some.DeleteItem(first, /*InTransaction=*/false);
    some.DeleteItem(12345, /*InTransaction=*/false);  // not in the list: nothing
    EXPECT_EQ(some.Count(), 1);
    EXPECT_EQ(rows(), 1);
    db_.StartTransaction(1);
    // Delete takes an index, DeleteItem an ID. With InTransaction true the deletion is left for
    // the caller to commit or roll back.
    some.Delete(0, /*InTransaction=*/true);
    db_.RollbackTransaction(1);  // the caller's transaction decides
    EXPECT_EQ(rows(), 1);
    // The rollback restores the row in the table, not the item in the list, so the list is read
    // again before the next deletion.
    some.Load(QString::number(second));
    some.Delete(0, /*InTransaction=*/false);
    EXPECT_EQ(rows(), 0);
}

TEST_P(AttachmentTest, ANameTooLongForItsColumnIsRefusedAndNothingIsWritten) {
    TAttachmentList list(db_, kContact);
    addStored(list, QString(400, 'n'), "fits");
    TAttachment* tooLong = list.AddNew();
    // This name has 400 characters, as many as the one that fits, but the last takes two bytes in
    // UTF-8: 399 + 2 = 401. The limit counts bytes, not characters.
    tooLong->SetFileName(QString(399, 'n') + QChar(0xE9));  // 401 bytes in UTF-8
    tooLong->SetData("lost?");
    try {
        tooLong->Store(/*InTransaction=*/false);
        FAIL() << "a 401-byte name was stored";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains("FILENAME", Qt::CaseInsensitive)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QString::number(tooLong->idAttachment())));
    }
    EXPECT_TRUE(tooLong->Modified());  // still to be written
    EXPECT_EQ(rows(), 1);
}

TEST_P(AttachmentTest, FilesAreWrittenUnderTheLastComponentOfTheNameOnly) {
    TempFolder folder;
    TAttachmentList list(db_, kContact);
    TAttachment* attachment = addStored(list, "../../outside/Report.txt", "report body");
    list.Load(/*LoadData=*/false);
    // The load refilled the list, so the pointer from addStored must not be used any more.
    attachment = list[0];

    // Given a folder, the method appends the last component of the stored name and returns the
    // full path. The stored name itself keeps its "../../outside/" part.
    const QString written = attachment->StoreToFile(folder.path());
    EXPECT_EQ(written, QDir(folder.path()).filePath("Report.txt"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "report body");
    EXPECT_THROW(attachment->StoreToFile(folder.path() + "/"), EKivoError);  // never over a file

    attachment->SetFileName("C:\\x\\..");
    EXPECT_THROW(attachment->StoreToFile(folder.path()), EAttachmentFileName);
    // A path the caller chose is written as given.
    const QString chosen = folder.file("chosen.bin");
    // Works although the attachment's own name still ends in "..": with a full path from the
    // caller, that name is not used.
    EXPECT_EQ(attachment->StoreToFile(chosen), chosen);

    // In from a file, in pieces, and back.
    TAttachment* fromFile = list.AddNew();
    // Takes the last component of the path as the name and writes the row itself, so the
    // attachment is unmodified without a call to Store.
    fromFile->StoreFromFile(chosen);
    EXPECT_EQ(fromFile->FileName(), "chosen.bin");
    EXPECT_FALSE(fromFile->Modified());
    TAttachmentList reread(db_);
    reread.Load(QString::number(fromFile->idAttachment()));
    ASSERT_EQ(reread.Count(), 1);
    EXPECT_EQ(reread[0]->Data(), "report body");
    EXPECT_THROW(fromFile->StoreFromFile(folder.file("missing")), EKivoError);

    // The user's own look at a linked file: its size on this disk.
    TAttachment* linked = list.AddNew();
    // A name with a folder part makes the attachment a link. Size() counts stored bytes and is 0,
    // while LinkedFileSize() asks the disk and gets 11; a file that is gone gives 0, not an error.
    linked->SetFileName(chosen);
    EXPECT_TRUE(linked->IsLinkedFile());
    EXPECT_EQ(linked->Size(), 0);
    EXPECT_EQ(linked->LinkedFileSize(), QByteArray("report body").size());
    linked->SetFileName(folder.file("gone.bin"));
    EXPECT_EQ(linked->LinkedFileSize(), 0);
}

TEST_P(AttachmentTest, ItemsGetTheirAttachmentListsByKindAndOwner) {
    constexpr int64_t master = 216172782113783809;
    constexpr int64_t occurrence = master + 1;
    // The single arg fills both places marked %1, so the master task is its own parent.
    exec(QStringLiteral("insert into Tasks (idTask,idParent,ReadAccess,WriteAccess,Repeating) values(%1,%1,-1,-1,1)")
             .arg(master));
    exec(QStringLiteral("insert into Tasks (idTask,idParent,ReadAccess,WriteAccess,Repeating) values(%1,%2,-1,-1,1)")
             .arg(occurrence)
             .arg(master));
    TTaskList tasks(db_, rights_);
    tasks.LoadAll();
    ASSERT_EQ(tasks.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(tasks[i]->Attachments(), nullptr);
        EXPECT_EQ(tasks[i]->Attachments()->idParent(), master);  // occurrences share the series'
    }

    TContactList contacts(db_, rights_, /*Group=*/false);
    contacts.LoadAll();
    TKivoItem* contact = contacts.FindItem(kContact);
    ASSERT_NE(contact, nullptr);
    TAttachment* attachment = contact->Attachments()->AddNew();
    attachment->SetFileName("photo.jpg");
    attachment->SetData("jpeg");
    contact->SetTags("family");
    contact->Store(/*InTransaction=*/false);  // the item's store writes its attachments
    EXPECT_EQ(rows(QStringLiteral("idParent=%1").arg(kContact)), 1);
    EXPECT_EQ(contact->AttachmentNames(), "photo.jpg");

    TToDoListInfoList toDoLists(db_, rights_);
    // Callers have to check for null before using the list of an item whose kind they don't know.
    EXPECT_EQ(toDoLists.AddNew()->Attachments(), nullptr);  // a kind without attachments
}

TEST_P(AttachmentTest, ACancelledCopyWritesNothing) {
    TAttachmentList source(db_, kContact);
    addStored(source, "big.bin", QByteArray(3 * kBlobPieceSize, 'b'));
    source.Load(/*LoadData=*/false);
    TAttachmentList target(db_, kOther);
    TAttachment* copy = target.AddNew();
    copy->SetFileName("big.bin");
    int pieces = 0;
    // The callback returns true on its first call (1 < 2) and false on its second (2 < 2), so the
    // copy stops midway through its three pieces. Nothing of it may remain in the table, and the
    // target stays modified so that it can be tried again.
    EXPECT_THROW(source[0]->StoreDataToAttachment(*copy, /*InTransaction=*/false,
                                                  [&](int64_t, int64_t) { return ++pieces < 2; }),
                 EKivoCancelled);
    EXPECT_EQ(rows(QStringLiteral("idParent=%1").arg(kOther)), 0);
    EXPECT_TRUE(copy->Modified());
    source[0]->StoreDataToAttachment(*copy, /*InTransaction=*/false);
    EXPECT_EQ(rows(QStringLiteral("idParent=%1").arg(kOther)), 1);
}

KIVO_INSTANTIATE_EMBEDDED(AttachmentTest);

// Both backends, a plain and an enciphered database: what one holds arrives in the other in
// pieces, never through memory as a whole, and reads back as the same bytes.
class AttachmentCopyTest : public BackendTest {};

TEST_P(AttachmentCopyTest, BytesTravelBetweenAPlainAndAnEncipheredDatabaseInBothDirections) {
    TDB plain;
    TDB enciphered;
    for (TDB* db : {&plain, &enciphered}) {
        const QString name = location().newDatabase(db == &plain ? "plain.kivo" : "enciphered.kivo");
        location().setLogin(*db);
        db->Open(name);
        db->ExecWriteSQL(1, "insert into Contacts (idContact,ReadAccess,WriteAccess) values(1001,-1,-1)", false);
    }
    // Enciphered after the contact is inserted but before there are attachments, so each
    // attachment here is written to an already enciphered database.
    EncipherDatabase(enciphered, "data password", TABSCryptoAlgorithm::craDES_Triple);
    // 20 x 50,000 + 4 = 1,000,004 bytes, which is not a multiple of the cipher's 8-byte block, so
    // the last block is incomplete and the exact length has to survive.
    const QByteArray bytes = QByteArray("0123456789abcdefghij").repeated(50000) + "tail";
    // The order matters: the first pass puts the row into the enciphered database, and the second
    // pass uses that row as its source.
    for (TDB* from : {&plain, &enciphered}) {
        TDB* to = from == &plain ? &enciphered : &plain;
        SCOPED_TRACE(from == &plain ? "plain to enciphered" : "enciphered to plain");
        TAttachmentList source(*from, 1001);
        if (from == &plain) {
            TAttachment* original = source.AddNew();
            original->SetFileName("C:\\Docs\\shared.bin");
            original->SetData(bytes);
            original->Store(/*InTransaction=*/false);
        }
        source.Load(/*LoadData=*/false);
        ASSERT_EQ(source.Count(), 1);
        TAttachmentList target(*to, 1001);
        target.Load(/*LoadData=*/false);
        // The first pass adds a new attachment. In the second, the plain database still holds the
        // original, so its row is overwritten and the count stays at one.
        TAttachment* copy = target.Empty() ? target.AddNew() : target[0];
        copy->SetStoredName(source[0]->StoredName());
        // Set after the name, because a name change can move the time forward, and before the data
        // is stored, because that call writes the row with both.
        copy->SetLastChanged(source[0]->LastChanged());
        source[0]->StoreDataToAttachment(*copy, /*InTransaction=*/false);

        TAttachmentList reread(*to, 1001);
        reread.Load(/*LoadData=*/false);
        ASSERT_EQ(reread.Count(), 1);
        EXPECT_EQ(reread[0]->FileName(), "C:\\Docs\\shared.bin");
        EXPECT_EQ(reread[0]->LastChanged(), source[0]->LastChanged());
        EXPECT_EQ(reread[0]->Size(), bytes.size());
        EXPECT_EQ(reread[0]->Data(), bytes);
    }
}

KIVO_INSTANTIATE_BACKENDS(AttachmentCopyTest);

}  // namespace
