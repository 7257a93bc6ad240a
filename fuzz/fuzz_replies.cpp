// Feeds a terminal's answers, as they might come back, through everything they decide: the
// answer reader (and the drain that follows the same bytes), the choice of layout and the encoder
// it chooses. Whatever a terminal says, the
// layout must fit the terminal with the line below it free, and the encoder must end its frame.
//
// The input: the terminal's size as four 16-bit little-endian numbers (columns, rows, width and
// height in pixels), one byte of flags (bit 0: a UTF-8 locale, bit 1: COLORTERM says truecolor),
// then the bytes of the answers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "display/terminal/answerdrain.h"
#include "display/terminal/halfblockencoder.h"
#include "display/terminal/kittyencoder.h"
#include "display/terminal/sixelencoder.h"
#include "display/terminal/terminalanswers.h"
#include "display/terminal/terminallayout.h"
#include "invariants.h"

namespace {

constexpr std::size_t kSizeBytes = 9;

int number_at(const std::uint8_t* data, std::size_t at) { return data[at] | data[at + 1] << 8; }

std::unique_ptr<display::PictureEncoder> encoder_for(const display::TerminalLayout& layout,
                                                     const display::TerminalAnswers& answers)
{
    switch (layout.drawing) {
    case display::TerminalDrawing::kKitty:
        return std::make_unique<display::KittyEncoder>(1000, layout.columns, layout.rows, answers.kitty_deflate);
    case display::TerminalDrawing::kSixel: return std::make_unique<display::SixelEncoder>(layout.factor);
    case display::TerminalDrawing::kHalfBlocks: return std::make_unique<display::HalfBlockEncoder>();
    }
    return nullptr;
}

const display::Snapshot& picture()
{
    static const display::Snapshot snapshot = [] {
        display::Snapshot s;
        for (std::size_t i = 0; i < s.pixels.size(); ++i)
            s.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 320 * 31);
        for (std::size_t c = 0; c < s.dac.size(); ++c)
            s.dac[c] = static_cast<std::uint8_t>(c * 5 & 63);
        return s;
    }();
    return snapshot;
}

void check_layout(const display::TerminalLayout& layout, const display::TerminalFacts& facts)
{
    if (layout.columns < 1 || layout.columns > facts.columns)
        fuzzing::fail("the picture is wider than the terminal");
    if (layout.rows < 1 || layout.rows > facts.rows - 1)
        fuzzing::fail("the picture leaves no line below it");
    if (layout.factor < 1 || layout.factor > 3)
        fuzzing::fail("a sixel factor out of range");
}

void check_frame(const display::TerminalLayout& layout, const std::string& out)
{
    bool ended = false;
    switch (layout.drawing) {
    case display::TerminalDrawing::kKitty: ended = out.ends_with("\x1b\\"); break;
    case display::TerminalDrawing::kSixel:
        ended = out.ends_with("\x1b\\\x1b"
                              "8");
        break;
    case display::TerminalDrawing::kHalfBlocks: ended = out.ends_with("A"); break;
    }
    if (!ended)
        fuzzing::fail("the frame does not end its last command");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kSizeBytes)
        return 0;
    // The drain that a way out reads the answers with must end exactly where the reader does:
    // earlier would leave answers for the shell, later would wait for an answer already read.
    display::AnswerReader reader;
    display::AnswerDrain drain;
    for (std::size_t i = kSizeBytes; i < size && !reader.complete(); ++i) {
        auto byte = static_cast<char>(data[i]);
        if (reader.take(byte) != drain.take(byte))
            fuzzing::fail("the drain does not end where the answers do");
    }
    display::TerminalFacts facts;
    facts.answers = reader.answers();
    facts.columns = number_at(data, 0);
    facts.rows = number_at(data, 2);
    facts.width_pixels = number_at(data, 4);
    facts.height_pixels = number_at(data, 6);
    facts.utf8 = (data[8] & 1) != 0;
    facts.colour_variable_direct = (data[8] & 2) != 0;
    std::optional<display::TerminalLayout> layout = display::choose_layout(facts);
    if (!layout)
        return 0;
    check_layout(*layout, facts);
    std::string out;
    encoder_for(*layout, facts.answers)->encode(picture(), out);
    check_frame(*layout, out);
    return 0;
}
