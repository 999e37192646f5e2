#include "commands/documents/documents.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>

#include "commands/inventory/stock.h"
#include "commands/ledger/payment_method.h"
#include "commands/settings/settings.h"
#include "core/calendar.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/record_text.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::documents {

namespace {

namespace t = db::typed;

}  // namespace

// ---- canonical values ----------------------------------------------------------

std::string normalize_document_status(const std::optional<std::string>& status) {
  if (!status) return "confirmed";
  std::string_view s = text::trim(*status);
  if (s == "draft" || s == "پیش نویس" || s == "پیش\u200cنویس") return "draft";
  if (s == "cancelled" || s == "لغو شده") return "cancelled";
  return "confirmed";
}

std::string normalize_invoice_kind(const std::optional<std::string>& kind) {
  return kind && text::trim(*kind) == "proforma" ? "proforma" : "invoice";
}

std::string normalize_payment_type(const std::optional<std::string>& type) {
  if (!type) return "cash";
  std::string_view s = text::trim(*type);
  return s == "credit" || s == "non_cash" || s == "non-cash" || s == "غیرنقدی" ? "credit" : "cash";
}

std::string normalize_adjustment_scope(std::string_view scope) { return scope == "line" ? "line" : "invoice"; }

std::string normalize_settlement_mode(const std::optional<DocumentSettlementInput>& s) {
  if (!s || !s->mode) return "full";
  std::string_view m = text::trim(*s->mode);
  if (m == "partial" || m == "installment") return std::string(m);
  return "full";
}

// ---- checks and terms --------------------------------------------------------------

std::optional<std::string> validate_document_lines(const DocumentInput& doc,
                                                   const std::vector<DocumentItemInput>& items) {
  if (!doc.contact_id) return std::string(texts::contact_required);
  if (items.empty()) return std::string(texts::lines_required);
  // Each line is judged whole before the next one is looked at.
  std::set<std::int64_t> seen;
  for (const auto& line : items) {
    if (!seen.insert(line.product_id).second) return std::string(texts::product_twice);
    if (!(line.quantity > 0)) return std::string(texts::quantity_not_positive);
    if (line.unit_price < 0 || line.line_total < 0) return std::string(texts::line_amount_invalid);
  }
  if (doc.payable_amount < 0) return std::string(texts::payable_invalid);
  return std::nullopt;
}

std::optional<std::string> validate_installment_plan_input(const DocumentInput& doc) {
  if (normalize_invoice_kind(doc.invoice_kind) == "proforma" || !doc.settlement) return std::nullopt;
  const std::string mode = normalize_settlement_mode(doc.settlement);
  if (mode == "partial") {
    if (doc.settlement->initial_paid_amount.value_or(0) < 0) return std::string(texts::paid_negative);
  } else if (mode == "installment") {
    const auto& plan = doc.settlement->installment_plan;
    if (!plan) return std::string(texts::plan_required);
    // Only a sale can be sold on installments: on a purchase or a return the
    // plan would count as money the contact owes.
    if (stock::normalize_document_type(doc.document_type) != "sale")
      return std::string(texts::installment_only_for_sales);
    if (plan->number_of_installments < 2) return std::string(texts::too_few_installments);
    if (text::trim(plan->start_date).empty()) return std::string(texts::start_date_required);
    if (doc.payable_amount > 0 && std::max<std::int64_t>(plan->down_payment, 0) >= doc.payable_amount)
      return std::string(texts::down_payment_too_large);
  }
  return std::nullopt;
}

std::optional<std::string> add_days(std::string_view date, std::int64_t days) {
  auto day = calendar::parse(text::trim(date));
  if (!day) return std::nullopt;
  using namespace std::chrono;
  // Checked on the day count, before the calendar's short year could wrap.
  const std::int64_t first = sys_days(year(0) / January / 1).time_since_epoch().count();
  const std::int64_t last = sys_days(year(9999) / December / 31).time_since_epoch().count();
  const std::int64_t from = sys_days(*day).time_since_epoch().count();
  if (days > last - from || days < first - from) return std::nullopt;
  return calendar::format(year_month_day(sys_days(*day) + std::chrono::days(days)));
}

DocumentSettlementTerms derive_document_settlement(const DocumentInput& doc, std::string_view invoice_kind) {
  DocumentSettlementTerms terms;
  if (invoice_kind == "proforma") {
    terms.payment_type = normalize_payment_type(doc.payment_type);
    terms.payment_method = "cash";
    return terms;
  }
  const std::string mode = normalize_settlement_mode(doc.settlement);
  const auto& s = doc.settlement;
  terms.payment_method =
      std::string(normalize_payment_method(s && s->payment_method ? *s->payment_method : std::string("cash")));
  terms.payment_type = mode == "full" ? "cash" : "credit";
  if (mode == "partial" && s->payment_due_days && *s->payment_due_days > 0)
    terms.due_date = add_days(doc.date, *s->payment_due_days);
  if (mode == "installment" && s->installment_plan) terms.installment_plan = s->installment_plan;
  return terms;
}

// ---- reading ------------------------------------------------------------------------

