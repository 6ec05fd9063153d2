#include "apps/desktop/capture/sound_mixer.hpp"

#include <algorithm>

namespace halvorsine::desktop {

namespace {

// A stream joins the mix with 20 ms queued; each time it runs dry that cushion doubles, up to
// 160 ms, for servers that deliver in bursts. It keeps at most 400 ms (the oldest goes first).
constexpr std::size_t kFirstCushion = kSoundRate / 50 * kSoundChannels;
constexpr std::size_t kLargestCushion = kFirstCushion * 8;
constexpr std::size_t kMostQueued = kSoundRate * 2 / 5 * kSoundChannels;

}  // namespace

void SoundMixer::add(std::uint32_t stream, const float* samples, std::size_t count) {
  auto& queue = queues_.try_emplace(stream, Queue{{}, kFirstCushion}).first->second;
  queue.samples.insert(queue.samples.end(), samples, samples + count);
  if (queue.samples.size() > kMostQueued)
    queue.samples.erase(
        queue.samples.begin(),
        queue.samples.begin() + static_cast<std::ptrdiff_t>(queue.samples.size() - kMostQueued));
  if (queue.samples.size() >= queue.cushion)
    queue.started = true;
}

void SoundMixer::remove(std::uint32_t stream) {
  queues_.erase(stream);
}

std::vector<float> SoundMixer::mix(std::size_t frames) {
  std::vector<float> out(frames * kSoundChannels, 0.0f);
  for (auto& [stream, queue] : queues_) {
    if (!queue.started)
      continue;
    // More queued than the cushion needs only delays the sound: let the oldest go.
    const std::size_t enough = queue.cushion * 2 + out.size();
    if (queue.samples.size() > enough)
      queue.samples.erase(
          queue.samples.begin(),
          queue.samples.begin() + static_cast<std::ptrdiff_t>(queue.samples.size() - enough));
    const std::size_t count = std::min(out.size(), queue.samples.size());
    for (std::size_t i = 0; i < count; ++i)
      out[i] += queue.samples[i];
    queue.samples.erase(queue.samples.begin(),
                        queue.samples.begin() + static_cast<std::ptrdiff_t>(count));
    // A stream that ran dry waits for a larger cushion before it plays again.
    if (count < out.size()) {
      queue.started = false;
      queue.cushion = std::min(queue.cushion * 2, kLargestCushion);
    }
  }
  for (float& sample : out)
    sample = std::clamp(sample, -1.0f, 1.0f);
  return out;
}

bool in_process_tree(long pid, long ancestor,
                     const std::function<std::optional<long>(long)>& parent_of) {
  // Bounded, so a parent table with a cycle cannot hold it up.
  for (int depth = 0; depth < 256 && pid > 0; ++depth) {
    if (pid == ancestor)
      return true;
    const auto parent = parent_of(pid);
    if (!parent || *parent == pid)
      return false;
    pid = *parent;
  }
  return false;
}

}  // namespace halvorsine::desktop
