#include "host/gtk/window_host.h"

#include <cstdlib>
#include <future>
#include <string_view>

#include "host/serve.h"
#include "records/write.h"
#include "server/send.h"

namespace orv::host::gtk {
namespace fs = std::filesystem;

namespace {

// Runs `fn` on the default main context (the GTK main thread): at once when
// the calling thread owns it, else as soon as the loop gets to it.
void post_to_main(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// The memory of a long reply, once the web view has let go of it: kept for
// the next long listing, which a worker then writes into pages already
// mapped instead of fresh ones, and freed once no long reply has gone out
// for a while, as the bridge does.
guint room_release = 0;  // the pending release; main thread only

void keep_reply_room(std::string&& text) {
  if (text.capacity() < server::kLongReply) return;
  rec::keep_sent_room(std::move(text));
  if (room_release) g_source_remove(room_release);
  room_release = g_timeout_add_seconds(
      static_cast<guint>(server::kSentRoomKept.count()),
      [](gpointer) -> gboolean {
        room_release = 0;
        if (std::string room = rec::release_sent_room(); room.capacity() > 0) server::free_large_text(std::move(room));
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Our own pages: the scheme's one host, nothing else.
bool is_own_uri(std::string_view uri) { return uri == kOrigin || starts_with(uri, std::string(kOrigin) + "/"); }

fs::path cache_folder(const std::string& identifier) {
  const char* x = std::getenv("XDG_CACHE_HOME");
  if (x && *x && fs::path(x).is_absolute()) return fs::path(x) / identifier / "webview";
  const char* h = std::getenv("HOME");
  if (h && *h) return fs::path(h) / ".cache" / identifier / "webview";
  return {};
}

Result<void> launch_with_system(const std::string& uri) {
  GError* e = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &e)) return ok();
  std::string text = e ? e->message : "no application opens " + uri;
  if (e) g_error_free(e);
  return err(text);
}

// Case-insensitive "*.ext" for GTK's case-sensitive patterns.
std::string any_case_pattern(const std::string& ext) {
  std::string p = "*.";
  for (char c : ext) {
    if (g_ascii_isalpha(c)) {
      p += '[';
      p += g_ascii_tolower(c);
      p += g_ascii_toupper(c);
      p += ']';
    } else {
      p += c;
    }
  }
  return p;
}

void destroy_window(const std::shared_ptr<WindowHost::Shared>& sh) {
  if (sh->window) gtk_widget_destroy(sh->window);
}

}  // namespace

WindowHost::WindowHost(const config::AppContext& ctx, const fs::path& app_data)
    : ctx_(ctx),
      main_thread_(std::this_thread::get_id()),
      shared_(std::make_shared<Shared>()),
      launcher_(launch_with_system) {
  WebKitWebsiteDataManager* data = nullptr;
  fs::path cache = cache_folder(ctx.config.identifier);
  if (!app_data.empty() && !cache.empty()) {
    // A persistent profile: the page's local storage must survive restarts.
    data = webkit_website_data_manager_new("base-data-directory", (app_data / "webview").c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(context_, kScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure: clipboard and other secure-context features; CORS-enabled: module
  // scripts with crossorigin load, and the origin may fetch a server installation.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  // The page writes files only through the host's commands.
  g_signal_connect(context_, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d, gpointer) { webkit_download_cancel(d); }),
                   nullptr);

  content_ = webkit_user_content_manager_new();
  g_signal_connect(content_, "script-message-received::orvandimax", G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content_, "orvandimax");

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content_, "settings", settings, nullptr));
  g_object_unref(settings);
  shared_->view = WEBKIT_WEB_VIEW(view);
  shared_->host = this;
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

  const config::WindowConfig& w = ctx.config.window;
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shared_->window = win;
  gtk_widget_set_name(win, w.label.c_str());
  gtk_window_set_role(GTK_WINDOW(win), w.label.c_str());
  gtk_window_set_title(GTK_WINDOW(win), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(win), w.width, w.height);
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(win), w.resizable);
  gtk_window_set_decorated(GTK_WINDOW(win), w.decorated);
  if (w.centred) gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
  if (ctx.icon_rgba.size() ==
      static_cast<std::size_t>(config::AppContext::kIconSize * config::AppContext::kIconSize * 4)) {
    GdkPixbuf* wrapped =
        gdk_pixbuf_new_from_data(ctx.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::AppContext::kIconSize,
                                 config::AppContext::kIconSize, config::AppContext::kIconSize * 4, nullptr, nullptr);
    GdkPixbuf* icon = gdk_pixbuf_copy(wrapped);
    g_object_unref(wrapped);
    gtk_window_set_icon(GTK_WINDOW(win), icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(win), view);
  g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), this);
  if (w.maximised) gtk_window_maximize(GTK_WINDOW(win));
  gtk_widget_show_all(win);
}

