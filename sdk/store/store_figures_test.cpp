// Figures for the closing notes, printed and never asserted. Disabled in normal runs; run with
//   halvorsine_sdk_tests --gtest_also_run_disabled_tests --gtest_filter='StoreFigures.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "sdk/store/account_store.hpp"
#include "sdk/store/store_key_derivation.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::store {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps fractions of a millisecond: the duration counts in double, so the clock's ticks are
// converted without being cut to whole numbers.
double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The DISABLED_ prefix makes GoogleTest skip the test unless disabled tests are asked for. The
// assertions only stop the run when a step fails; no time is checked.
TEST(StoreFigures, DISABLED_SealedValuesAndKeyDerivation) {
  constexpr int kValues = 10'000;
  const std::string value(200, 'v');  // about the size of a small event's JSON
  testing::TempDirectory temp;
  // The store is opened before the clock starts, so the cost of opening is not part of the put
  // figure.
  auto store = AccountStore::open(
      {temp.path(), "bench",
       store_secret_from_passphrase(std::string("AAUIAtANDqtOTPzRFC1OWrPPAwXKESOQNOeeKrhjHt1="))});
  ASSERT_TRUE(store);

  auto start = Clock::now();
  ASSERT_TRUE((*store)->transaction([&](StoreTransaction& tx) -> Expected<Unit, Error> {
    // The keys run from "0" to "9999". A failed put leaves the loop with its error, which makes
    // the transaction's result fail the assertion.
    for (int i = 0; i < kValues; ++i) {
      if (auto put = tx.put("bench", std::to_string(i), value); !put)
        return put;
    }
    return Unit{};
  }));
  const double put_ms = milliseconds_since(start);

  start = Clock::now();
  ASSERT_TRUE((*store)->transaction([&](StoreTransaction& tx) -> Expected<Unit, Error> {
    // Reads the same keys in the order they were written, in one transaction as well, so that both
    // figures share the same shape.
    for (int i = 0; i < kValues; ++i) {
      auto got = tx.get("bench", std::to_string(i));
      if (!got)
        return unexpected(std::move(got.error()));
    }
    return Unit{};
  }));
  const double get_ms = milliseconds_since(start);
  // Milliseconds times 1000, divided by the count: 50 ms for 10,000 values prints as 5.0 us each.
  std::printf("put %d sealed values (200 bytes) in one transaction: %.1f ms (%.1f us each)\n",
              kValues, put_ms, put_ms * 1000 / kValues);
  std::printf("get %d sealed values in one transaction: %.1f ms (%.1f us each)\n", kValues, get_ms,
              get_ms * 1000 / kValues);

  const StorePassphrase passphrase("correct horse battery staple");
  const auto salt = random_kdf_salt();
  // Passphrase and salt stay the same, so only the limits differ between the three derivations.
  for (const auto limits : {kDefaultKdfLimits, KdfLimits{2, std::size_t{64} << 20},
                            KdfLimits{3, std::size_t{256} << 20}}) {
    start = Clock::now();
    ASSERT_TRUE(derive_store_key(passphrase, salt, limits));
    // Shifting by 20 turns bytes back into MiB: 67,108,864 gives 64. Both limits are compared for
    // the label because the last setting also has 3 passes and differs from the default only in
    // memory.
    std::printf("Argon2id, %llu passes over %zu MiB%s: %.0f ms\n",
                static_cast<unsigned long long>(limits.operations), limits.memory_bytes >> 20,
                limits.operations == kDefaultKdfLimits.operations &&
                        limits.memory_bytes == kDefaultKdfLimits.memory_bytes
                    ? " (the store's setting)"
                    : "",
                milliseconds_since(start));
  }
}

}  // namespace
}  // namespace halvorsine::sdk::store
