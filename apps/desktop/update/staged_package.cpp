/*
 * Stores a downloaded package under its final name only after its signature has been verified. The
 * bytes go to a temporary file in the staging folder, are read back and checked, and the file is
 * then renamed within that folder. Staying in one folder lets the rename replace an older package
 * in a single step.
 */
#include "apps/desktop/update/staged_package.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace halvorsine::desktop {

namespace {

// One fixed name, so a newly staged package replaces the one before it.
constexpr std::string_view kPackageName = "package";

// Reads errno, so it must be called right after the failed call, before close or unlink can change
// it.
std::string system_failure(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Writes `bytes` to a fresh temporary file in `folder` and flushes it to disk.
std::variant<std::filesystem::path, std::string> write_temporary(
    const std::filesystem::path& folder, std::string_view bytes) {
  // mkstemp needs the six X's at the end and writes the chosen name over them, so the name must be
  // a modifiable string.
  std::string name = (folder / "download-XXXXXX").string();
  const int file = mkstemp(name.data());
  if (file < 0)
    return system_failure("cannot write the update");
  std::size_t written = 0;
  // write may take fewer bytes than asked, so each round continues at `written`; an interrupted
  // call is simply repeated.
  while (written < bytes.size()) {
    const auto count = write(file, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      auto failure = system_failure("cannot write the update");
      close(file);
      unlink(name.c_str());
      return failure;
    }
    written += static_cast<std::size_t>(count);
  }
  // Flushing comes before the later rename, so the final name is not given to content still
  // waiting to be written. close can report a write error too.
  if (fsync(file) != 0 || close(file) != 0) {
    auto failure = system_failure("cannot write the update");
    unlink(name.c_str());
    return failure;
  }
  return std::filesystem::path(name);
}

// A file that cannot be opened reads as empty, and the signature is then checked against no bytes.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::variant<std::filesystem::path, std::string> stage_signed_package(
    const std::filesystem::path& staging, std::string bytes, std::string_view signature,
    const MinisignKey& key) {
  std::error_code error;
  std::filesystem::create_directories(staging, error);
  if (error)
    return "cannot make " + staging.string() + ": " + error.message();
  auto temporary = write_temporary(staging, bytes);
  // Swapping with an empty string gives the buffer up, which clear need not do, before the file is
  // read back into memory.
  std::string().swap(bytes);
  if (auto* failure = std::get_if<std::string>(&temporary))
    return *failure;
  const auto& path = std::get<std::filesystem::path>(temporary);
  // What is checked is what was written, so what is kept is what was checked.
  if (auto failure = check_minisign_signature(key, signature, read_file(path))) {
    std::filesystem::remove(path, error);
    return *failure;
  }
  const auto package = staging / kPackageName;
  std::filesystem::rename(path, package, error);
  if (error) {
    // The message is built first because the removal below overwrites `error`.
    auto failure = "cannot keep the update: " + error.message();
    std::filesystem::remove(path, error);
    return failure;
  }
  return package;
}

void clear_staging(const std::filesystem::path& staging) {
  std::error_code ignored;
  std::filesystem::remove_all(staging, ignored);
}

}  // namespace halvorsine::desktop