WindowHost::~WindowHost() {
  shared_->host = nullptr;
  if (shared_->replies) shared_->replies->stop();
  quit_on_destroy_ = false;
  destroy_window(shared_);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(context_, this);
  g_object_unref(content_);
  g_object_unref(context_);
}

void WindowHost::start(App& app) {
  app_ = &app;
  // Long replies reach the page over a loopback bridge of their own, which
  // the page reads while they arrive, off its thread, as in browser mode;
  // handed over as one string, a listing of tens of megabytes held the
  // page's thread for seconds. Without it every reply takes the message path.
  auto replies = std::make_shared<BrowserHost>(*ctx_.files, BrowserOptions{0, false, kOrigin});
  if (replies->bind().ok()) {
    replies->set_after_sent([](std::string&& text) {
      auto* t = new std::string(std::move(text));
      post_to_main([t] {
        keep_reply_room(std::move(*t));
        delete t;
      });
    });
    replies->start(app);
    shared_->replies = std::move(replies);
  }
  if (shared_->view) webkit_web_view_load_uri(shared_->view, kPageUri);
}

GtkWindow* WindowHost::window() const { return shared_->window ? GTK_WINDOW(shared_->window) : nullptr; }
WebKitWebView* WindowHost::view() const { return shared_->view; }
bool WindowHost::window_gone() const { return shared_->window == nullptr; }

void WindowHost::on_main(std::function<void()> fn) {
  if (is_main_thread())
    fn();
  else
    post_to_main(std::move(fn));
}

// ---- serving ---------------------------------------------------------------

