// The chunk decoders at full speed, each beside a plain memcpy or memset of the bytes it writes,
// so that the ratio between the two shows what the bounded reader and the clipping cost.
//
//   decode_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "fli/copyword.h"
#include "fli/csetcolo.h"
#include "fli/fcuncomp.h"
#include "fli/unbrun.h"
#include "fli/unlccomp.h"
#include "fli/zeroword.h"
#include "machine/memory.h"
#include "test_machine.h"
#include "tools/writer/fli_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::TestMachine;

constexpr Far kBody{0x2000, 0};
constexpr Far kMap{0x0050, 0};
constexpr std::int64_t kPicture = writer::kPixels;

writer::Picture noise(unsigned seed)
{
    std::mt19937 random(seed);
    writer::Picture picture(writer::kPixels);
    for (auto& pixel : picture)
        pixel = static_cast<std::uint8_t>(random());
    return picture;
}

// About a tenth of the picture changed, in runs of 8 to 56 pixels at scattered places: four in
// five runs are fresh noise (literals), the others one colour (runs). Gives the spans changed.
std::pair<writer::Picture, std::vector<std::pair<int, int>>> scattered_delta(const writer::Picture& prev)
{
    std::mt19937 random(3);
    writer::Picture next = prev;
    std::vector<std::pair<int, int>> spans;
    int changed = 0;
    while (changed < writer::kPixels / 10) {
        int length = 8 + static_cast<int>(random() % 49);
        int at = static_cast<int>(random() % static_cast<unsigned>(writer::kPixels - length));
        bool solid = random() % 5 == 0;
        auto colour = static_cast<std::uint8_t>(random());
        for (int i = 0; i < length; ++i) {
            auto& pixel = next[static_cast<std::size_t>(at + i)];
            auto value = solid ? colour : static_cast<std::uint8_t>(random());
            if (value == pixel)
                value = static_cast<std::uint8_t>(value + 1);
            pixel = value;
        }
        spans.emplace_back(at, length);
        changed += length;
    }
    return {next, spans};
}

