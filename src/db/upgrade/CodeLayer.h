#pragma once
// The code of a database's schema: its views, stored procedures and triggers, the rights granted
// to them, and the exceptions and sequences they use. An upgrade drops whatever code the old
// database had before it reshapes the tables (old views and triggers would hold on to columns
// that change, and old triggers would fire on the conversions), and builds the code of the
// current schema from the new-database scripts once the tables are in shape, so that the code of
// an upgraded database is exactly that of a new one.
//
// Errors: EDatabaseError from the server; each function commits its own work on write
// transaction 1 (which must not be open) or leaves it rolled back. Thread: the TDB's.

namespace kivo {
class TDB;
}

namespace kivo::upgrade {

class SchemaCatalogue;

// Drops every trigger, view and procedure that is not the engine's own, dependents first, in
// one transaction. Nothing when there are none.
void DropCode(TDB& db);

// Makes the exceptions and sequences of the schema (an exception's message as the schema gives
// it), drops those the schema does not have, then runs the schema's view, procedure, trigger and
// rights scripts. Expects no view, procedure or trigger to exist (DropCode).
void BuildCode(TDB& db, const SchemaCatalogue& catalogue);

}  // namespace kivo::upgrade
