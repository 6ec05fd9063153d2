/*
 * Replaces the program's folder with the contents of an update archive and then restarts the
 * program. The archive is unpacked and checked in a folder beside the program first, so one that
 * fails there leaves the installed program untouched. Two renames then make the swap, and a
 * failure of the second tries to move the old folder back. A failure comes back as a message,
 * success as none.
 */
#include "apps/desktop/update/install_package.hpp"

#include <glib.h>
#include <stdlib.h>

#include <system_error>
#include <vector>

namespace halvorsine::desktop {

namespace {

namespace fs = std::filesystem;

// A fresh empty folder beside `folder`, on the same file system so that renames stay atomic.
std::optional<fs::path> sibling_folder(const fs::path& folder, std::string_view purpose) {
  // mkdtemp fills in the six X in place, so the name needs a writable buffer; for "/opt/app" it
  // may become "/opt/.app.update-a1B2c3".
  std::string name = (folder.parent_path() /
                      ("." + folder.filename().string() + "." + std::string(purpose) + "-XXXXXX"))
                         .string();
  if (!mkdtemp(name.data()))
    return std::nullopt;
  return fs::path(name);
}

std::optional<std::string> unpack(const fs::path& package, const fs::path& into) {
  // argv points into these strings, so they must live until tar has ended.
  const std::string package_text = package.string(), into_text = into.string();
  std::vector<char*> argv = {const_cast<char*>("tar"),
                             const_cast<char*>("-xf"),
                             const_cast<char*>(package_text.c_str()),
                             const_cast<char*>("-C"),
                             const_cast<char*>(into_text.c_str()),
                             const_cast<char*>("--no-same-owner"),
                             nullptr};
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran =
      g_spawn_sync(nullptr, argv.data(), nullptr,
                   static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                   nullptr, nullptr, nullptr, &errors, &status, &error);
  std::optional<std::string> failure;
  if (!ran) {
    failure = std::string("cannot unpack the update: ") + error->message;
    g_error_free(error);
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    // tar ran but failed, so its own error output becomes the message, without the trailing line
    // breaks.
    failure = std::string("cannot unpack the update: ") + (errors ? errors : "");
    while (!failure->empty() && failure->back() == '\n')
      failure->pop_back();
  }
  g_free(errors);
  return failure;
}

}  // namespace

std::optional<std::string> install_package(const fs::path& package, const fs::path& program_file,
                                           const std::function<void(const fs::path&)>& restart) {
  const auto program_folder = program_file.parent_path();
  const auto unpacked = sibling_folder(program_folder, "update");
  if (!unpacked)
    return "cannot unpack the update beside " + program_folder.string() + ": " +
           std::error_code(errno, std::generic_category()).message();
  std::error_code ignored;
  if (auto failure = unpack(package, *unpacked)) {
    fs::remove_all(*unpacked, ignored);
    return failure;
  }
  if (!fs::is_regular_file(*unpacked / program_file.filename())) {
    fs::remove_all(*unpacked, ignored);
    return "the update does not hold " + program_file.filename().string();
  }

  const auto previous = sibling_folder(program_folder, "previous");
  std::error_code error;
  // `previous` is an empty folder, which a POSIX rename of a folder may replace. After this and
  // until the second rename, the program's path does not exist.
  if (previous)
    fs::rename(program_folder, *previous, error);
  if (!previous || error) {
    fs::remove_all(*unpacked, ignored);
    // Nothing was moved into it, so a plain remove is enough; unlike remove_all it deletes no
    // folder that still has contents.
    if (previous)
      fs::remove(*previous, ignored);
    return "cannot replace " + program_folder.string() + ": " +
           (error ? error.message() : std::string("no room beside it"));
  }
  fs::rename(*unpacked, program_folder, error);
  if (error) {
    // Put the running program's folder back as it was.
    fs::rename(*previous, program_folder, ignored);
    fs::remove_all(*unpacked, ignored);
    return "cannot replace " + program_folder.string() + ": " + error.message();
  }
  // The running process keeps its open files; the old folder is no longer needed.
  fs::remove_all(*previous, ignored);
  // Reached only with the new folder in place, so the path now names the updated program.
  restart(program_file);
  return std::nullopt;
}

}  // namespace halvorsine::desktop
