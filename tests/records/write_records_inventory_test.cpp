// The records of the inventory and account families, each written as the text of its tree: the part of
// ReplyWriter.EveryRecordTypeWritesTheTextOfItsTree that instantiates them.
#include "commands/accounts/accounts.h"
#include "commands/inventory/cost_layers.h"
#include "commands/inventory/products.h"
#include "records/write_test_support.h"

namespace orv::rec::write_test {

void expect_inventory_and_account_records() {
  ORV_EXPECT_TYPE(orv::cost_layers::CostLayer);
  ORV_EXPECT_TYPE(orv::cost_layers::LayerBreakdownItem);
  ORV_EXPECT_TYPE(orv::cost_layers::FifoPricePreview);
  ORV_EXPECT_TYPE(orv::ProductInput);
  ORV_EXPECT_TYPE(orv::Product);
  ORV_EXPECT_TYPE(orv::BulkPriceUpdateInput);
  ORV_EXPECT_TYPE(orv::KardexEntry);
  ORV_EXPECT_TYPE(orv::FinancialAccountInput);
  ORV_EXPECT_TYPE(orv::AccountTransferInput);
  ORV_EXPECT_TYPE(orv::FinancialAccount);
}

}  // namespace orv::rec::write_test
