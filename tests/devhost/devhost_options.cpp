/*
 * Reads the arguments from left to right in one pass and stops at the first it must refuse,
 * returning the reason as text.
 */
#include "tests/devhost/devhost_options.hpp"

#include <string_view>

namespace halvorsine::devhost {

std::variant<DevHostOptions, std::string> parse_options(int argc, const char* const* argv) {
  DevHostOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--test-class") {
      options.test_class = true;
      continue;
    }
    if (argument == "--call-discovery") {
      // An empty value is refused like a missing one.
      if (i + 1 == argc || std::string_view(argv[i + 1]).empty())
        return "--call-discovery needs an address";
      options.call_discovery_url = argv[++i];
      continue;
    }
    // Both folder options share the steps below; when one is repeated, its last value counts.
    if (argument != "--page-dir" && argument != "--data-dir")
      return "unknown argument " + std::string(argument);
    if (i + 1 == argc || std::string_view(argv[i + 1]).empty())
      return std::string(argument) + " needs a folder";
    (argument == "--page-dir" ? options.page_dir : options.data_dir) = argv[++i];
  }
  // Checked after the loop, so the options may come in any order.
  if (options.page_dir.empty())
    return "--page-dir is required";
  if (options.data_dir.empty())
    return "--data-dir is required";
  return options;
}

}  // namespace halvorsine::devhost
