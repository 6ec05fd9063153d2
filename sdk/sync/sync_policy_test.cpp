// The small rules of the sync loop: what a failure means, how long to wait, load phases.

#include <gtest/gtest.h>

#include "sdk/sync/room_list_load_state.hpp"
#include "sdk/sync/sync_backoff.hpp"
#include "sdk/sync/sync_failure.hpp"

namespace halvorsine::sdk::sync {
namespace {

using namespace std::chrono_literals;
using Phase = RoomListLoadPhase;

// The status alone does not decide. A 502 or 504 without a Matrix error body means unreachable,
// while the same 502 with an `M_UNKNOWN` body is `other`, and so is a plain 500.
TEST(SyncFailureTest, ClassifiesFailures) {
  const std::pair<Error, SyncFailureKind> cases[] = {
      {Error::transport("connection refused"), SyncFailureKind::unreachable},
      {OtherErrorResponse{502, "Bad Gateway"}, SyncFailureKind::unreachable},
      {OtherErrorResponse{504, ""}, SyncFailureKind::unreachable},
      {OtherErrorResponse{500, "oops"}, SyncFailureKind::other},
      {MatrixErrorResponse{401, "M_UNKNOWN_TOKEN", "", {}, ""}, SyncFailureKind::session_refused},
      {MatrixErrorResponse{429, "M_LIMIT_EXCEEDED", "", 1000, ""}, SyncFailureKind::other},
      {MatrixErrorResponse{502, "M_UNKNOWN", "", {}, ""}, SyncFailureKind::other},
      {Error::local("store failed"), SyncFailureKind::other},
  };
  for (const auto& [error, kind] : cases)
    EXPECT_EQ(classify_sync_failure(error), kind) << error;
}

TEST(SyncBackoffTest, DoublesUpToTheCapAndStartsOverAfterASuccess) {
  SyncBackoff backoff(500ms, 3s);
  std::vector<std::chrono::milliseconds> waits;
  for (int i = 0; i < 6; ++i)
    waits.push_back(backoff.next_wait());
  // Doubling 500 ms gives 1 s and 2 s; the next step would be 4 s, so the 3 s cap holds from the
  // fourth wait on.
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{500ms, 1s, 2s, 3s, 3s, 3s}));
  backoff.reset();
  EXPECT_EQ(backoff.next_wait(), 500ms);
}

// An ended state carries the phase it ended in, and a new start goes by that phase.
TEST(RoomListLoadStateTest, StartsAndEndsFromEachPhase) {
  struct Case {
    RoomListLoadState before;
    RoomListLoadState on_start;
    RoomListLoadState on_error;
  };
  // A start after an end in `initial` or `setting_up` sets up again; after `running` or
  // `recovering` it recovers. Ending a state that has already ended keeps the phase it carries: an
  // error from `running` stays an error from `running`, and a termination from `recovering`
  // becomes an error from `recovering`.
  const Case cases[] = {
      {{Phase::initial}, {Phase::setting_up}, {Phase::error, Phase::initial}},
      {{Phase::setting_up}, {Phase::setting_up}, {Phase::error, Phase::setting_up}},
      {{Phase::running}, {Phase::running}, {Phase::error, Phase::running}},
      {{Phase::error, Phase::running}, {Phase::recovering}, {Phase::error, Phase::running}},
      {{Phase::terminated, Phase::recovering},
       {Phase::recovering},
       {Phase::error, Phase::recovering}},
      {{Phase::error, Phase::setting_up}, {Phase::setting_up}, {Phase::error, Phase::setting_up}},
      {{Phase::terminated, Phase::initial}, {Phase::setting_up}, {Phase::error, Phase::initial}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_state_on_start(c.before), c.on_start);
    EXPECT_EQ(load_state_on_end(c.before, Phase::error), c.on_error);
  }
}

}  // namespace
}  // namespace halvorsine::sdk::sync
