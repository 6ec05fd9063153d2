/*
 * Runs enter_data_directory on a real temporary tree and checks the permissions and the current
 * directory it leaves. Both the umask and the current directory belong to the whole process, so
 * the test saves them first and puts them back.
 */
#include "apps/desktop/lib/data_directory.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

  const auto mode = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type bits of st_mode and keeps the permission and special bits.
    return status.st_mode & 07777;
  };
  // With this umask a new folder gets 0777 less 022, which is 0755, so 0700 can only come from the
  // explicit permission change.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(enter_data_directory(directory), std::nullopt);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), directory));
  EXPECT_EQ(mode(directory), 0700u) << "a new folder";
  EXPECT_EQ(mode(root / "share"), 0755u) << "its parents keep the umask's mode";
  // The relative name lands in the data directory, which is now the current one.
  std::ofstream("kept") << "x";

  // An existing folder that an older program left open to others is narrowed.
  fs::current_path(previous);
  fs::permissions(directory, fs::perms(0755), fs::perm_options::replace);
  ::umask(0);
  EXPECT_EQ(enter_data_directory(directory), std::nullopt);
  EXPECT_TRUE(fs::exists(directory / "kept"));
  EXPECT_EQ(mode(directory), 0700u) << "an existing folder";
  ::umask(mask);

  fs::current_path(previous);
  std::ofstream(root / "file") << "x";
  // A regular file stands where a parent folder is needed, so creation fails before the current
  // directory could change.
  EXPECT_TRUE(enter_data_directory(root / "file" / "below").has_value());
  EXPECT_TRUE(fs::equivalent(fs::current_path(), previous));
  fs::remove_all(root);
}

}  // namespace
}  // namespace halvorsine::desktop
