#pragma once
// The numbers of the language texts the program shows, by name: the one place a text number is
// written. Code asks for a text by name (GetLangStr(LangText::Ok), setLangTag(button,
// LangText::Cancel)); the language files ("Languages/*.lng", shell/LangStr.h) give every number
// its text, and a test checks that the English file holds every number asked for.
//
// Texts made of parts ("a|b|c") are read with GetLangSubStr; "+ n" marks a first number that
// further texts follow (the name of built-in field n is BuiltInContactFieldNames + n).
//
// Pure data; thread-safe.

namespace kivo::LangText {

// ---- Buttons and captions ----
inline constexpr int Ok = 10;
inline constexpr int Cancel = 11;
inline constexpr int YesNo = 27;  // "Yes|No"; part 0 also says a check box is checked
inline constexpr int ErrorCaption = 80;
inline constexpr int WarningCaption = 81;
inline constexpr int InformationCaption = 83;

// ---- Passwords and logins ----
inline constexpr int RememberPasswordFor = 89;  // "Do not remember|For 5 minutes|..."
inline constexpr int PasswordCaption = 90;
inline constexpr int PasswordLabel = 91;
inline constexpr int WrongDataPassword = 93;
inline constexpr int RememberPassword = 94;
inline constexpr int LoginLabel = 97;

// ---- The main window ----
inline constexpr int FileMenu = 100;
inline constexpr int ExitMenuItem = 109;
inline constexpr int TasksKind = 121;
inline constexpr int ToDosKind = 122;
inline constexpr int NotesKind = 123;
inline constexpr int ContactsKind = 124;
inline constexpr int MessagesKind = 127;
inline constexpr int PasswordsKind = 128;
inline constexpr int ToolsMenu = 155;
inline constexpr int OptionsMenuItem = 156;
inline constexpr int LanguageMenu = 158;
inline constexpr int HelpMenu = 160;
inline constexpr int ContentsMenuItem = 161;
inline constexpr int SupportMailMenuItem = 162;
inline constexpr int AboutMenuItem = 167;
inline constexpr int LocalFile = 5000;
inline constexpr int DatabaseServer = 5001;
inline constexpr int DataPasswordLabel = 5002;
inline constexpr int ServerLoginLabel = 5003;
inline constexpr int ServerPasswordLabel = 5004;
inline constexpr int SyncButton = 5005;
inline constexpr int ServerLabel = 3301;
inline constexpr int DatabaseFileLabel = 3302;
inline constexpr int LoginData = 3303;
inline constexpr int SelectServer = 3304;

// ---- The options ----
inline constexpr int OptionsCaption = 1400;
inline constexpr int SyncDeletions = 1470;
inline constexpr int SyncGroup = 1471;
inline constexpr int KindsToSync = 1472;
inline constexpr int IncludePrivate = 5006;

// ---- Opening a database ----
inline constexpr int DatabaseNewer = 193;
inline constexpr int NeedsUpgrade = 2607;
inline constexpr int TooLittleSpaceForRestore = 2618;
inline constexpr int RetryOpen = 2628;
inline constexpr int TooManyLogins = 3320;
inline constexpr int LoginNotDefined = 3322;
inline constexpr int Restoring = 3324;
inline constexpr int MissingFile = 3330;
inline constexpr int UnreadableFile = 3331;
inline constexpr int NotADatabase = 3332;
inline constexpr int DamagedDatabase = 3333;
inline constexpr int NotOfThisProgram = 3334;
inline constexpr int OlderStructure = 3335;
inline constexpr int EngineDetails = 3336;  // "Details: %1", the engine's own message
inline constexpr int LoginNeeded = 3337;
inline constexpr int NewerStructure = 3339;
// Upgrading an older database.
inline constexpr int UpgradeNeeded = 5170;  // database, its version, this version, where the copy stays
inline constexpr int UpgradeQuestion = 5171;
inline constexpr int UpgradeBackupBeside = 5172;    // "beside it, in the folder %1"
inline constexpr int UpgradeBackupOnServer = 5173;  // "on the server, as %1"
inline constexpr int UnknownSchemaVersion = 5174;
inline constexpr int UpgradeTooManyUsers = 5175;
inline constexpr int UpgradeNoSpace = 5176;
inline constexpr int UpgradeOthersAttached = 5177;
inline constexpr int Upgrading = 5178;
inline constexpr int UpgradingTo = 5179;
inline constexpr int UpgradeFailed = 5180;
inline constexpr int UpgradeFailedOnServer = 5181;
inline constexpr int UpdatingMessageIndex = 3327;

// ---- Items ----
inline constexpr int NotesFieldName = 226;
inline constexpr int BuiltInContactFieldNames = 250;  // + field ID
inline constexpr int AddressComponentNames = 256;     // + offset from the address head
inline constexpr int BuiltInAddressNames = 616;       // + number of the built-in address
inline constexpr int BuiltInCategoryNames = 875;      // "(None)|Business|...", part = category ID
inline constexpr int NoCategory = 899;
inline constexpr int SavingContacts = 1000;
inline constexpr int SavingTasks = 1002;
inline constexpr int SavingToDos = 1003;
inline constexpr int SynchronizingContacts = 1030;
inline constexpr int StartLabel = 1918;
inline constexpr int EndLabel = 833;
inline constexpr int LocationLabel = 1938;
inline constexpr int PriorityLabel = 1915;
inline constexpr int PriorityNames = 865;  // "Highest|...|Lowest" for priorities 3 ... -3
inline constexpr int CompletionLabel = 1903;
inline constexpr int CategoryLabel = 1916;
inline constexpr int DueLabel = 1901;
inline constexpr int AssignedToLabel = 1917;
inline constexpr int NewToDoListName = 1926;             // followed by a blank and a number
inline constexpr int NewNoteTreeName = 420;              // followed by a blank and a number
inline constexpr int BuiltInPassEntryFieldNames = 6050;  // + field ID

// ---- A synchronisation run ----
inline constexpr int SyncFinished = 1717;
inline constexpr int SyncCancelled = 1719;
inline constexpr int SummaryTitle = 5100;
inline constexpr int SummaryKind = 5101;
inline constexpr int SummaryFirst = 5102;   // also the title of the first group
inline constexpr int SummarySecond = 5103;  // also the title of the second group
inline constexpr int SummarySkipped = 5104;
inline constexpr int SummaryResult = 5105;
inline constexpr int SummaryNew = 5106;
inline constexpr int SummaryChanged = 5107;
inline constexpr int SummaryDeleted = 5108;
inline constexpr int SummaryNoChange = 5109;
inline constexpr int SummaryStates = 5110;  // the step states, in TSyncKindState order
inline constexpr int SummaryTotal = 5111;
inline constexpr int SyncKindNames = 5112;   // the steps of a run, at their rows' nameText (sync/SyncKinds.h)
inline constexpr int SummaryReasons = 5113;  // the skip reasons, in TSkipReason order
inline constexpr int HelpMissing = 5114;
inline constexpr int OneWayTo2Hint = 5115;
inline constexpr int OneWayTo1Hint = 5116;
inline constexpr int SummaryError = 5117;
inline constexpr int SummarySameId = 5118;     // both databases had one identity; database %1 got a new one
inline constexpr int SummaryRenewedId = 5125;  // database %1 was a copy or older state of the one %2 knew
inline constexpr int LinkFailed = 5119;
inline constexpr int SameDatabase = 5120;  // both sides name one local file
inline constexpr int MassDeletion = 5121;
inline constexpr int ConnectionLost = 5122;           // the connection to database %1 broke during a run
inline constexpr int ConnectionLostSomewhere = 5123;  // the same when it is not known which database
inline constexpr int ConnectionLostWhy = 5124;        // what may have happened, what the next run does
// The preview, conflicts and the run log.
inline constexpr int PreviewButton = 5150;
inline constexpr int PreviewDirections = 5151;  // both ways|>>|<<, the preview button's menu
inline constexpr int PreviewTitle = 5152;
inline constexpr int PreviewHeadline = 5153;
inline constexpr int PreviewColumns = 5154;  // the item table's headings
inline constexpr int PreviewActions = 5155;  // in TJournalAction order
inline constexpr int PreviewCauses = 5156;   // in TJournalCause order
inline constexpr int PreviewNoItems = 5157;
inline constexpr int SummaryConflicts = 5158;  // "conflicts: %1"
inline constexpr int SummaryOpenLog = 5159;
inline constexpr int SummaryNoLog = 5160;
inline constexpr int RunLogTitle = 5161;
// A message's full text.
inline constexpr int MessageSubject = 1902;
inline constexpr int MessageFrom = 6001;
inline constexpr int MessageTo = 6002;
inline constexpr int MessageDate = 6004;
inline constexpr int MessageCc = 6006;
// Messages the mail model could not read.
inline constexpr int MessageColumnUnreadable = 5182;  // message %1: its stored %2 cannot be read (%3)
inline constexpr int MessageColumnReasons = 5183;     // in TInflateOutcome order after Ok: damaged|too large
inline constexpr int MessageNotMime = 5184;           // message %1 is not a MIME message
// Named pairs, in the File menu.
inline constexpr int SavePairMenuItem = 5190;
inline constexpr int LoadPairMenuItem = 5191;
inline constexpr int SavePairCaption = 5192;
inline constexpr int PairNamePrompt = 5193;
inline constexpr int PairExists = 5194;       // a pair named %1 exists; replace it?
inline constexpr int NoPairs = 5195;          // the load menu without pairs
inline constexpr int PairNameInvalid = 5196;  // %1 may not name a pair

}  // namespace kivo::LangText
