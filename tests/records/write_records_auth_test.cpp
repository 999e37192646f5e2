// The records of the sign-in and user families, each written as the text of its tree: the part of
// ReplyWriter.EveryRecordTypeWritesTheTextOfItsTree that instantiates them.
#include "commands/auth/auth.h"
#include "records/write_test_support.h"

namespace orv::rec::write_test {

void expect_auth_records() {
  ORV_EXPECT_TYPE(orv::auth::User);
  ORV_EXPECT_TYPE(orv::auth::SessionInfo);
  ORV_EXPECT_TYPE(orv::auth::LoginInput);
  ORV_EXPECT_TYPE(orv::auth::UserInput);
  ORV_EXPECT_TYPE(orv::auth::UpdateUserInput);
  ORV_EXPECT_TYPE(orv::auth::RecoveryCodesInfo);
  ORV_EXPECT_TYPE(orv::auth::ResetAdminWithRecoveryCodeInput);
  ORV_EXPECT_TYPE(orv::auth::UserActivity);
}

}  // namespace orv::rec::write_test