namespace {

// The document query: every stored document as the list shows it. The type
// prefers the newer column, the profit counts sales and (negated) sale returns.
#define ORV_DOC_TYPE "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')"
#define ORV_DOC_PROFIT                                                                          \
  "CAST(ROUND(COALESCE((SELECT SUM(di.line_total - (di.quantity * COALESCE(di.unit_cost, 0))) " \
  "FROM document_items di WHERE di.document_id = d.id), 0)) AS INTEGER)"
// Its columns are named as the list's keys, in the list's order (the type,
// which repeats the document type, has none).
constexpr std::string_view kDocumentQuery =
    "SELECT d.id, " ORV_DOC_TYPE
    " AS document_type, COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') AS status, "
    "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') AS invoice_kind, "
    "COALESCE(NULLIF(TRIM(d.payment_type), ''), 'cash') AS payment_type, d.contact_id, c.name AS contact_name, "
    "d.date, d.description, "
    "d.invoice_number, d.subtotal, d.tax_enabled, d.tax_mode, d.tax_rate, d.tax_value, d.discount_enabled, "
    "d.discount_mode, d.discount_rate, d.discount_value, d.payable_amount, COALESCE(d.paid_amount, 0) AS paid_amount, "
    "COALESCE(d.remaining_amount, d.payable_amount) AS remaining_amount, "
    "COALESCE(NULLIF(TRIM(d.payment_status), ''), 'unpaid') AS payment_status, "
    "d.due_date, COALESCE(NULLIF(TRIM(d.payment_method), ''), 'cash') AS payment_method, "
    "COALESCE(d.adjustment_scope, 'invoice') AS adjustment_scope, "
    "d.currency_label, d.currency_precision, d.created_at, d.created_by, "
    "inst.remaining_installments AS installment_count, "
    "CASE " ORV_DOC_TYPE " WHEN 'sale' THEN " ORV_DOC_PROFIT " WHEN 'return_sale' THEN -" ORV_DOC_PROFIT
    " ELSE 0 END AS profit_amount "
    "FROM documents d LEFT JOIN contacts c ON d.contact_id = c.id "
    "LEFT JOIN installment_sales inst ON inst.document_id = d.id";
#undef ORV_DOC_TYPE
#undef ORV_DOC_PROFIT

const std::string kByIdQuery = std::string(kDocumentQuery) + " WHERE d.id = ?1";
const std::string kListQuery = std::string(kDocumentQuery) + " ORDER BY d.date DESC, d.id DESC";

constexpr std::string_view kLinesQuery =
    "SELECT di.id, di.document_id, di.product_id, COALESCE(p.name, ?2) AS product_name, "
    "COALESCE(p.code, '') AS product_code, p.unit AS product_unit, COALESCE(p.item_type, 'good') AS item_type, "
    "di.quantity, di.unit_price, di.line_total, di.note, COALESCE(di.discount_rate, 0) AS discount_rate, "
    "COALESCE(di.discount_value, 0) AS discount_value, COALESCE(di.tax_rate, 0) AS tax_rate, "
    "COALESCE(di.tax_value, 0) AS tax_value, COALESCE(di.unit_cost, 0) AS unit_cost, "
    "COALESCE(di.suggested_sale_price, 0) AS suggested_sale_price "
    "FROM document_items di LEFT JOIN products p ON di.product_id = p.id WHERE di.document_id = ?1 "
    "ORDER BY di.id ASC";

// A document's stored words and flags in their canonical form, as the load by
// id and the list both give them.
bool stored_flag(const db::Stmt& s, int col) { return settings::text_flag_is_true(t::text_view(s, col)); }
std::string_view stored_payment_method(const db::Stmt& s, int col) {
  return normalize_payment_method(t::opt_text_view(s, col).value_or("cash"));
}
std::string stored_adjustment_scope(const db::Stmt& s, int col) {
  return normalize_adjustment_scope(t::opt_text_view(s, col).value_or("invoice"));
}

// One stored document as the document query gives it, read by column name.
// The stored words and flags are given in their canonical form, as the list
// gives them (DocumentListWords below), so the reader leaves their columns to
// this one; the type repeats the document type.
class DocumentRowReader {
 public:
  explicit DocumentRowReader(const db::Stmt& s)
      : fields_(
            s, db::Reads::strict, {},
            {"invoice_kind", "payment_type", "tax_enabled", "discount_enabled", "payment_method", "adjustment_scope"}),
        invoice_kind_(db::column_named(s, "invoice_kind")),
        payment_type_(db::column_named(s, "payment_type")),
        tax_enabled_(db::column_named(s, "tax_enabled")),
        discount_enabled_(db::column_named(s, "discount_enabled")),
        payment_method_(db::column_named(s, "payment_method")),
        adjustment_scope_(db::column_named(s, "adjustment_scope")) {}

  Document read(const db::Stmt& s) const {
    Document d = fields_.read(s);
    d.type = d.document_type;
    d.invoice_kind = normalize_invoice_kind(t::opt_text(s, invoice_kind_));
    d.payment_type = normalize_payment_type(t::opt_text(s, payment_type_));
    d.tax_enabled = stored_flag(s, tax_enabled_);
    d.discount_enabled = stored_flag(s, discount_enabled_);
    d.payment_method = std::string(stored_payment_method(s, payment_method_));
    d.adjustment_scope = stored_adjustment_scope(s, adjustment_scope_);
    return d;
  }

