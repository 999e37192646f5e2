#pragma once
// The desktop window: GTK 3 with one WebKitGTK web view showing the page from
// the custom scheme orvandimax://localhost/. The page talks to the host through
// WebKit's script message handler "orvandimax" (src/host/BRIDGE.md); every
// answer goes back on the GTK main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "config/app_config.h"
#include "core/result.h"
#include "host/bridge.h"
#include "host/browser_host.h"
#include "table/host_api.h"

namespace orv::host::gtk {

// Terminated strings, as WebKit takes them.
inline constexpr const char* kScheme = "orvandimax";
inline constexpr const char* kOrigin = "orvandimax://localhost";
inline constexpr const char* kPageUri = "orvandimax://localhost/";

class WindowHost : public Host, public Frontend {
 public:
  // Creates the window ("main": title, 1400 × 900, at least 1200 × 700,
  // centred, maximised) and its web view. The page is not loaded yet and page
  // messages are not taken before start(). The web view keeps its profile
  // under `app_data` (none: a profile that lasts only this run).
  WindowHost(const config::AppContext& ctx, const std::filesystem::path& app_data);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Takes the page's calls for `app` from now on, and loads the page.
  void start(App& app);

  // End the GTK main loop when the window goes (the program); tests keep it.
  void set_quit_on_destroy(bool quit) { quit_on_destroy_ = quit; }
  // How web addresses and files are opened; the system's handler by default.
  using Launcher = std::function<Result<void>(const std::string& uri)>;
  void set_launcher(Launcher launcher) { launcher_ = std::move(launcher); }

  GtkWindow* window() const;
  WebKitWebView* view() const;
  bool window_gone() const;
  bool page_loaded() const { return page_loaded_; }

  // Host (any thread)
  std::optional<std::string> file_dialog(const DialogRequest& request) override;
  bool open_with_system(const std::string& target) override;
  bool show_in_file_manager(const std::string& path) override;
  std::string name() const override { return std::string(kHostName); }

  // Frontend (main thread)
  Result<void> open_web(const std::string& url) override;
  Result<void> set_zoom(double factor) override;
  void message(const std::string& title, const std::string& text, std::function<void()> done) override;
  void confirm(const std::string& title, const std::string& text, std::function<void(bool)> done) override;
  void close() override;

  // Runs `fn` on the GTK main thread: at once when called there, else queued.
  void on_main(std::function<void()> fn);

  // What the window's close button does: asks the page, which may hold it.
  void request_close();

  // Shared with callbacks that may outlive the host (late answers of tasks).
  struct Shared {
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
    WindowHost* host = nullptr;  // none once the host is gone
    // The loopback bridge that hands long replies to a page that reads them
    // there; none when it could not listen.
    std::shared_ptr<BrowserHost> replies;
  };

 private:
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_scheme_request(WebKitURISchemeRequest*, gpointer self);

  void handle_message(const std::string& text);
  Answer answer_for(const json& id, bool bridge_replies, std::shared_ptr<StreamedReply> stream);
  // Hands the page a call's answer on the main thread: resolve with the
  // value or error text, or held with where the reply waits.
  static void to_page(const std::weak_ptr<Shared>& weak, const std::string& id_text, bool ok, bool held,
                      std::string value);
  static std::string held_text(const BrowserHost& replies, const std::string& ticket);
  std::optional<std::string> run_file_dialog(const DialogRequest& request);
  bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  const config::AppContext& ctx_;
  App* app_ = nullptr;
  std::thread::id main_thread_;
  std::shared_ptr<Shared> shared_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  Launcher launcher_;
  bool quit_on_destroy_ = false;
  bool page_loaded_ = false;
  bool web_process_gone_ = false;
  bool close_asked_ = false;
};

}  // namespace orv::host::gtk
