// The program's entry: builds the configuration on a thread of its own, then
// runs the desktop window, or browser mode when there is no display (or when
// the host option --browser asks for it). Start-up failures end the process
// with exit code 101 and one line on the standard error stream.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "core/console.h"
#include "core/memory.h"
#include "core/paths.h"
#include "db/db_state.h"
#include "host/browser_host.h"
#include "host/gtk/window_host.h"
#include "host/options.h"
#include "main/setup.h"
#include "table/app.h"
#include "table/command.h"

extern const orv::host::EmbeddedTable orv_embedded_table;

namespace {

using orv::host::kHostName;

constexpr int kStartupFailure = 101;
constexpr std::size_t kContextStack = 8u * 1024 * 1024;

// Ends the process without running static destructors: worker and server
// threads may still be running and must not see the process torn down.
[[noreturn]] void end_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(code);
}

[[noreturn]] void fatal(const std::string& message) {
  orv::print_error_line(message);
  end_process(kStartupFailure);
}

struct ContextJob {
  std::optional<orv::config::AppContext> context;
};

void* build_context(void* p) {
  // Thread names are limited to 15 bytes; the full name is in the error texts.
  pthread_setname_np(pthread_self(), "context-build");
  auto* job = static_cast<ContextJob*>(p);
  try {
    job->context = orv::config::build_app_context(orv_embedded_table);
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

// The configuration with its embedded files, built on a thread with an 8 MiB stack.
orv::config::AppContext build_context_on_its_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  bool started =
      pthread_attr_setstacksize(&attr, kContextStack) == 0 && pthread_create(&thread, &attr, build_context, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.context)
    fatal(std::string("the generated ") + std::string(kHostName) + " `Context` panicked during creation");
  return std::move(*job.context);
}

// The event loop has ended: let a command that is writing finish, then go.
[[noreturn]] void finish(orv::App& app) {
  if (app.db) {
    auto hold = app.db->lock();
    end_process(0);
  }
  end_process(0);
}

void run_setup(orv::App& app) {
  auto r = orv::setup_app(app);
  if (!r.ok()) fatal(std::string(orv::kSetupFailedPrefix) + r.error());
}

[[noreturn]] void run_window(const orv::config::AppContext& ctx, orv::App& app) {
  std::unique_ptr<orv::host::gtk::WindowHost> host;
  try {
    host = std::make_unique<orv::host::gtk::WindowHost>(ctx, app.app_data);
  } catch (const std::exception& e) {
    fatal(std::string("error while running ") + std::string(kHostName) + " application: " + e.what());
  }
  host->set_quit_on_destroy(true);
  app.host = host.get();
  run_setup(app);  // the window exists; the page is not loaded before this returns
  host->start(app);
  gtk_main();
  finish(app);
}

[[noreturn]] void run_browser(const orv::config::AppContext& ctx, orv::App& app, const orv::host::Options& opts) {
  orv::host::BrowserHost host(*ctx.files, {opts.port, opts.test_hooks, {}});
  auto bound = host.bind();
  if (!bound.ok())
    fatal(std::string("error while running ") + std::string(kHostName) + " application: " + bound.error());
  app.host = &host;
  run_setup(app);
  host.start(app);
  orv::print_error_line("OrvandiMax is running in browser mode. Open this address in a browser:");
  orv::print_line(host.address());
  host.wait_closed();
  finish(app);
}

}  // namespace

int main(int argc, char** argv) {
  orv::bound_heap_memory();
  try {
    auto opts = orv::host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!opts.ok()) {
      std::cerr << "orvandimax: " << opts.error() << "\n" << orv::host::kUsage;
      return 2;
    }
    if (auto table = orv::check_command_table(); !table.ok()) fatal(table.error());
    orv::config::AppContext ctx = build_context_on_its_thread();

    orv::App app;
    if (auto dir = orv::paths::app_data_dir()) app.app_data = *dir;

    if (!opts->browser) {
      g_set_prgname(ctx.config.program_name.c_str());
      g_set_application_name(ctx.config.product_name.c_str());
      if (gtk_init_check(nullptr, nullptr)) run_window(ctx, app);
      orv::print_error_line("No display found; starting in browser mode.");
    }
    run_browser(ctx, app, *opts);
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}
