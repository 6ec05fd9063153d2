/*
 * Checks file modes on real files in temporary directories. One test goes through AccountStore, so
 * it also covers the files that SQLite creates beside the database; the others call the two
 * functions directly. Wide modes and a file-creation mask of 0 are set up first, so that a private
 * mode in the result can only come from the code under test.
 */
#include "sdk/store/private_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "sdk/store/account_store.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::store {
namespace {

namespace fs = std::filesystem;

// lstat reports a link's own mode instead of its target's; the mask drops the file-type bits and
// keeps the permission and special bits.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The mode of the directory and of every entry in it, by name.
std::map<std::string, unsigned> modes(const fs::path& directory) {
  std::map<std::string, unsigned> found{{".", mode_of(directory)}};
  for (const auto& entry : fs::directory_iterator(directory))
    found[entry.path().filename().string()] = mode_of(entry.path());
  return found;
}

// Sets the process's file-creation mask for one scope.
struct Umask {
  // umask returns the mask it replaces, which the destructor puts back even when an ASSERT leaves
  // the test early.
  explicit Umask(mode_t mask) : before(::umask(mask)) {}
  ~Umask() { ::umask(before); }
  mode_t before;
};

// The full listing while a store is open: in WAL mode the -shm and -wal files are there as long as
// a connection uses them, so modes must be compared before the store is destroyed.
const std::map<std::string, unsigned> kPrivate = {{".", 0700},
                                                  {"state.sqlite3", 0600},
                                                  {"state.sqlite3-shm", 0600},
                                                  {"state.sqlite3-wal", 0600},
                                                  {"store.lock", 0600}};

TEST(PrivateFiles, AStoreAndEveryFileInItAreOwnerOnly) {
  testing::TempDirectory temp;
  const auto directory = temp.path() / "account";
  const StoreSettings settings{temp.path(), "account",
                               store_secret_from_passphrase(std::string("passphrase"))};
  // A permissive mask: the modes must not depend on the caller's.
  const Umask open_mask(0);
  {
    auto store = AccountStore::open(settings);
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE((*store)->put("ns", "key", "value"));
    EXPECT_EQ(modes(directory), kPrivate) << "a new store";
  }

  // A folder that existed with wide modes, holding wide files (a copy, an older program):
  // narrowed at the next opening, and the database's new -wal and -shm start private.
  fs::permissions(directory, fs::perms::all, fs::perm_options::replace);
  // Widens whatever the closed store left behind, so the second opening starts from 0666 files in
  // a 0777 directory.
  for (const auto& entry : fs::directory_iterator(directory))
    fs::permissions(entry.path(), fs::perms(0666), fs::perm_options::replace);
  std::ofstream(directory / "stray") << "x";
  fs::permissions(directory / "stray", fs::perms(0644), fs::perm_options::replace);
  auto store = AccountStore::open(settings);
  ASSERT_TRUE(store) << store.error();
  ASSERT_TRUE((*store)->put("ns", "key", "again"));
  auto expected = kPrivate;
  // The narrowing goes by directory entry and not by known names, so a file the store never made
  // is covered as well.
  expected["stray"] = 0600;
  EXPECT_EQ(modes(directory), expected) << "an existing store with wide modes";
}

TEST(PrivateFiles, LinksInsideAreLeftAlone) {
  testing::TempDirectory temp;
  const auto outside = temp.path() / "outside";
  std::ofstream(outside) << "x";
  fs::permissions(outside, fs::perms(0644), fs::perm_options::replace);
  const auto directory = temp.path() / "store";
  fs::create_directory(directory);
  fs::create_symlink(outside, directory / "link");
  ASSERT_TRUE(make_private_directory(directory));
  EXPECT_EQ(mode_of(directory), 0700u);
  // Setting permissions through the link would have changed this file, so an unchanged 0644 shows
  // that the link was skipped.
  EXPECT_EQ(mode_of(outside), 0644u);
}

TEST(PrivateFiles, AFileIsCreatedPrivateOrNarrowed) {
  testing::TempDirectory temp;
  const Umask open_mask(0);
  const auto file = temp.path() / "crypto.sqlite3";
  ASSERT_TRUE(make_private_file(file));
  EXPECT_EQ(mode_of(file), 0600u);
  fs::permissions(file, fs::perms(0644), fs::perm_options::replace);
  ASSERT_TRUE(make_private_file(file));
  EXPECT_EQ(mode_of(file), 0600u);
  // The parent directory is missing and is not created, so the open fails.
  EXPECT_FALSE(make_private_file(temp.path() / "missing" / "file"));
}

}  // namespace
}  // namespace halvorsine::sdk::store
