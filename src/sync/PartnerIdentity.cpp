#include "sync/PartnerIdentity.h"

#include "db/DatabaseIdentity.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "shell/KivoError.h"
#include "sync/SyncRecordRow.h"
#include "sync/SyncTypes.h"

namespace kivo {

namespace {

// The kind code of the tokens. IDLOCALRECORD tells whose meeting a row is about (the user the run
// was connected as in the partner database: two people may keep one database in step with the same
// partner under different logins there) and its slot; IDRECORD holds the token.
constexpr int kTokenCode = 0;
constexpr int64_t kCurrentSlot = 0;
constexpr int64_t kPendingSlot = 1;

int64_t slotOf(int32_t partnerUser, int64_t slot) {
    return int64_t(partnerUser) * 2 + slot;
}

struct Token {
    int64_t current = 0;  // 0: none
    double currentAt = 0;
    int64_t pending = 0;
};

Token readToken(TDB& db, int32_t partner, int32_t partnerUser) {
    Token token;
    TSQL* query = db.PrepareReadSQL(
        QStringLiteral("select idLocalRecord,idRecord,LastChanged from SyncInfoView where SyncType=%1 and "
                       "idDevice=:P0 and idDatabase=%2")
            .arg(int(stKivo))
            .arg(kTokenCode));
    TSQLCloser closer(query);
    query->SetInteger(0, partner);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        if (query->AsInt64(0) == slotOf(partnerUser, kCurrentSlot)) {
            token.current = query->AsInt64(1);
            token.currentAt = query->IsNull(2) ? 0 : query->AsDateTime(2);
        } else if (query->AsInt64(0) == slotOf(partnerUser, kPendingSlot)) {
            token.pending = query->AsInt64(1);
        }
    }
    return token;
}

// The two sides met last with these tokens, or a run between them ended inside the handshake. A
// side without a token tells nothing (a database of an older program, or a partner never met
// under this login), so only two tokens that differ disagree.
bool agree(const Token& a, const Token& b) {
    if (a.current == 0 || b.current == 0)
        return true;
    return a.current == b.current || a.current == b.pending || b.current == a.pending;
}

// When the database last met any partner (0: never, as far as its tokens tell).
double latestMeeting(TDB& db) {
    TSQL* query = db.PrepareReadSQL(
        QStringLiteral("select max(LastChanged) from SyncInfoView where SyncType=%1 and idDatabase=%2 and "
                       "mod(idLocalRecord,2)=%3")
            .arg(int(stKivo))
            .arg(kTokenCode)
            .arg(kCurrentSlot));
    TSQLCloser closer(query);
    query->ExecQuery();
    return query->Eof() || query->IsNull(0) ? 0 : query->AsDateTime(0);
}

void setSlot(TDB& db, int32_t partner, int64_t slot, int64_t token) {
    // `slot` is slotOf(partner user, kCurrentSlot or kPendingSlot).
    StatementHold remove = db.PrepareWriteSQL(
        1, QStringLiteral("delete from SyncInfoView where SyncType=%1 and idDevice=:P0 and idDatabase=%2 and "
                          "idLocalRecord=:P1")
               .arg(int(stKivo))
               .arg(kTokenCode));
    remove->SetInteger(0, partner);
    remove->SetInt64(1, slot);
    remove->ExecQuery();
    if (token == 0)
        return;
    TSyncRecordRow row{.syncType = int32_t(stKivo),
                       .idDevice = partner,
                       .idDatabase = kTokenCode,
                       .idRecord = token,
                       .idLocalRecord = slot,
                       .lastChanged = NowDayCount()};
    StatementHold insert = db.PrepareWriteSQL(1, SyncRecordRow().InsertSQL());
    SyncRecordRow().Write(row, *insert, RowStatement::Insert);
    insert->ExecQuery();
}

void notePending(TDB& db, int32_t partner, int32_t partnerUser, int64_t token) {
    TOwnTransaction transaction(db, false);
    setSlot(db, partner, slotOf(partnerUser, kPendingSlot), token);
    transaction.commit();
}

void makeCurrent(TDB& db, int32_t partner, int32_t partnerUser, int64_t token) {
    TOwnTransaction transaction(db, false);
    setSlot(db, partner, slotOf(partnerUser, kCurrentSlot), token);
    setSlot(db, partner, slotOf(partnerUser, kPendingSlot), 0);
    transaction.commit();
}

// Every record (and token) of `db` about the partner `partner`.
void forgetPartner(TDB& db, int32_t partner) {
    TOwnTransaction transaction(db, false);
    StatementHold remove = db.PrepareWriteSQL(
        1, QStringLiteral("delete from SyncInfoView where SyncType=%1 and idDevice=:P0").arg(int(stKivo)));
    remove->SetInteger(0, partner);
    remove->ExecQuery();
    transaction.commit();
}

void giveNewID(TDB& db, int32_t avoid1, int32_t avoid2) {
    int32_t newId = avoid1;
    while (newId == avoid1 || newId == avoid2)
        newId = CreateID(1);
    TOwnTransaction transaction(db, false);
    StatementHold update = db.PrepareWriteSQL(1, QStringLiteral("update DBParams set ID=:P0"));
    update->SetInteger(0, newId);
    update->ExecQuery();
    transaction.commit();
    db.setIdDB(newId);
}

TDB& sideDB(TSyncSide side, TDB& db1, TDB& db2) {
    return side == TSyncSide::DB1 ? db1 : db2;
}

int64_t newToken() {
    int64_t token = 0;
    while (token == 0)
        token = GetRandInt64();
    return token;
}

const char* const kOneDatabase = "The two databases are one and the same database.";

}  // namespace

