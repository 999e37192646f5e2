#pragma once
// Installment sales through the commands: a sale invoice of one service line,
// its plan, and a clock pinned to a chosen local day.
#include <ctime>
#include <string>

#include "commands/documents/documents_fixture.h"
#include "commands/documents/installments.h"
#include "core/clock.h"

namespace orv::test {

// Pins the clock to noon of a local day "YYYY-MM-DD" while it lives.
class PinnedDay {
 public:
  explicit PinnedDay(const std::string& day) { set(day); }
  ~PinnedDay() { clock::set_for_tests(std::nullopt); }
  static void set(const std::string& day) {
    std::tm tm{};
    tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(day.substr(8, 2));
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    clock::set_for_tests(std::mktime(&tm));
  }
};

class InstallmentsTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    svc = add(product("S", 0, 0, 0, "service"));
  }
  // A sale invoice of `total` with no money at issue.
  std::int64_t sale(std::int64_t total, json over = json::object()) {
    return create(doc("sale", std::move(over)), json::array({line(svc, 1, total)}))["id"];
  }
  static json plan(std::int64_t down, double pct, int n, const std::string& start, json over = json::object()) {
    json p = {{"down_payment", down},
              {"profit_percentage", pct},
              {"number_of_installments", n},
              {"installment_period", "monthly"},
              {"start_date", start}};
    for (auto it = over.begin(); it != over.end(); ++it) p[it.key()] = it.value();
    return p;
  }
  json make_plan(std::int64_t document, const json& p) {
    return t.ok("create_installment_plan", {{"documentId", document}, {"plan", p}});
  }
  json pay(std::int64_t installment, std::int64_t amount, json over = json::object()) {
    json p = {{"payment_amount", amount}, {"payment_date", "2024-02-10"}, {"payment_method", "نقد"}};
    for (auto it = over.begin(); it != over.end(); ++it) p[it.key()] = it.value();
    return t.ok("pay_installment", {{"installmentId", installment}, {"payment", p}});
  }
  std::int64_t default_balance() { return count("SELECT balance FROM financial_accounts WHERE is_default = 1"); }

  std::int64_t svc = 0;
};

}  // namespace orv::test
