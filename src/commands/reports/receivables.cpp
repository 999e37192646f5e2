#include "commands/reports/receivables.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <ctime>
#include <iterator>
#include <memory>

#include "commands/ledger/paid_by_document.h"
#include "core/clock.h"
#include "db/typed_read.h"
#include "records/compact_rows.h"
#include "table/command.h"

namespace orv::receivables {

namespace {

// What differs between the two lists. The SQL texts are fixed, so nothing a
// caller gives ever reaches a statement text.
struct Side {
  std::string_view listed[2];
  std::string_view assumed_type;  // the type a document of blank type takes in its own list
  std::string_view opposite[2];
  std::string_view cheques_sql;
  rec::ValidText cheque_prefix;
  std::string_view debt_type;
};

// The documents that can still be owed, in id order: pre-invoices, drafts and
// cancelled documents owe nothing; open by payment_status as stored (NULL is
// unpaid). The type is the trimmed document_type, else the trimmed older
// type, else NULL (each side then reads it its own way). Every payment row
// counts towards what is paid, whatever its method or status.
constexpr std::string_view kOpenDocumentsSql =
    "SELECT d.id, d.contact_id, c.name, d.invoice_number, d.payable_amount, d.date, d.due_date, "
    "COALESCE(d.payment_status, 'unpaid'), COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), '')) "
    "FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id "
    "WHERE COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' "
    "AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial') "
    "AND COALESCE(TRIM(d.status), '') NOT IN ('draft', 'cancelled') ORDER BY d.id";

namespace col {
enum { id, contact, contact_name, number, payable, date, due, payment_status, type };
}

// Blank leaves of a cheque book ("unused", amount 0) are no payable: the
// cheque screens leave them out too.
const Side kReceivable{{"sale", "return_purchase"},
                       "sale",
                       {"purchase", "return_sale"},
                       "SELECT id, contact_id, contact_name, cheque_number, bank_name, amount, issue_date, due_date, "
                       "status FROM cheques_received "
                       "WHERE status NOT IN ('cashed', 'cancelled', 'returned', 'transferred') ORDER BY due_date",
                       texts::received_cheque_prefix,
                       "receivable"};
const Side kPayable{{"purchase", "return_sale"},
                    "purchase",
                    {"sale", "return_purchase"},
                    "SELECT id, contact_id, payee_name, cheque_number, bank_name, amount, issue_date, due_date, "
                    "status FROM cheques_issued "
                    "WHERE status NOT IN ('cashed', 'cancelled', 'returned', 'unused') ORDER BY due_date",
                    texts::issued_cheque_prefix,
                    "payable"};

bool one_of(std::string_view t, const std::string_view (&set)[2]) { return t == set[0] || t == set[1]; }

// A YYYY-MM-DD date as days since 1970-01-01; none for anything else,
// including a valid date followed by a time.
std::optional<std::int64_t> day_number(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  auto digits = [&](std::size_t from, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                  std::chrono::day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

// The day a line ages from: none for a settled line or one without a
// readable due date, which are current.
std::optional<std::int64_t> ages_from(std::optional<std::string_view> due_date, std::string_view status) {
  if (status == "paid" || status == "cashed" || !due_date) return std::nullopt;
  return day_number(*due_date);
}
std::int64_t days_past(std::optional<std::int64_t> from, std::int64_t today) {
  return from && today > *from ? today - *from : 0;
}
constexpr rec::ValidText kBuckets[] = {"current", "1-30", "31-60", "61-90", "90+"};
std::size_t bucket_of(std::int64_t days) {
  return days <= 0 ? 0 : days <= 30 ? 1 : days <= 60 ? 2 : days <= 90 ? 3 : 4;
}

using Rows = rec::CompactRows<ReceivableItem>;
using Row = Rows::Row;

// Where an invoice line sorts by its due date: no due date before any, then
// the text byte by byte. Its first 16 bytes are held as two numbers (the
// first byte highest, missing bytes 0), so dates of the usual form compare
// without their texts; when those bytes tie, a text of at most 16 bytes is
// the start of the other, and only two longer texts need their whole bytes,
// which are kept for that.
struct DueKey {
  std::uint64_t hi = 0, lo = 0;
  std::uint32_t size = 0;
  bool has = false;
  rec::TextSpan whole;  // kept only when longer than 16 bytes

  DueKey() = default;
  explicit DueKey(std::string_view t) : size(static_cast<std::uint32_t>(t.size())), has(true) {
    for (std::size_t i = 0; i < t.size() && i < 16; ++i) {
      const std::uint64_t b = static_cast<unsigned char>(t[i]);
      if (i < 8)
        hi |= b << (56 - 8 * i);
      else
        lo |= b << (56 - 8 * (i - 8));
    }
  }
  bool long_text() const { return size > 16; }
};

bool due_before(const DueKey& a, const DueKey& b, const Rows& texts) {
  if (a.has != b.has) return b.has;
  if (!a.has) return false;
  if (a.hi != b.hi) return a.hi < b.hi;
  if (a.lo != b.lo) return a.lo < b.lo;
  if (!a.long_text() || !b.long_text()) return a.size < b.size;
  return texts.view(a.whole) < texts.view(b.whole);
}

// What each party has open the other way, by contact id: one block of open
// addressing, since a walk adds to it for nearly every document it reads.
class Balances {
 public:
  std::int64_t& operator[](std::int64_t contact) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    Slot& s = slots_[place(contact)];
    if (!s.used) {
      s = {contact, 0, true};
      ++used_;
    }
    return s.amount;
  }
  // What `contact` has open the other way, none when nothing.
  std::int64_t* find(std::int64_t contact) {
    if (slots_.empty()) return nullptr;
    Slot& s = slots_[place(contact)];
    return s.used ? &s.amount : nullptr;
  }

 private:
  struct Slot {
    std::int64_t contact = 0, amount = 0;
    bool used = false;
  };
  // The slot of `contact`, or the free one where it would go: the high bits
  // of a multiplicative hash, then the next slots in turn.
  std::size_t place(std::int64_t contact) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((static_cast<std::uint64_t>(contact) * 0x9E3779B97F4A7C15ULL) >> shift_);
    while (slots_[i].used && slots_[i].contact != contact) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = old.empty() ? 1024 : old.size() * 2;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    slots_.assign(size, Slot{});
    for (const Slot& s : old)
      if (s.used) slots_[place(s.contact)] = s;
  }
  std::vector<Slot> slots_;
  unsigned shift_ = 64;
  std::size_t used_ = 0;
};

// An open invoice while its list is built: what set-off and aging need.
struct Invoice {
  std::int64_t id = 0, total = 0, paid = 0;
  std::optional<std::int64_t> contact;
  std::optional<std::int64_t> ages_from;
  DueKey due;
};

enum class Source : std::size_t { invoice, cheque, manual };
constexpr rec::ValidText kSources[] = {"invoice", "cheque", "manual"};

// A finished line: its row, filled when the lists are built, and what the
// summary adds up of it.
struct Line {
  Row row;
  Source source = Source::invoice;
  std::int64_t remaining = 0, days = 0;
};

// What the summary adds up of one list.
struct Figures {
  std::int64_t total = 0, overdue = 0, current = 0, count = 0, overdue_count = 0, cheques = 0, manual = 0;
  void add(const Line& l) {
    total += l.remaining;
    ++count;
    if (l.days > 0) {
      overdue += l.remaining;
      ++overdue_count;
    } else {
      current += l.remaining;
    }
    if (l.source == Source::cheque) ++cheques;
    if (l.source == Source::manual) ++manual;
  }
};

// One list while it is built: its invoice lines and what each party has open
// the other way. Both the lists and the summary read every column of every
// line in the same order, so a line the lists cannot read fails the summary
// too; only the lists keep the texts.
struct Building {
  Building(const Side& s, Rows& t, bool l) : side(s), texts(t), lists(l) {
    if (!lists) return;
    for (std::size_t i = 0; i < std::size(kSources); ++i) source[i] = texts.keep(kSources[i]);
    for (std::size_t i = 0; i < std::size(kBuckets); ++i) bucket[i] = texts.keep(kBuckets[i]);
  }
  const Side& side;
  Rows& texts;
  const bool lists;
  std::vector<Invoice> invoices;
  std::vector<Row> invoice_rows;  // the texts of each invoice line, when listed
  Balances opposite;
  rec::TextSpan source[std::size(kSources)], bucket[std::size(kBuckets)];

