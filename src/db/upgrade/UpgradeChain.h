#pragma once
// The upgrade chain: the steps that bring a database of a known older version to the current
// schema, each guarded by the version (and sub-version) found when the upgrade began, so that a
// database of any age passes every later step in order.
//
// Every step can be run again until the version it reaches is written, and that version is
// written in the transaction of the step's last data conversion: an upgrade that stops anywhere
// resumes from the last version written and gives the same result. First the code of the old
// schema goes (db/upgrade/CodeLayer.h) and the index switches an interrupted message index left
// off are put on again; at the end the code of the current schema is made, and the result must
// equal the metadata of a new database (db/upgrade/ReferenceSchema.h) before 7.2 is written:
// otherwise the chain fails naming the first difference.
//
// Progress: the calling thread's status text names the step; the message index shows its count.
// Errors: EDatabaseError / EKivoError; what the failing step had not committed is rolled back.
// Thread: the TDB's; the message index runs two workers with connections of their own.

#include <QString>
#include <cstdint>

namespace kivo {
class TDB;
}

namespace kivo::upgrade {

class SchemaMetadata;

struct TUpgradeStart {
    int version = 0;
    int subVersion = 0;
    // Before anything else, this user row (the embedded administrator's, not user 1) becomes user
    // 1; 0 for none.
    int32_t moveUser = 0;
};

void RunUpgradeChain(TDB& db, const TUpgradeStart& start, const SchemaMetadata& reference);

// The version and sub-version of the database: the DBParams row that has a version. Throws
// EKivoError when there is none.
TUpgradeStart ReadSchemaVersion(TDB& db);

}  // namespace kivo::upgrade
