#pragma once
// The message index rebuild: for every stored message its Message-ID, thread ID and parent
// message (IDMESSAGESTR, IDTHREAD, IDPARENT) and one MESSAGEEMAILS row per address of its From,
// To, Cc and Bcc headers (db/upgrade/MessageIndexEntry.h).
//
// The address rows are derived data: all of them are deleted first, so a rebuild after an
// interrupted one gives the same rows, never twice. The folders of the messages (also those whose
// folder row is gone) are shared out to `workers` threads, each with a connection, statements and
// field ciphers of its own and one transaction per folder; a folder is done by one worker. Within a
// folder the messages are taken in the order they were created (then by ID): a message's parent is
// the earliest earlier message whose Message-ID is its In-Reply-To, else that of its last
// reference found, else the earliest earlier message of its thread, else none; never the message
// itself. The four indexes on the index columns are switched off while the workers write and on
// again afterwards, also when the rebuild failed.
//
// The calling thread waits, showing the count of messages done out of all (its status), and
// returns when every worker has ended. Nothing happens for a database without messages.
//
// Errors: the first error of a worker or of the calling thread, as EDatabaseError / EKivoError;
// after a worker's error the others take no further folder. What a failing worker had not
// committed is rolled back.
// Thread: the TDB's; its write transactions must not be open.

namespace kivo {
class TDB;
}

namespace kivo::upgrade {

void RebuildMessageIndex(TDB& db, int workers);

}  // namespace kivo::upgrade