  // A line whose figures are known: its row is finished when listed.
  void finish(Line& line, Source s, std::int64_t remaining, std::int64_t days) const {
    line.source = s;
    line.remaining = remaining;
    line.days = days;
    if (!lists) return;
    line.row.set<&ReceivableItem::source_type>(source[static_cast<std::size_t>(s)]);
    line.row.set<&ReceivableItem::remaining_amount>(remaining);
    line.row.set<&ReceivableItem::days_overdue>(days);
    line.row.set<&ReceivableItem::aging_bucket>(bucket[bucket_of(days)]);
  }
};

// A text of the line: kept when the lists are built, else only checked.
rec::TextSpan text_of(const db::Stmt& s, int col, Building& l) {
  auto v = db::typed::valid_text_view(s, col);
  return l.lists ? l.texts.keep(v) : rec::TextSpan{};
}
std::optional<rec::TextSpan> opt_text_of(const db::Stmt& s, int col, Building& l) {
  auto v = db::typed::opt_valid_text_view(s, col);
  return l.lists ? l.texts.keep(v) : std::nullopt;
}

// 1. Invoice lines, and 2. what each party has open the other way, for one
// list or both from one walk over the open documents. In the set-off a
// document of no type counts as a sale on both sides.
void read_open_documents(db::Connection& db, Building* a, Building* b) {
  auto s = db.prepare(kOpenDocumentsSql);
  ledger::PaidByDocument payments(db, ledger::PaidByDocument::Which::all);
  while (s.step()) {
    auto eff = db::typed::opt_text_view(s, col::type);
    std::int64_t id = 0, paid = 0;
    bool read = false;
    for (Building* l : {a, b}) {
      if (!l) continue;
      const Side& side = l->side;
      std::string_view own = eff ? *eff : std::string_view(side.assumed_type);
      std::string_view as_opposite = eff ? *eff : std::string_view("sale");
      bool listed = one_of(own, side.listed);
      bool other = one_of(as_opposite, side.opposite) && !s.is_null(col::contact);
      if (!listed && !other) continue;
      if (!read) {
        id = db::typed::i64(s, col::id);
        paid = payments.paid(id);
        read = true;
      }
      if (other) {
        std::int64_t contact = db::typed::i64(s, col::contact);
        if (!s.is_null(col::payable)) l->opposite[contact] += db::typed::i64(s, col::payable) - paid;
      }
      if (!listed) continue;
      Invoice v;
      v.id = id;
      v.total = db::typed::i64(s, col::payable);
      v.paid = paid;
      if (v.total - paid <= 0) continue;
      v.contact = db::typed::opt_i64(s, col::contact);
      Row r;
      auto name = opt_text_of(s, col::contact_name, *l);
      auto number = opt_text_of(s, col::number, *l);
      auto date = text_of(s, col::date, *l);
      auto due = db::typed::opt_valid_text_view(s, col::due);
      auto status = db::typed::valid_text_view(s, col::payment_status);
      if (due) v.due = DueKey(*due);
      v.ages_from = ages_from(due, status);
      if (l->lists) {
        auto due_text = l->texts.keep(due);
        if (v.due.long_text()) v.due.whole = *due_text;
        r.set<&ReceivableItem::id>(id);
        r.set<&ReceivableItem::document_id>(id);
        r.set<&ReceivableItem::contact_id>(v.contact);
        r.set<&ReceivableItem::contact_name>(name);
        r.set<&ReceivableItem::invoice_number>(number);
        r.set<&ReceivableItem::total_amount>(v.total);
        r.set<&ReceivableItem::date>(date);
        r.set<&ReceivableItem::due_date>(due_text);
        r.set<&ReceivableItem::payment_status>(l->texts.keep(status));
        l->invoice_rows.push_back(r);
      } else if (v.due.long_text()) {
        v.due.whole = l->texts.keep(*due);
      }
      l->invoices.push_back(v);
    }
  }
}

// The lines of one list in their order, one at a time: the invoices, set
// off and aged once the walk has read them all, then the cheques not yet
// settled and the active manual debts as their statements step. The lists
// write each line as it comes; the summary adds them up.
class Lines {
 public:
  Lines(db::Connection& db, Building& l) : db_(db), l_(l), today_(utc_today_days()) {
    // Due first first (no due date before any), documents of one due date in
    // the order they were written.
    const std::vector<Invoice>& invoices = l.invoices;
    order_.resize(invoices.size());
    for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    auto before = [&](std::uint32_t a, std::uint32_t b) {
      return due_before(invoices[a].due, invoices[b].due, l.texts);
    };
    if (!std::is_sorted(order_.begin(), order_.end(), before)) std::stable_sort(order_.begin(), order_.end(), before);
  }