TPartnerIdentityResult SettlePartnerIdentity(TDB& db1, int32_t user1, TDB& db2, int32_t user2) {
    TPartnerIdentityResult result;
    const int32_t id = db1.idDB();
    if (id == db2.idDB()) {
        if (SameDatabase(db1, db2))
            throw EKivoError(QString::fromLatin1(kOneDatabase));
        result.sameID = true;
        // What they recorded about each other means nothing. The one its partners met more
        // recently keeps the ID they know it by.
        forgetPartner(db1, id);
        forgetPartner(db2, id);
        const TSyncSide renewed = latestMeeting(db1) > latestMeeting(db2) ? TSyncSide::DB2 : TSyncSide::DB1;
        TDB& db = sideDB(renewed, db1, db2);
        TDB& other = sideDB(otherSide(renewed), db1, db2);
        giveNewID(db, id, id);
        // Last resort, should the file identity ever miss one database reached twice: its
        // partners know it by the old ID, which it gets back before the run is refused.
        if (other.ReadFieldAsInteger(QStringLiteral("select ID from DBParams")) == db.idDB()) {
            TOwnTransaction transaction(db, false);
            db.ExecWriteSQL(1, QStringLiteral("update DBParams set ID=") + QString::number(id), true);
            transaction.commit();
            db.setIdDB(id);
            throw EKivoError(QString::fromLatin1(kOneDatabase));
        }
        result.renewed = renewed;
    } else {
        const Token token1 = readToken(db1, db2.idDB(), user2);
        const Token token2 = readToken(db2, db1.idDB(), user1);
        if (!agree(token1, token2)) {
            // One of them met another database under the other's ID since (or is an older state of
            // itself): the one whose meeting lies further back.
            const TSyncSide stale = token2.currentAt < token1.currentAt ? TSyncSide::DB2 : TSyncSide::DB1;
            TDB& db = sideDB(stale, db1, db2);
            TDB& other = sideDB(otherSide(stale), db1, db2);
            forgetPartner(db, other.idDB());
            giveNewID(db, db1.idDB(), db2.idDB());
            result.renewed = stale;
        }
    }
    return result;
}

void RecordPartnerMeeting(TDB& db1, int32_t user1, TDB& db2, int32_t user2) {
    // In the four steps that keep the two sides agreeing after a stop between any two of them.
    const int64_t token = newToken();
    notePending(db1, db2.idDB(), user2, token);
    notePending(db2, db1.idDB(), user1, token);
    makeCurrent(db1, db2.idDB(), user2, token);
    makeCurrent(db2, db1.idDB(), user1, token);
}

}  // namespace kivo
