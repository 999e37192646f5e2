// The user activity report on a small fixture of documents, products and contacts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "access/users_fixture.h"
#include "access_control/access.h"

namespace orv::test {
namespace {

// Rows are written directly by SQL, which lets a test choose the creator and creation time of each
// one, including none at all.
class AuthActivity : public UsersTest {
 protected:
  // The default creation time lies in the year 2000, so a document counts as recent only when a
  // test arranges it. An empty optional is stored as NULL.
  void doc(std::optional<std::int64_t> by, std::optional<std::string_view> kind, std::int64_t amount,
           std::optional<std::int64_t> contact, std::string_view date,
           std::optional<std::string> created_at = "2000-01-01 10:00:00") {
    auto g = t.db();
    g->run(
        "INSERT INTO documents (type, date, invoice_kind, payable_amount, contact_id, created_by, created_at) "
        "VALUES ('sale', ?1, ?2, ?3, ?4, ?5, ?6)",
        date, kind, amount, contact, by, created_at);
  }
  // Returns the new id so that documents can be tied to the contact.
  std::int64_t contact(std::optional<std::int64_t> by, std::string_view name) {
    auto g = t.db();
    return g->insert("INSERT INTO contacts (name, created_by) VALUES (?1, ?2)", name, by);
  }
  void product(std::optional<std::int64_t> by, std::string_view code) {
    auto g = t.db();
    // The code also serves as the name, hence ?1 twice.
    g->run("INSERT INTO products (code, name, created_by) VALUES (?1, ?1, ?2)", code, by);
  }
};

TEST_F(AuthActivity, CountsWhatEachUserCreated) {
  auto admin = add_admin();
  auto sara = add_user("sara", {kSalesOperator});
  // An inactive user who created nothing still gets a line in the report, filled with zeros.
  add_user("idle", {kViewer}, "secret", 0);
  auto gone = add_user("gone", {kViewer});
  {
    auto g = t.db();
    g->run("UPDATE users SET full_name = 'سارا' WHERE id = ?1", sara);
  }
  auto c1 = contact(sara, "c1");
  auto c2 = contact(sara, "c2");
  contact(std::nullopt, "nobody's");
  product(sara, "P1");
  product(admin, "P2");
  product(std::nullopt, "P3");

  // sara's invoices: NULL, empty, blank and "Proforma" kinds all count as invoices.
  doc(sara, std::nullopt, 1000, c1, "1402-01-10");
  doc(sara, "", 2000, c1, "1402-01-11");
  doc(sara, "   ", 300, std::nullopt, "1402-01-12", std::nullopt);  // no creation time: never recent
  doc(sara, "Proforma", 40, c2, "1402-01-13");
  // sara's pre-invoices: one converted by her own later invoice of c1, one
  // converted by admin's same-day invoice of c2, one without contact, one
  // whose contact's only invoice is older.
  doc(sara, "proforma", 5, c1, "1402-01-09");
  // The kind is trimmed before it is compared, so this is a pre-invoice, but case matters, which
  // is why "Proforma" above is an invoice.
  doc(sara, " proforma ", 6, c2, "1402-02-01");
  doc(sara, "proforma", 7, std::nullopt, "1402-01-01");
  auto c3 = contact(sara, "c3");
  doc(admin, "invoice", 8, c3, "1402-01-01");
  doc(sara, "proforma", 9, c3, "1402-03-01");
  doc(admin, "invoice", 500, c2, "1402-02-01");
  // A recent invoice of admin's.
  {
    // created_at is left to the column's default, and the report counts this document as recent.
    // It is a purchase, so invoices are not limited to sales.
    auto g = t.db();
    g->run(
        "INSERT INTO documents (type, date, invoice_kind, payable_amount, created_by) "
        "VALUES ('purchase', '1402-05-01', 'invoice', 70, ?1)",
        admin);
  }
  doc(gone, "invoice", 99, c1, "1402-01-01");
  {
    auto g = t.db();
    // The user is removed after the document was written. The report then has three lines, and
    // none is for the deleted creator.
    g->run("DELETE FROM users WHERE id = ?1", gone);
  }

  sign_in(admin);
  auto report = t.ok("get_activity_report");
  // The lines are read by index below, so a wrong size must stop the test. They are not sorted by
  // invoice count: admin's three come before sara's four.
  ASSERT_EQ(report.size(), 3u);
  auto line = [&](int i) { return report[i]; };
  EXPECT_EQ(line(0)["username"], "admin");
  EXPECT_EQ(line(0)["full_name"], nullptr);
  EXPECT_EQ(line(0)["invoice_count"], 3);
  // 8 + 500 + 70 = 578; only the 70 is recent.
  EXPECT_EQ(line(0)["invoice_total"], 578);
  EXPECT_EQ(line(0)["recent_invoice_count"], 1);
  EXPECT_EQ(line(0)["recent_invoice_total"], 70);
  EXPECT_EQ(line(0)["product_count"], 1);
  EXPECT_EQ(line(0)["contact_count"], 0);
  EXPECT_EQ(line(0)["proforma_count"], 0);

  // The invoices add up to 1000 + 2000 + 300 + 40 = 3340, without the pre-invoice amounts 5, 6, 7
  // and 9. Two of the four pre-invoices are converted: c1 has an invoice dated 1402-01-10, after
  // 1402-01-09, and c2 has one on the same day. The invoice of c3 is too old, and the one without
  // a contact cannot be matched.
  EXPECT_EQ(line(1), json::parse(R"({"username":"sara","full_name":"سارا","invoice_count":4,"invoice_total":3340,
      "product_count":1,"contact_count":3,"recent_invoice_count":0,"recent_invoice_total":0,
      "proforma_count":4,"converted_count":2})"));

  EXPECT_EQ(line(2), json::parse(R"({"username":"idle","full_name":null,"invoice_count":0,"invoice_total":0,
      "product_count":0,"contact_count":0,"recent_invoice_count":0,"recent_invoice_total":0,
      "proforma_count":0,"converted_count":0})"));

  // The page's reply keeps the line's key order.
  auto text = t.call("get_activity_report").text;
  // The raw reply text is searched because key order is a property of the text. The idle user's
  // line suits this, as its values are all fixed.
  EXPECT_NE(text.find(R"({"username":"idle","full_name":null,"invoice_count":0,"invoice_total":0,"product_count":0,)"
                      R"("contact_count":0,"recent_invoice_count":0,"recent_invoice_total":0,"proforma_count":0,)"
                      R"("converted_count":0})"),
            std::string::npos)
      << text;
}

TEST_F(AuthActivity, NeedsAUserManager) {
  // Nobody is signed in yet, which gives a different error from a signed-in user who lacks the
  // permission.
  EXPECT_EQ(t.fails("get_activity_report"), access::texts::sign_in_first);
  auto viewer = add_user("viewer", {kViewer});
  EXPECT_EQ(remote(viewer, "get_activity_report").error(), access::texts::no_users_manage);
}

}  // namespace
}  // namespace orv::test