void WindowHost::on_scheme_request(WebKitURISchemeRequest* req, gpointer p) {
  auto* self = static_cast<WindowHost*>(p);
  std::string_view uri = webkit_uri_scheme_request_get_uri(req);
  if (!is_own_uri(uri)) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not this program's page");
    webkit_uri_scheme_request_finish_error(req, e);
    g_error_free(e);
    return;
  }
  // The path as sent, percent escapes kept: the table's lookup decodes it once.
  std::string_view path = uri.substr(std::string_view(kOrigin).size());
  auto served = serve_path(*self->ctx_.files, path);
  if (!served.ok()) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, served.error().c_str());
    webkit_uri_scheme_request_finish_error(req, e);
    g_error_free(e);
    return;
  }
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* res = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(res, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(res, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(res, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(req, res);
  g_object_unref(res);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- the bridge --------------------------------------------------------------

void WindowHost::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer p) {
  auto* self = static_cast<WindowHost*>(p);
  if (!self->app_ || !self->shared_->view) return;
  // Only our own page may call: the view never leaves our origin (decide-policy),
  // and this is checked again here for every message.
  const char* uri = webkit_web_view_get_uri(self->shared_->view);
  if (!uri || !is_own_uri(uri)) return;
  JSCValue* v = webkit_javascript_result_get_js_value(r);
  if (!jsc_value_is_string(v)) return;
  char* text = jsc_value_to_string(v);
  std::string copy(text ? text : "");
  g_free(text);
  self->handle_message(copy);
}

void WindowHost::handle_message(const std::string& text) {
  json msg = json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) {
    g_warning("bridge: a page message that is no JSON object was dropped");
    return;
  }
  auto id = msg.find("id");
  if (id == msg.end() || !(id->is_number() || id->is_string())) {
    g_warning("bridge: a page message without an id was dropped");
    return;
  }
  // A page that reads replies over the loopback bridge says so in its call;
  // a long list then goes out there while its command writes it.
  auto bridge = msg.find("bridgeReplies");
  const bool bridge_replies = bridge != msg.end() && bridge->is_boolean() && bridge->get<bool>();
  std::shared_ptr<StreamedReply> stream;
  if (bridge_replies && shared_->replies) {
    std::weak_ptr<Shared> weak = shared_;
    stream = std::make_shared<StreamedReply>(BrowserHost::new_ticket(), [weak, id_text = id->dump()](StreamedReply& r) {
      auto sh = weak.lock();
      if (!sh || !sh->replies) return;
      sh->replies->hold_stream(r.shared_from_this());
      to_page(weak, id_text, true, true, held_text(*sh->replies, r.ticket()));
    });
    // Its reply worker reads a long list packed: the list may be written so.
    auto packed = msg.find("packedRows");
    if (packed != msg.end() && packed->is_boolean() && packed->get<bool>()) stream->reader_packs();
  }
  Answer answer = answer_for(*id, bridge_replies, stream);
  auto op = msg.find("op");
  if (op == msg.end() || !op->is_string()) {
    answer(false, "Malformed request: `op` must be a text");
    return;
  }
  handle_operation(*app_, *this, op->get<std::string>(), msg, std::move(answer), std::move(stream));
}

// The page's resolve is called with the reply's text as a string argument,
// which the page reads with JSON.parse. Handing the text over as a script
// with the value written into it made the web view parse tens of megabytes
// as JavaScript source, which took seconds for a long listing; a string goes
// across as it is and JSON.parse reads it in one fast pass.
// A long reply held on the loopback bridge comes as its ticket instead, with
// the bridge's address and token, for the page to fetch. A terminated string:
// WebKit runs it as one.
constexpr const char* kResolveBody =
    "const h = window.__orvandimaxHost;"
    "const [id, ok, held] = JSON.parse(call);"
    "if (!h) return;"
    "if (held) h.held(id, JSON.parse(text)); else h.resolve(id, ok, JSON.parse(text));";

std::string WindowHost::held_text(const BrowserHost& replies, const std::string& ticket) {
  return json{{"ticket", ticket}, {"address", replies.origin()}, {"token", replies.token()}}.dump();
}

Answer WindowHost::answer_for(const json& id, bool bridge_replies, std::shared_ptr<StreamedReply> stream) {
  std::weak_ptr<Shared> weak = shared_;
  std::string id_text = id.dump();
  return [weak, id_text, bridge_replies, stream = std::move(stream)](bool ok, std::string&& payload) {
    // A list that went out while it was written ends where it went, as its
    // rest or as its failure; the page has its ticket already.
    if (stream && stream->finish(ok, payload)) return;
    std::string value = ok ? std::move(payload) : json(payload).dump(-1, ' ', false, json::error_handler_t::replace);
    bool held = false;
    if (ok && bridge_replies && value.size() >= server::kLongReply)
      if (auto sh = weak.lock(); sh && sh->replies) {
        const std::string ticket = sh->replies->hold_reply(std::move(value));
        value = held_text(*sh->replies, ticket);
        held = true;
      }
    to_page(weak, id_text, ok, held, std::move(value));
  };
}

void WindowHost::to_page(const std::weak_ptr<Shared>& weak, const std::string& id_text, bool ok, bool held,
                         std::string value) {
  {
    post_to_main([weak, id_text, ok, held, value = std::move(value)]() mutable {
      auto sh = weak.lock();
      if (!sh || !sh->view) return;
      // The text's own memory backs the argument (with its closing zero, as
      // a string's serialised form has it); it is given back once the
      // argument is dropped.
      auto* backing = new std::string(std::move(value));
      GVariant* text = g_variant_new_from_data(
          G_VARIANT_TYPE_STRING, backing->c_str(), backing->size() + 1, FALSE,
          [](gpointer p) {
            auto* t = static_cast<std::string*>(p);
            post_to_main([t] {
              keep_reply_room(std::move(*t));
              delete t;
            });
          },
          backing);
      GVariantDict args;
      g_variant_dict_init(&args, nullptr);
      // The call's id and outcome as one small JSON text: the web view takes
      // no flag as an argument.
      const std::string call = "[" + id_text + (ok ? ",true" : ",false") + (held ? ",true]" : ",false]");
      g_variant_dict_insert_value(&args, "call", g_variant_new_string(call.c_str()));
      g_variant_dict_insert_value(&args, "text", text);
      webkit_web_view_call_async_javascript_function(
          sh->view, kResolveBody, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
          [](GObject* view, GAsyncResult* res, gpointer p) {
            std::unique_ptr<std::weak_ptr<Shared>> weak(static_cast<std::weak_ptr<Shared>*>(p));
            GError* e = nullptr;
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &e);
            if (v) g_object_unref(v);
            if (e) {
              // A window that went meanwhile (the page's own close takes it
              // at once) cuts off only the page's word that it took the
              // answer, which had gone out: nothing failed then.
              auto sh = weak->lock();
              if (sh && sh->view) g_warning("bridge: a reply could not be handed to the page: %s", e->message);
              g_error_free(e);
            }
          },
          new std::weak_ptr<Shared>(weak));
    });
  }
}