 private:
  db::RecordReader<Document> fields_;
  int invoice_kind_, payment_type_, tax_enabled_, discount_enabled_, payment_method_, adjustment_scope_;
};

// The buyer or seller block of a printed document; none when the contact
// cannot be read for any reason.
std::optional<ContactInput> query_contact_party(db::Connection& db, std::int64_t contact_id) {
  try {
    auto s = db.prepare(
        "SELECT name, economic_number, national_id, province, city, address_detail, postal_code, "
        "registration_number, COALESCE(NULLIF(TRIM(phone_fax), ''), phone) AS phone_fax FROM contacts WHERE id = ?1");
    s.bind(1, contact_id);
    if (!s.step()) return std::nullopt;
    static const db::RecordReader<ContactInput> party(s);  // a fixed query: its names are matched once
    return party.read(s);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The branding stored with the document, when it is readable JSON.
std::optional<json> stored_seller_branding(db::Connection& db, std::int64_t id) {
  try {
    auto text = db.one_text("SELECT seller_branding FROM documents WHERE id = ?1", id);
    if (!text) return std::nullopt;
    json v = json::parse(*text, nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    return v;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

std::string_view document_list_sql() { return kListQuery; }
std::string_view document_by_id_sql() { return kByIdQuery; }
std::string_view document_lines_sql() { return kLinesQuery; }

Result<Document> query_document_by_id(db::Connection& db, std::int64_t id) {
  try {
    auto s = db.prepare(kByIdQuery);
    s.bind(1, id);
    static const DocumentRowReader row(s);  // a fixed query: its names are matched once
    if (s.step()) return row.read(s);
  } catch (const Failure&) {
  }
  return err(texts::not_found);
}

namespace {

// The list's fields that are not written as stored: the type repeats the
// document type, and the stored words and flags are given in their canonical
// form, read as DocumentRowReader reads them.
struct DocumentListWords {
  static constexpr std::size_t field(std::string_view key) { return db::field_index<Document>(key); }
  static constexpr bool writes(std::size_t f) { return f == field("type"); }
  static constexpr bool takes(std::size_t f) {
    return f == field("invoice_kind") || f == field("payment_type") || f == field("tax_enabled") ||
           f == field("discount_enabled") || f == field("payment_method") || f == field("adjustment_scope");
  }
  // Into a row's text, or as a packed list's cell (`out` a db::RowText or a
  // rec::PackedCells).
  template <std::size_t I, class Out>
  void operator()(std::integral_constant<std::size_t, I>, Out& out, const db::Stmt& s) const {
    constexpr int col = db::column_of<Document, DocumentListWords>(I);
    if constexpr (I == field("type")) {
      db::put_text(out, t::text_view(s, db::column_of<Document, DocumentListWords>(field("document_type"))));
    } else if constexpr (I == field("invoice_kind")) {
      db::put_text(out, normalize_invoice_kind(t::opt_text(s, col)));
    } else if constexpr (I == field("payment_type")) {
      db::put_text(out, normalize_payment_type(t::opt_text(s, col)));
    } else if constexpr (I == field("tax_enabled") || I == field("discount_enabled")) {
      db::put_flag(out, stored_flag(s, col));
    } else if constexpr (I == field("payment_method")) {
      db::put_text(out, stored_payment_method(s, col));
    } else {
      static_assert(I == field("adjustment_scope"));
      db::put_text(out, stored_adjustment_scope(s, col));
    }
  }
};

}  // namespace

// Written row by row straight from the statement into the reply.
Result<rec::TextRows<Document>> get_documents(db::Connection& db) {
  const auto count = static_cast<std::size_t>(db.one_i64("SELECT COUNT(*) FROM documents").value_or(0));
  return db::record_text_rows<Document>(db.prepare(kListQuery), count, DocumentListWords{});
}

Result<DocumentDetail> get_document_detail(db::Connection& db, std::int64_t id) {
  auto found = query_document_by_id(db, id);
  if (!found.ok()) return err(found.error());
  Document& d = found.value();

  DocumentDetail r;
  static_cast<DocumentFields&>(r) = std::move(d);

  auto s = db.prepare(kLinesQuery);
  s.bind(1, id).bind(2, texts::deleted_product);
  static const db::RecordReader<DocumentItem> lines(s);  // a fixed query: its names are matched once
  r.items = lines.read_rest(s);

  if (r.contact_id) r.contact_party = query_contact_party(db, *r.contact_id);
  r.payments = payment_settlement::list_document_payments(db, id);
  r.seller_branding = stored_seller_branding(db, id);
  return r;
}

namespace {

const Registration documents_commands{
    command("get_documents", Runs::task, get_documents),
    command("get_document_detail", Runs::task, get_document_detail, arg<std::int64_t>("id")),
};

}  // namespace

}  // namespace orv::documents
