#pragma once
// The command table. Each command is declared once, next to its body:
//
//   Result<std::int64_t> add_tag(db::Connection& db, const std::string& name);
//   static const Registration tags_commands{
//       command("add_tag", Runs::task, add_tag, arg<std::string>("name")),
//   };
//
// (A family's registration is named after its file: files compile in
// batches, where two of one name would clash.)
//
// Every fact about a command is on that one row: from it come the page's
// reader (camelCase keys, "invalid args" texts), the network server's reader
// (snake_case keys, "Invalid param" texts), the JSON of the reply, where the
// command may run (`.local_only()`, `.not_offered()`) and the page's typed
// contract (tools/gen_contract.cpp). A body whose first parameter is
// db::Connection& runs with the database lock held for its whole run; a body
// that takes App& reaches the state and the host itself and holds no lock. A
// listing that writes before it lists names that write on its row
// (`.refreshes_first()`), so that its rows can still be read apart from the
// lock.
//
// Naming rules of the command families:
// - A family lives in src/commands/<group>/<family>.cpp with its records,
//   bodies and helpers declared in <family>.h inside `namespace
//   orv::<family>` (records of the oldest families sit in `orv` itself); its
//   rows sit at the end of the .cpp. The groups and their order are the
//   table in tests/table/layers_test.cpp.
// - A header that declares no command of its own and that only its group
//   (and the group's tests) includes is named <name>_internal.h.
// - Record declarations (struct + ORV_RECORD) live in the family's header
//   when another family or a test uses them, else at the top of the .cpp.
// - The texts a user sees are named constants in snake_case in `namespace
//   texts` inside the family's namespace (`contacts::texts::not_found`),
//   never repeated literals; every other constant is spelled kCamelCase.
// - A text constant, a user's text or a statement alike, is an `inline
//   constexpr std::string_view`: it knows its length and compares by value,
//   where two `const char*` compare as addresses. A text is never a pointer;
//   a `const char*` is left only where a C library needs a terminated string.
// - Setting keys the native side reads or writes are the constants of
//   commands/settings/setting_keys.h, read with settings::stored_text and
//   written with settings::store_text.
// - Bodies are named as the command is (`add_tag`); a body that would clash
//   with a helper of the same name takes the suffix `_body`.
// - Records that repeat each other (an input and its listing) share a base
//   struct and a field-list macro ORV_<FAMILY>_<PART>_FIELDS(T) next to their
//   ORV_RECORD lines (contacts.h, products.cpp, accounts.h).
// - A listing's SELECT names its columns as the record's keys and fills the
//   record with db::read_records / db::RecordReader (db/record_row.h); filtered
//   SQL is built with db::Filter (db/filter.h), never by appending values.
// - A caller outside the table that answers a thrown failure as its text uses
//   catch_text (core/result.h); free text is trimmed with text::trim.
// - A second row with an existing name stops the program at start.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "db/db_state.h"
#include "records/contract.h"
#include "records/json.h"
#include "records/write.h"
#include "table/app.h"

namespace orv {

enum class Runs { inline_, task };

// Where a command may run besides the desktop's own page.
enum class Reach {
  everywhere,   // the network server offers it too
  local_only,   // the server answers "Command is local-only"
  not_offered,  // the server answers "Unknown command: "
};

// One call from the page: the name, its arguments and the one answer it gets.
struct Invoke {
  std::string name;
  json args = json::object();
  bool bytes_payload = false;  // the call carried raw bytes instead of JSON
  // The thread that delivers the call waits for its answer anyway (a
  // carrier's connection): a task then runs on it, in its turn for the
  // database, instead of on a worker, which would cost two hand-overs
  // between threads on every call.
  bool caller_waits = false;
  // ok: `payload` is the reply's JSON text; otherwise it is the error text.
  // The text is handed over: the receiver may keep it without a copy.
  std::function<void(bool ok, std::string&& payload)> resolve;
  // Where a long list may go out while it is written (none: it comes whole
  // through resolve). A call that streamed still ends with resolve: its
  // text is then what follows the last piece, or the failure.
  std::shared_ptr<rec::ReplyStream> stream;
};

template <class T>
struct Arg {
  std::string_view key;  // the page's camelCase key
};
template <class T>
constexpr Arg<T> arg(std::string_view key) {
  return {key};
}

std::string snake_case(std::string_view camel);

// What the page's contract says of one argument.
struct ArgInfo {
  std::string_view key;
  rec::TsTypeFn type;
  bool optional = false;
};

struct Command {
  std::string name;
  Runs runs = Runs::task;
  bool takes_db = false;  // runs under the database lock
  Reach reach = Reach::everywhere;
  // In client mode the page still asks its own desktop for this command.
  bool page_asks_host = false;
  // It waits on an outside service: it runs on a thread of its own, so that
  // the workers stay free for the page's other commands meanwhile.
  bool own_thread = false;
  std::vector<ArgInfo> args;
  rec::TsTypeFn reply_type = nullptr;
  // Reads the page's arguments and runs the body; answers JSON text or an
  // error. `held` is the database lock the caller already holds for it, if any.
  std::function<Result<std::string>(App&, const Invoke&, db::DbState::Guard* held)> run_local;
  // Reads a remote payload and runs the body; answers the reply's JSON text
  // with object keys in byte order, ready for the server's envelope.
  std::function<Result<std::string>(App&, const json&)> run_remote;