// ---- navigation, loading, the close request ----------------------------------

gboolean WindowHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type,
                                      gpointer p) {
  auto* self = static_cast<WindowHost*>(p);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* rd = WEBKIT_RESPONSE_POLICY_DECISION(d);
    if (!webkit_response_policy_decision_is_mime_type_supported(rd)) {
      webkit_policy_decision_ignore(d);
      return TRUE;
    }
    return FALSE;
  }
  auto* nd = WEBKIT_NAVIGATION_POLICY_DECISION(d);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nd);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";

  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_uri(uri) || starts_with(uri, "about:") || starts_with(uri, std::string("blob:") + kOrigin + "/") ||
       starts_with(uri, "data:"))) {
    webkit_policy_decision_use(d);
    return TRUE;
  }
  // Anything else never replaces our page (a dropped file, a stray link). A
  // link the user followed to the web, e-mail or telephone, or one that asks
  // for a new window, goes to the system instead.
  bool by_user =
      webkit_navigation_action_is_user_gesture(action) || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (by_user && is_web_target(uri)) (void)self->launcher_(uri);
  webkit_policy_decision_ignore(d);
  return TRUE;
}

void WindowHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer p) {
  auto* self = static_cast<WindowHost*>(p);
  if (event == WEBKIT_LOAD_STARTED) self->page_loaded_ = false;
  if (event == WEBKIT_LOAD_FINISHED) self->page_loaded_ = true;
}

void WindowHost::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer p) {
  static_cast<WindowHost*>(p)->web_process_gone_ = true;
}

gboolean WindowHost::on_delete(GtkWidget*, GdkEvent*, gpointer p) {
  static_cast<WindowHost*>(p)->request_close();
  return TRUE;  // request_close decides
}

void WindowHost::on_destroy(GtkWidget*, gpointer p) {
  auto* self = static_cast<WindowHost*>(p);
  self->shared_->window = nullptr;
  self->shared_->view = nullptr;
  if (self->quit_on_destroy_) gtk_main_quit();
}

void WindowHost::request_close() {
  auto sh = shared_;
  if (!sh->window) return;
  // No page to ask (not started, its process died or hangs): the window closes.
  if (!app_ || web_process_gone_ || !sh->view || !webkit_web_view_get_is_web_process_responsive(sh->view)) {
    destroy_window(sh);
    return;
  }
  if (close_asked_) return;  // the page has not answered the last request yet
  close_asked_ = true;
  // The page's bridge answers true when a listener holds the close; it then
  // ends it with the close operation. Anything else closes the window now.
  static const char* script =
      "(() => { const h = window.__orvandimaxHost;"
      " return !!(h && typeof h.emit === 'function' && h.emit('close-requested') === true); })()";
  auto* keep = new std::weak_ptr<Shared>(sh);
  webkit_web_view_evaluate_javascript(
      sh->view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::weak_ptr<Shared>> weak(static_cast<std::weak_ptr<Shared>*>(data));
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(src), res, &e);
        bool held = v && jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
        if (v) g_object_unref(v);
        if (e) g_error_free(e);
        auto sh = weak->lock();
        if (!sh || !sh->host) return;
        sh->host->close_asked_ = false;
        if (!held) destroy_window(sh);
      },
      keep);
}

// ---- Frontend ------------------------------------------------------------------

Result<void> WindowHost::open_web(const std::string& url) { return launcher_(url); }

Result<void> WindowHost::set_zoom(double factor) {
  if (!shared_->view) return err("The window is closed");
  webkit_web_view_set_zoom_level(shared_->view, factor);
  return ok();
}

