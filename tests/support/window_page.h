#pragma once
// Driving a page in the desktop window's web view from native code: running
// the GTK main loop until something holds, and running a piece of script in
// the page for its value. The window tests and the window benchmark share it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

namespace orv::test {

// Runs the main loop until `done` holds or `timeout` has passed; false then.
// The loop waits for its sources as the program's own main loop does, so
// that a message or an answer is taken the moment it comes, never after a
// sleep of the waiting loop; the tick wakes it now and then for what holds
// without one (another thread's work, the clock).
template <class F>
bool spin_until(F done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  const guint tick = g_timeout_add(
      2, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      held = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return held;
}

// What an async function body run in the page answered: its value as JSON
// text ("null" for none), or why it failed; `done` is false when it did not
// answer in time.
struct PageAnswer {
  bool done = false;
  std::string result, error;
};

inline PageAnswer run_in_page(WebKitWebView* view, const std::string& body, std::chrono::milliseconds timeout) {
  auto* a = new PageAnswer;  // the callback may come after a timed-out wait
  struct Call {
    PageAnswer* answer;
    bool waited_out = false;
  };
  auto* call = new Call{a};
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer p) {
        auto* c = static_cast<Call*>(p);
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &e);
        if (v) {
          char* text = jsc_value_is_undefined(v) ? nullptr : jsc_value_to_json(v, 0);
          c->answer->result = text ? text : "null";
          g_free(text);
          g_object_unref(v);
        } else {
          c->answer->error = e ? e->message : "failed";
          // A web view destroyed while the call was on its way cuts its
          // answer off, which WebKit reports as a result it cannot read.
          if (!gtk_widget_get_parent(GTK_WIDGET(src)))
            c->answer->error += " (the web view went before the page answered)";
        }
        if (e) g_error_free(e);
        c->answer->done = true;
        if (c->waited_out) {
          delete c->answer;
          delete c;
        }
      },
      call);
  spin_until([&] { return a->done; }, timeout);
  PageAnswer out = *a;
  if (a->done) {
    delete a;
    delete call;
  } else {
    call->waited_out = true;
  }
  return out;
}

}  // namespace orv::test
