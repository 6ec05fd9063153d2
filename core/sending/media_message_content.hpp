#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "core/records/attachment_options.hpp"
#include "core/records/uploaded_file.hpp"
#include "core/records/uploaded_thumbnail.hpp"
#include "sdk/expected.hpp"

// The `m.room.message` contents of files, for the two roads a file takes: uploaded and
// described by the page (`uploaded_file_content`), or uploaded here in the same call that sends
// it (`attachment_content`). Both share the MIME, caption and spoiler rules; they differ where
// the page relies on each road's own form: which files carry the spoiler keys (every file when
// sent in one step, images and videos only when uploaded first), whether mentions are checked
// (only in one step), and the kind of an svg image (an image in one step, a file otherwise,
// since few clients show an svg inline safely).
namespace halvorsine::sending {

// The content for a file the page uploaded itself; `source` and the thumbnail's `source` are
// copied as they are. The waveform goes out as the integers given.
nlohmann::json uploaded_file_content(const records::UploadedFile& file);

// The content for a file sent in one step: `source` is the media source of its upload
// ({"url": …} or {"file": …}), `thumbnail` the uploaded thumbnail, when there is one.
nlohmann::json attachment_content(const records::AttachmentOptions& options, std::uint64_t size,
                                  const records::SharedJson& source,
                                  const std::optional<records::UploadedThumbnail>& thumbnail);

// Whether a media source names media on a homeserver: an `mxc://` url, or an encrypted-file
// record with an `mxc://` url, key, iv and hash. The error says what is missing.
Expected<Unit, std::string> check_media_source(const nlohmann::json& content);

}  // namespace halvorsine::sending