int changed_bytes(const writer::Picture& a, const writer::Picture& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

std::uint16_t put_body(const Bytes& body)
{
    far_write(kBody, body);
    return static_cast<std::uint16_t>(body.size());
}

// Host buffers for the plain copies, as large as the picture and apart from PC memory.
struct HostPair {
    Bytes from = noise(9), to = Bytes(writer::kPixels);
};

void BM_Unbrun_NoisyPicture(benchmark::State& state)
{
    TestMachine m;
    std::uint16_t avail = put_body(writer::brun_body(noise(1)));
    for (auto _ : state) {
        fii_unbrun(kBody, avail, machine::kVideo, 200);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPicture);
}

// The same picture from a body and onto a picture that both wrap inside their segments, which
// only a library caller makes: each is decoded in a copy, so this adds their copying.
void BM_Unbrun_NoisyPictureWrapped(benchmark::State& state)
{
    TestMachine m;
    constexpr Far body{0x2000, 0xFF01}, pixels{0x5000, 0xF000};
    Bytes bytes = writer::brun_body(noise(1));
    far_write(body, bytes);
    auto avail = static_cast<std::uint16_t>(bytes.size());
    for (auto _ : state) {
        fii_unbrun(body, avail, pixels, 200);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPicture);
}

void BM_Memcpy_Picture(benchmark::State& state)
{
    HostPair host;
    for (auto _ : state) {
        std::memcpy(host.to.data(), host.from.data(), writer::kPixels);
        benchmark::DoNotOptimize(host.to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPicture);
}

void BM_Memset_Picture(benchmark::State& state)
{
    HostPair host;
    for (auto _ : state) {
        std::memset(host.to.data(), 0, writer::kPixels);
        benchmark::DoNotOptimize(host.to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPicture);
}

// Decodes the LC delta from `prev` to `next` over and over, on a picture that holds `prev`.
void time_lc_delta(benchmark::State& state, const writer::Picture& prev, const writer::Picture& next)
{
    auto body = writer::lc_body(prev, next);
    if (!body) {
        state.SkipWithError("the writer made no LC body");
        return;
    }
    std::uint16_t avail = put_body(*body);
    far_write(machine::kVideo, prev);
    for (auto _ : state) {
        fii_unlccomp(kBody, avail, machine::kVideo);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * changed_bytes(prev, next));
    state.counters["body_bytes"] = static_cast<double>(avail);
}

void BM_Unlccomp_ScatteredTenth(benchmark::State& state)
{
    TestMachine m;
    writer::Picture prev = noise(2);
    auto [next, spans] = scattered_delta(prev);
    time_lc_delta(state, prev, next);
}

// One frame of the whole-file benchmark's delta (bench/make_lc_file.cpp): a 40 x 40 square of a
// new colour moved by 3 pixels right and 2 down over noise, 43 lines of short literals and runs.
writer::Picture square_over(const writer::Picture& background, int frame)
{
    writer::Picture picture = background;
    int x = (frame * 3) % 280, y = (frame * 2) % 160;
    for (int row = y; row < y + 40; ++row)
        for (int col = x; col < x + 40; ++col)
            picture[static_cast<std::size_t>(row * writer::kWidth + col)] = static_cast<std::uint8_t>(200 + frame % 50);
    return picture;
}

void BM_Unlccomp_MovingSquare(benchmark::State& state)
{
    TestMachine m;
    writer::Picture background = noise(4);
    for (auto& pixel : background)
        pixel = static_cast<std::uint8_t>(pixel % 64);
    writer::Picture prev = square_over(background, 10), next = square_over(background, 11);
    time_lc_delta(state, prev, next);
}

// One memcpy of as many bytes as the LC delta changes.
void BM_Memcpy_ScatteredTenthBytes(benchmark::State& state)
{
    writer::Picture prev = noise(2);
    auto n = static_cast<std::size_t>(changed_bytes(prev, scattered_delta(prev).first));
    HostPair host;
    for (auto _ : state) {
        std::memcpy(host.to.data(), host.from.data(), n);
        benchmark::DoNotOptimize(host.to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// The same spans as the LC delta, each its own memcpy: the least that any decoder of scattered
// changes can cost.
void BM_Memcpy_ScatteredTenthSpans(benchmark::State& state)
{
    writer::Picture prev = noise(2);
    auto spans = scattered_delta(prev).second;
    HostPair host;
    std::int64_t n = 0;
    for (auto [at, length] : spans)
        n += length;
    for (auto _ : state) {
        for (auto [at, length] : spans)
            std::memcpy(host.to.data() + at, host.from.data() + at, static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(host.to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}

void BM_Wcopy_Picture(benchmark::State& state)
{
    TestMachine m;
    put_body(noise(4));
    for (auto _ : state) {
        i86_wcopy(kBody, machine::kVideo, 32000);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPicture);
}

void BM_Wzero_Picture(benchmark::State& state)
{
    TestMachine m;
    for (auto _ : state) {
        i86_wzero(machine::kVideo, 32000);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPicture);
}

Bytes full_palette_body()
{
    writer::Palette palette(writer::kPaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>((i * 5) % 64);
    return writer::colour_body_full(palette);
}

void BM_RegColour_FullPalette(benchmark::State& state)
{
    TestMachine m;
    std::uint16_t avail = put_body(full_palette_body());
    for (auto _ : state) {
        fii_reg_fcuncomp(kBody, avail);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * writer::kPaletteBytes);
}

void BM_MemColour_FullPalette(benchmark::State& state)
{
    TestMachine m;
    std::uint16_t avail = put_body(full_palette_body());
    for (auto _ : state) {
        fii_mem_fcuncomp(kBody, avail, kMap);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * writer::kPaletteBytes);
}

void BM_Memcpy_Palette(benchmark::State& state)
{
    HostPair host;
    for (auto _ : state) {
        std::memcpy(host.to.data(), host.from.data(), writer::kPaletteBytes);
        benchmark::DoNotOptimize(host.to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * writer::kPaletteBytes);
}

}  // namespace

BENCHMARK(BM_Unbrun_NoisyPicture);
BENCHMARK(BM_Unbrun_NoisyPictureWrapped);
BENCHMARK(BM_Memcpy_Picture);
BENCHMARK(BM_Unlccomp_ScatteredTenth);
BENCHMARK(BM_Unlccomp_MovingSquare);
BENCHMARK(BM_Memcpy_ScatteredTenthBytes);
BENCHMARK(BM_Memcpy_ScatteredTenthSpans);
BENCHMARK(BM_Wcopy_Picture);
BENCHMARK(BM_Wzero_Picture);
BENCHMARK(BM_Memset_Picture);
BENCHMARK(BM_RegColour_FullPalette);
BENCHMARK(BM_MemColour_FullPalette);
BENCHMARK(BM_Memcpy_Palette);
