#pragma once
#include <string_view>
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
extern const std::string_view kMain;
// Roles, permission keys and the default grants of each role.
extern const std::string_view kSeeds;
// The seller settings that later versions added, one key each.
extern const std::string_view kSellerSettingKeys[5];
extern const std::string_view kInsertSettingIfMissing;
extern const std::string_view kSellerAddressDetailBackfill;
extern const std::string_view kTags;
extern const std::string_view kContactTagsMoved;
extern const std::string_view kManualDebts;
extern const std::string_view kSmsAndCrm;
extern const std::string_view kCrmNextContactIndex;
extern const std::string_view kChequeBooksAndTemplates;
extern const std::string_view kChequesIssuedBookIndex;
extern const std::string_view kCostLayers;
extern const std::string_view kAdminRecoveryCodes;
extern const std::string_view kFinancialAccounts;
extern const std::string_view kAccountTransfers;
extern const std::string_view kNotifications;
extern const std::string_view kNotificationsRemoteIdIndex;
extern const std::string_view kManualPaymentSettlements;
extern const std::string_view kChequeManualPaymentIndexes;
extern const std::string_view kLateIndexes;
extern const std::string_view kReadIndexes;
extern const std::string_view kBackfillIndexes;
// The opening's record of its own work, and the marks that keep it true.
extern const std::string_view kOpeningRecord;
// Triggers that earlier versions created and the opening now drops.
extern const std::string_view kRetiredTriggers;

// The default cheque print template and the default cash account, inserted
// when their table is empty.
extern const std::string_view kDefaultChequeTemplateItems;
extern const std::string_view kInsertDefaultChequeTemplate;
extern const std::string_view kInsertDefaultCashAccount;

}  // namespace orv::db::schema
