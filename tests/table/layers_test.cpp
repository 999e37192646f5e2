// The source folders depend one way only: the entry point on the front ends
// and command groups, those on the command table, the table on access
// control, the database and the records, and everything on core. Inside
// src/commands the groups have an order of their own, and no two groups may
// include each other even where the table would allow one of the arrows. An
// include that points back up, or a cycle, fails here with the file and the
// line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Rules = std::map<std::string, std::set<std::string>>;

// Each folder of src/ (and config/) with the folders it may include besides
// itself. The browser host reads its bodies with the server's limited reader,
// so host may include server (a sideways include, never upward).
const Rules& folders() {
  static const Rules a = {
      {"core", {}},
      {"records", {"core"}},
      {"net", {"core"}},
      {"local_session", {"core"}},
      {"db", {"records", "core"}},
      {"access_control", {"db", "records", "local_session", "core"}},
      {"table", {"access_control", "db", "records", "local_session", "core"}},
      {"import", {"db", "records", "core"}},
      {"commands", {"import", "net", "table", "access_control", "db", "records", "local_session", "core"}},
      {"server", {"commands", "import", "net", "table", "access_control", "db", "records", "local_session", "core"}},
      {"config", {"core"}},
      {"host", {"server", "net", "config", "table", "access_control", "db", "records", "local_session", "core"}},
      {"main",
       {"host", "server", "commands", "import", "net", "config", "table", "access_control", "db", "records",
        "local_session", "core"}},
  };
  return a;
}

// Each group of src/commands with the groups it may include besides itself,
// from the ground up: settings and the account ledger first, the data group
// (backups, export, currency conversion) on top. A new group takes its row
// here before its first file lands.
const Rules& groups() {
  static const std::set<std::string> base = {"settings", "ledger"};
  static const Rules a = [] {
    Rules r;
    r["settings"] = {};
    r["ledger"] = {};
    r["auth"] = {"settings"};
    r["contacts"] = base;
    r["inventory"] = base;
    r["cashflow"] = base;
    r["money"] = {"contacts", "settings", "ledger"};
    r["documents"] = {"money", "inventory", "contacts", "settings", "ledger"};
    for (std::string top : {"accounts", "reports", "repairs"}) r[top] = r["documents"], r[top].insert("documents");
    r["crm_sms"] = base;
    r["calendar"] = base;
    r["data"] = {"reports", "accounts", "documents", "money", "inventory", "contacts", "auth", "settings", "ledger"};
    r["import"] = r["data"];
    r["import"].insert("data");
    return r;
  }();
  return a;
}

struct Include {
  std::string file;  // relative to the walked folder
  int line;
  std::string from, to;
};

// Every quoted include of a project folder in the .h and .cpp files under
// `top`, with the folder (or group) of the including file and of the target.
// `depth` 0 names the first path part; 1 names the second, for the groups
// under src/commands ("commands/money/cheques.h" is group money).
std::vector<Include> includes_under(const fs::path& top, int depth, const std::string& only_prefix,
                                    const std::string& folder = "") {
  static const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/(([a-z_]+)/)?)re");
  std::vector<Include> out;
  if (!fs::exists(top)) return out;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    if (!e.is_regular_file()) continue;
    auto ext = e.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    auto rel = fs::relative(e.path(), top);
    auto part = rel.begin();
    if (depth == 1) {
      if (std::next(part) == rel.end()) {
        out.push_back({rel.string(), 0, "", ""});  // a file outside every group
        continue;
      }
    }
    std::string from = folder.empty() ? part->string() : folder;
    std::ifstream in(e.path());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      if (depth == 0) {
        out.push_back({rel.string(), n, from, m[1]});
      } else if (m[1] == only_prefix && m[3].matched) {
        out.push_back({rel.string(), n, from, m[3]});
      }
    }
  }
  return out;
}

// The faults of one walk against its rules: a file in a folder with no row,
// an include the rules do not allow, and every pair of folders that include
// each other.
std::string faults(const std::vector<Include>& found, const Rules& rules, const std::string& where) {
  std::string bad;
  std::set<std::string> unplaced;
  std::map<std::string, std::set<std::string>> arrows;
  for (const auto& i : found) {
    if (i.from.empty()) {
      bad += "\n" + where + i.file + ": outside every group";
      continue;
    }
    auto rule = rules.find(i.from);
    if (rule == rules.end()) {
      if (unplaced.insert(i.from).second) bad += "\n" + where + i.file + ": " + i.from + " has no place in the layers";
      continue;
    }
    if (i.to.empty() || i.to == i.from) continue;
    arrows[i.from].insert(i.to);
    if (!rule->second.count(i.to))
      bad += "\n" + where + i.file + ":" + std::to_string(i.line) + ": " + i.from + " includes " + i.to;
  }
  // A cycle of any length between folders, found by a walk from each folder.
  for (const auto& [start, _] : arrows) {
    std::vector<std::vector<std::string>> paths = {{start}};
    std::set<std::string> seen;
    while (!paths.empty()) {
      auto path = paths.back();
      paths.pop_back();
      for (const auto& next : arrows[path.back()]) {
        if (next == start) {
          std::string cycle;
          for (const auto& p : path) cycle += p + " -> ";
          if (start == *std::min_element(path.begin(), path.end())) bad += "\n" + where + "cycle: " + cycle + start;
          continue;
        }
        if (!seen.insert(next).second) continue;
        auto longer = path;
        longer.push_back(next);
        paths.push_back(longer);
      }
    }
  }
  return bad;
}

