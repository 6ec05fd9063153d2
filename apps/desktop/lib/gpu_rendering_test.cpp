/*
 * Builds two fake device directories from ordinary files and runs a table of cases against them,
 * so the result does not depend on the machine's graphics hardware.
 */
#include "apps/desktop/lib/gpu_rendering.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

namespace halvorsine::desktop {
namespace {

namespace fs = std::filesystem;

TEST(GpuRendering, NeedsARenderNodeAndNoRequestForSoftware) {
  // Named by process: checkouts side by side may run this test at the same time.
  const auto root =
      fs::temp_directory_path() / ("halvorsine-gpu-rendering-test-" + std::to_string(::getpid()));
  // An interrupted earlier run may have left this directory behind under a reused process id.
  fs::remove_all(root);
  const auto with_node = root / "with-node";
  const auto card_only = root / "card-only";
  fs::create_directories(with_node);
  fs::create_directories(card_only);
  // Each temporary stream creates an empty file and closes it at once; the names are enough, since
  // the check does not open entries.
  std::ofstream(with_node / "card0");
  std::ofstream(with_node / "renderD128");
  std::ofstream(card_only / "card0");

  struct Case {
    fs::path directory;
    std::optional<std::string_view> software;
    bool available;
  };
  // Unset, "0" and empty leave the device usable, while "1" and "true" both ask for software.
  const Case cases[] = {
      {with_node, std::nullopt, true},
      {with_node, "0", true},
      {with_node, "", true},
      {with_node, "1", false},
      {with_node, "true", false},
      {card_only, std::nullopt, false},  // a display device without a render node
      {root / "missing", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gpu_rendering_available(c.directory, c.software), c.available)
        << c.directory << " " << c.software.value_or("(unset)");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace halvorsine::desktop
