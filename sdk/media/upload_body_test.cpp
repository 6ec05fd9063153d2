/*
 * Pulls upload bodies through a read loop and compares what comes out with the input. An encrypted
 * body's output is decrypted by the Matrix crypto library from the record its cipher writes, so
 * the ciphertext and the record have to agree. A plain body serves to check the progress reports
 * and a cancel between two reads.
 */
#include "sdk/media/upload_body.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <numeric>
#include <vector>

#include "sdk/crypto/crypto_bridge.hpp"

namespace halvorsine::sdk::media {
namespace {

std::vector<std::uint8_t> sample_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The bytes count up from 7 and wrap after 255, so index 249 holds 0 and the pattern repeats
  // every 256 bytes.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
  return bytes;
}

// Reads the whole body in parts of `part` bytes, as the request writer does.
std::vector<std::uint8_t> drain(UploadBody& body, std::size_t part) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(part);
  // Starting over here is what lets a test drain the same body twice.
  body.rewind();
  for (;;) {
    auto filled = body.read(buffer);
    EXPECT_TRUE(filled.has_value());
    // A read of 0 marks the end. A failed read ends the loop too, because the expectation above
    // records the failure without returning.
    if (!filled || *filled == 0)
      return out;
    // Only the filled front counts, as the last part can be short: 100,003 bytes in parts of 1000
    // end with 3.
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(*filled));
  }
}

// The ciphertext made part by part must be what the encryption library of the Matrix ecosystem
// decrypts, whatever the part size (counter blocks straddle the parts), and hash-checked.
TEST(UploadBody, EncryptsPartByPartSoThatTheStandardDecryptionReadsIt) {
  // The size is a multiple of neither the part sizes nor the 16-byte cipher block. Parts of 1000
  // are 62 blocks and 8 bytes, so the second one starts in the middle of a block.
  const auto plain = sample_bytes(100'003);
  for (const std::size_t part : {std::size_t{1000}, std::size_t{4096}, std::size_t{65536}}) {
    auto cipher = AttachmentCipher::fresh();
    ASSERT_TRUE(cipher.has_value());
    UploadBody body(plain, {}, std::move(*cipher));
    const auto ciphertext = drain(body, part);
    ASSERT_EQ(ciphertext.size(), plain.size());
    EXPECT_NE(ciphertext, plain);
    // Taken after the drain, because the record carries the hash of the whole ciphertext.
    auto record = nlohmann::json::parse(*body.cipher()->finish_record());
    EXPECT_EQ(record["v"], "v2");
    EXPECT_EQ(record["key"]["alg"], "A256CTR");
    record["url"] = "mxc://example.org/abc";
    auto decrypted = crypto::decrypt_attachment(ciphertext, record.dump());
    ASSERT_TRUE(decrypted.has_value()) << decrypted.error().message();
    EXPECT_EQ(*decrypted, plain) << "part size " << part;
  }
}

TEST(UploadBody, RewindGivesTheSameCiphertextAndFreshCiphersDiffer) {
  const auto plain = sample_bytes(5000);
  auto first = AttachmentCipher::fresh();
  auto second = AttachmentCipher::fresh();
  UploadBody body(plain, {}, std::move(*first));
  UploadBody other(plain, {}, std::move(*second));
  const auto once = drain(body, 777);
  // The part size changes between the drains, so equality shows that the key stream restarts and
  // that part borders leave no trace.
  EXPECT_EQ(drain(body, 1024), once);
  EXPECT_NE(drain(other, 1024), once);
  const auto a = nlohmann::json::parse(*body.cipher()->finish_record());
  const auto b = nlohmann::json::parse(*other.cipher()->finish_record());
  EXPECT_NE(a["key"]["k"], b["key"]["k"]);
  EXPECT_NE(a["iv"], b["iv"]);
}

TEST(UploadBody, TellsProgressAndStopsOnceCancelled) {
  const auto plain = sample_bytes(10'000);
  std::vector<std::uint64_t> told;
  auto cancel = std::make_shared<UploadCancel>();
  UploadWatch watch{[&](std::uint64_t current, std::uint64_t total) {
                      EXPECT_EQ(total, plain.size());
                      told.push_back(current);
                    },
                    cancel};
  UploadBody body(plain, watch);
  EXPECT_EQ(drain(body, 1000), plain);
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), plain.size());

  // One read takes 1000 of the 10,000 bytes, so the cancel lands with 9000 still to go and the
  // next read must fail rather than report the end.
  body.rewind();
  std::vector<std::uint8_t> buffer(1000);
  ASSERT_TRUE(body.read(buffer).has_value());
  cancel->cancel();
  const auto stopped = body.read(buffer);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message(), "the upload was cancelled");
}

}  // namespace
}  // namespace halvorsine::sdk::media
