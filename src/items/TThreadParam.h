#pragma once
// TThreadParam: one stored definition of a synchronisation job with an outside service (a row of
// "Threads", read and written through ThreadView: the connected user's rows; the insert trigger
// fills IDUSER). This program only carries them between databases.
//
// Stored texts travel byte for byte: the login column ("login|password") and the parameters are
// kept as stored, and Login, Password and Params are views of them. A login column without "|"
// reads as that login with an empty password and is written back as it was. Small integer columns
// keep the value they hold (a flag stored as 2 stays 2 until it is set). Setting a view writes the
// form the main program writes (Login + "|" + Password; each parameter line followed by CR LF).
//
// Secrets: the password never appears in messages (DescribeForError names the ID and the name
// only); the login text is wiped from memory when the object is freed.
//
// Change tracking: each setter changes nothing for an equal value; otherwise LastChanged := now and
// Modified (ChangeTracked). SetLastChanged assigns plainly.
//
// Ownership: belongs to a TThreadParamList, or to nobody. Errors: EDatabaseError from the SQL, the
// thread parameter named in its message. Thread: the list's TDB thread.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"
#include "items/ItemTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kivo {

class TDB;
class TSQL;
class TThreadParamList;

// When a job runs: bit n of the stored small integer for TThreadRun n.
enum TThreadRun : uint8_t { trOnStart = 0, trOnExit = 1 };
enum TSyncDirection : int16_t { sd2Way = 0, sdFromKivo = 1, sdToKivo = 2 };

class TThreadParam : public ChangeTracked<TThreadParam> {
public:
    // A new thread parameter: a random ID of at least 100, LastChanged now, Modified, DeleteItems.
    explicit TThreadParam(TThreadParamList* list = nullptr);
    ~TThreadParam();
    TThreadParam(const TThreadParam&) = delete;
    TThreadParam& operator=(const TThreadParam&) = delete;

    TThreadParamList* List() const { return FList; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    int32_t idThreadParam() const { return FidThreadParam; }
    void SetidThreadParam(int32_t value) { FidThreadParam = value; }  // plain
    double LastChanged() const { return FLastChanged; }
    void SetLastChanged(double value) { FLastChanged = value; }  // plain: a copy keeps its source's time

    // The kind of service (the sync kinds' codes, stored as their ordinal).
    int16_t SyncType() const { return FSyncType; }
    void SetSyncType(int16_t value) { ChangeContent(FSyncType, value); }
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { ChangeContent(FName, value); }
    const QString& URL() const { return FURL; }
    void SetURL(const QString& value) { ChangeContent(FURL, value); }
    TItemTypes ItemTypes() const { return TItemTypes(uint16_t(FItemTypes)); }
    int32_t StoredItemTypes() const { return FItemTypes; }
    void SetItemTypes(TItemTypes value) { ChangeContent(FItemTypes, int32_t(value.Bits())); }

    // The login column as stored, and its parts.
    const QByteArray& StoredLogin() const { return FLogin; }
    void SetStoredLogin(const QByteArray& value) { ChangeContent(FLogin, value); }
    QString Login() const;
    QString Password() const;
    void SetLogin(const QString& value);
    void SetPassword(const QString& value);

    // The parameters as stored, and as lines.
    const QByteArray& StoredParams() const { return FParams; }
    void SetStoredParams(const QByteArray& value) { ChangeContent(FParams, value); }
    QStringList Params() const;
    void SetParams(const QStringList& value);

    bool RunsOn(TThreadRun run) const { return (FRun >> run) & 1; }
    int16_t StoredRun() const { return FRun; }
    void SetRun(TThreadRun run, bool on);
    int32_t RunEvery() const { return FRunEvery; }
    void SetRunEvery(int32_t value) { ChangeContent(FRunEvery, value); }
    TSyncDirection Direction() const { return TSyncDirection(FDirection); }
    int16_t StoredDirection() const { return FDirection; }
    void SetDirection(TSyncDirection value) { ChangeContent(FDirection, int16_t(value)); }
    bool DeleteItems() const { return FDeleteItems == 1; }
    int16_t StoredDeleteItems() const { return FDeleteItems; }
    void SetDeleteItems(bool value);

    // Every stored value of `source` as stored, through the setters; with FullCopy also the ID,
    // LastChanged and Modified.
    void Assign(const TThreadParam& source, bool FullCopy);

    // Writes a modified thread parameter: the update, and the insert when no row was touched. An
    // ID that another user of the database holds (the insert meets its key) is drawn again until
    // one is free. Write transaction 1, started and committed here unless InTransaction.
    void Store(bool InTransaction);
    void LoadFromQuery(const TSQL& query);

    // "thread parameter <ID> "<name>"": never the login or the password.
    QString DescribeForError() const;

    // The declaration of the rows of ThreadView (the ID is the key).
    static const RowDeclaration<TThreadParam>& DeclaredRow();

private:
    friend class ChangeTracked<TThreadParam>;
    void MarkChanged();

    TThreadParamList* FList;
    int32_t FidThreadParam = 0;
    double FLastChanged = 0;
    bool FModified = true;
    int16_t FSyncType = 0;
    QString FName;
    QString FURL;
    int32_t FItemTypes = 0;
    QByteArray FLogin;
    QByteArray FParams;
    int16_t FRun = 0;
    int32_t FRunEvery = 0;
    int16_t FDirection = sd2Way;
    int16_t FDeleteItems = 1;
    RowNulls FRowNulls;
};

}  // namespace kivo
