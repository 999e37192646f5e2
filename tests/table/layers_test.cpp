// The source folders depend one way only: the entry point on the front ends
// and command families, those on the command table, the table on access
// control, the database and the records, and everything on core. An include
// that points back up fails here with the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each folder of src/ (and config/) with the folders it may include besides
// itself. The browser host reads its bodies with the server's limited reader,
// so host may include server (a sideways include, never upward).
const std::map<std::string, std::set<std::string>>& allowed() {
  static const std::map<std::string, std::set<std::string>> a = {
      {"core", {}},
      {"records", {"core"}},
      {"local_session", {"core"}},
      {"db", {"records", "core"}},
      {"access_control", {"db", "records", "local_session", "core"}},
      {"table", {"access_control", "db", "records", "local_session", "core"}},
      {"commands", {"table", "access_control", "db", "records", "local_session", "core"}},
      {"server", {"commands", "table", "access_control", "db", "records", "local_session", "core"}},
      {"config", {"core"}},
      {"host", {"server", "config", "table", "access_control", "db", "records", "local_session", "core"}},
      {"main",
       {"host", "server", "commands", "config", "table", "access_control", "db", "records", "local_session", "core"}},
  };
  return a;
}

TEST(Layers, NoIncludePointsBackUp) {
  const fs::path root = ORV_SOURCE_DIR;
  const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
  std::string bad;
  std::size_t files = 0;
  for (const fs::path& top : {root / "src", root / "config"}) {
    for (const auto& e : fs::recursive_directory_iterator(top)) {
      if (!e.is_regular_file()) continue;
      auto ext = e.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      ++files;
      auto rel = fs::relative(e.path(), top == root / "config" ? root : top);
      std::string folder = rel.begin()->string();
      auto rule = allowed().find(folder);
      if (rule == allowed().end()) {
        bad += "\n" + rel.string() + ": folder " + folder + " has no place in the layers";
        continue;
      }
      std::ifstream in(e.path());
      std::string line;
      int n = 0;
      while (std::getline(in, line)) {
        ++n;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        std::string to = m[1];
        if (to != folder && !rule->second.count(to))
          bad += "\n" + rel.string() + ":" + std::to_string(n) + ": " + folder + " includes " + to;
      }
    }
  }
  EXPECT_GT(files, 50u);  // the walk found the sources
  EXPECT_TRUE(bad.empty()) << bad;
}

}  // namespace