// A header named _internal.h is its group's own: only the group's sources
// and the group's tests may include it.
std::string internal_faults(const fs::path& root) {
  static const std::regex include(R"re(^\s*#\s*include\s*"commands/([a-z_]+)/[a-z_]+_internal\.h")re");
  std::string bad;
  for (std::string_view top : {"src", "tests"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file()) continue;
      auto rel = fs::relative(e.path(), root);
      auto part = rel.begin();
      std::string group = (++part != rel.end() && *part == "commands" && ++part != rel.end()) ? part->string() : "";
      std::ifstream in(e.path());
      std::string line;
      int n = 0;
      while (std::getline(in, line)) {
        ++n;
        std::smatch m;
        if (std::regex_search(line, m, include) && m[1] != group)
          bad += "\n" + rel.string() + ":" + std::to_string(n) + ": includes an internal header of " + m[1].str();
      }
    }
  }
  return bad;
}

std::string check_tree(const fs::path& root) {
  auto found = includes_under(root / "src", 0, "");
  for (auto& i : includes_under(root / "config", 0, "", "config")) found.push_back(i);
  std::string bad = faults(found, folders(), "src/");
  bad += faults(includes_under(root / "src" / "commands", 1, "commands"), groups(), "src/commands/");
  bad += internal_faults(root);
  return bad;
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(Layers, NoIncludePointsBackUpAndNoGroupsIncludeEachOther) {
  const fs::path root = ORV_SOURCE_DIR;
  EXPECT_GT(includes_under(root / "src" / "commands", 1, "commands").size(), 100u);  // the walk found the sources
  std::string bad = check_tree(root);
  EXPECT_TRUE(bad.empty()) << bad;
}

// The same walk over a small tree with one fault of each kind.
TEST(Layers, ABackArrowAStrayFileAndACycleAreFound) {
  fs::path root = fs::temp_directory_path() / ("orv-layers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  write(root / "src/core/a.h", "#pragma once\n");
  write(root / "src/db/b.h", "#include \"core/a.h\"\n");
  write(root / "src/records/c.h", "#include \"core/a.h\"\n#include \"db/b.h\"\n");  // records may not include db
  write(root / "src/commands/ledger/ledger.h", "#include \"db/b.h\"\n");
  write(root / "src/commands/money/cheques.h", "#include \"commands/ledger/ledger.h\"\n");
  write(root / "src/commands/contacts/contacts.cpp", "\n#include \"commands/money/cheques.h\"\n");
  write(root / "src/commands/stray.h", "#pragma once\n");
  write(root / "src/commands/money/booking_internal.h", "#pragma once\n");
  write(root / "tests/commands/money/booking_test.cpp", "#include \"commands/money/booking_internal.h\"\n");
  write(root / "tests/commands/documents/issue_test.cpp", "\n#include \"commands/money/booking_internal.h\"\n");
  std::string bad = check_tree(root);
  EXPECT_NE(bad.find("src/records/c.h:2: records includes db"), std::string::npos) << bad;
  EXPECT_NE(bad.find("src/commands/contacts/contacts.cpp:2: contacts includes money"), std::string::npos) << bad;
  EXPECT_NE(bad.find("src/commands/stray.h: outside every group"), std::string::npos) << bad;
  EXPECT_NE(bad.find("tests/commands/documents/issue_test.cpp:2: includes an internal header of money"),
            std::string::npos)
      << bad;
  EXPECT_EQ(bad.find("booking_test"), std::string::npos) << bad;
  EXPECT_EQ(bad.find("cycle"), std::string::npos) << bad;

  // money -> contacts is allowed, contacts -> money is not; both together are
  // also a cycle, and one that the table alone would report only half of.
  write(root / "src/commands/money/cheques.cpp", "#include \"commands/contacts/contacts.h\"\n");
  write(root / "src/commands/contacts/contacts.h", "#pragma once\n");
  bad = check_tree(root);
  EXPECT_NE(bad.find("cycle: contacts -> money -> contacts"), std::string::npos) << bad;
  fs::remove_all(root);
}

}  // namespace