  // The next line; false after the last.
  bool next(Line& line) {
    for (;;) {
      switch (stage_) {
        case Stage::invoices:
          if (next_invoice(line)) return true;
          stage_ = Stage::cheques;
          s_.emplace(db_.prepare(l_.side.cheques_sql));
          break;
        case Stage::cheques:
          if (next_cheque(line)) return true;
          stage_ = Stage::debts;
          s_.reset();
          s_.emplace(db_.prepare(
              "SELECT id, contact_id, contact_name, amount, remaining_amount, issue_date, due_date, description, "
              "status FROM manual_debts WHERE debt_type = ?1 AND status = 'active' ORDER BY due_date"));
          s_->bind(1, l_.side.debt_type);
          break;
        case Stage::debts:
          if (next_debt(line)) return true;
          stage_ = Stage::done;
          s_.reset();
          return false;
        case Stage::done:
          return false;
      }
    }
  }

 private:
  // 3. What the same party has open the other way is set off against the
  // invoice lines in their order, so the invoices due first absorb it first.
  bool next_invoice(Line& line) {
    while (at_ < order_.size()) {
      const std::uint32_t i = order_[at_++];
      const Invoice& v = l_.invoices[i];
      std::int64_t paid = v.paid, remaining = v.total - v.paid;
      if (v.contact) {
        std::int64_t* open = l_.opposite.find(*v.contact);
        if (open && *open > 0) {
          std::int64_t applied = std::min(*open, remaining);
          remaining -= applied;
          paid += applied;
          *open -= applied;
        }
      }
      if (remaining <= 0) continue;
      if (l_.lists) {
        line.row = l_.invoice_rows[i];
        line.row.set<&ReceivableItem::paid_amount>(paid);
      }
      l_.finish(line, Source::invoice, remaining, days_past(v.ages_from, today_));
      return true;
    }
    return false;
  }

