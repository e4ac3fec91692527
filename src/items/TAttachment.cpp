/*
 * Holds one attachment row and moves its bytes between the database, files, streams and other
 * attachments. The bytes are looked for first in FData, then in the row that FDataFrom names, then
 * in the attachment's own row. Changes to the content set Modified; the storing methods end in
 * writeRow, which picks insert or update by IsStored and clears Modified after its commit.
 * DeclaredRow describes the columns for both LoadFromQuery and writeRow.
 */
#include "items/TAttachment.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/AttachmentFileName.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TAttachmentList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <functional>

namespace kivo {

namespace {

const QString kDataColumn = QStringLiteral("Data");
const QString kDataSQL = QStringLiteral("select Data from AttachmentFullView where idAttachment=:P0");

bool endsWithSeparator(const QString& path) {
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator());
}

// The lines of a calendar text with continuation lines (starting with a blank) joined to the line
// before them, without that blank.
QStringList unfoldedLines(const QString& text) {
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // "ATTENDEE:mailto:jo" followed by " e@x" becomes "ATTENDEE:mailto:joe@x", so an address
        // broken over two lines is still found. A blank at the start of the very first line has
        // nothing to join and stays.
        if (line.startsWith(QLatin1Char(' ')) && !lines.isEmpty())
            lines.last() += line.mid(1);
        else
            lines << line;
    }
    return lines;
}

}  // namespace

TAttachment::TAttachment(TAttachmentList& list) : FList(&list) {
    FidAttachment = CreateID(itAttachment);
    // Remembering the drawn ID lets IsStored answer false without a query while the attachment
    // still has it and has not been written.
    FDrawnID = FidAttachment;
    FidParent = list.idParent();
    FLastChanged = NowDayCount();
}

TDB& TAttachment::DB() const {
    return FList->DB();
}

void TAttachment::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

void TAttachment::SetidAttachment(int64_t value) {
    if (value == FidAttachment)
        return;
    FidAttachment = value;
    // What was known about a row belonged to the old ID, so IsStored has to find out again for the
    // new one.
    FIsStored = false;
}

void TAttachment::SetLastChanged(double value) {
    if (value == FLastChanged)
        return;
    FLastChanged = value;
    FModified = true;
}

QString TAttachment::FileName() const {
    return SplitStoredAttachmentName(FStoredName).FileName;
}

QString TAttachment::CID() const {
    return SplitStoredAttachmentName(FStoredName).CID;
}

void TAttachment::SetFileName(const QString& value) {
    // Both parts live in the one stored name, so setting one rebuilds the whole from the new part
    // and the current other one. SetCID does the same the other way round.
    ChangeContent(FStoredName, StoredAttachmentName(value, CID()));
}

void TAttachment::SetCID(const QString& value) {
    ChangeContent(FStoredName, StoredAttachmentName(FileName(), value));
}

bool TAttachment::IsLinkedFile() const {
    return HasFolderPart(FileName());
}

int64_t TAttachment::LinkedFileSize() const {
    const QFileInfo file(FileName());
    return file.isFile() ? file.size() : 0;
}

int64_t TAttachment::Size() const {
    return FData ? FData->size() : FStoredSize;
}

// The result is a reference to FData or to a static empty array, so a caller must not hold it
// across a call that replaces or drops the bytes.
const QByteArray& TAttachment::Data() {
    static const QByteArray none;
    if (FData)
        return *FData;
    // Nothing to read: nothing is held either, so that a store still writes no data.
    if (!FDataFrom.db && !IsStored())
        return none;
    const TDataOrigin origin = FDataFrom.db ? FDataFrom : TDataOrigin{&DB(), FidAttachment};
    TSQL* query = origin.db->PrepareReadSQL(kDataSQL);
    TSQLCloser closer(query);
    query->SetInt64(0, origin.idAttachment);
    query->ExecQuery();
    // A missing row counts as loaded and empty, so later calls do not query again. From here on
    // DataLoaded is true, and a store of a modified attachment writes the data column too.
    FData = query->Eof() ? QByteArray() : query->AsRawBytes(0);
    FDataFrom = {};
    return *FData;
}

void TAttachment::SetData(const QByteArray& value) {
    FData = value;
    FDataFrom = {};
    MarkChanged();
}

