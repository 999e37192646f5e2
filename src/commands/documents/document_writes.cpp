// Creating, updating and deleting documents. The order of a document's
// effects is fixed (row, lines, cost layers, stock movements, money at issue,
// payment settlement); update takes the cost and stock effects back and
// applies them again, delete takes everything back before the row goes.
#include <fmt/format.h>

#include "commands/documents/document_issue_money_internal.h"
#include "commands/documents/documents.h"
#include "commands/documents/installments.h"
#include "commands/inventory/cost_layers.h"
#include "commands/inventory/stock.h"
#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_settlement.h"
#include "core/trim.h"
#include "db/typed_read.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::documents {

namespace {

// What the entry path prepares from the input before anything is read.
struct Prepared {
  std::string type, status, kind;
  DocumentSettlementTerms terms;
  std::optional<std::string> seller_branding;
  std::string tax_mode, discount_mode, adjustment_scope;
  std::vector<stock::StockItem> stock_lines;
};

// Compact JSON with object keys in ascending order; none when it cannot be written.
std::optional<std::string> branding_text(const std::optional<json>& v) {
  if (!v) return std::nullopt;
  try {
    return v->dump();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool is_line(const std::optional<std::string>& scope) { return scope && text::trim(*scope) == "line"; }

// The checks (lines, then settlement) and the values derived from the input.
Result<Prepared> prepare(const DocumentInput& doc, const std::vector<DocumentItemInput>& items) {
  if (auto bad = validate_document_lines(doc, items)) return err(*bad);
  if (auto bad = validate_installment_plan_input(doc)) return err(*bad);
  Prepared p;
  p.type = stock::normalize_document_type(doc.document_type);
  p.status = normalize_document_status(doc.status);
  p.kind = normalize_invoice_kind(doc.invoice_kind);
  p.terms = derive_document_settlement(doc, p.kind);
  p.seller_branding = branding_text(doc.seller_branding);
  p.tax_mode = doc.tax_mode == "fixed" ? "fixed" : "percent";
  p.discount_mode = doc.discount_mode == "fixed" ? "fixed" : "percent";
  p.adjustment_scope =
      is_line(doc.tax_scope) || is_line(doc.discount_scope) ? "line" : normalize_adjustment_scope(doc.adjustment_scope);
  for (const auto& line : items) p.stock_lines.push_back({line.product_id, line.quantity, line.unit_price});
  return p;
}

// One row per line, in order; the new item ids in the same order.
std::vector<std::int64_t> insert_document_items(db::Connection& db, std::int64_t document_id,
                                                const std::vector<DocumentItemInput>& items) {
  std::vector<std::int64_t> ids;
  ids.reserve(items.size());
  for (const auto& l : items)
    ids.push_back(
        db.insert("INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, note, "
                  "discount_rate, discount_value, tax_rate, tax_value, unit_cost, suggested_sale_price) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, ?11)",
                  document_id, l.product_id, l.quantity, l.unit_price, l.line_total, l.note,
                  l.discount_rate.value_or(0.0), l.discount_value.value_or(0), l.tax_rate.value_or(0.0),
                  l.tax_value.value_or(0), l.suggested_sale_price.value_or(0)));
  return ids;
}

std::vector<cost_layers::CostLayerLine> cost_layer_lines(const std::vector<DocumentItemInput>& items,
                                                         const std::vector<std::int64_t>& item_ids) {
  std::vector<cost_layers::CostLayerLine> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    out.push_back({items[i].preferred_layer_id, items[i].suggested_sale_price, item_ids[i], items[i].product_id,
                   items[i].quantity, items[i].unit_price});
  return out;
}

std::string number_taken_text(const std::string& number) {
  return fmt::format(fmt::runtime(texts::number_taken), number);
}

// The saved document, loaded before the commit: were it unreadable, the whole
// change is rolled back rather than saved behind an error the page would
// answer with a second attempt.
SavedDocument load_saved(db::Connection& db, std::int64_t id) {
  auto d = query_document_by_id(db, id);
  if (!d.ok()) fail(d.error());
  return SavedDocument{id, std::move(d).value()};
}

// A document whose type changes between money in and money out turns the
// movements of its own payments around with it: a sale's payment brought the
// money in, the same payment on a purchase takes it out.
void turn_payment_movements(db::Connection& db, std::int64_t id, std::string_view old_type, std::string_view new_type) {
  const auto now = ledger::document_payment_direction(new_type);
  if (ledger::document_payment_direction(old_type) == now) return;
  std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // (ledger row, its account)
  {
    auto s = db.prepare(
        "SELECT l.id, l.account_id FROM account_ledger_entries l JOIN document_payments p ON p.id = l.source_id "
        "WHERE l.source_type = ?1 AND p.document_id = ?2 ORDER BY l.id");
    s.bind(1, ledger::source::document_payment).bind(2, id);
    while (s.step()) rows.emplace_back(db::typed::i64(s, 0), db::typed::i64(s, 1));
  }
  for (const auto& [row, account] : rows) {
    db.run("UPDATE account_ledger_entries SET amount = -amount, direction = ?1 WHERE id = ?2", now, row);
    db.run(
        "UPDATE financial_accounts SET balance = balance + 2 * (SELECT amount FROM account_ledger_entries "
        "WHERE id = ?1) WHERE id = ?2",
        row, account);
  }
}

}  // namespace

Result<SavedDocument> create_document(db::Connection& db, DocumentInput doc, std::vector<DocumentItemInput> items) {
  auto prepared = prepare(doc, items);
  if (!prepared.ok()) return err(prepared.error());
  Prepared& p = prepared.value();

  const bool allow_over = stock::is_out_over_stock_allowed(db);
  stock::check_document_stock(db, p.type, p.kind, p.status, p.stock_lines, allow_over);

  db::Tx tx(db);
  std::optional<std::string> number = doc.invoice_number;
  if (doc.invoice_number_auto.value_or(false)) {
    if (auto numbering = resolve_numbering_type(db, p.type, p.kind))
      number = allocate_invoice_number(db, *numbering, doc.numbering_year.value_or(""), p.type);
  } else if (number && invoice_number_taken(db, p.type, *number, std::nullopt)) {
    return err(number_taken_text(*number));
  }

  const std::int64_t id = db.insert(
      "INSERT INTO documents (type, document_type, status, invoice_kind, payment_type, payment_method, contact_id, "
      "date, description, invoice_number, subtotal, tax_enabled, tax_mode, tax_rate, tax_value, discount_enabled, "
      "discount_mode, discount_rate, discount_value, payable_amount, adjustment_scope, currency_label, "
      "currency_precision, total_amount, paid_amount, remaining_amount, payment_status, due_date, created_by, "
      "seller_branding) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
      "?18, ?19, ?20, ?21, ?22, ?19, 0, ?19, 'unpaid', ?23, ?24, ?25)",
      p.type, p.status, p.kind, p.terms.payment_type, p.terms.payment_method, doc.contact_id, doc.date, doc.description,
      number, doc.subtotal, doc.tax_enabled ? "true" : "false", p.tax_mode, doc.tax_rate, doc.tax_value,
      doc.discount_enabled ? "true" : "false", p.discount_mode, doc.discount_rate, doc.discount_value,
      doc.payable_amount, p.adjustment_scope, doc.currency_label, doc.currency_precision, p.terms.due_date,
      session::current_session_user(), p.seller_branding);

  const auto item_ids = insert_document_items(db, id, items);
  cost_layers::apply_document_cost_layers(db, id, p.type, p.kind, p.status, cost_layer_lines(items, item_ids));
  stock::apply_document_stock_movements(db, id, p.type, p.kind, p.status, doc.date, number, p.stock_lines);
  const auto sale_id = record_settlement_at_issue(db, id, doc, p.kind, p.terms);
  if (sale_id) refresh_installment_sale(db, *sale_id);
  payment_settlement::settle_document_payments(db, id);
  SavedDocument saved = load_saved(db, id);
  tx.commit();
  return saved;
}

namespace {

// Payments taken from a contact's receipt or payment out belong to that
// contact and that direction of money. Moving the document to another contact,
// or between the sides that receive (sale, purchase return) and pay (purchase,
// sale return), would leave the receipt paying a document it cannot pay.
bool drawn_payments_would_move(db::Connection& db, std::int64_t id, const std::optional<std::int64_t>& contact_id,
                               std::string_view new_type) {
  auto s = db.prepare(
      "SELECT d.contact_id, COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') "
      "FROM documents d WHERE d.id = ?1 AND EXISTS (SELECT 1 FROM document_payments p WHERE p.document_id = d.id "
      "AND p.manual_payment_id IS NOT NULL)");
  s.bind(1, id);
  if (!s.step()) return false;
  const std::optional<std::int64_t> old_contact =
      s.is_null(0) ? std::nullopt : std::optional<std::int64_t>(db::typed::i64(s, 0));
  auto receives = [](std::string_view t) { return t == "sale" || t == "return_purchase"; };
  return old_contact != contact_id || receives(db::typed::text(s, 1)) != receives(new_type);
}

}  // namespace

Result<SavedDocument> update_document(db::Connection& db, std::int64_t id, DocumentInput doc,
                                      std::vector<DocumentItemInput> items) {
  auto prepared = prepare(doc, items);
  if (!prepared.ok()) return err(prepared.error());
  Prepared& p = prepared.value();

  if (db.one_i64("SELECT COUNT(*) FROM documents WHERE id = ?1", id).value_or(0) == 0) return err(texts::not_found);
  // The document's own number passes; updating never generates one.
  if (doc.invoice_number && invoice_number_taken(db, p.type, *doc.invoice_number, id))
    return err(number_taken_text(*doc.invoice_number));
  const bool allow_over = stock::is_out_over_stock_allowed(db);
  stock::check_document_stock_for_update(db, id, p.type, p.kind, p.status, p.stock_lines, allow_over);
  bool has_sale = false;
  try {
    has_sale = db.one_i64("SELECT EXISTS(SELECT 1 FROM installment_sales WHERE document_id = ?1)", id).value_or(0) != 0;
  } catch (const Failure&) {
  }
  if (has_sale && doc.settlement && normalize_settlement_mode(doc.settlement) == "installment")
    return err(texts::already_installment);
  // A document sold on installments stays a sale invoice while its plan
  // lives: as a proforma or another type its schedule would ask for money the
  // document no longer claims.
  if (has_sale && p.kind == "proforma") return err(installments::texts::proforma_plan);
  if (has_sale && p.type != "sale") return err(installments::texts::only_for_sales);
  if (drawn_payments_would_move(db, id, doc.contact_id, p.type)) return err(texts::drawn_payments_pinned);

  db::Tx tx(db);
  const std::string old_type = ledger::read_document_type(db, id).take();
  cost_layers::restore_document_cost_layers(db, id);
  stock::reverse_document_stock_movements(db, id);
  db.run(
      "UPDATE documents SET type = ?1, document_type = ?1, status = ?2, invoice_kind = ?3, payment_type = ?4, "
      "payment_method = ?5, contact_id = ?6, date = ?7, description = ?8, invoice_number = ?9, subtotal = ?10, "
      "tax_enabled = ?11, tax_mode = ?12, tax_rate = ?13, tax_value = ?14, discount_enabled = ?15, "
      "discount_mode = ?16, discount_rate = ?17, discount_value = ?18, payable_amount = ?19, total_amount = ?19, "
      "adjustment_scope = ?20, currency_label = ?21, currency_precision = ?22, due_date = ?23, "
      "seller_branding = ?24 WHERE id = ?25",
      p.type, p.status, p.kind, p.terms.payment_type, p.terms.payment_method, doc.contact_id, doc.date, doc.description,
      doc.invoice_number, doc.subtotal, doc.tax_enabled ? "true" : "false", p.tax_mode, doc.tax_rate, doc.tax_value,
      doc.discount_enabled ? "true" : "false", p.discount_mode, doc.discount_rate, doc.discount_value,
      doc.payable_amount, p.adjustment_scope, doc.currency_label, doc.currency_precision, p.terms.due_date,
      p.seller_branding, id);
  db.run("DELETE FROM document_items WHERE document_id = ?1", id);
  const auto item_ids = insert_document_items(db, id, items);
  cost_layers::apply_document_cost_layers(db, id, p.type, p.kind, p.status, cost_layer_lines(items, item_ids));
  stock::apply_document_stock_movements(db, id, p.type, p.kind, p.status, doc.date, doc.invoice_number, p.stock_lines);
  turn_payment_movements(db, id, old_type, p.type);
  std::optional<std::int64_t> sale_id;
  if (p.kind != "proforma") sale_id = reprice_installment_sale(db, id, doc.payable_amount);
  if (sale_id) refresh_installment_sale(db, *sale_id);
  payment_settlement::settle_document_payments(db, id);
  SavedDocument saved = load_saved(db, id);
  tx.commit();
  return saved;
}

namespace {

// The received cheques that were passed on to the document, as one text of
// their numbers, or none. Such a cheque keeps the document's id as the place
// it went to, and the deletion would otherwise fail on that reference only at
// its very end, in the database's words; the transfer is the user's to undo
// (a status change or deleting the cheque), since it also moved the cheque.
std::optional<std::string> cheques_passed_on_to(db::Connection& db, std::int64_t document_id) {
  auto s = db.prepare(
      "SELECT COALESCE(NULLIF(TRIM(cheque_number), ''), '#' || id) FROM cheques_received "
      "WHERE transferred_document_id = ?1 ORDER BY id");
  s.bind(1, document_id);
  std::string numbers;
  while (s.step()) {
    if (!numbers.empty()) numbers += "، ";
    numbers += s.text(0);
  }
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

}  // namespace

Result<void> delete_document(db::Connection& db, std::int64_t id) {
  db::Tx tx(db);
  if (db.one_i64("SELECT COUNT(*) FROM documents WHERE id = ?1", id).value_or(0) == 0) return err(texts::not_found);
  if (auto passed_on = cheques_passed_on_to(db, id))
    return err(fmt::format(fmt::runtime(texts::cheques_passed_on), *passed_on));
  cost_layers::list_consumers_of_document_layers(db, id);
  cost_layers::restore_document_cost_layers(db, id);
  cost_layers::delete_document_cost_layers(db, id);
  stock::reverse_document_stock_movements(db, id);
  payment_settlement::remove_document_payment_ledger_entries(db, id);
  // A cashed cheque's money reached the bank whatever becomes of the
  // document: the cheque keeps its cashing row and is only detached from it.
  // Every row is read in full: a payment whose amount could not be given back
  // to its receipt would lose the contact's credit with the document.
  std::vector<std::pair<std::int64_t, std::int64_t>> drawn;
  {
    auto s = db.prepare(
        "SELECT manual_payment_id, payment_amount FROM document_payments WHERE document_id = ?1 AND "
        "manual_payment_id IS NOT NULL");
    s.bind(1, id);
    while (s.step()) drawn.emplace_back(db::typed::i64(s, 0), db::typed::i64(s, 1));
  }
  for (const auto& [manual_id, amount] : drawn)
    payment_settlement::release_manual_payment_amount(db, manual_id, amount);
  db.run("DELETE FROM document_items WHERE document_id = ?1", id);
  db.run("DELETE FROM documents WHERE id = ?1", id);
  tx.commit();
  return {};
}

namespace {

const Registration document_writes_commands{
    command("create_document", Runs::task, create_document, arg<DocumentInput>("document"),
            arg<std::vector<DocumentItemInput>>("items")),
    command("update_document", Runs::task, update_document, arg<std::int64_t>("id"), arg<DocumentInput>("document"),
            arg<std::vector<DocumentItemInput>>("items")),
    command("delete_document", Runs::task, delete_document, arg<std::int64_t>("id")),
};

}  // namespace

}  // namespace orv::documents
