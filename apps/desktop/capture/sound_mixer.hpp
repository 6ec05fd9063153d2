#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace halvorsine::desktop {

// The system sound sent to the page: 48 kHz, interleaved stereo, 32-bit float samples.
inline constexpr std::uint32_t kSoundRate = 48'000;
inline constexpr std::uint32_t kSoundChannels = 2;

// Mixes the sound of several programs, each arriving in packets of its own pace, into one
// stream that runs at the clock's pace. A program's sound joins the mix once it has a small
// cushion queued, so late packets do not break it up, and the cushion grows whenever the
// program's sound ran dry; what no program delivered in time is silence.
class SoundMixer {
 public:
  // Queues interleaved stereo samples of the program's stream `stream`.
  void add(std::uint32_t stream, const float* samples, std::size_t count);
  // Forgets a stream that ended, with what it still had queued.
  void remove(std::uint32_t stream);
  // The next `frames` frames (frames × 2 samples): the sum of every stream, clipped to ±1.
  std::vector<float> mix(std::size_t frames);

 private:
  struct Queue {
    std::deque<float> samples;
    std::size_t cushion;
    bool started = false;
  };
  std::map<std::uint32_t, Queue> queues_;
};

// Whether `pid` is `ancestor` or one of its descendants, following `parent_of` (none when a
// process's parent cannot be read).
bool in_process_tree(long pid, long ancestor,
                     const std::function<std::optional<long>(long)>& parent_of);

}  // namespace halvorsine::desktop