bool TAttachment::IsStored() {
    if (FIsStored)
        return true;
    if (FidAttachment == FDrawnID)
        return false;
    // A found row is remembered; a miss is not, so a row that appears later is still found by the
    // next call.
    FIsStored =
        DB().ReadFieldAsInt64(QStringLiteral("select idAttachment from AttachmentNameView where idAttachment=:P0"),
                              FidAttachment) == FidAttachment;
    return FIsStored;
}

bool TAttachment::IsInviteFor(const QString& email) {
    static const QStringList kCalendarSuffixes = {QStringLiteral("ics"), QStringLiteral("ical"), QStringLiteral("ifb"),
                                                  QStringLiteral("icalendar"), QStringLiteral("vcs")};
    // The suffix is checked before Data(), so other kinds of file cause no read of their bytes. An
    // empty address is refused because every line contains the empty string.
    if (email.isEmpty() || !kCalendarSuffixes.contains(QFileInfo(FileName()).suffix(), Qt::CaseInsensitive))
        return false;
    bool request = false;
    bool attendee = false;
    for (const QString& line : unfoldedLines(QString::fromUtf8(Data()))) {
        if (line.startsWith(QLatin1String("METHOD:REQUEST")))
            request = true;
        else if (line.startsWith(QLatin1String("ATTENDEE")) && line.contains(email, Qt::CaseInsensitive))
            attendee = true;
    }
    return request && attendee;
}

void TAttachment::Assign(const TAttachment& source, bool FullCopy) {
    FStoredName = source.FStoredName;
    FData = source.FData;
    if (source.FData)
        FDataFrom = {};
    else if (source.FDataFrom.db)
        FDataFrom = source.FDataFrom;
    else if (source.FIsStored)
        FDataFrom = {&source.DB(), source.FidAttachment};
    else
        FData.reset();  // the source holds nothing: neither does the copy
    // Size() gives the length without loading the bytes, so the copy can report it before it is
    // stored.
    FStoredSize = source.Size();
    DeclaredRow().CopyNulls(source, *this);
    FModified = true;
    if (FullCopy) {
        SetidAttachment(source.FidAttachment);
        FModified = source.FModified;
    }
}

void TAttachment::LoadDataFromStream(QIODevice& stream) {
    SetData(stream.readAll());
}

void TAttachment::LoadDataFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EKivoError(QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
    // The name changes once the file is open, so a path that cannot be opened leaves the
    // attachment as it was.
    SetFileName(QFileInfo(path).fileName());
    LoadDataFromStream(file);
}

// Stored bytes go straight to the stream and are not kept in FData, so a large attachment can be
// exported without holding it in memory. Bytes already in memory are written in one call, without
// progress, and a short write is an error.
int64_t TAttachment::StoreDataToStream(QIODevice& stream, const TBlobProgress& progress) {
    if (FData) {
        if (stream.write(*FData) != FData->size())
            throw EKivoError(QStringLiteral("Writing the data failed: %1").arg(stream.errorString()));
        return FData->size();
    }
    if (!FDataFrom.db && !IsStored())
        return 0;
    const TDataOrigin origin = FDataFrom.db ? FDataFrom : TDataOrigin{&DB(), FidAttachment};
    TSQL* query = origin.db->PrepareReadSQL(kDataSQL);
    TSQLCloser closer(query);
    query->SetInt64(0, origin.idAttachment);
    query->ExecQuery();
    return query->Eof() ? 0 : TDB::ReadBlob(*query, 0, stream, progress);
}

void TAttachment::StoreDataToAttachment(TAttachment& target, bool InTransaction, const TBlobProgress& progress) {
    if (&target == this)
        return;
    if (FData) {
        target.FData = FData;
        target.FDataFrom = {};
    } else if (FDataFrom.db || IsStored()) {
        // Store prefers bytes in memory to an origin, so the target's old ones must go or they
        // would be written instead of these.
        target.FData.reset();
        target.FDataFrom = FDataFrom.db ? FDataFrom : TDataOrigin{&DB(), FidAttachment};
    } else {
        // An empty value, not a missing one: with no bytes and no origin, Store would take the
        // target for a mere change of name and leave the old bytes in its row.
        target.FData = QByteArray();
        target.FDataFrom = {};
    }
    // A NULL stays NULL, an empty value empty.
    const int data = DeclaredRow().IndexOf(kDataColumn);
    // FIsStored is up to date where it matters here: without bytes or an origin, the branches
    // above have just called IsStored().
    target.FRowNulls.Set(data, FRowNulls.Test(data) || (!FData && !FDataFrom.db && !FIsStored));
    target.FStoredSize = Size();
    // Store returns at once for an unmodified attachment, so the flag is needed even when just the
    // bytes differ.
    target.FModified = true;
    target.Store(InTransaction, progress);
}

