// The records of the role, tag and document families, each written as the text of its tree: the part of
// ReplyWriter.EveryRecordTypeWritesTheTextOfItsTree that instantiates them.
#include "commands/auth/rbac.h"
#include "commands/contacts/tags.h"
#include "commands/documents/documents.h"
#include "records/write_test_support.h"

namespace orv::rec::write_test {

void expect_role_tag_and_document_records() {
  ORV_EXPECT_TYPE(orv::rbac::Role);
  ORV_EXPECT_TYPE(orv::rbac::Permission);
  ORV_EXPECT_TYPE(orv::rbac::RolePermissionInput);
  ORV_EXPECT_TYPE(orv::Tag);
  ORV_EXPECT_TYPE(orv::ContactTagInput);
  ORV_EXPECT_TYPE(orv::Document);
  ORV_EXPECT_TYPE(orv::DocumentDetail);
}

}  // namespace orv::rec::write_test
