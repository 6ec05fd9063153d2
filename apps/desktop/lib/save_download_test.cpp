/*
 * Exercises saving with real files in a temporary folder for each test, covering numbering,
 * permissions, refused names and an unusable folder. The fixture clears that folder before and
 * after a test but does not create it, so a save has to make it.
 */
#include "apps/desktop/lib/save_download.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace halvorsine::desktop {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SaveDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and tests apart.
    folder_ = fs::temp_directory_path() /
              ("halvorsine-save-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(SaveDownloadTest, SavesANewOwnerOnlyFileAndNeverReplacesAnEarlierOne) {
  // The folder is made when missing.
  auto first = save_new_file(folder_ / "Downloads", "key.txt", "EsTc one");
  // Repeating the name drives the numbering: "key.txt" is taken now, and "key (2).txt" by the
  // third save.
  auto second = save_new_file(folder_ / "Downloads", "key.txt", "EsTc two");
  auto third = save_new_file(folder_ / "Downloads", "key.txt", "EsTc three");
  ASSERT_TRUE(std::holds_alternative<fs::path>(first));
  ASSERT_TRUE(std::holds_alternative<fs::path>(third));
  EXPECT_EQ(std::get<fs::path>(first).filename(), "key.txt");
  EXPECT_EQ(std::get<fs::path>(second).filename(), "key (2).txt");
  EXPECT_EQ(std::get<fs::path>(third).filename(), "key (3).txt");
  // The first file's content shows that the later saves left it alone.
  EXPECT_EQ(read(std::get<fs::path>(first)), "EsTc one");
  EXPECT_EQ(read(std::get<fs::path>(third)), "EsTc three");
  struct stat info {};
  ASSERT_EQ(::stat(std::get<fs::path>(first).c_str(), &info), 0);
  // The mask drops the file type bits, leaving read and write for the owner and nothing for
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(SaveDownloadTest, RefusesNamesThatReachOutsideTheFolder) {
  // A backslash is an ordinary character in Linux file names but is refused too; the line break
  // counts as a control character.
  for (const char* name : {"", ".", "..", "../key.txt", "a/b.txt", "a\\b.txt", "line\nbreak.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_plain_file_name(name));
    EXPECT_TRUE(std::holds_alternative<std::string>(save_new_file(folder_, name, "x")));
  }
  // One byte over the limit.
  EXPECT_FALSE(is_plain_file_name(std::string(256, 'a')));
  EXPECT_TRUE(is_plain_file_name("halvorsine-recovery-key.txt"));
}

TEST_F(SaveDownloadTest, SaysWhyAFolderCannotBeUsed) {
  fs::create_directories(folder_);
  // A regular file stands where the folder should be, so the save fails before any file name is
  // tried.
  std::ofstream(folder_ / "file") << "x";
  auto saved = save_new_file(folder_ / "file", "key.txt", "x");
  ASSERT_TRUE(std::holds_alternative<std::string>(saved));
  EXPECT_NE(std::get<std::string>(saved).find("cannot make the folder"), std::string::npos);
}

}  // namespace
}  // namespace halvorsine::desktop
