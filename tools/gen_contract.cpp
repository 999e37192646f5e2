// Writes the page's command contract from the native command table: every
// command's name, argument keys and types and reply type, the records they
// reach, the list of names the page can test at run time, the commands the
// page asks its own desktop for in client mode, and from the permission table
// the guards of the page's screens and of the listed commands. A command the
// permission table has not decided on stops it.
//
//   orv_gen_contract <file>           writes the file
//   orv_gen_contract --check <file>   fails when the file differs from the table
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "access_control/access.h"
#include "records/contract.h"
#include "table/command.h"

namespace {

std::string camel_case(std::string_view snake) {
  std::string out;
  bool up = false;
  for (char ch : snake) {
    if (ch == '_') {
      up = true;
      continue;
    }
    out += up && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    up = false;
  }
  return out;
}

std::string guard_of(const orv::access::Requirement& r) {
  using K = orv::access::Requirement::Kind;
  if (r.kind == K::none) return "null";
  if (r.kind == K::admin_only) return "'admin'";
  std::string keys;
  for (auto k : r.keys) keys += (keys.empty() ? "'" : ", '") + std::string(k) + "'";
  return "{ anyOf: [" + keys + "] }";
}

// The guards of the screens and of the listed commands the table has.
std::string guards() {
  std::string screens;
  for (const auto& s : orv::access::screens())
    screens += "  " + camel_case(s.name) + ": " + guard_of(s.requirement) + ",\n";
  std::string commands;
  for (const orv::Command* c : orv::all_commands()) {
    auto r = orv::access::required_permissions(c->name);
    if (r.kind != orv::access::Requirement::Kind::none) commands += "  " + c->name + ": " + guard_of(r) + ",\n";
  }
  return "\n/** Any of the keys, the administrator only, or (null) every signed-in user; the administrator passes all. */\n"
         "export type Guard = { readonly anyOf: readonly string[] } | 'admin' | null;\n\n"
         "/** Who may open each screen of the page: its route guards. */\n"
         "export const SCREEN_GUARDS = {\n" +
         screens +
         "} as const satisfies Record<string, Guard>;\n\n"
         "/** What the native side requires before it runs a command; a command not named here needs nothing. */\n"
         "export const COMMAND_GUARDS: Readonly<Partial<Record<CommandName, Guard>>> = {\n" +
         commands +
         "};\n\n"
         "/** The native side's answers to a command the user may not run. */\n"
         "export const ACCESS_REFUSALS: readonly string[] = [\n"
         "  '" +
         std::string(orv::access::texts::sign_in_first) + "',\n  '" + std::string(orv::access::texts::admin_only) +
         "',\n  '" + std::string(orv::access::texts::access_denied) + "',\n];\n";
}

// Every command of the table has an access decision, and the permission table
// is sound; otherwise the faults, one per line.
std::string access_faults() {
  std::string out;
  for (const auto& p : orv::access::access_table_problems()) out += "permission table: " + p + "\n";
  for (const orv::Command* c : orv::all_commands())
    if (!orv::access::has_access_decision(c->name))
      out +=
          "command " + c->name + " has no access decision: give it a row in src/access_control/permission_table.cpp\n";
  return out;
}

std::string contract() {
  orv::rec::TsTypes types;
  std::string commands;
  std::string local_only;
  std::string names;
  for (const orv::Command* c : orv::all_commands()) {
    std::string args;
    for (const auto& a : c->args) args += " " + std::string(a.key) + (a.optional ? "?: " : ": ") + a.type(types) + ";";
    std::string reply = c->reply_type ? c->reply_type(types) : "unknown";
    commands += "  " + c->name + ": { args: {" + (args.empty() ? "" : args + " ") + "}; reply: " + reply + " };\n";
    names += "  '" + c->name + "',\n";
    if (c->page_asks_host) local_only += "  '" + c->name + "',\n";
  }
  std::string out =
      "// Generated from the native command table by tools/gen_contract.cpp; do not edit.\n"
      "// After changing a command row or a record: cmake --build build --target contract\n"
      "/* eslint-disable */\n\n";
  for (const auto& [name, body] : types.records) out += "export interface " + name + " " + body + "\n";
  out += "\nexport interface Commands {\n" + commands + "}\n\n";
  out += "export type CommandName = keyof Commands;\n\n";
  out += "/** Every command the native table has: a control that needs another one stays hidden. */\n";
  out += "export const COMMAND_NAMES: readonly CommandName[] = [\n" + names + "];\n\n";
  out += "/** Commands the page asks its own desktop for, in client mode too. */\n";
  out += "export const LOCAL_ONLY_COMMANDS: readonly CommandName[] = [\n" + local_only + "];\n";
  out += guards();
  return out;
}

bool read(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto table = orv::check_command_table(); !table.ok()) {
    std::cerr << table.error() << "\n";
    return 1;
  }
  if (auto faults = access_faults(); !faults.empty()) {
    std::cerr << faults;
    return 1;
  }
  bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: orv_gen_contract [--check] <file>\n";
    return 2;
  }
  std::string path = argv[argc - 1];
  std::string text = contract();
  if (check) {
    std::string current;
    if (read(path, current) && current == text) return 0;
    std::cerr << path << " does not match the command table; run: cmake --build build --target contract\n";
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : 1;
}
