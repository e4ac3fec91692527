#pragma once
// Language texts of the desktop program's own windows that older language files do not carry
// yet: the run summary, the help page and the sync-button hints. `appText` gives the current
// language's text like GetLangStr and, while that language has none, the English text kept here,
// so an older language file never leaves a heading empty. Main thread only.

#include <QString>

namespace kivo {

namespace AppText {
constexpr int SummaryTitle = 5100;     // "Synchronization summary"
constexpr int SummaryKind = 5101;      // "Items"
constexpr int SummaryFirst = 5102;     // "First database" (also the title of the first group)
constexpr int SummarySecond = 5103;    // "Second database" (also the title of the second group)
constexpr int SummarySkipped = 5104;   // "Skipped"
constexpr int SummaryResult = 5105;    // "Result"
constexpr int SummaryNew = 5106;       // "%1 new"
constexpr int SummaryChanged = 5107;   // "%1 changed"
constexpr int SummaryDeleted = 5108;   // "%1 deleted"
constexpr int SummaryNoChange = 5109;  // "no changes"
constexpr int SummaryStates = 5110;    // the step states, "|"-separated in TSyncKindState order
constexpr int SummaryTotal = 5111;     // "Total"
constexpr int SummaryKinds = 5112;     // the steps of a run, "|"-separated in TSyncKindId order
constexpr int SummaryReasons = 5113;   // the skip reasons, "|"-separated in TSkipReason order
constexpr int HelpMissing = 5114;      // "The help page %1 was not found."
constexpr int OneWayTo2Hint = 5115;    // hint of ">>"
constexpr int OneWayTo1Hint = 5116;    // hint of "<<"
constexpr int SummaryError = 5117;     // "The synchronization stopped with an error: %1"
constexpr int SummarySameId = 5118;    // note when both databases had one identity
constexpr int LinkFailed = 5119;       // "The link %1 could not be opened."
constexpr int SameDatabase = 5120;     // both sides name one local file
}  // namespace AppText

// The text, with "|" turned into line breaks like GetLangStr.
QString appText(int number);
// Part `index` of a "|"-separated text, like GetLangSubStr.
QString appSubText(int number, int index);

}  // namespace kivo
