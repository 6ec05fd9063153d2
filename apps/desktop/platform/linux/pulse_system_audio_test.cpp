#include "apps/desktop/platform/linux/pulse_system_audio.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "apps/desktop/capture/sound_mixer.hpp"
#include "apps/desktop/platform/linux/pulse_server.hpp"

namespace halvorsine::desktop {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kPlayer =
    "pacat --playback --raw --format=float32le --rate=48000 --channels=2 --latency-msec=20";

// The page's side of `audioOut`: every chunk's samples with their arrival time.
class SoundChannel : public ShellChannel {
 public:
  struct Chunk {
    Clock::time_point at;
    std::vector<float> samples;
  };
  bool send(std::string) override { return false; }
  bool send_binary(std::vector<std::uint8_t> bytes) override {
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    std::lock_guard lock(mutex_);
    byte_counts_ok_ = byte_counts_ok_ && bytes.size() % 8 == 0;
    chunks_.push_back({Clock::now(), std::move(samples)});
    arrived_.notify_all();
    return true;
  }
  template <typename Done>
  bool wait_until(Done&& done) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 60s, [&] { return done(chunks_); });
  }
  bool byte_counts_ok() {
    std::lock_guard lock(mutex_);
    return byte_counts_ok_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Chunk> chunks_;
  bool byte_counts_ok_ = true;
};

// Writes a sine of `hertz` (or silence while it is 0) into a player's input in real time,
// 10 ms at a time.
class ToneWriter {
 public:
  ToneWriter(int fd, double hertz) : fd_(fd), hertz_(hertz) {
    // A small pipe keeps the player from running far behind what was written.
    fcntl(fd_, F_SETPIPE_SZ, 4096);
    thread_ = std::thread([this] { run(); });
  }
  ~ToneWriter() {
    done_ = true;
    thread_.join();
    close(fd_);
  }
  void play(double hertz) { hertz_ = hertz; }

 private:
  void run() {
    std::vector<float> block(480 * 2);
    auto next = Clock::now();
    std::uint64_t frame = 0;
    while (!done_) {
      const double hertz = hertz_;
      for (std::size_t i = 0; i < 480; ++i, ++frame) {
        const auto value = static_cast<float>(
            hertz == 0 ? 0.0
                       : 0.5 * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(frame) /
                                        kSoundRate));
        block[2 * i] = block[2 * i + 1] = value;
      }
      if (write(fd_, block.data(), block.size() * sizeof(float)) < 0)
        return;
      next += 10ms;
      std::this_thread::sleep_until(next);  // paces the sound, as a player would
    }
  }
  int fd_;
  std::atomic<double> hertz_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The strength of one frequency in the left channel (Goertzel), about the sine's amplitude.
double strength(const std::vector<float>& samples, double hertz) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / kSoundRate);
  double previous = 0;
  double before = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < samples.size(); i += 2, ++count) {
    const double current = samples[i] + coefficient * previous - before;
    before = previous;
    previous = current;
  }
  const double power = previous * previous + before * before - coefficient * previous * before;
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

double loudness(const std::vector<float>& samples) {
  double sum = 0;
  for (float sample : samples)
    sum += double{sample} * sample;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(PulseSystemAudio, RecordsOtherProgramsButNotThisOneOrItsChildren) {
  testing::PulseServer server;
  if (!server.address())
    GTEST_SKIP() << "PulseAudio could not start";
  setenv("PULSE_SERVER", server.address()->c_str(), 1);

  // Another program: a player that the shell starts and leaves, so it is nobody's child here.
  char folder[] = "/tmp/halvorsine-tone-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/other";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FILE* launched = popen(
      ("sh -c '" + std::string(kPlayer) + " < " + fifo + " >/dev/null 2>&1 & echo $!'").c_str(),
      "r");
  long other_pid = 0;
  ASSERT_EQ(std::fscanf(launched, "%ld", &other_pid), 1);
  pclose(launched);
  auto other = std::make_unique<ToneWriter>(open(fifo.c_str(), O_WRONLY), 0);

  // A child of this program playing 1000 Hz all along.
  FILE* child = popen(kPlayer, "w");
  ASSERT_NE(child, nullptr);
  auto own = std::make_unique<ToneWriter>(dup(fileno(child)), 1000);

  auto channel = std::make_shared<SoundChannel>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread recording = start_pulse_system_audio(channel, stop);

  // While the other program is quiet, chunks keep coming and hold silence: the child's tone is
  // not among them. (Wait until both players have played for a while.)
  std::vector<float> quiet;
  ASSERT_TRUE(channel->wait_until([&](auto& chunks) {
    if (chunks.size() < 100)
      return false;
    for (std::size_t i = 50; i < chunks.size(); ++i)
      quiet.insert(quiet.end(), chunks[i].samples.begin(), chunks[i].samples.end());
    return true;
  }));
  EXPECT_LT(loudness(quiet), 0.001);

  // The tone goes on, off and on again; the second start shows the steady delay.
  const auto heard_after = [&](Clock::time_point since, bool loud) {
    std::size_t found = 0;
    EXPECT_TRUE(channel->wait_until([&](auto& chunks) {
      for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].at >= since && (loudness(chunks[i].samples) > 0.1) == loud) {
          found = i;
          return true;
        }
      }
      return false;
    }));
    return found;
  };
  other->play(440);
  heard_after(Clock::now(), true);
  other->play(0);
  heard_after(Clock::now(), false);
  const auto tone_at = Clock::now();
  other->play(440);
  const std::size_t first_loud = heard_after(tone_at, true);
  Clock::time_point heard_at;
  channel->wait_until([&](auto& chunks) {
    heard_at = chunks[first_loud].at;
    return true;
  });
  std::vector<float> heard;
  ASSERT_TRUE(channel->wait_until([&](auto& chunks) {
    if (chunks.size() < first_loud + 60)
      return false;
    for (std::size_t i = first_loud + 10; i < chunks.size(); ++i)
      heard.insert(heard.end(), chunks[i].samples.begin(), chunks[i].samples.end());
    return true;
  }));
  const double other_tone = strength(heard, 440);
  const double own_tone = strength(heard, 1000);
  std::printf(
      "[figures] system sound: tone heard %.1f ms after it was written to the player "
      "(the sound server's own latency included); 440 Hz at %.3f, own 1000 Hz at %.5f\n",
      std::chrono::duration<double, std::milli>(heard_at - tone_at).count(), other_tone, own_tone);
  // The other program's tone (played at 0.5) is there; the child's is not.
  EXPECT_GT(other_tone, 0.2);
  EXPECT_LT(own_tone, other_tone / 50);
  EXPECT_TRUE(channel->byte_counts_ok());

  stop->store(true);
  recording.join();
  own.reset();
  pclose(child);
  other.reset();
  kill(static_cast<pid_t>(other_pid), SIGTERM);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace halvorsine::desktop
