#pragma once
// TReminder: one alarm of a task, a to-do or a contact date field (a row of "Reminders", written
// through "ReminderEditView"): when it shows, the sound, the message and a program to run.
// Program paths and sound files are carried as data; this program never runs or plays them.
//
// Ownership: belongs to a TReminderList or to the object that made it; the parent item is not
// owned. A change through a setter is a change of the parent item (its LastChanged is stamped).
// Errors: EDatabaseError. Thread: the parent item's TDB thread.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"

#include <QString>
#include <cstdint>

namespace kivo {

class TDB;
class TKivoItem;
class TSQL;
class TReminder;

// The row declarations of reminders (db/RowDeclaration.h).
using ReminderRow = RowDeclaration<TReminder>;

class TReminder : public ChangeTracked<TReminder> {
public:
    // A random ID and no time.
    explicit TReminder(TKivoItem* parentItem);
    virtual ~TReminder() = default;

    int64_t idReminder() const { return FidReminder; }
    TKivoItem* ParentItem() const { return FParentItem; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    double Time() const { return FTime; }  // 0: no reminder
    int8_t SoundType() const { return FSoundType; }
    const QString& SoundFile() const { return FSoundFile; }
    int8_t MessageType() const { return FMessageType; }
    const QString& MessageText() const { return FMessageText; }
    const QString& RunProgram() const { return FRunProgram; }

    // Time 0, no sound, no sound file; the message and program stay.
    void Reset();

    // Each setter assigns a differing value, sets Modified and stamps the parent item
    // (ChangeContent).
    void SetTime(double value) { ChangeContent(FTime, value); }
    void SetSoundType(int8_t value) { ChangeContent(FSoundType, value); }
    void SetSoundFile(const QString& value) { ChangeContent(FSoundFile, value); }
    void SetMessageType(int8_t value) { ChangeContent(FMessageType, value); }
    void SetMessageText(const QString& value) { ChangeContent(FMessageText, value); }
    void SetRunProgram(const QString& value) { ChangeContent(FRunProgram, value); }

    // The six values through the setters; with FullCopy also the ID and Modified.
    void Assign(const TReminder& reminder, bool FullCopy);

    // Reads the current row of a query over the reminder's select list (DeclaredRow: idReminder,
    // ShowTime or in the full view RemShowTime, SoundType, SoundFile, MessageType, MessageText,
    // RunProgram). At the end of the rows, or with a null ID: Reset. Clears Modified. ReadRow
    // reads the columns from `firstColumn` on (a task's row holds its reminder's columns).
    void LoadFromQuery(TSQL& query);
    void ReadRow(const TSQL& query, int firstColumn);

    // A modified reminder with a time is updated (or inserted when no row was touched); one
    // without a time deletes every reminder of its item. Transaction 1 is started and committed
    // here unless InTransaction.
    virtual void Store(bool InTransaction);

    // The database of the parent item (or, for a contact field reminder, its own).
    virtual TDB& DB() const;
    // The ID of the owning item in "idTask".
    virtual int64_t idOwner() const;

    // The declaration of reminder rows, written through "ReminderEditView": the ID (the key), the
    // owning item (idOwner, in "idTask", written only) and the six values. Other programs read
    // the same rows.
    static const ReminderRow& DeclaredRow();
    // The declaration this reminder is written with (a contact field reminder adds its field).
    virtual const ReminderRow& Row() const { return DeclaredRow(); }

protected:
    // The columns of every reminder row, for the declarations.
    static RowPart<TReminder> ReminderColumns();
    // Modified, and the parent item's LastChanged stamped: a reminder is part of its item.
    void MarkChanged();
    friend class ChangeTracked<TReminder>;

    int64_t FidReminder = 0;
    TKivoItem* FParentItem;
    bool FModified = false;
    double FTime = 0;
    int8_t FSoundType = 0;
    QString FSoundFile;
    int8_t FMessageType = 0;
    QString FMessageText;
    QString FRunProgram;
    RowNulls FRowNulls;  // the columns that were NULL when the reminder was loaded
};

}  // namespace kivo
