// The one mapping from payment-method labels to the six stored methods.
#include <gtest/gtest.h>

#include "commands/ledger/payment_method.h"

namespace orv {
namespace {

struct MethodCase {
  std::string_view label;
  std::string_view method;
};

TEST(PaymentMethod, LabelsMapToCanonicalMethods) {
  const MethodCase cases[] = {
      {"card", "card"},
      {"card_to_card", "card"},
      {"کارت به کارت", "card"},
      {"cheque", "cheque"},
      {"چک", "cheque"},
      {"  چک  ", "cheque"},
      {"\t\u00a0چک\u3000\n", "cheque"},  // non-ASCII white space is trimmed too
      {"transfer", "transfer"},
      {"bank_transfer", "transfer"},
      {" واریز بانکی ", "transfer"},
      {"credit", "credit"},
      {"اعتباری", "credit"},
      {"other", "other"},
      {"سایر", "other"},
      {"cash", "cash"},
      {"نقدی", "cash"},
      // Letter case counts, inner spacing counts, unknown labels are cash.
      {"Cheque", "cash"},
      {"Card", "cash"},
      {"CARD", "cash"},
      {"card to card", "cash"},
      {"کارت  به کارت", "cash"},
      {"cheques", "cash"},
      {"", "cash"},
      {"   ", "cash"},
      // A zero-width non-joiner is a letter of the word, not white space.
      {"\u200cچک", "cash"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_payment_method(c.label), c.method) << "label [" << c.label << "]";
}

TEST(PaymentMethod, ChequeTestFollowsTheMapping) {
  EXPECT_TRUE(is_cheque_payment(" چک"));
  EXPECT_TRUE(is_cheque_payment("cheque"));
  EXPECT_FALSE(is_cheque_payment("Cheque"));
  EXPECT_FALSE(is_cheque_payment("card"));
}

}  // namespace
}  // namespace orv
