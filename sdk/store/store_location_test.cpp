/*
 * Checks the location rule both directly and through opening a store. Refused names must fail with
 * the same error and leave nothing on disk, while a plain name must give one directory inside the
 * data directory.
 */
#include "sdk/store/store_location.hpp"

#include <gtest/gtest.h>

#include "sdk/store/account_store.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::store {
namespace {

using namespace std::string_literals;

TEST(StoreLocation, ARefusedLocationFailsBeforeAnythingIsCreated) {
  testing::TempDirectory temp;
  const auto data = temp.path() / "data";
  // The `s` suffix keeps the text after the NUL; as a plain literal it would shrink to "a", which
  // is a valid name.
  const std::string refused[] = {
      "",          ".",      "..",     "a/b",
      "name/",     "/abs",   "/",      "a\\b",
      "\\",        "C:",     "c:name", "a\0b"s,
      "../escape", "./here", "name\\", (temp.path() / "absolute").string(),
  };
  for (const auto& location : refused) {
    SCOPED_TRACE(::testing::PrintToString(location));
    EXPECT_FALSE(check_store_location(location));
    auto opened = AccountStore::open({data, location, std::nullopt});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "invalid store location");
  }
  // Even the data directory must be missing. "../escape" would have landed beside it, directly in
  // the temporary directory.
  EXPECT_FALSE(std::filesystem::exists(data));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "absolute"));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "escape"));
}

TEST(StoreLocation, APlainNameIsOneDirectoryInsideTheDataDirectory) {
  for (const auto& location : {"account-1"s, "with space"s, "…dots..."s, ".hidden"s, "ü"s}) {
    SCOPED_TRACE(location);
    EXPECT_TRUE(check_store_location(location));
  }
  testing::TempDirectory temp;
  auto opened = AccountStore::open({temp.path() / "data", "account-1", std::nullopt});
  ASSERT_TRUE(opened) << opened.error();
  // The expected path is made canonical because the temporary directory may be reached through a
  // symbolic link.
  EXPECT_EQ((*opened)->directory(), std::filesystem::canonical(temp.path()) / "data" / "account-1");
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "data" / "account-1"));
}

}  // namespace
}  // namespace halvorsine::sdk::store
