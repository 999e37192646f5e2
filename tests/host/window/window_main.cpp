// The window tests share one GTK main loop and one (virtual) display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Never the real home: the web view's profile and caches go to a fresh folder.
  char tmpl[] = "/tmp/orv-window-home-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string home = tmpl;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);  // the file chooser's settings: no session bus here
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display: run these tests under xvfb-run\n");
    return 1;
  }
  int rc = RUN_ALL_TESTS();
  // End as the program does, without static destructors: the page of the last
  // test may still have a call running on a worker, and the database it uses
  // is closed by those destructors.
  std::fflush(nullptr);
  _exit(rc);
}
