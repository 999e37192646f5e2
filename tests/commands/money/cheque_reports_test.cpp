// Cheque reports on a small fixture worked out by hand: figures per status
// and per month, and the export list, under each kind of filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/money/cheque_reports.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv {
namespace {

// Works out cheque figures by hand and compares them with the stats and export commands.
// received() and issued() insert rows straight into the tables, so a test can store a status or
// due date without going through the cheque commands. status_lines(), month_lines() and
// export_numbers() turn the replies into short texts that can be compared as lists. The same
// filters go to both commands, which ties the figures to the exported rows. The last test calls
// the filter builder without a database.
class ChequeReportsTest : public ::testing::Test {
 protected:
  ChequeReportsTest() { test::sign_in_admin(t); }
  void received(std::string_view number, std::string_view bank, std::int64_t amount, std::string_view due,
                std::string_view status, std::string_view party = "خریدار") {
    t.db()->run(
        "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status) "
        "VALUES (?1, ?2, ?3, '2024-01-01', ?4, ?5, ?6)",
        number, bank, amount, due, party, status);
  }
  // The status is optional here, unlike in received(), so that a row with a NULL status can be
  // stored.
  void issued(std::string_view number, std::string_view bank, std::int64_t amount, std::string_view due,
              std::optional<std::string> status, std::string_view party = "فروشنده") {
    t.db()->run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
        "VALUES (?1, ?2, ?3, '2024-01-01', ?4, ?5, ?6)",
        number, bank, amount, due, party, status);
  }
  // The fixture: four received and two issued cheques, a blank leaf and one
  // issued row without status.
  void fixture() {
    received("R1", "ملت", 1000, "2024-03-05", "pending");
    received("R2", "ملت", 2000, "2024-03-20", "cashed");
    received("R3", "صادرات", 400, "2024-04-01", "pending");
    // As text "2024" sorts before "2024-03-05", so this row leads the export and passes an end
    // date, but fails a start date within 2024.
    received("R4", "ملت", 50, "2024", "bounced");  // too short for a month
    issued("I1", "ملت", 300, "2024-03-10", "issued");
    issued("I2", "ملت", 700, "2024-05-31", "cancelled");
    // Neither of these two rows may show up. The filter status != 'unused' drops the leaf, and for
    // the NULL status the comparison gives NULL, which is not true, so the 9000 is in no figure.
    issued("L1", "ملت", 0, "2024-03-01", "unused");
    issued("N1", "ملت", 9000, "2024-03-01", std::nullopt);
  }

  // Status lines as "kind status count total", sorted (order within a half is the grouping's).
  std::vector<std::string> status_lines(const json& stats) {
    // The sort is by text, so the issued lines come first here although the reply puts the
    // received ones first. The order of the halves is checked on the raw reply instead.
    std::vector<std::string> out;
    for (const auto& l : stats["status_stats"])
      out.push_back(l["kind"].get<std::string>() + " " + l["status"].get<std::string>() + " " +
                    std::to_string(l["count"].get<std::int64_t>()) + " " +
                    std::to_string(l["total"].get<std::int64_t>()));
    std::sort(out.begin(), out.end());
    return out;
  }
  // The order of the reply is kept, since newest month first is part of what is tested.
  std::vector<std::string> month_lines(const json& stats) {
    std::vector<std::string> out;
    for (const auto& l : stats["monthly_stats"])
      out.push_back(l["month"].get<std::string>() + " " + l["kind"].get<std::string>() + " " +
                    std::to_string(l["total"].get<std::int64_t>()));
    return out;
  }
  std::vector<std::string> export_numbers(const json& filters) {
    std::vector<std::string> out;
    // The rows also stay in reply order, so each expected list checks the due-date order as well
    // as the choice of rows.
    for (const auto& r : t.ok("get_cheques_for_export", {{"filters", filters}}))
      out.push_back(r["cheque_number"].get<std::string>());
    return out;
  }

  test::TestApp t;
};

using Lines = std::vector<std::string>;

