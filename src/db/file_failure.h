#pragma once
// What the user is told when a file they chose (a backup to restore, another
// program's database to import) cannot be read: one Persian sentence about
// the file, never the database library's English. The library's own words
// go to the program's error output, for whoever looks into it.
#include <string>
#include <string_view>

namespace orv::db {

namespace file_failure_texts {
inline constexpr std::string_view not_a_database = "این فایل پایگاه داده نیست یا رمزگذاری شده است";
inline constexpr std::string_view damaged = "این فایل آسیب دیده است و خوانده نمی‌شود";
inline constexpr std::string_view cannot_open = "فایل باز نشد؛ مسیر آن و اجازه خواندنش را بررسی کنید";
inline constexpr std::string_view wrong_value = "مقدار ستون «{}» در این فایل از نوع درستی نیست";
inline constexpr std::string_view too_large_number =
    "یکی از عددهای این فایل بزرگ‌تر از اندازه مجاز است";
inline constexpr std::string_view unreadable = "این فایل خوانده نشد";
}  // namespace file_failure_texts

// The sentence for a failure the library described as `library_text`; that
// text is printed as an error line, prefixed with `what` (the file's use).
std::string file_failure_text(std::string_view what, std::string_view library_text);

}  // namespace orv::db