namespace {

struct DialogReply {
  std::function<void(int)> fn;
  bool answered = false;
};

void show_box(GtkWindow* parent, const std::string& title, const std::string& text, bool question,
              std::function<void(int)> on_response) {
  GtkWidget* d =
      gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", text.c_str());
  if (question) gtk_dialog_add_button(GTK_DIALOG(d), "انصراف", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(d), "تأیید", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(d), title.c_str());
  auto* reply = new DialogReply{std::move(on_response)};
  g_signal_connect_data(
      d, "response", G_CALLBACK(+[](GtkDialog* dlg, gint response, gpointer p) {
        auto* r = static_cast<DialogReply*>(p);
        if (!r->answered) {
          r->answered = true;
          r->fn(response);
        }
        gtk_widget_destroy(GTK_WIDGET(dlg));
      }),
      reply,
      [](gpointer p, GClosure*) {
        // A box that goes without an answer (its window closed) counts as cancelled.
        auto* r = static_cast<DialogReply*>(p);
        if (!r->answered) r->fn(GTK_RESPONSE_CANCEL);
        delete r;
      },
      GConnectFlags(0));
  gtk_widget_show(d);
}

}  // namespace

void WindowHost::message(const std::string& title, const std::string& text, std::function<void()> done) {
  show_box(window(), title.empty() ? ctx_.config.product_name : title, text, false,
           [done = std::move(done)](int) { done(); });
}

void WindowHost::confirm(const std::string& title, const std::string& text, std::function<void(bool)> done) {
  show_box(window(), title.empty() ? ctx_.config.product_name : title, text, true,
           [done = std::move(done)](int response) { done(response == GTK_RESPONSE_OK); });
}

void WindowHost::close() {
  // After the answer has gone out, never inside the message handler itself.
  std::weak_ptr<Shared> weak = shared_;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        if (auto sh = static_cast<std::weak_ptr<Shared>*>(p)->lock()) destroy_window(sh);
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<Shared>(weak), [](gpointer p) { delete static_cast<std::weak_ptr<Shared>*>(p); });
}

// ---- Host ------------------------------------------------------------------------

std::optional<std::string> WindowHost::file_dialog(const DialogRequest& request) {
  if (is_main_thread()) return run_file_dialog(request);
  // A task asks from a worker: the dialog runs on the main thread and the task
  // waits for it (it holds no database lock while it does).
  auto done = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = done->get_future();
  post_to_main([this, request, done] { done->set_value(run_file_dialog(request)); });
  return answer.get();
}

std::optional<std::string> WindowHost::run_file_dialog(const DialogRequest& request) {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* accept = "باز کردن";
  std::string title = request.title;
  switch (request.kind) {
    case DialogRequest::Kind::open_file:
      if (title.empty()) title = "باز کردن فایل";
      break;
    case DialogRequest::Kind::save_file:
      action = GTK_FILE_CHOOSER_ACTION_SAVE;
      accept = "ذخیره";
      if (title.empty()) title = "ذخیره فایل";
      break;
    case DialogRequest::Kind::pick_folder:
      action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
      accept = "انتخاب";
      if (title.empty()) title = "انتخاب پوشه";
      break;
  }
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), window(), action, accept, "انصراف");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
  if (request.default_path && !request.default_path->empty()) {
    fs::path p = *request.default_path;
    std::error_code ec;
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    } else if (fs::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else if (fs::exists(p, ec)) {
      gtk_file_chooser_set_filename(chooser, p.c_str());
    }
  }
  std::optional<std::string> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      chosen = name;
      g_free(name);
    }
  }
  g_object_unref(native);
  return chosen;
}

bool WindowHost::open_with_system(const std::string& target) {
  if (!is_openable_target(target)) return false;
  std::string uri = target;
  if (target[0] == '/') {
    char* u = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!u) return false;
    uri = u;
    g_free(u);
  }
  return launcher_(uri).ok();
}

bool WindowHost::show_in_file_manager(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return false;
  GError* e = nullptr;
  bool shown = false;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e)) {
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", uri);
    GVariant* r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &e);
    if (r) {
      shown = true;
      g_variant_unref(r);
    }
    g_object_unref(bus);
  }
  if (e) g_error_free(e);
  g_free(uri);
  // No file manager that answers on the bus: open the folder instead.
  return shown || Host::show_in_file_manager(path);
}

}  // namespace orv::host::gtk
