#pragma once
// The codes stored in the sync records: the partner type (only stKivo is read or written by this
// program; rows of other types belong to other synchronisers and are never touched) and the kind
// code of the records (column IDDATABASE).

#include <cstdint>

namespace kivo {

enum TSyncType : int16_t {
    stUnknown,
    stOutlook,
    stPPC,
    stPalm,
    stImpiCal,
    stKivo,
    stGoogle,
    stIMAP,
    stSyncML,
    stCalDav,
    stYahoo,
    stOneMediaHub,
    stMobical,
    stAOL,
    stGoo,
    stToodledo,
    stMemotoo,
    stEgroupware,
    stHighRise,
    stBackPack,
    stiPhone,
    stAndroid,
    stiCloud,
    stCardDav,
    stOwnCloud,
    stKivoCloud
};

// Kind codes of the sync records.
namespace SyncCode {
constexpr int ContactFields = 1;
constexpr int ContGroupFields = 2;
constexpr int Contacts = 3;
constexpr int ContGroups = 4;
constexpr int NoteTrees = 5;
constexpr int Notes = 6;
constexpr int NoteTabs = 7;
constexpr int Categories = 8;
constexpr int Tasks = 9;
constexpr int ToDos = 10;
constexpr int ToDoLists = 11;
constexpr int MailAccounts = 12;
constexpr int MailFolders = 13;
constexpr int Messages = 14;
constexpr int MailRules = 15;
constexpr int NoteIcons = 16;
constexpr int CollectedAddresses = 17;
constexpr int CollectedGroups = 18;
constexpr int Users = 19;
constexpr int PassEntryFields = 20;
constexpr int PassEntries = 21;
constexpr int PassGroups = 22;
constexpr int ThreadParams = 23;
constexpr int ToDoFields = 24;
constexpr int MailIdentities = 25;
constexpr int SMTPServers = 26;
constexpr int Templates = 27;
constexpr int PGPKeys = 28;
// Attachments of the items of TItemType n are kept under 100 + n.
constexpr int attachmentsOf(int itemType) {
    return 100 + itemType;
}
}  // namespace SyncCode

}  // namespace kivo