TEST_F(ChequeReportsTest, FiguresAndExportFollowTheFilters) {
  fixture();
  struct Case {
    std::string_view name;
    json filters;
    Lines statuses;  // sorted
    Lines exported;  // in due-date order
  };
  // The pending total is R1 and R3, 1000 + 400 = 1400. The cancelled and bounced cheques are
  // counted as well; only the leaf and the row without status are left out.
  const Lines everything_statuses = {"issued cancelled 1 700", "issued issued 1 300", "received bounced 1 50",
                                     "received cashed 1 2000", "received pending 2 1400"};
  const Lines everything = {"R4", "R1", "I1", "R2", "R3", "I2"};
  // The cases fix these rules: empty texts and nulls do not filter, both date bounds are inclusive
  // (I1 is due on the start date, I2 on the end date), a range that ends before it starts gives
  // empty lists and no error, and a bank name of one space is looked for as it stands.
  const Case cases[] = {
      {"none", json::object(), everything_statuses, everything},
      {"empty-texts", {{"start_date", ""}, {"end_date", ""}, {"bank_name", ""}}, everything_statuses, everything},
      {"array-form", json::array({nullptr, nullptr, nullptr}), everything_statuses, everything},
      {"bank-and-range",
       {{"bank_name", "ملت"}, {"start_date", "2024-03-10"}, {"end_date", "2024-05-31"}},
       {"issued cancelled 1 700", "issued issued 1 300", "received cashed 1 2000"},
       {"I1", "R2", "I2"}},
      {"end-only",
       {{"end_date", "2024-03-10"}},
       {"issued issued 1 300", "received bounced 1 50", "received pending 1 1000"},
       {"R4", "R1", "I1"}},
      {"start-after-end", {{"start_date", "2024-06-01"}, {"end_date", "2024-01-01"}}, {}, {}},
      {"other-bank", {{"bank_name", "صادرات"}}, {"received pending 1 400"}, {"R3"}},
      {"bank-of-one-space", {{"bank_name", " "}}, {}, {}},
  };
  for (const auto& c : cases) {
    json stats = t.ok("get_cheque_report_stats", {{"filters", c.filters}});
    EXPECT_EQ(status_lines(stats), c.statuses) << c.name;
    EXPECT_EQ(export_numbers(c.filters), c.exported) << c.name;
  }

  // Months: newest first; the received and issued lines of March may come in
  // either order, the short due date is in no month.
  Lines months = month_lines(t.ok("get_cheque_report_stats", {{"filters", json::object()}}));
  // Four lines from three months: March has both kinds, with R1 and R2 making 1000 + 2000 = 3000
  // received.
  ASSERT_EQ(months.size(), 4u);
  EXPECT_EQ(months[0], "2024-05 issued 700");
  EXPECT_EQ(months[1], "2024-04 received 400");
  // Just the two March lines are sorted. Sorting from the start would hide a wrong order of the
  // months.
  std::sort(months.begin() + 2, months.end());
  EXPECT_EQ(months[2], "2024-03 issued 300");
  EXPECT_EQ(months[3], "2024-03 received 3000");

  // Received status lines come before the issued ones.
  json stats = t.ok("get_cheque_report_stats", {{"filters", json::object()}});
  // The first and the last line are enough for this, given that the reply holds both kinds.
  EXPECT_EQ(stats["status_stats"][0]["kind"], "received");
  EXPECT_EQ(stats["status_stats"].back()["kind"], "issued");
}

TEST_F(ChequeReportsTest, ExportRowsNameTheirPartyAndKind) {
  // Both cheques have the number 5 and, being the first of their tables, the id 1. A row can
  // therefore be told apart by its kind, not by id or number.
  received("5", "ملت", 10, "2024-01-02", "pending", "خریدار");
  issued("5", "ملت", 20, "2024-01-03", "issued", "فروشنده");
  json rows = t.ok("get_cheques_for_export", {{"filters", json::object()}});
  ASSERT_EQ(rows.size(), 2u);
  // Both sides pass through dump, so spacing in the literal does not count. Columns the insert
  // left out must be present as null, and contact_name comes back as party_name.
  EXPECT_EQ(rows[0].dump(),
            json::parse(R"({"kind":"received","id":1,"cheque_number":"5","bank_name":"ملت","branch_name":null,)"
                        R"("amount":10,"issue_date":"2024-01-01","due_date":"2024-01-02","party_name":"خریدار",)"
                        R"("status":"pending","description":null,"sayadi_number":null})")
                .dump());
  EXPECT_EQ(rows[1]["kind"], "issued");
  EXPECT_EQ(rows[1]["id"], 1);
  EXPECT_EQ(rows[1]["party_name"], "فروشنده");
}