QString TAttachment::StoreToFile(const QString& path, const TBlobProgress& progress) {
    const QFileInfo info(path);
    if (info.isDir() || endsWithSeparator(path)) {
        // The name comes from the database: its last component only, and never over a file.
        const QString target = QDir(path).filePath(FileNameForWriting(FileName()));
        // NewOnly makes the open itself fail when the file exists, leaving no gap between a check
        // and the creation. The file is therefore new, and removing it after a failure cannot
        // delete earlier content.
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EKivoError(QStringLiteral("The file %1 cannot be written: %2").arg(target, file.errorString()));
        try {
            StoreDataToStream(file, progress);
            if (!file.flush())
                throw EKivoError(QStringLiteral("The file %1 cannot be written: %2").arg(target, file.errorString()));
        } catch (...) {
            file.close();
            file.remove();
            throw;
        }
        return target;
    }
    // QSaveFile writes to a temporary file and replaces `path` in commit(). An exception from the
    // copying leaves before that, and the existing file keeps its content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EKivoError(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    StoreDataToStream(file, progress);
    if (!file.commit())
        throw EKivoError(QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    return path;
}

void TAttachment::StoreFromFile(const QString& path, const TBlobProgress& progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EKivoError(QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
    SetFileName(QFileInfo(path).fileName());
    StoreDataFromStream(file, /*InTransaction=*/false, progress);
}

void TAttachment::StoreDataFromStream(QIODevice& stream, bool InTransaction, const TBlobProgress& progress) {
    // Kept to be put back if the write fails, so the attachment still has its former bytes or
    // origin. LastChanged and Modified keep their new values in that case.
    const std::optional<QByteArray> data = FData;
    const TDataOrigin from = FDataFrom;
    // The incoming bytes replace the held ones. Data() reads them back from the row when they are
    // next needed.
    FData.reset();
    FDataFrom = {};
    FLastChanged = NowDayCount();
    FModified = true;
    int64_t written = 0;
    try {
        writeRow(InTransaction,
                 [&](TSQL& statement, int param) { written = TDB::WriteBlob(stream, statement, param, progress); });
    } catch (...) {
        FData = data;
        FDataFrom = from;
        throw;
    }
    FStoredSize = written;
}

void TAttachment::Store(bool InTransaction, const TBlobProgress& progress) {
    if (!FModified)
        return;
    // Streaming is needed just for a copy whose bytes still lie in another row. Bytes in memory
    // are bound by the row declaration, and with neither, writeRow leaves an existing row's data
    // alone or inserts NULL.
    if (FData || !FDataFrom.db) {
        writeRow(InTransaction, {});
        return;
    }
    const TDataOrigin origin = FDataFrom;
    TBlobCopied copied;
    writeRow(InTransaction, [&](TSQL& statement, int param) {
        TSQL* source = origin.db->PrepareReadSQL(kDataSQL);
        TSQLCloser closer(source);
        source->SetInt64(0, origin.idAttachment);
        source->ExecQuery();
        if (source->Eof())
            statement.SetNull(param);  // the source row is gone: no bytes to copy
        else
            copied = TDB::CopyBlob(*source, 0, statement, param, progress);
    });
    // The bytes now lie in this attachment's own row. A failed write does not get here, so the
    // origin stays and the store can be repeated.
    FDataFrom = {};
    FStoredSize = copied.Bytes;
}

int64_t TAttachment::OwnerForStore() const {
    return FList->idParent() != 0 ? FList->idParent() : FidParent;
}

void TAttachment::writeRow(bool InTransaction, const std::function<void(TSQL& statement, int param)>& bindData) {
    TDB& db = DB();
    TOwnTransaction transaction(db, InTransaction);
    const bool exists = IsStored();
    FidParent = OwnerForStore();
    const RowDeclaration<TAttachment>& row = DeclaredRow();
    // A name changed without the bytes loaded or given: the stored bytes stay as they are.
    static const QStringList kWithoutData = {QStringLiteral("idParent"), QStringLiteral("LastChanged"),
                                             QStringLiteral("FileName")};
    // Renaming a stored attachment whose bytes were not loaded takes this path: the update sets
    // owner, time and name. A full update would bind NULL for the data, since FData is empty, and
    // erase the stored bytes.
    const bool keepData = exists && !FData && !bindData;
    const RowStatement which = exists ? RowStatement::Update : RowStatement::Insert;
    StatementHold statement = db.PrepareWriteSQL(1, keepData ? row.UpdateColumnsSQL(kWithoutData) : row.SQL(which));
    if (keepData)
        row.WriteColumns(*this, *statement, kWithoutData);
    else
        row.Write(*this, *statement, which);
    try {
        // Runs after row.Write, which binds NULL for the data while FData is empty; the streamed
        // value then takes the place of that NULL. The position depends on the statement, as
        // insert and update may number their parameters differently.
        if (bindData)
            bindData(*statement, row.ParamPosition(which, kDataColumn));
        statement->ExecQuery();
    } catch (const EDatabaseError& error) {
        throw namingAttachment(error);
    }
    transaction.commit();
    // Set after the commit, so an exception before it leaves Modified set and the next Store tries
    // again.
    FIsStored = true;
    FModified = false;
}

QString TAttachment::DescribeForError() const {
    // The name is put in last, so a "%1" inside it is not taken for a place marker.
    return QStringLiteral("attachment %1 \"%2\"")
        .arg(FidAttachment)
        .arg(PrintableAttachmentName(QString::fromUtf8(FStoredName)));
}

EDatabaseError TAttachment::namingAttachment(const EDatabaseError& error) const {
    return error.withMessage(error.message() + QStringLiteral("\nAttachment: ") + DescribeForError());
}

const RowDeclaration<TAttachment>& TAttachment::DeclaredRow() {
    using Column = RowColumns<TAttachment>;
    using Cells = Column::Cells;
    using Values = Column::Values;
    // The data is loaded as its length; its bytes come on demand.
    static const auto dataColumn = [] {
        RowEntry<TAttachment> entry = Column::Custom<TAttachment>(
            {kDataColumn}, RowRole::Stored,
            [](TAttachment& a, Cells cells) { a.FStoredSize = cells[0].IsNull() ? 0 : cells[0].AsInt64(); },
            [](TAttachment& a, Values values) {
                if (a.FData)
                    values[0].SetRawBytes(*a.FData);
                else
                    values[0].SetNull();  // bound apart (a blob written in pieces), or none
            });
        // Selecting the length fills FStoredSize without fetching the bytes, so lists of
        // attachments load without their content.
        entry.SelectAs = QStringLiteral("char_length(Data)");
        return entry;
    };
    static const RowDeclaration<TAttachment> row(
        &TAttachment::FRowNulls, {.Table = QStringLiteral("AttachmentEditView")},
        {{Column::Int64("idAttachment", &TAttachment::FidAttachment, RowRole::Key),
          Column::Int64("idParent", &TAttachment::FidParent),
          Column::DateTime("LastChanged", &TAttachment::FLastChanged),
          Column::Bytes("FileName", &TAttachment::FStoredName), dataColumn()},
         // What the full view adds about the owner.
         {Column::Custom<TAttachment>(
              {QStringLiteral("ItemType")}, RowRole::ReadOnly,
              [](TAttachment& a, Cells cells) { a.FOwnerKind = cells[0].IsNull() ? -1 : cells[0].AsInteger(); }, {}),
          Column::Int16("idEditor", &TAttachment::FOwnerEditor, RowRole::ReadOnly),
          Column::AccessMask("WriteAccess", &TAttachment::FOwnerWriteAccess, RowRole::ReadOnly),
          Column::Int16("Status", &TAttachment::FOwnerStatus, RowRole::ReadOnly)}});
    return row;
}

void TAttachment::LoadFromQuery(const TSQL& query, bool withData) {
    const RowDeclaration<TAttachment>& row = DeclaredRow();
    row.Read(*this, query);
    // Bytes or an origin held from before belong to the former content and would otherwise hide
    // those of the row just read.
    FData.reset();
    FDataFrom = {};
    if (withData) {
        // The data comes directly after the declared columns, so a query used with `withData` must
        // append it there. NULL is held as empty bytes and counts as loaded.
        const int column = row.LoadedCount();
        FData = query.IsNull(column) ? QByteArray() : query.AsRawBytes(column);
    }
    FIsStored = true;
    FModified = false;
}

}  // namespace kivo
