/*
 * Drives an encoder through one whole animation and joins lead, frames and ring frame behind a
 * header, after refusing empty or mismatched lists.
 */
#include "tools/writer/animation_encoder.h"

#include <stdexcept>

namespace writer {

Bytes whole_file(AnimationEncoder& encoder, const std::vector<Picture>& pictures, const std::vector<Palette>& palettes)
{
    if (pictures.empty() || pictures.size() != palettes.size()) {
        throw std::invalid_argument("writer: an animation needs one palette per picture, at least one");
    }
    Bytes body = encoder.lead();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        Bytes frame = encoder.add(pictures[i], palettes[i]);
        body.insert(body.end(), frame.begin(), frame.end());
    }
    Bytes ring = encoder.ring();
    body.insert(body.end(), ring.begin(), ring.end());
    // Only now are the frame count and total size known; the header's own length is added to the
    // body's.
    Bytes file = encoder.file_header(static_cast<std::uint64_t>(encoder.header_size()) + body.size());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace writer
