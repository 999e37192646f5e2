#pragma once
// The SQL of the database's shape: one constant per batch, in the order in
// which the opening runs them. Every CREATE is "IF NOT EXISTS" and every seed
// is "OR IGNORE" or guarded, so each batch is safe to run at every opening.
//
// A new file gets every column from these statements, in its final order,
// including the columns that older files gain through the add-column steps
// (upgrades.h): adding them one by one makes SQLite re-read the whole schema
// each time, which would make creating a file several times slower. The
// columns that older versions added last stand last here too, so a new file
// and an upgraded one have the same columns in the same order wherever the
// older file's history allows.

namespace orv::db::schema {

// Products, contacts, documents with their items, settings, payments, stock
// movements, incomes and expenses, installments, manual payments, cheques,
// the default settings, the first group of indexes, calendar reminders, users
// and roles, manual debts.
extern const char* const kMain;
// Roles, permission keys and the default grants of each role.
extern const char* const kSeeds;
// The seller settings that later versions added, one key each.
extern const char* const kSellerSettingKeys[5];
extern const char* const kInsertSettingIfMissing;
extern const char* const kSellerAddressDetailBackfill;
extern const char* const kTags;
extern const char* const kContactTagsMoved;
extern const char* const kManualDebts;
extern const char* const kSmsAndCrm;
extern const char* const kCrmNextContactIndex;
extern const char* const kChequeBooksAndTemplates;
extern const char* const kChequesIssuedBookIndex;
extern const char* const kCostLayers;
extern const char* const kAdminRecoveryCodes;
extern const char* const kFinancialAccounts;
extern const char* const kAccountTransfers;
extern const char* const kNotifications;
extern const char* const kNotificationsRemoteIdIndex;
extern const char* const kManualPaymentSettlements;
extern const char* const kChequeManualPaymentIndexes;
extern const char* const kLateIndexes;
extern const char* const kReadIndexes;
extern const char* const kBackfillIndexes;
// The opening's record of its own work, and the marks that keep it true.
extern const char* const kOpeningRecord;
// Triggers that earlier versions created and the opening now drops.
extern const char* const kRetiredTriggers;

// The default cheque print template and the default cash account, inserted
// when their table is empty.
extern const char* const kDefaultChequeTemplateItems;
extern const char* const kInsertDefaultChequeTemplate;
extern const char* const kInsertDefaultCashAccount;

}  // namespace orv::db::schema
