/*
 * Sorts the database library's English error text into one of six Persian sentences.
 * file_failure_text first prints the original text, then searches it for known phrases with holds;
 * the first group that matches decides, and text matching none gets the general unreadable
 * sentence.
 */
#include "db/file_failure.h"

#include "core/console.h"

namespace orv::db {

namespace {

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string file_failure_text(std::string_view what, std::string_view library_text) {
  namespace t = file_failure_texts;
  print_error_line(std::string(what) + ": " + std::string(library_text));
  if (holds(library_text, "file is not a database")) return std::string(t::not_a_database);
  if (holds(library_text, "malformed") || holds(library_text, "btree") || holds(library_text, "corrupt") ||
      holds(library_text, "Page ") || holds(library_text, "disk I/O error"))
    return std::string(t::damaged);
  if (holds(library_text, "unable to open") || holds(library_text, "Permission denied") ||
      holds(library_text, "No such file"))
    return std::string(t::cannot_open);
  if (library_text.rfind("Invalid column type", 0) == 0) {
    constexpr std::string_view name_mark = ", name: ";
    // Everything after the mark is taken as the column: a text ending in ", name: amount" puts
    // amount in place of {}, and one without the mark gives "?".
    auto at = library_text.find(name_mark);
    std::string column = at == std::string_view::npos ? "?" : std::string(library_text.substr(at + name_mark.size()));
    std::string out(t::wrong_value);
    out.replace(out.find("{}"), 2, column);
    return out;
  }
  if (library_text.rfind("Integer ", 0) == 0 && holds(library_text, "out of range"))
    return std::string(t::too_large_number);
  return std::string(t::unreadable);
}

}  // namespace orv::db
