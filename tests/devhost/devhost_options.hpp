#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace halvorsine::devhost {

// How the dev host was started:
//   halvorsine-devhost --page-dir <built page> --data-dir <data directory> [--test-class]
struct DevHostOptions {
  // The output folder of the page's build; it must hold index.html.
  std::filesystem::path page_dir;
  // Made the current directory, as the shell does with the application data directory.
  std::filesystem::path data_dir;
  // Installs the core's test-only class TestEcho.
  bool test_class = false;
};

// The options, or the reason they are refused.
std::variant<DevHostOptions, std::string> parse_options(int argc, const char* const* argv);

inline constexpr const char* kUsage =
    "usage: halvorsine-devhost --page-dir <built page> --data-dir <data directory> "
    "[--test-class]";

}  // namespace halvorsine::devhost
