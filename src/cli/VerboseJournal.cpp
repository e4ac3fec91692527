#include "cli/VerboseJournal.h"

#include <QTextStream>

namespace kivo::cli {

void VerboseJournal::record(const TJournalEntry& entry) {
    try {
        // Flushed at once: the line is there when the write is, also in a pipe.
        QTextStream(stream_) << JournalEntryText(entry) << "\n" << Qt::flush;
    } catch (...) {
        // A line that cannot be printed costs the listener that line, never the run its write.
    }
}

}  // namespace kivo::cli
