// The records of the contact and ledger families, each written as the text of its tree: the part of
// ReplyWriter.EveryRecordTypeWritesTheTextOfItsTree that instantiates them.
#include "commands/contacts/contacts.h"
#include "commands/ledger/ledger.h"
#include "records/write_test_support.h"

namespace orv::rec::write_test {

void expect_contact_and_ledger_records() {
  ORV_EXPECT_TYPE(orv::ContactInput);
  ORV_EXPECT_TYPE(orv::Contact);
  ORV_EXPECT_TYPE(orv::BulkContactItem);
  ORV_EXPECT_TYPE(orv::BulkImportResult);
  ORV_EXPECT_TYPE(orv::AccountLedgerEntry);
}

}  // namespace orv::rec::write_test
