#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace halvorsine::devhost {

// How the dev host was started:
//   halvorsine-devhost --page-dir <built page> --data-dir <data directory> [--test-class]
//                      [--call-discovery <url on loopback>]
struct DevHostOptions {
  // The output folder of the page's build; it must hold index.html.
  std::filesystem::path page_dir;
  // Made the current directory, as the shell does with the application data directory.
  std::filesystem::path data_dir;
  // Installs the core's test-only class TestEcho.
  bool test_class = false;
  // For the call tests: where every server's discovery document is asked for (the test token
  // service, whose document names itself as the call service), with plain-http call services
  // on loopback allowed. Empty: the standard places, https call services only.
  std::string call_discovery_url;
};

// The options, or the reason they are refused.
std::variant<DevHostOptions, std::string> parse_options(int argc, const char* const* argv);

inline constexpr const char* kUsage =
    "usage: halvorsine-devhost --page-dir <built page> --data-dir <data directory> "
    "[--test-class] [--call-discovery <url>]";

}  // namespace halvorsine::devhost