  // Only the desktop runs it; the page never sends it to a server.
  Command&& local_only() && {
    reach = Reach::local_only;
    page_asks_host = true;
    return std::move(*this);
  }
  // The server does not offer it (it has its own route, or it is of this
  // process alone); the page's client mode still sends it to the server.
  Command&& not_offered() && {
    reach = Reach::not_offered;
    return std::move(*this);
  }
  Command&& waits_on_network() && {
    own_thread = true;
    return std::move(*this);
  }
  // Where the page asks in client mode, when it differs from the default of
  // the reach above.
  Command&& page_asks_host_in_client_mode(bool host) && {
    page_asks_host = host;
    return std::move(*this);
  }
};

// A command row whose body takes the arguments A...: it can take a remote
// decoder of its own, for a payload the server reads differently from the
// generated reader. The table keeps the lock, the guard and the reply.
template <class... A>
struct Row : Command {
  using Decoded = std::tuple<A...>;
  std::function<Result<std::string>(App&, Decoded&)> run_decoded;
  // What the body brings up to date first (refreshes_first); read by the
  // row's runner on every call.
  std::shared_ptr<void (*)(db::Connection&)> refresh;

  // A listing that first brings what it lists up to date: `fn` writes under
  // the lock, on the connection that writes, before the body runs; a body
  // whose rows are read apart from the lock then reads them from a reading
  // that begins after those writes. A failure `fn` throws fails the call.
  Row&& refreshes_first(void (*fn)(db::Connection&)) && {
    *refresh = fn;
    return std::move(*this);
  }

  Row&& remote_decoder(Result<Decoded> (*decode)(const json& payload)) && {
    run_remote = [decode, run = run_decoded](App& app, const json& payload) -> Result<std::string> {
      auto vals = decode(payload);
      if (!vals.ok()) return err(vals.error());
      return run(app, vals.value());
    };
    return std::move(*this);
  }
};

// The moment a command no longer needs to run alone: its body has let go of
// the database and only its reply is left, a listing's rows being read
// apart from the lock or a list being written after it. While a scope of
// this is open on a thread, the first such moment of a command run there
// calls its function, once. The server hands its one permit to the next
// request then, as the page's carriers let the next call take the database.
class OnLetGo {
 public:
  explicit OnLetGo(std::function<void()> fn);
  ~OnLetGo();
  OnLetGo(const OnLetGo&) = delete;
  OnLetGo& operator=(const OnLetGo&) = delete;
  // Calls the open scope's function if it has not been called yet.
  static void now();

 private:
  std::function<void()> fn_;
  OnLetGo* outer_;
};

// Adds commands to the table when the program starts. A name that is already
// in the table is kept as a problem for check_command_table.
struct Registration {
  Registration(std::initializer_list<Command> cmds);
};

// A table of rows by name that refuses a second row with a name it holds.
class CommandTable {
 public:
  // The problem text when `c` repeats a name; the first row stays.
  std::optional<std::string> add(Command c);
  const Command* find(std::string_view name) const;
  std::vector<const Command*> all() const;

