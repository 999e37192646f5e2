/*
 * Takes calls made by the page and turns each into one answer: the JSON text of a value, or an
 * error text. handle_operation sorts them by operation and passes invokes to route_invoke, which
 * sends plugin names to the front end after the allow table and other names to the command gate.
 * invoke_where_read is the shorter way for tasks, straight from the reading thread to the same
 * gate. Both ways wrap the answer in `once`, so a late failure cannot answer a call a second time.
 */
#include "host/bridge.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <memory>
#include <thread>

#include "config/capabilities.h"
#include "server/streamed_body.h"
#include "table/command.h"

extern char** environ;

namespace orv::host {

namespace {

// Plain ASCII ranges, whatever the locale: each byte of a Persian letter lies outside them, so
// such a letter right after the prefix fails the target.
bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// The pattern read as a scan, so that an address of any length costs one pass
// and no stack (a regex matcher recurses per character). "prefix \w+ .+"
// holds exactly when a word character follows the prefix and one more
// character, not a line break, follows that.
bool is_web_target(std::string_view target) {
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    // A target shorter than the prefix yields a shorter piece and simply differs. The match is
    // case-sensitive.
    if (target.substr(0, prefix.size()) != prefix) continue;
    std::size_t k = prefix.size();
    // The length test comes first and guards both reads. "tel:12" has k = 4 and 5 < 6, so it
    // passes; "tel:1" has 5 < 5 and fails.
    if (k + 1 < target.size() && is_word_char(target[k]) && target[k + 1] != '\n' && target[k + 1] != '\r') return true;
  }
  return false;
}

bool is_openable_target(std::string_view target) {
  return (!target.empty() && target[0] == '/') || is_web_target(target);
}

std::string answer_json(bool ok, const std::string& payload) {
  // The payload is pasted in unquoted, so it must already be JSON text: "null" gives
  // {"ok":true,"value":null}.
  if (ok) return R"({"ok":true,"value":)" + payload + "}";
  // An error is plain text and gets quoted here. Bytes that are not UTF-8 are replaced, since a
  // strict dump would throw while reporting the error.
  return json{{"ok", false}, {"error", payload}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // These pointers lead into argv's own strings, which must stay unchanged until the spawn
  // returns; the null pointer added last ends the list.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Without the wait the ended child would stay a zombie. The pid is captured by value, as the
  // thread outlives this call.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reap it when it ends
  return true;
}

namespace {

std::string bad_arg(const std::string& command, std::string_view key, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + command + "`: " + detail;
}

// A text argument; none with the error already answered.
const std::string* text_arg(const json& args, const std::string& command, std::string_view key, bool optional,
                            const Answer& answer) {
  // Static, because a pointer to it is returned. The other pointer returned leads into `args` and
  // holds only while that value lives unchanged.
  static const std::string empty;
  auto it = args.is_object() ? args.find(std::string(key)) : args.end();
  // A null counts as missing, but a value of another type is refused below even when the key is
  // optional.
  if (!args.is_object() || it == args.end() || it->is_null()) {
    if (optional) return &empty;
    answer(false, bad_arg(command, key, "command " + command + " missing required key " + std::string(key)));
    return nullptr;
  }
  if (!it->is_string()) {
    answer(false, bad_arg(command, key, rec::invalid_type(*it, "a string")));
    return nullptr;
  }
  return &it->get_ref<const std::string&>();
}

void open_target(Frontend& fe, const std::string& target, const Answer& answer) {
  // Narrower than is_openable_target: an absolute path is refused here.
  if (!is_web_target(target)) {
    answer(false, "Not allowed to open " + target + ": only http, https, mailto and tel addresses are opened");
    return;
  }
  auto r = fe.open_web(target);
  if (r.ok())
    answer(true, "null");
  else
    answer(false, std::string(r.error()));
}

void zoom(Frontend& fe, const json& args, const std::string& command, std::string_view key, const Answer& answer) {
  auto it = args.is_object() ? args.find(std::string(key)) : args.end();
  // Unlike in text_arg, a null here is a wrong type, not a missing key.
  if (it == args.end() || !it->is_number()) {
    answer(false, bad_arg(command, key,
                          it == args.end() ? "command " + command + " missing required key " + std::string(key)
                                           : rec::invalid_type(*it, "f64")));
    return;
  }
  double f = it->get<double>();
  // Both ends are allowed. Written as a negated range so that a NaN, which fails every comparison,
  // is refused too.
  if (!(f >= kMinZoom && f <= kMaxZoom)) {
    answer(false, bad_arg(command, key, "the zoom factor must be from 0.5 to 3"));
    return;
  }
  auto r = fe.set_zoom(f);
  if (r.ok())
    answer(true, "null");
  else
    answer(false, std::string(r.error()));
}

void run_plugin(Frontend& fe, const std::string& name, const json& args, const Answer& answer) {
  // Checked before any argument is read, so a refused command learns nothing about its arguments.
  if (!config::plugin_allowed(name)) {
    answer(false, "Command " + name + " not allowed by ACL");
    return;
  }
  if (name == "plugin:shell|open") {
    // `with` (a program to open it with) is not honoured: the system's handler opens it.
    if (auto* path = text_arg(args, name, "path", false, answer)) open_target(fe, *path, answer);
  } else if (name == "plugin:webview|set_webview_zoom") {
    if (auto* label = text_arg(args, name, "label", true, answer)) {
      // A missing, null or empty label means the main webview.
      if (!label->empty() && *label != "main") {
        answer(false, "webview not found: " + *label);
        return;
      }
      zoom(fe, args, name, "value", answer);
    }
  } else if (name == "plugin:dialog|message" || name == "plugin:dialog|confirm") {
    auto* text = text_arg(args, name, "message", false, answer);
    if (!text) return;
    auto* title = text_arg(args, name, "title", true, answer);
    if (!title) return;
    if (name == "plugin:dialog|message")
      fe.message(*title, *text, [answer] { answer(true, "null"); });
    else
      fe.confirm(*title, *text, [answer](bool yes) { answer(true, yes ? "true" : "false"); });
  } else {
    answer(false, not_found_text(name));
  }
}

// Answers at most once, whatever the paths below do.
Answer once(Answer a) {
  // Shared, because copies of a std::function must all see the same flag. The atomic exchange lets
  // one caller through even when two threads answer together.
  auto done = std::make_shared<std::atomic<bool>>(false);
  return [a = std::move(a), done](bool ok, std::string&& payload) {
    if (!done->exchange(true)) a(ok, std::move(payload));
  };
}

// A table command's call through the gate; `answer` answers at most once.
void gate_invoke(App& app, const std::string& name, json args, const Answer& answer, bool caller_waits,
                 std::shared_ptr<rec::ReplyStream> stream) {
  auto routed = catch_text([&]() -> Result<void> {
    Invoke inv;
    inv.name = name;
    inv.args = std::move(args);
    inv.caller_waits = caller_waits;
    inv.resolve = answer;
    inv.stream = std::move(stream);
    // The gate was given a copy of `answer`, so this one still works for an unknown name or the
    // failure below.
    if (!invoke_gate(app, std::move(inv))) answer(false, not_found_text(name));
    return ok();
  });
  if (!routed) answer(false, std::string(routed.error()));
}

// The invoke's arguments, taken out of its request: none or null is no arguments.
json take_args(json& request) {
  // Moving leaves the key in the request with a null value, so the request cannot serve for a
  // second call.
  if (auto it = request.find("args"); it != request.end() && !it->is_null()) return std::move(*it);
  return json::object();
}

}  // namespace

void route_invoke(App& app, Frontend& fe, const std::string& name, json args, Answer answer,
                  std::shared_ptr<rec::ReplyStream> stream) {
  answer = once(std::move(answer));
  if (!config::is_plugin_name(name)) return gate_invoke(app, name, std::move(args), answer, false, std::move(stream));
  auto routed = catch_text([&]() -> Result<void> {
    run_plugin(fe, name, args, answer);
    return ok();
  });
  if (!routed) answer(false, std::string(routed.error()));
}

namespace {

// The command of an invoke that runs on the thread that read it: none when
// it is no such invoke, or a task by a name that is no command (the gate
// answers it); `taken` says whether it is taken at all.
const Command* task_read_here(std::string_view op, const json& request, bool& taken, std::string* name = nullptr) {
  // A null return alone is ambiguous: a plugin name gives null with `taken` false, an unknown name
  // null with `taken` true.
  taken = false;
  if (op != "invoke" || !request.is_object()) return nullptr;
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) return nullptr;
  const std::string& n = cmd->get_ref<const std::string&>();
  if (config::is_plugin_name(n)) return nullptr;
  const Command* c = find_command(n);
  if (c && c->runs == Runs::inline_) return nullptr;
  taken = true;
  if (name) *name = n;
  return c;
}

}  // namespace

bool invoke_where_read(App& app, std::string_view op, json& request, Answer answer,
                       std::shared_ptr<rec::ReplyStream> stream) {
  bool taken = false;
  std::string name;
  // The returned command is ignored on purpose, since an unknown name is taken too. Nothing is
  // moved out of the request before `taken` is known, so after false it can still go to
  // handle_operation.
  task_read_here(op, request, taken, &name);
  if (!taken) return false;
  gate_invoke(app, name, take_args(request), once(std::move(answer)), true, std::move(stream));
  return true;
}

bool invoke_lists_where_read(std::string_view op, const json& request) {
  bool taken = false;
  const Command* c = task_read_here(op, request, taken);
  // `c` is tested because a taken call may name no command.
  return taken && c && server::replies_list(*c);
}

void handle_operation(App& app, Frontend& fe, std::string_view op, const json& request, Answer answer,
                      std::shared_ptr<rec::ReplyStream> stream) {
  answer = once(std::move(answer));
  // Stands in for the command name in argument errors: an open without its address reports key
  // `url` for command `host operation open`.
  const std::string what = "host operation " + std::string(op);
  if (op == "invoke") {
    // Also refuses a request that is no object, so the find below runs on an object.
    auto* cmd = text_arg(request, what, "cmd", false, answer);
    if (!cmd) return;
    json args = json::object();
    // Copied, not moved: the request is const and stays the caller's.
    if (auto it = request.find("args"); it != request.end() && !it->is_null()) args = *it;
    route_invoke(app, fe, *cmd, std::move(args), answer, std::move(stream));
  } else if (op == "open") {
    if (auto* url = text_arg(request, what, "url", false, answer)) open_target(fe, *url, answer);
  } else if (op == "zoom") {
    zoom(fe, request, what, "factor", answer);
  } else if (op == "message" || op == "confirm") {
    auto* text = text_arg(request, what, "text", false, answer);
    if (!text) return;
    auto* title = text_arg(request, what, "title", true, answer);
    if (!title) return;
    if (op == "message")
      fe.message(*title, *text, [answer] { answer(true, "null"); });
    else
      fe.confirm(*title, *text, [answer](bool yes) { answer(true, yes ? "true" : "false"); });
  } else if (op == "close") {
    // Answered before closing, so that the reply is handed over while the front end has not yet
    // been told to close.
    answer(true, "null");
    fe.close();
  } else {
    // An unknown operation is answered as well; a caller waiting for its reply would otherwise
    // hang.
    answer(false, "Unknown host operation: " + std::string(op));
  }
}

}  // namespace orv::host
