#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdk/rooms/room_store.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/store_secret.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::rooms::testing {

// A sealed account store in a fresh directory, and the room store over it.
class RoomStoreFixture : public ::testing::Test {
 protected:
  static constexpr const char* kKeyText = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

  void SetUp() override { reopen(); }

  // Closes the stores (if open) and opens them again over the same directory.
  void reopen() {
    rooms.reset();
    account.reset();
    auto opened = store::AccountStore::open(
        {temp.path(), "account", store::store_secret_from_passphrase(std::string(kKeyText))});
    ASSERT_TRUE(opened) << opened.error();
    account = std::shared_ptr<store::AccountStore>(std::move(*opened));
    auto room_store = RoomStore::open(account);
    ASSERT_TRUE(room_store) << room_store.error();
    rooms = std::move(*room_store);
  }

  std::filesystem::path database() const { return temp.path() / "account/state.sqlite3"; }

  store::testing::TempDirectory temp;
  std::shared_ptr<store::AccountStore> account;
  std::shared_ptr<RoomStore> rooms;
};

}  // namespace halvorsine::sdk::rooms::testing
