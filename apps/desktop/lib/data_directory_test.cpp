#include "apps/desktop/lib/data_directory.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace halvorsine::desktop {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectory, IsTheXdgDataDirectoryJoinedWithTheIdentifier) {
  EXPECT_EQ(app_data_directory().filename(), "org.halvorsine.desktop");
}

TEST(DataDirectory, IsCreatedOrKeptAndBecomesTheCurrentDirectory) {
  const auto previous = fs::current_path();
  const auto root = fs::temp_directory_path() / "halvorsine-data-directory-test";
  fs::remove_all(root);
  const auto directory = root / "share" / "org.halvorsine.desktop";

  EXPECT_EQ(enter_data_directory(directory), std::nullopt);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), directory));
  std::ofstream("kept") << "x";

  fs::current_path(previous);
  EXPECT_EQ(enter_data_directory(directory), std::nullopt);
  EXPECT_TRUE(fs::exists(directory / "kept"));

  fs::current_path(previous);
  std::ofstream(root / "file") << "x";
  EXPECT_TRUE(enter_data_directory(root / "file" / "below").has_value());
  EXPECT_TRUE(fs::equivalent(fs::current_path(), previous));
  fs::remove_all(root);
}

}  // namespace
}  // namespace halvorsine::desktop
