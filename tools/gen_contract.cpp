// Writes the page's command contract from the native command table: every
// command's name, argument keys and types and reply type, the records they
// reach, the list of names the page can test at run time, and the commands the
// page asks its own desktop for in client mode.
//
//   orv_gen_contract <file>           writes the file
//   orv_gen_contract --check <file>   fails when the file differs from the table
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "records/contract.h"
#include "table/command.h"

namespace {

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
