#pragma once
// A row of "SyncInfoView" as the database that holds it stores it, and its declaration: the
// pair's two item columns (in the holder's orientation, TSyncInfoList.h), the hash, the record's
// time and the ID text, keyed by the partner type, the partner database, the kind's record code
// and the two item columns as the row had them when it was read or last written. The sync
// records (TSyncInfoList), the partners' meeting tokens and the notes of deletions are such rows.
//
// Thread: any (the declaration is immutable).

#include "db/RowDeclaration.h"

#include <QString>
#include <cstdint>

namespace kivo {

struct TSyncRecordRow {
    int32_t syncType = 0;
    int32_t idDevice = 0;    // the partner database
    int32_t idDatabase = 0;  // the kind's record code
    int64_t idRecord = 0;
    int32_t hash = 0;
    int64_t idLocalRecord = 0;
    double lastChanged = 0;
    QString idStr = {};     // ANSI
    int64_t keyRecord = 0;  // the item columns as the row holds them, for updates and deletes
    int64_t keyLocalRecord = 0;
    RowNulls nulls = {};
};

const RowDeclaration<TSyncRecordRow>& SyncRecordRow();

}  // namespace kivo
