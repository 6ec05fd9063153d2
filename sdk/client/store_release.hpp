#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

namespace halvorsine::sdk::client {

class Client;

// Notes that `client` holds the store in `directory` (absolute, canonical), so that the store
// can be taken back from it before the directory is deleted.
void note_store_holder(const std::filesystem::path& directory,
                       const std::shared_ptr<Client>& client);

// Shuts down every live client over the store in `directory` and waits, up to `patience`, until
// the store is closed (work that still uses it finishes first). Answers false when it is still
// open after that.
bool release_store(const std::filesystem::path& directory, std::chrono::milliseconds patience);

}  // namespace halvorsine::sdk::client
