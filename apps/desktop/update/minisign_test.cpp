/*
 * Checks key reading and signature verification against files written by MinisignSigner, whose
 * keys are made anew in each test. The accepting tests cover each form of a key and both
 * algorithms; the refusing test changes one thing at a time and expects the message of the check
 * that should catch it.
 */
#include "apps/desktop/update/minisign.hpp"

#include <gtest/gtest.h>

#include "apps/desktop/update/testing/minisign_signer.hpp"

namespace halvorsine::desktop {
namespace {

using testing::MinisignSigner;
using testing::to_base64;

// The span borrows the text's bytes, so the string must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// std::get throws if the reader refused the key, which fails the calling test.
MinisignKey key_of(const MinisignSigner& signer) {
  return std::get<MinisignKey>(read_minisign_key(signer.public_key_file()));
}

TEST(MinisignTest, ReadsThePublicKeyInEachForm) {
  const MinisignSigner signer;
  const auto expected = key_of(signer);
  for (const auto& text : {signer.public_key_file(), to_base64(signer.public_key_file()),
                           "  " + signer.key_line() + "\n"}) {
    const auto key = read_minisign_key(text);
    ASSERT_TRUE(std::holds_alternative<MinisignKey>(key)) << text;
    EXPECT_EQ(std::get<MinisignKey>(key).public_key, expected.public_key);
    EXPECT_EQ(std::get<MinisignKey>(key).key_id, expected.key_id);
  }
  // "RWQ=" decodes to the right two algorithm bytes but nothing after them, and the last text has
  // a comment line without a key line.
  for (const auto* bad : {"", "   ", "not base64!", "RWQ=", "untrusted comment: x\n"}) {
    const auto key = read_minisign_key(bad);
    ASSERT_TRUE(std::holds_alternative<std::string>(key)) << bad;
    EXPECT_EQ(std::get<std::string>(key), "the public key is not a minisign public key");
  }
}

TEST(MinisignTest, AcceptsPrehashedAndPlainSignaturesAsFileOrBase64) {
  const MinisignSigner signer;
  const std::string data = "the package's bytes";
  for (const bool prehashed : {true, false}) {
    const auto file = signer.signature_file(data, prehashed);
    EXPECT_EQ(check_minisign_signature(key_of(signer), file, bytes_of(data)), std::nullopt);
    EXPECT_EQ(check_minisign_signature(key_of(signer), to_base64(file), bytes_of(data)),
              std::nullopt);
  }
}

TEST(MinisignTest, RefusesWhatDoesNotHold) {
  // Each signer draws its own key pair and key id, so the stranger's signature already fails at
  // the key id.
  const MinisignSigner signer, stranger;
  const std::string data = "the package's bytes";
  const auto good = signer.signature_file(data);
  auto other_comment = good;
  // Both texts are 11 characters long, so only one digit changes. The signature over the data
  // still holds, and the failure has to come from the global signature.
  other_comment.replace(other_comment.find("timestamp:1"), 11, "timestamp:2");
  const struct {
    const char* name;
    std::string signature;
    std::string data;
    const char* failure;
  } cases[] = {
      {"other data", good, "the package's bytes!", "the package's signature does not match"},
      {"other key", stranger.signature_file(data), data, "the package was signed with another key"},
      {"changed trusted comment", other_comment, data,
       "the signature's trusted comment does not match"},
      {"not a signature", "hello", data, "the signature is not a minisign signature"},
      {"missing lines", good.substr(0, good.find("trusted comment")), data,
       "the signature is not a minisign signature"},
  };
  // The expected messages also pin the order of the checks: changed data is reported before the
  // trusted comment is looked at.
  for (const auto& c : cases) {
    EXPECT_EQ(check_minisign_signature(key_of(signer), c.signature, bytes_of(c.data)),
              std::optional<std::string>(c.failure))
        << c.name;
  }
}

}  // namespace
}  // namespace halvorsine::desktop
