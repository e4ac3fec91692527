#pragma once
// A database error that says a row with the same key exists already (a primary key or a unique
// index), recognised by the engine's status codes, never by the wording of its messages. Tables
// keyed by an ID alone but read through a per-user view (templates, thread parameters, PGP keys)
// give it when another user of the database holds the ID.
//
// Stateless; thread-safe.

namespace kivo {

class EDatabaseError;

bool IsKeyViolation(const EDatabaseError& error);

}  // namespace kivo