  // 4. Cheques not yet settled, whatever their amount.
  bool next_cheque(Line& line) {
    db::Stmt& s = *s_;
    if (!s.step()) return false;
    Row r;
    std::int64_t id = db::typed::i64(s, 0);
    auto contact = db::typed::opt_i64(s, 1);
    auto name = text_of(s, 2, l_);
    auto number = text_of(s, 3, l_);
    auto bank = db::typed::valid_text_view(s, 4);
    std::int64_t total = db::typed::i64(s, 5);
    auto date = text_of(s, 6, l_);
    auto due = db::typed::valid_text_view(s, 7);
    auto status = db::typed::valid_text_view(s, 8);
    if (l_.lists) {
      Rows& texts = l_.texts;
      r.set<&ReceivableItem::id>(id);
      r.set<&ReceivableItem::contact_id>(contact);
      r.set<&ReceivableItem::contact_name>(name);
      r.set<&ReceivableItem::invoice_number>(number);
      r.set<&ReceivableItem::description>(texts.join_valid({l_.side.cheque_prefix, bank}));
      r.set<&ReceivableItem::total_amount>(total);
      r.set<&ReceivableItem::date>(date);
      r.set<&ReceivableItem::due_date>(texts.keep(due));
      r.set<&ReceivableItem::payment_status>(texts.keep(status));
    }
    line.row = r;
    l_.finish(line, Source::cheque, total, days_past(ages_from(due, status), today_));
    return true;
  }

  // 5. Active manual debts with something left.
  bool next_debt(Line& line) {
    db::Stmt& s = *s_;
    while (s.step()) {
      Row r;
      std::int64_t id = db::typed::i64(s, 0);
      auto contact = db::typed::opt_i64(s, 1);
      auto name = opt_text_of(s, 2, l_);
      std::int64_t total = db::typed::i64(s, 3);
      std::int64_t remaining = db::typed::i64(s, 4);
      auto date = text_of(s, 5, l_);
      auto due = db::typed::opt_valid_text_view(s, 6);
      auto description = opt_text_of(s, 7, l_);
      auto status = db::typed::valid_text_view(s, 8);
      if (remaining <= 0) continue;
      if (l_.lists) {
        Rows& texts = l_.texts;
        r.set<&ReceivableItem::id>(id);
        r.set<&ReceivableItem::contact_id>(contact);
        r.set<&ReceivableItem::contact_name>(name);
        r.set<&ReceivableItem::description>(description);
        r.set<&ReceivableItem::total_amount>(total);
        r.set<&ReceivableItem::paid_amount>(total - remaining);
        r.set<&ReceivableItem::date>(date);
        r.set<&ReceivableItem::due_date>(texts.keep(due));
        r.set<&ReceivableItem::payment_status>(texts.keep(status));
      }
      line.row = r;
      l_.finish(line, Source::manual, remaining, days_past(ages_from(due, status), today_));
      return true;
    }
    return false;
  }

