#pragma once
// The metadata of a database made by this program now: what an upgraded database must equal
// before it is called current. Made once per process from a new database in a temporary folder
// (through the embedded engine, also when the database to upgrade is on a server), then kept.
//
// Errors: EKivoError / EDatabaseError when the new database cannot be made (the upgrade then
// fails before it writes anything). Thread-safe.

namespace kivo::upgrade {

class SchemaMetadata;

const SchemaMetadata& ReferenceMetadata();

}  // namespace kivo::upgrade
