// A certificate's SHA-256 fingerprint as the settings keep it: apart from TLS itself, so that the
// settings rules need no TLS library.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace wayfold::net {

// A SHA-256 fingerprint as a person may paste it ("AB:CD:..." or "abcd..."), as certificate_info
// writes it; none when it is not 32 bytes of hex.
std::optional<std::string> normalized_sha256(std::string_view text);

}  // namespace wayfold::net