  db::Connection& db_;
  Building& l_;
  const std::int64_t today_;
  std::vector<std::uint32_t> order_;  // the invoice lines by due date
  std::size_t at_ = 0;
  enum class Stage { invoices, cheques, debts, done } stage_ = Stage::invoices;
  std::optional<db::Stmt> s_;  // the cheques' or the debts' statement
};

Figures sum_lines(db::Connection& db, Building& l) {
  Figures f;
  Lines lines(db, l);
  Line line;
  while (lines.next(line)) f.add(line);
  return f;
}

// A list goes into its reply a line at a time, each written from its row the
// moment it is finished: the invoice lines once the walk has read every open
// document (their texts are held until they are written), each cheque and
// debt while its statement steps (only its own texts are held, until it is
// written).
rec::TextRows<ReceivableItem> list_side(db::Connection& db, const Side& side) {
  struct Listing {
    Listing(db::Connection& db, const Side& side) : building(side, texts, true) {
      read_open_documents(db, &building, nullptr);
      lines.emplace(db, building);
      held = texts.texts_size();
    }
    Rows texts;
    Building building;
    std::optional<Lines> lines;
    std::optional<Rows::RowWriter> writer;
    std::size_t held = 0;  // the texts of the invoice lines and the fixed ones
  };
  auto l = std::make_shared<Listing>(db, side);
  rec::TextRows<ReceivableItem> list;
  list.write_next = [l](std::string& out, rec::KeyOrder order) {
    Line line;
    if (!l->lines->next(line)) return false;
    if (!l->writer) l->writer.emplace(l->texts, order);
    l->writer->write(out, line.row, false);
    l->texts.drop_texts_from(l->held);
    return true;
  };
  list.pack_next = [l](rec::PackedCells& cells, rec::KeyOrder order) {
    Line line;
    if (!l->lines->next(line)) return false;
    if (!l->writer) l->writer.emplace(l->texts, order);
    l->writer->pack(cells, line.row);
    l->texts.drop_texts_from(l->held);
    return true;
  };
  return list;
}

}  // namespace

std::int64_t utc_today_days() {
  std::time_t now = clock::now();
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::chrono::year_month_day ymd{std::chrono::year(utc.tm_year + 1900),
                                  std::chrono::month(static_cast<unsigned>(utc.tm_mon + 1)),
                                  std::chrono::day(static_cast<unsigned>(utc.tm_mday))};
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

std::pair<std::int64_t, std::string> aging_bucket(const std::optional<std::string>& due_date, std::string_view status,
                                                  std::int64_t today) {
  const std::int64_t d = days_past(ages_from(due_date, status), today);
  return {d, std::string(kBuckets[bucket_of(d)])};
}

Result<rec::TextRows<ReceivableItem>> get_receivables(db::Connection& db) { return list_side(db, kReceivable); }
Result<rec::TextRows<ReceivableItem>> get_payables(db::Connection& db) { return list_side(db, kPayable); }

// Adds up the same two lists the list commands answer, built by the same
// walk, set-off and aging, so the summary always agrees with lists built at
// the same moment.
Result<ReceivablesSummary> get_receivables_summary(db::Connection& db) {
  Rows texts;  // only the long due dates the sort needs whole
  Building r(kReceivable, texts, false), p(kPayable, texts, false);
  read_open_documents(db, &r, &p);
  const Figures fr = sum_lines(db, r), fp = sum_lines(db, p);
  ReceivablesSummary s;
  s.total_receivables = fr.total;
  s.overdue_receivables = fr.overdue;
  s.current_receivables = fr.current;
  s.receivables_count = fr.count;
  s.overdue_receivables_count = fr.overdue_count;
  s.cheques_received_count = fr.cheques;
  s.manual_receivables_count = fr.manual;
  s.total_payables = fp.total;
  s.overdue_payables = fp.overdue;
  s.current_payables = fp.current;
  s.payables_count = fp.count;
  s.overdue_payables_count = fp.overdue_count;
  s.cheques_issued_count = fp.cheques;
  s.manual_payables_count = fp.manual;
  return s;
}

static const Registration receivables_commands{
    command("get_receivables", Runs::task, get_receivables),
    command("get_payables", Runs::task, get_payables),
    command("get_receivables_summary", Runs::task, get_receivables_summary),
};

}  // namespace orv::receivables
