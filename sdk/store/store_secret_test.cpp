#include "sdk/store/store_secret.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace halvorsine::sdk::store {
namespace {

// "AAECAwQF…Hh8=" spells the bytes 0, 1, …, 31.
constexpr const char* kCanonical = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST(StoreSecret, OnlyTheCanonicalSpellingOf32BytesIsARawKey) {
  const auto secret = store_secret_from_passphrase(std::string(kCanonical));
  ASSERT_TRUE(secret && std::holds_alternative<StoreKey>(*secret));
  StoreKey::Bytes expected;
  for (std::size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(std::get<StoreKey>(*secret).bytes(), expected);

  const std::string texts[] = {
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",     // no padding
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n",  // a line break
      "AAECAwQFBgcICQoLDA0O\nDxAREhMUFRYXGBkaGxwdHh8=",  // a line break inside
      " AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=",   // a leading space
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=",    // non-zero trailing bits
      "-_8AAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0=",    // URL-safe alphabet
      "+/8AAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0=x",   // trailing junk
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==",    // 31 bytes
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g",    // 33 bytes
      "correct horse battery staple",
      std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\0", 45),
      "",  // the empty text is a passphrase, not the absence of one
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto other = store_secret_from_passphrase(text);
    ASSERT_TRUE(other && std::holds_alternative<StorePassphrase>(*other));
    EXPECT_EQ(std::get<StorePassphrase>(*other).text(), text);
  }
  // The URL-safe text above does spell 32 bytes; the standard spelling of them is a key.
  const auto standard =
      store_secret_from_passphrase(std::string("+/8AAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0="));
  EXPECT_TRUE(standard && std::holds_alternative<StoreKey>(*standard));
}

TEST(StoreSecret, NoPassphraseIsNoSecret) {
  EXPECT_FALSE(store_secret_from_passphrase(std::nullopt));
}

TEST(StoreSecret, SecretsNeverPrint) {
  const auto key = store_secret_from_passphrase(std::string(kCanonical));
  std::ostringstream out;
  out << std::get<StoreKey>(*key) << ' ' << StorePassphrase("hunter2");
  EXPECT_EQ(out.str().find("hunter2"), std::string::npos);
  EXPECT_EQ(out.str().find("AAEC"), std::string::npos);
}

}  // namespace
}  // namespace halvorsine::sdk::store
