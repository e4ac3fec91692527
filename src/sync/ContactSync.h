#pragma once
// Contacts sync: the address book's contact field definitions and contacts, then its group field
// definitions and contact groups, each through the merge skeleton (definitions the list variant,
// contacts and groups the item variant). Definitions come first, before any contact or group is
// loaded: values are read against them, and copies carry values through their records.
//
// Pairing on a first run: contacts whose first name, last name and second line (fields 1, 2, 21)
// are equal, exactly; groups whose names (field 80) are equal and whose parents are paired (two
// top-level groups count as paired there). A contact without any of the three, or a group without
// a name, never pairs by chance: it is copied as a new item, so no stranger's data overwrites it.
//
// A copy (contact or group) carries, through the setters:
//   - the values of every enabled definition of the source that has a partner (by the field
//     records; a built-in field is the same everywhere), in their stored form: an address as its
//     five values, a date as its day number, so no locale takes part. Values of fields without a
//     partner stay as the destination has them;
//   - the reminders of date fields, written after the destination's row in the same transaction,
//     showing at the same times with the same texts as the source's;
//   - the notes, the picture (written byte for byte unless the picture rule converts it; bytes
//     that are not an image are kept and the summary says so), the tags, the access translated by
//     user name, the read-only flag, the creation and change times (TKivoItemSyncKind);
//   - groups also: the parent, through the group records and again once every group copied in
//     this run has its partner (a parent without a partner leaves the destination's parent; a
//     parent that would close a cycle puts the group at the top level, stamped for the next run);
//     the members, of which only contacts known to both sides follow the source and every member
//     the source cannot name stays (TContactReferences); the display index.
// Each side's groups are written parents first. The contact field definitions' anniversary
// category is translated through the category records (built-in categories, 0 and -1 stay; a user
// category without a partner becomes 0).
//
// After a one-way run the contact view's settings follow the source (SyncViewParams, view 1).
// The attachments of contacts and groups, and the collected addresses (which need the mail
// step's account records), have no step in this build: the summary lists them as not run.
//
// A cancel during the contacts' merge ends the step before the groups pass. Errors:
// EDatabaseError from the lists. Thread: the run's thread.

#include "sync/SyncKind.h"

namespace kivo {

class TSyncRun;

// Runs the contacts step with the run's records of kinds 1, 2, 3, 4 (and 8 for the anniversary
// categories of copied field definitions).
TStepResult AutoSyncContacts(TSyncRun& run);

}  // namespace kivo