 private:
  std::vector<std::unique_ptr<Command>> rows_;  // in name order
};

const Command* find_command(std::string_view name);
std::vector<const Command*> all_commands();
// Fails, naming them, when two rows share a name; the program stops at start.
Result<void> check_command_table();

namespace detail {

template <class T>
struct as_result {
  using type = Result<T>;
};
template <class T>
struct as_result<Result<T>> {
  using type = Result<T>;
};

template <class T>
struct result_value;
template <class T>
struct result_value<Result<T>> {
  using type = T;
};

// The database's own words for the everyday refusals (a value used twice, a
// reference to nothing, an id that names no row) put as sentences of this
// program, wherever in an error text they stand; other texts stay as they are.
namespace texts {
inline constexpr std::string_view product_code_taken = "این کد قبلاً برای کالای دیگری ثبت شده است";
inline constexpr std::string_view tag_name_taken = "برچسبی با این نام قبلاً ثبت شده است";
inline constexpr std::string_view username_taken = "این نام کاربری قبلاً ثبت شده است";
inline constexpr std::string_view role_name_taken = "نقشی با این نام قبلاً ثبت شده است";
inline constexpr std::string_view income_number_taken = "این شماره قبلاً برای درآمد دیگری ثبت شده است";
inline constexpr std::string_view expense_number_taken = "این شماره قبلاً برای هزینه دیگری ثبت شده است";
inline constexpr std::string_view category_name_taken =
    "دسته‌ای با این نام قبلاً ثبت شده است";
inline constexpr std::string_view value_taken =
    "این مقدار قبلاً ثبت شده است و تکراری پذیرفته نمی‌شود";
inline constexpr std::string_view reference_broken =
    "مورد مرتبط یافت نشد، یا این مورد هنوز در جای دیگری به کار رفته است";
inline constexpr std::string_view not_found = "مورد موردنظر یافت نشد";
// Faults of the disk, the memory or the file itself, and a file another
// program holds: none is a fault of what the user entered.
inline constexpr std::string_view disk_full = "فضای دیسک کافی نیست";
inline constexpr std::string_view disk_io_error = "خواندن یا نوشتن روی دیسک انجام نشد";
inline constexpr std::string_view out_of_memory = "حافظه کافی نیست";
inline constexpr std::string_view database_damaged = "فایل پایگاه داده آسیب دیده است";
inline constexpr std::string_view database_busy = "پایگاه داده در دست برنامه دیگری است";
inline constexpr std::string_view database_read_only = "پایگاه داده فقط‌خواندنی است";
}  // namespace texts

std::string user_text(std::string text);

// Runs the body, turning thrown failures into error texts and rolling back
// whatever transaction the body left open.
template <class F>
auto guarded(db::Connection* conn, F&& f) -> decltype(f()) {
  return catch_text(std::forward<F>(f), [conn] {
    if (conn && conn->in_transaction()) conn->exec("ROLLBACK");
  });
}

// The reply as JSON text, written straight from the value: for the page with
// each record's fields in declared order, for a remote peer in byte order of
// the keys.
template <class T>
Result<std::string> reply_text(Result<T>&& r, rec::KeyOrder order = rec::KeyOrder::declared) {
  if (!r.ok()) return err(r.error());
  std::string out = rec::take_reply_room();
  rec::ReplyTarget target(out);
  // Unqualified after the using: a list type's own writer (a TextRows's)
  // is found by its argument's namespace wherever it was declared, before or
  // after this header.
  using rec::write_value;
  write_value(out, r.value(), order);
  return out;
}
inline Result<std::string> reply_text(Result<void>&& r, rec::KeyOrder = rec::KeyOrder::declared) {
  if (!r.ok()) return err(r.error());
  return std::string("null");
}

template <class Ret, class... A>
auto call_body(Ret (*fn)(A...), A... a) {
  if constexpr (std::is_void_v<Ret>) {
    fn(std::forward<A>(a)...);
    return Result<void>();
  } else {
    return typename as_result<Ret>::type(fn(std::forward<A>(a)...));
  }
}

// Page side: one argument by its key (part of the host's contract with the page).
// The refusals' texts and the lookup are out of line: every argument of every
// command reads through this, in each command family's file.
std::string local_arg_refusal(const Invoke& inv, std::string_view key, const std::string& detail);
std::string bytes_payload_refusal(const Invoke& inv, std::string_view key);
std::string missing_arg_refusal(const Invoke& inv, std::string_view key);
const json* find_local_arg(const Invoke& inv, std::string_view key);

template <class T>
Result<T> read_local_arg(const Invoke& inv, std::string_view key) {
  if (inv.bytes_payload) return err(bytes_payload_refusal(inv, key));
  const json* v = find_local_arg(inv, key);
  T out{};
  if (!v) {
    if constexpr (rec::is_optional<T>::value)
      return out;
    else
      return err(missing_arg_refusal(inv, key));
  }
  if (auto r = rec::decode_value(*v, out)) return err(local_arg_refusal(inv, key, *r));
  return out;
}

template <class T>
constexpr bool is_scalar_param() {
  return !rec::is_record<T>::value;
}
template <class T>
struct unwrap_opt {
  using type = T;
};
template <class T>
struct unwrap_opt<std::optional<T>> {
  using type = T;
};

std::string invalid_param(std::string_view key, const std::string& detail);
std::string invalid_parameters(const std::string& detail);

// Remote side: the payload read in one of the three forms the server speaks.
template <class... P>
Result<std::tuple<P...>> read_remote_args(const json& payload, const std::vector<std::string>& keys) {
  std::tuple<P...> out{};
  constexpr std::size_t n = sizeof...(P);
  if constexpr (n == 0) {
    return out;
  } else if constexpr (n == 1) {
    using T = std::tuple_element_t<0, std::tuple<P...>>;
    using Inner = typename unwrap_opt<T>::type;
    auto& slot = std::get<0>(out);
    const json* v = nullptr;
    if (payload.is_object()) {
      auto it = payload.find(keys[0]);
      if (it != payload.end()) v = &*it;
    }
    if constexpr (rec::is_record<Inner>::value) {
      // A record under its key, or the whole payload as that record.
      if (auto r = rec::decode_value(v ? *v : payload, slot)) return err(invalid_parameters(*r));
    } else {
      static const json null_value;
      if (auto r = rec::decode_value(v ? *v : null_value, slot)) return err(invalid_param(keys[0], *r));
    }
    return out;
  } else {
    // Several parameters: one record "__Params" of the whole payload.
    rec::FieldInfo info[n];
    for (std::size_t i = 0; i < n; ++i) info[i] = {keys[i], rec::Presence::required};
    std::size_t k = 0;
    ((info[k].presence = rec::is_optional<P>::value ? rec::Presence::optional : rec::Presence::required, ++k), ...);
    auto at = [&](std::size_t i, const json& val) -> rec::Refusal {
      rec::Refusal r;
      std::apply(
          [&](auto&... slot) {
            std::size_t j = 0;
            (((j++ == i) ? (void)(r = rec::decode_value(val, slot)) : (void)0), ...);
          },
          out);
      return r;
    };
    auto reset = [&](std::size_t) {};
    if (auto r = rec::decode_fields(payload, "__Params", info, n, at, reset)) return err(invalid_parameters(*r));
    return out;
  }
}

}  // namespace detail

template <class Ret, class First, class... P, class... A>
Row<A...> command(std::string name, Runs runs, Ret (*fn)(First, P...), Arg<A>... args) {
  static_assert(sizeof...(P) == sizeof...(A), "one Arg per body parameter");
  static_assert((std::is_same_v<std::decay_t<P>, A> && ...), "Arg types must match the body's parameters");
  constexpr bool takes_db = std::is_same_v<First, db::Connection&>;
  static_assert(takes_db || std::is_same_v<First, App&>, "a body takes db::Connection& or App& first");
  using R = decltype(detail::call_body<Ret, First, P...>(fn, std::declval<First>(), std::declval<P>()...));
  using Value = typename detail::result_value<R>::type;

  std::vector<std::string_view> local_keys{args.key...};
  std::vector<std::string> remote_keys{snake_case(args.key)...};

  // Runs the body on read arguments, under `held` or a lock of its own, and
  // hands its result to `finish` before the lock is let go. A listing whose
  // rows are written as they are read reads them apart from the lock when
  // it may, so that a cheap call behind it does not wait for the whole list:
  // its reading begins under the lock and sees every write called before it,
  // the row's own refresh among them.
  auto refresh = std::make_shared<void (*)(db::Connection&)>(nullptr);
  auto run_with = [fn, refresh](App& app, db::DbState::Guard* held, auto& tup, auto&& finish) {
    return std::apply(
        [&](auto&... a) {
          if constexpr (takes_db) {
            std::optional<db::DbState::Guard> own;
            if (!held) {
              held = &own.emplace(app.db->lock());
              held->may_end_early();
            }
            if (*refresh) {
              db::Connection& w = held->conn();
              auto r = detail::guarded(&w, [&]() -> Result<void> {
                (*refresh)(w);
                return ok();
              });
              if (!r.ok()) return decltype(finish(std::declval<R>()))(err(r.error()));
            }
            if constexpr (rec::is_rows<Value>::value) {
              if (held->ends_early()) {
                if (auto reading = held->state().read_apart(*held)) {
                  held->end();
                  if (own.has_value()) OnLetGo::now();
                  db::Connection& c = reading->conn();
                  return detail::guarded(&c, [&] { return finish(detail::call_body<Ret, First, P...>(fn, c, a...)); });
                }
              }
            }
            db::Connection& c = held->conn();
            return detail::guarded(&c, [&] { return finish(detail::call_body<Ret, First, P...>(fn, c, a...)); });
          } else {
            return detail::guarded(nullptr, [&] { return finish(detail::call_body<Ret, First, P...>(fn, app, a...)); });
          }
        },
        tup);
  };
  // The reply's text. Most replies are written after the lock is let go; rows
  // that are still being read are written under it, while their statement is
  // open.
  auto answer = [run_with](App& app, db::DbState::Guard* held, auto& tup, rec::KeyOrder order) -> Result<std::string> {
    Result<std::string> r = [&] {
      if constexpr (rec::is_rows<Value>::value) {
        return run_with(app, held, tup, [order](R&& r) { return detail::reply_text(std::move(r), order); });
      } else {
        R value = run_with(app, held, tup, [](R&& r) { return std::move(r); });
        if (!held) OnLetGo::now();  // the lock of its own is gone: only the writing is left
        return detail::reply_text(std::move(value), order);
      }
    }();
    if (!r.ok()) return err(detail::user_text(r.error()));
    return r;
  };

  Row<A...> c;
  c.refresh = refresh;
  c.name = name;
  c.runs = runs;
  c.takes_db = takes_db;
  c.args = {ArgInfo{args.key, &rec::ts_type<A>, rec::is_optional<A>::value}...};
  c.reply_type = &rec::ts_type<Value>;
  c.run_local = [answer, local_keys](App& app, const Invoke& inv, db::DbState::Guard* held) -> Result<std::string> {
    std::tuple<A...> vals{};
    std::optional<std::string> failure;
    std::size_t i = 0;
    std::apply(
        [&](auto&... slot) {
          ((failure ? (void)0
                    : (void)[&] {
                        auto r = detail::read_local_arg<std::decay_t<decltype(slot)>>(inv, local_keys[i]);
                        if (r.ok())
                          slot = std::move(r).value();
                        else
                          failure = r.error();
                      }(),
            ++i),
           ...);
        },
        vals);
    if (failure) return err(*failure);
    return answer(app, held, vals, rec::KeyOrder::declared);
  };
  c.run_decoded = [answer](App& app, std::tuple<A...>& vals) -> Result<std::string> {
    return answer(app, nullptr, vals, rec::KeyOrder::sorted);
  };
  c.run_remote = [run = c.run_decoded, remote_keys](App& app, const json& payload) -> Result<std::string> {
    auto vals = detail::read_remote_args<A...>(payload, remote_keys);
    if (!vals.ok()) return err(vals.error());
    return run(app, vals.value());
  };
  return c;
}

// The page's entry: runs the command inline or as a task, checking the
// signed-in user's rights for listed commands first. A task's check waits for
// its turn on a worker, under the same lock as its body, so that the calling
// thread (the window's) never waits for the database. False when the name is
// no command and needs no right.
bool invoke_gate(App& app, Invoke inv);
// The same without the rights check (the process's own calls and tests).
bool dispatch_invoke(App& app, Invoke inv);
// What the host answers for a name that no command has.
std::string not_found_text(std::string_view name);
// Runs `fn` on the task workers, in call order.
void run_task(std::function<void()> fn);

}  // namespace orv
