// The program's lines for the person at the console, through DOS interrupt 21h.
#include "pc/dosputs.h"

#include <algorithm>
#include <span>
#include <string>

#include "machine/cpu.h"
#include "pc/dosfile.h"

namespace {

constexpr Dfile kStandardOutput = 1;
// A line is handed over through a record on the PC's stack, in pieces of this size.
constexpr std::size_t kPieceSize = 256;

}  // namespace

void dos_puts(const char* line)
{
    std::string text = std::string(line) + '\n';
    StackRecord piece(kPieceSize);
    for (std::size_t at = 0; at < text.size(); at += kPieceSize) {
        std::size_t count = std::min(kPieceSize, text.size() - at);
        far_write(piece.at(), std::span(reinterpret_cast<const std::uint8_t*>(text.data() + at), count));
        dos_rw(kStandardOutput, piece.at(), static_cast<std::int32_t>(count), DOS_WRITE);
    }
}
