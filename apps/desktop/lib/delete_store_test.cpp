#include "apps/desktop/lib/delete_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/desktop/rpc/core.hpp"
#include "sdk/store/account_store.hpp"

namespace halvorsine::desktop {
namespace {

namespace fs = std::filesystem;

// Records which stores were released, and whether each directory still existed at that moment.
// With `holding`, the store stays held, as by a client that cannot be stopped in time.
class RecordingHolders : public StoreHolders {
 public:
  bool release_store(std::string_view name) override {
    released.emplace_back(name);
    std::error_code ignored;
    // The error_code overload keeps a name the system refuses, such as the 300-character one
    // below, from throwing here. It is recorded as not existing.
    existed_when_released.push_back(fs::exists(fs::path(std::string(name)), ignored));
    return !holding;
  }
  std::vector<std::string> released;
  std::vector<bool> existed_when_released;
  bool holding = false;
};

// Runs each test inside a fresh directory standing in for the application data directory.
class DeleteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("halvorsine-delete-store-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run under the same name may have left.
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::current_path(root_ / "data");
  }
  void TearDown() override {
    // The current directory lies inside root_, so the process steps out before the tree is
    // removed.
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  static void make_store(const fs::path& path) {
    fs::create_directories(path / "nested");
    std::ofstream(path / "nested" / "file") << "x";
  }

  fs::path previous_;
  fs::path root_;
  RecordingHolders holders_;
};

TEST_F(DeleteStoreTest, RefusesEverythingButOnePlainNameAndRemovesNothing) {
  make_store("a");
  make_store(root_ / "outside");
  // "a//" loses one slash and is refused for the other, and "./" and "../" shrink to the dot
  // names. The last entry gives its length explicitly, since a plain literal would stop at the
  // NUL.
  const std::vector<std::string> refused = {
      "",  "/",  "a/b", "a//", "/abs",       (root_ / "outside").string(),
      ".", "..", "./",  "../", "../outside", std::string("a\0b", 3)};
  for (const auto& location : refused) {
    EXPECT_EQ(delete_store(location, holders_), "invalid store location") << location;
  }
  // A refused location must not even reach the holders, who might otherwise shut down a client for
  // nothing.
  EXPECT_TRUE(holders_.released.empty());
  EXPECT_TRUE(fs::exists("a/nested/file"));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "nested" / "file"));
}

TEST_F(DeleteStoreTest, RemovesTheStoreWithEverythingInside) {
  make_store("account");
  make_store("other");
  EXPECT_EQ(delete_store("account", holders_), std::nullopt);
  EXPECT_FALSE(fs::exists("account"));
  EXPECT_TRUE(fs::exists("other/nested/file"));
}

TEST_F(DeleteStoreTest, OneTrailingSeparatorNamesTheSameStore) {
  make_store("account");
  EXPECT_EQ(delete_store("account/", holders_), std::nullopt);
  EXPECT_FALSE(fs::exists("account"));
  // The holders get the name without its slash, so they can match it against plain store names.
  EXPECT_EQ(holders_.released, std::vector<std::string>{"account"});
}

TEST_F(DeleteStoreTest, AMissingStoreIsSuccessTwice) {
  EXPECT_EQ(delete_store("never-made", holders_), std::nullopt);
  EXPECT_EQ(delete_store("never-made", holders_), std::nullopt);
}

TEST_F(DeleteStoreTest, TheHolderReleasesTheStoreBeforeItsDirectoryGoes) {
  make_store("held");
  EXPECT_EQ(delete_store("held", holders_), std::nullopt);
  ASSERT_EQ(holders_.released, std::vector<std::string>{"held"});
  // The final state alone could not show the order, so the flag recorded during the release proves
  // the directory was still there.
  EXPECT_TRUE(holders_.existed_when_released.front());
  EXPECT_FALSE(fs::exists("held"));
}

TEST_F(DeleteStoreTest, AStoreThatStaysHeldIsRefusedAndKeptWhole) {
  make_store("held");
  holders_.holding = true;
  EXPECT_EQ(delete_store("held", holders_), kStoreStillInUse);
  EXPECT_TRUE(fs::exists("held/nested/file"));
}

TEST_F(DeleteStoreTest, TheCoreRefusesAStoreThatIsStillOpen) {
  // Open behind the core's back, as by a client whose shut-down did not finish in time.
  auto open = sdk::store::AccountStore::open({fs::current_path(), "open", std::nullopt});
  ASSERT_TRUE(open) << open.error();
  Core core(1);
  // The refusal comes from Core's own release_store, without any client having been started
  // through it. Once the store is reset, the same call on the same Core succeeds.
  EXPECT_EQ(delete_store("open", core), kStoreStillInUse);
  EXPECT_TRUE(fs::exists("open"));
  open->reset();
  EXPECT_EQ(delete_store("open", core), std::nullopt);
  EXPECT_FALSE(fs::exists("open"));
}

TEST_F(DeleteStoreTest, ASymlinkedStoreLosesOnlyTheLink) {
  make_store(root_ / "target");
  fs::create_directory_symlink(root_ / "target", "linked");
  EXPECT_EQ(delete_store("linked", holders_), std::nullopt);
  // symlink_status examines the link itself. Plain exists would follow it and could not tell a
  // removed link from a dangling one.
  EXPECT_FALSE(fs::exists(fs::symlink_status("linked")));
  EXPECT_TRUE(fs::exists(root_ / "target" / "nested" / "file"));
}

TEST_F(DeleteStoreTest, AFailedRemovalAnswersTheSystemText) {
  // The name passes the location check, being one plain component, but is longer than common file
  // systems allow. The removal then fails with something other than a missing file, which is the
  // one error treated as success.
  const auto failure = delete_store(std::string(300, 'n'), holders_);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, "File name too long");
}

}  // namespace
}  // namespace halvorsine::desktop
