/*
 * Checks through real store opens when the kept key is used, replaced or left alone. Each test
 * installs an in-memory cache that counts lookups and keeps, then opens a store in a temporary
 * directory and compares the counts and entries. A rise in the keep count stands for a derivation,
 * which is how the tests see one without measuring time. Reading a value back shows that the key
 * in use is the right one.
 */
#include "sdk/store/store_key_cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sdk/store/account_store.hpp"
#include "sdk/store/testing/memory_key_cache.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::store {
namespace {

constexpr const char* kPassphrase = "a passphrase of the store";
constexpr const char* kWrongSecret = "the passphrase or key does not open the store \"account\"";

class StoreKeyCacheTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the counts start afresh. TearDown removes
  // the cache so that later tests in the process do not use it.
  void SetUp() override { set_store_key_cache(cache); }
  void TearDown() override { set_store_key_cache(nullptr); }

  StoreSettings settings(const std::string& passphrase) const {
    return {temp.path() / "data", "account", store_secret_from_passphrase(passphrase)};
  }

  // Makes the store with one value in it; the cache then holds its key.
  void make_store() {
    // The store is a local and is destroyed on return, so the opens that follow in a test find it
    // closed.
    auto store = AccountStore::open(settings(kPassphrase));
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE((*store)->put("ns", "key", "value"));
  }

  void expect_value_readable_with(const std::string& passphrase) {
    auto store = AccountStore::open(settings(passphrase));
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ(*(*store)->get("ns", "key"), "value");
  }

  testing::TempDirectory temp;
  std::shared_ptr<testing::MemoryKeyCache> cache = std::make_shared<testing::MemoryKeyCache>();
};

TEST_F(StoreKeyCacheTest, AnOpenUsesTheKeptKeyInsteadOfDerivingIt) {
  make_store();
  ASSERT_EQ(cache->keeps, 1);  // the key derived when the store was made
  const auto kept = cache->entries.at("account");
  // Only a derivation keeps a key: an open that keeps nothing did not derive.
  expect_value_readable_with(kPassphrase);
  // The single keep comes from making the store and the two finds from the two opens after it, so
  // making a store looks up no entry.
  expect_value_readable_with(kPassphrase);
  EXPECT_EQ(cache->keeps, 1);
  EXPECT_EQ(cache->finds, 2);
  EXPECT_EQ(cache->entries.at("account"), kept);
  // The entry holds neither the passphrase nor anything that opens the store for another one.
  EXPECT_EQ(kept.find(kPassphrase), std::string::npos);
  EXPECT_FALSE(key_from_cache_entry(kept, StorePassphrase("another passphrase")));
}

TEST_F(StoreKeyCacheTest, AMissingOrWrongKeptKeyIsDerivedAgainAndKeptAgain) {
  make_store();
  const auto good = cache->entries.at("account");
  // The bytes not listed are zero. The value matters only in that it differs from the derived key.
  const StoreKey other_key(StoreKey::Bytes{7, 7, 7});
  const struct {
    const char* name;
    std::function<void(std::map<std::string, std::string>&)> spoil;
  } cases[] = {
      {"missing", [](auto& entries) { entries.erase("account"); }},
      {"not an entry", [](auto& entries) { entries["account"] = "not an entry"; }},
      {"cut short", [&](auto& entries) { entries["account"] = good.substr(0, good.size() / 2); }},
      {"another key for the same passphrase",
       [&](auto& entries) {
         // This entry is well formed and its tag fits the passphrase, so `key_from_cache_entry`
         // accepts it. Only trying the key on the store shows that it is the wrong one.
         entries["account"] = store_key_cache_entry(other_key, StorePassphrase(kPassphrase));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one store. Each starts from the good entry because the open in the case
    // before put it back.
    c.spoil(cache->entries);
    const int keeps = cache->keeps;
    expect_value_readable_with(kPassphrase);
    EXPECT_EQ(cache->keeps, keeps + 1);
    // Equality holds because the derivation is repeatable: the same passphrase, salt and limits
    // give the same key, and so the same entry.
    EXPECT_EQ(cache->entries.at("account"), good);
  }
}

TEST_F(StoreKeyCacheTest, AKeptKeyNeverOpensTheStoreForAnotherPassphrase) {
  make_store();
  const auto good = cache->entries.at("account");
  auto refused = AccountStore::open(settings("another passphrase"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), kWrongSecret);
  EXPECT_EQ(cache->entries.at("account"), good);
  // Still the one keep from making the store: a key that fails to open it must not replace the
  // good entry.
  EXPECT_EQ(cache->keeps, 1);
}

TEST_F(StoreKeyCacheTest, ARawKeyStoreLeavesTheCacheAlone) {
  const std::string raw = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
  // The first round makes the store and the second opens an existing one; neither may look up or
  // keep an entry.
  for (int open = 0; open < 2; ++open) {
    auto store = AccountStore::open(settings(raw));
    ASSERT_TRUE(store) << store.error();
  }
  EXPECT_EQ(cache->finds, 0);
  EXPECT_TRUE(cache->entries.empty());
}

}  // namespace
}  // namespace halvorsine::sdk::store