TEST_F(ChequeReportsTest, MonthlyFiguresStopAtTwentyFourRows) {
  // Both kinds in each of thirteen months, 2023-01 to 2024-01.
  for (int m = 0; m < 13; ++m) {
    // m = 0 gives 2023-01, m = 11 gives 2023-12 and m = 12 gives 2024-01. The month is padded to
    // two digits because the month is compared as the first seven characters.
    int year = 2023 + m / 12, month = m % 12 + 1;
    std::string due = std::to_string(year) + "-" + (month < 10 ? "0" : "") + std::to_string(month) + "-15";
    received("r", "ملت", 100 + m, due.c_str(), "pending");
    issued("i", "ملت", 200 + m, due.c_str(), "issued");
  }
  Lines months = month_lines(t.ok("get_cheque_report_stats", {{"filters", json::object()}}));
  // Thirteen months of two kinds make 26 lines. The limit counts lines and not months: the newest
  // 24 are kept, which here is twelve full months, and both lines of 2023-01 fall away.
  ASSERT_EQ(months.size(), 24u);
  EXPECT_EQ(months.front().substr(0, 7), "2024-01");
  EXPECT_EQ(months.back().substr(0, 7), "2023-02");
  for (const auto& l : months) EXPECT_NE(l.substr(0, 7), "2023-01");
}

TEST_F(ChequeReportsTest, FiltersAreRequiredLocallyAndMayBeThePayloadRemotely) {
  fixture();
  // The page's call has to name the filters key, even when it wants no filter.
  EXPECT_EQ(t.fails("get_cheque_report_stats"),
            "invalid args `filters` for command `get_cheque_report_stats`: command get_cheque_report_stats missing "
            "required key filters");
  // A peer may send the filter fields at the top or under filters; both must find the one cheque
  // of that bank, R3.
  auto direct = test::remote(t.app, "get_cheques_for_export", {{"bank_name", "صادرات"}});
  auto nested = test::remote(t.app, "get_cheques_for_export", {{"filters", {{"bank_name", "صادرات"}}}});
  ASSERT_TRUE(direct.ok() && nested.ok());
  EXPECT_EQ(direct.value(), nested.value());
  EXPECT_EQ(direct.value().size(), 1u);
  // A filters key that is present but null is refused. It is not taken as absent, which would make
  // the payload itself the filter.
  auto null_filters = test::remote(t.app, "get_cheque_report_stats", {{"filters", nullptr}});
  ASSERT_FALSE(null_filters.ok());
  EXPECT_EQ(null_filters.error(), "Invalid parameters: invalid type: null, expected struct ChequeReportFilters");
}

TEST(ChequeReportFilter, NumbersOnlyThePresentFields) {
  // The arguments are start date, end date and bank. An empty end date counts as absent and takes
  // no number, so the bank gets ?1 and is the one value to bind.
  auto f = cheque_reports::build_cheque_report_filter(std::nullopt, "", std::string("ملت"));
  EXPECT_EQ(f.condition, "WHERE status != 'unused' AND bank_name = ?1");
  EXPECT_EQ(f.values, std::vector<std::string>{"ملت"});
  // With both dates given, the numbers follow the order of the conditions, start before end.
  f = cheque_reports::build_cheque_report_filter(std::string("a"), std::string("b"), std::nullopt);
  EXPECT_EQ(f.condition, "WHERE status != 'unused' AND due_date >= ?1 AND due_date <= ?2");
}

}  // namespace
}  // namespace orv
