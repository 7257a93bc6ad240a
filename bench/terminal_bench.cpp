// The terminal's encoders, frame by frame, beside a memcpy of the frame: the time each takes on
// the program's thread and the bytes each frame costs the terminal. Arguments: the frames (0 the
// demo, 1 noise), then kitty's deflating (0 off, 1 on) or the sixel factor. Two sequences of frames:
// the demo as vumo plays it (an animation with palette cycling, mostly small changes), and
// "noise", where every pixel differs from its neighbours and every frame brings a palette of
// its own (the worst case for run lengths and for redrawing only what changed).
//
//   terminal_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "display/terminal/halfblockencoder.h"
#include "display/terminal/kittyencoder.h"
#include "display/terminal/sixelencoder.h"
#include "fli/flionce.h"
#include "machine/memory.h"
#include "test_machine.h"

#ifdef VUMO_LIBSIXEL
#include <sixel.h>
#endif

namespace {

using machine::Snapshot;
using Frames = std::vector<Snapshot>;

// The demo's frames, as the monitor is shown them.
const Frames& demo_frames()
{
    static const Frames frames = [] {
        testing_support::TestMachine m;
        std::string name = VUMO_DEMO;
        m.pc.memory().write(machine::kCommandLine,
                            std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1));
        fli_once(machine::kCommandLine);
        m.pc.snapshot();
        return Frames(m.monitor.snapshots().begin(), m.monitor.snapshots().end());
    }();
    return frames;
}

const Frames& noise_frames()
{
    static const Frames frames = [] {
        Frames made(16);
        for (std::size_t f = 0; f < made.size(); ++f) {
            for (std::size_t i = 0; i < made[f].pixels.size(); ++i)
                made[f].pixels[i] = static_cast<std::uint8_t>((i % 320) * 7 + (i / 320) * 31 + f);
            for (std::size_t c = 0; c < made[f].dac.size(); ++c)
                made[f].dac[c] = static_cast<std::uint8_t>((c * 5 + f * 11) & 63);
        }
        return made;
    }();
    return frames;
}

const Frames& frames_of(const benchmark::State& state) { return state.range(0) == 0 ? demo_frames() : noise_frames(); }

// Bytes per frame over one pass through the sequence, in order, as playback sends them.
void label(benchmark::State& state, double bytes_per_frame)
{
    state.SetLabel(state.range(0) == 0 ? "demo" : "noise");
    state.counters["bytes_per_frame"] = benchmark::Counter(bytes_per_frame);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <class MakeEncoder>
double bytes_per_frame(const Frames& frames, MakeEncoder make)
{
    auto encoder = make();
    std::string out;
    std::size_t bytes = 0;
    for (const Snapshot& frame : frames) {
        out.clear();
        encoder->encode(frame, out);
        bytes += out.size();
    }
    return static_cast<double>(bytes) / static_cast<double>(frames.size());
}

template <class MakeEncoder>
void run_encoder(benchmark::State& state, MakeEncoder make)
{
    const Frames& frames = frames_of(state);
    auto encoder = make();
    std::string out;
    std::size_t next = 0;
    for (auto _ : state) {
        out.clear();
        encoder->encode(frames[next], out);
        benchmark::DoNotOptimize(out.data());
        next = (next + 1) % frames.size();
    }
    label(state, bytes_per_frame(frames, make));
}

void BM_Memcpy(benchmark::State& state)
{
    const Frames& frames = frames_of(state);
    auto copy = std::make_unique<Snapshot>();
    std::size_t next = 0;
    for (auto _ : state) {
        std::memcpy(copy.get(), &frames[next], sizeof(Snapshot));
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        next = (next + 1) % frames.size();
    }
    label(state, static_cast<double>(sizeof(Snapshot)));
}

void BM_Kitty(benchmark::State& state)
{
    bool deflate = state.range(1) != 0;
    run_encoder(state, [deflate] { return std::make_unique<display::KittyEncoder>(1000, 96, 36, deflate); });
}

void BM_Sixel(benchmark::State& state)
{
    int factor = static_cast<int>(state.range(1));
    run_encoder(state, [factor] { return std::make_unique<display::SixelEncoder>(factor); });
}

void BM_HalfBlocks(benchmark::State& state)
{
    run_encoder(state, [] { return std::make_unique<display::HalfBlockEncoder>(); });
}

#ifdef VUMO_LIBSIXEL
// The same sixel image through libsixel: indexed input with the DAC as its palette, enlarged by
// the same whole factor beforehand, as the terminal monitor would have to hand it over.
int append_to(char* data, int size, void* priv)
{
    static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
    return size;
}

class LibsixelEncoder final : public display::PictureEncoder {
public:
    explicit LibsixelEncoder(int factor)
        : factor_(factor), enlarged_(static_cast<std::size_t>(320 * factor * 200 * factor))
    {
        sixel_output_new(&output_, append_to, &out_, nullptr);
        sixel_dither_new(&dither_, 256, nullptr);
        sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
    }
    ~LibsixelEncoder() override
    {
        sixel_dither_unref(dither_);
        sixel_output_unref(output_);
    }
    LibsixelEncoder(const LibsixelEncoder&) = delete;
    LibsixelEncoder& operator=(const LibsixelEncoder&) = delete;

    void encode(const Snapshot& frame, std::string& out) override
    {
        const int width = 320 * factor_;
        const int height = 200 * factor_;
        unsigned char palette[768];
        for (std::size_t i = 0; i < 768; ++i)
            palette[i] = display::expand_component(frame.dac[i]);
        sixel_dither_set_palette(dither_, palette);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                enlarged_[static_cast<std::size_t>(y * width + x)] =
                    frame.pixels[static_cast<std::size_t>(y / factor_ * 320 + x / factor_)];
        out_.clear();
        sixel_encode(enlarged_.data(), width, height, 8, dither_, output_);
        out += out_;
    }

private:
    int factor_;
    std::vector<unsigned char> enlarged_;
    std::string out_;
    sixel_output_t* output_ = nullptr;
    sixel_dither_t* dither_ = nullptr;
};

void BM_Libsixel(benchmark::State& state)
{
    int factor = static_cast<int>(state.range(1));
    run_encoder(state, [factor] { return std::make_unique<LibsixelEncoder>(factor); });
}
BENCHMARK(BM_Libsixel)->ArgsProduct({{0, 1}, {1, 2}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kitty)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sixel)->ArgsProduct({{0, 1}, {1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
