#pragma once
// What a command body can reach besides its arguments: the database state and
// the desktop host's services (dialogs, system open, the window).
#include <filesystem>

namespace orv {
namespace db {
class DbState;
}
namespace host {
class Host;
}

struct App {
  db::DbState* db = nullptr;
  host::Host* host = nullptr;
  std::filesystem::path app_data;  // the application-data folder
};

}  // namespace orv
