#pragma once
// The page's side of the host, shared by the window and the browser front
// ends: the host operations of the bridge protocol (src/host/BRIDGE.md), the
// allow table for host commands, and the hand-over of the page's own commands
// to the command gate. Everything here runs on the front end's main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "records/json.h"
#include "records/reply_stream.h"
#include "table/app.h"

namespace orv::host {

// One answer per call: ok with the reply's JSON text, or not ok with the
// error text. The text is handed over, so that a front end sends it as it is.
using Answer = std::function<void(bool ok, std::string&& payload)>;

// What a front end does for the page; called on its main thread.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Opens a web address with the system; the address has passed is_web_target.
  virtual Result<void> open_web(const std::string& url) = 0;
  virtual Result<void> set_zoom(double factor) = 0;
  virtual void message(const std::string& title, const std::string& text, std::function<void()> done) = 0;
  virtual void confirm(const std::string& title, const std::string& text, std::function<void(bool)> done) = 0;
  // The page let the window close.
  virtual void close() = 0;
};

inline constexpr double kMinZoom = 0.5;
inline constexpr double kMaxZoom = 3.0;

// The shell's open pattern: an e-mail, telephone, http or https address
// ("^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+").
bool is_web_target(std::string_view target);
// What the host opens for command bodies: an absolute path or a web target.
bool is_openable_target(std::string_view target);

// Runs one bridge operation with its arguments (the request object); a
// command's long list may go out through `stream` while it is written.
void handle_operation(App& app, Frontend& fe, std::string_view op, const json& request, Answer answer,
                      std::shared_ptr<rec::ReplyStream> stream = nullptr);

// One invoke by name: host commands through the allow table, the rest through the gate.
void route_invoke(App& app, Frontend& fe, const std::string& name, json args, Answer answer,
                  std::shared_ptr<rec::ReplyStream> stream = nullptr);

// For a carrier whose threads read the page's calls and wait for their
// answers: an invoke of a task needs nothing of the main thread, so it goes
// to the gate from the thread that read it (its args taken out of
// `request`) and runs there, in its turn for the database. Answers whether
// it took the call; inline commands (which run one at a time on the main
// thread), host commands, the other operations and every invoke it cannot
// read are left as they came for handle_operation on the main thread.
// With `stream`, the command's list may go out through it while it is written.
bool invoke_where_read(App& app, std::string_view op, json& request, Answer answer,
                       std::shared_ptr<rec::ReplyStream> stream = nullptr);
// Whether invoke_where_read would take this request and its reply is a
// list, which may go out while it is written.
bool invoke_lists_where_read(std::string_view op, const json& request);

// The JSON text of an error or value answer as the browser bridge sends it.
std::string answer_json(bool ok, const std::string& payload);

// Starts a program (no shell) and does not wait for it; false when it cannot start.
bool spawn_detached(const std::vector<std::string>& argv);

}  // namespace orv::host
