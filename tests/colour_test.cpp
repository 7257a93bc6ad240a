// fii_reg_fcuncomp and fii_mem_fcuncomp: CHUNK_COLOR bodies into the DAC and into a colour map,
// which must always agree, and what a damaged body may and may not do.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fli/csetcolo.h"
#include "fli/fcuncomp.h"
#include "machine/dac.h"
#include "machine/memory.h"
#include "test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::TestMachine;

struct PortWrite {
    std::uint16_t port;
    std::uint8_t value;
    friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

constexpr Far kBody{0x2000, 0};
constexpr Far kAround{0x2800, 0};  // EEh from here to 0x500 bytes on, the map in the middle
constexpr Far kMap{0x2800, 0x100};
constexpr std::uint8_t kBefore = 0xEE;
constexpr int kWhole = -1;

struct Colour {
    int index;
    std::uint8_t r, g, b;
};

struct Case {
    const char* name;
    Bytes body;
    int avail;                     // kWhole, or how many body bytes the frame holds: the rest are
                                   // sentinels that would set colours if they were read
    std::vector<Colour> expected;  // in the order they reach the DAC
};

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// n colours of three components each that tell one colour from the next; none is EEh.
Bytes components(int n, int seed = 0)
{
    Bytes bytes;
    for (int i = 0; i < 3 * n; ++i)
        bytes.push_back(static_cast<std::uint8_t>((i + seed) % 64));
    return bytes;
}
std::vector<Colour> colours_of(int first, const Bytes& rgb, int n)
{
    std::vector<Colour> colours;
    for (int i = 0; i < n; ++i) {
        auto c = static_cast<std::size_t>(3 * i);
        colours.push_back({first + i, rgb[c], rgb[c + 1], rgb[c + 2]});
    }
    return colours;
}

// Runs both decoders on the body, as the frame reader does, and checks the port writes in order,
// the DAC, the map, and that nothing else in PC memory changed.
void check(const Case& c)
{
    SCOPED_TRACE(c.name);
    TestMachine m;
    far_fill(kAround, 0x500, kBefore);
    far_write(kBody, c.body);
    Bytes before(m.pc.memory().all().begin(), m.pc.memory().all().end());
    machine::Palette dac = m.pc.dac().colors();
    auto avail = static_cast<std::uint16_t>(c.avail == kWhole ? c.body.size() : static_cast<std::size_t>(c.avail));

    // The DAC's state alone cannot tell one index write a packet from one a colour: the machine
    // shows the test every port write, in order.
    std::vector<PortWrite> log;
    m.pc.observe_ports([&log](std::uint16_t port, std::uint8_t value) { log.push_back({port, value}); });
    fii_reg_fcuncomp(kBody, avail);
    m.pc.observe_ports(nullptr);
    fii_mem_fcuncomp(kBody, avail, kMap);

    std::vector<PortWrite> writes;
    Bytes memory = before;
    for (const Colour& colour : c.expected) {
        writes.push_back({0x3C8, static_cast<std::uint8_t>(colour.index)});
        std::uint8_t rgb[3] = {colour.r, colour.g, colour.b};
        for (int k = 0; k < 3; ++k) {
            writes.push_back({0x3C9, rgb[k]});
            auto at = static_cast<std::size_t>(3 * colour.index + k);
            dac[at] = static_cast<std::uint8_t>(rgb[k] & 0x3F);  // the DAC keeps 6 bits
            memory[kMap.linear() + at] = rgb[k];                 // the map takes the byte as it is
        }
    }
    ASSERT_EQ(log.size(), writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i)
        ASSERT_EQ(log[i], writes[i]) << "port write " << i << ": port " << std::hex << log[i].port << " value "
                                     << int{log[i].value};
    EXPECT_EQ(m.pc.dac().colors(), dac);
    auto after = m.pc.memory().all();
    for (std::size_t i = 0; i < memory.size(); ++i)
        ASSERT_EQ(after[i], memory[i]) << "linear address " << std::hex << i;
}

TEST(ColourTest, Packets)
{
    const Bytes full = components(256, 1);
    Bytes one_by_one = {0x00, 0x01};
    for (std::size_t i = 0; i < 256; ++i)
        one_by_one.insert(one_by_one.end(), {0x00, 0x01, full[3 * i], full[3 * i + 1], full[3 * i + 2]});
    const Case cases[] = {
        // clang-format off
        {"two packets, the second after a skip of 3",
         {0x02, 0x00, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x03, 0x01, 0x3F, 0x00, 0x3F}, kWhole,
         {{0, 0x01, 0x02, 0x03}, {1, 0x04, 0x05, 0x06}, {5, 0x3F, 0x00, 0x3F}}},
        {"no packets: no port is written", {0x00, 0x00, 0x00, 0x01, 0x11, 0x22, 0x33}, kWhole, {}},
        {"count 0 is all 256 colours", cat({{0x01, 0x00, 0x00, 0x00}, full}), kWhole, colours_of(0, full, 256)},
        {"a packet count of 256 is a full 16-bit count", one_by_one, kWhole, colours_of(0, full, 256)},
        {"skips count from the previous packet's end",
         {0x02, 0x00, 0x05, 0x01, 0x10, 0x20, 0x30, 0x0A, 0x01, 0x11, 0x21, 0x31}, kWhole,
         {{5, 0x10, 0x20, 0x30}, {16, 0x11, 0x21, 0x31}}},
        {"components pass on unchanged; the DAC keeps their low 6 bits",
         {0x01, 0x00, 0x09, 0x02, 0x3F, 0x3F, 0x3F, 0x7F, 0x40, 0xC1}, kWhole,
         {{9, 0x3F, 0x3F, 0x3F}, {10, 0x7F, 0x40, 0xC1}}},
        {"the last colour alone", {0x01, 0x00, 0xFF, 0x01, 0x0A, 0x0B, 0x0C}, kWhole, {{255, 0x0A, 0x0B, 0x0C}}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

TEST(ColourTest, DropsColoursPast255)
{
    const Bytes thirty = components(10, 5);
    const Bytes full = components(256, 2);
    const Case cases[] = {
        // clang-format off
        {"a packet that runs past 255 is cut there; later packets are dropped",
         cat({{0x02, 0x00, 0xFA, 0x0A}, thirty, {0x00, 0x01, 0x01, 0x02, 0x03}}), kWhole, colours_of(250, thirty, 6)},
        {"a skip past 255 names nothing",
         {0x03, 0x00, 0xFF, 0x01, 0x01, 0x02, 0x03, 0xFF, 0x01, 0x04, 0x05, 0x06, 0x00, 0x01, 0x07, 0x08, 0x09}, kWhole,
         {{255, 0x01, 0x02, 0x03}}},
        {"256 colours after a skip of 1 fill colours 1 to 255", cat({{0x01, 0x00, 0x01, 0x00}, full}), kWhole,
         colours_of(1, full, 255)},
        {"65535 packets end once the index passes 255", [] {
             Bytes body = {0xFF, 0xFF};
             for (int i = 0; i < 300; ++i)
                 body.insert(body.end(), {0x00, 0x01, 0x01, 0x02, 0x03});
             return body;
         }(),
         kWhole, [] {
             std::vector<Colour> colours;
             for (int i = 0; i < 256; ++i)
                 colours.push_back({i, 0x01, 0x02, 0x03});
             return colours;
         }()},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

TEST(ColourTest, ReadsNothingPastTheFramesData)
{
    // Each body goes on with bytes that would set colours if they were read.
    const Bytes three = {0x01, 0x00, 0x00, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    const Bytes two_packets = {0x02, 0x00, 0x00, 0x01, 0x11, 0x12, 0x13, 0x00, 0x01, 0x21, 0x22, 0x23};
    const Case cases[] = {
        // clang-format off
        {"no bytes at all", three, 0, {}},
        {"the body ends inside the packet count", three, 1, {}},
        {"the body ends inside a packet's header", three, 3, {}},
        {"the body ends after a packet's header", three, 4, {}},
        {"the body ends inside a colour: the whole colours before it are set", three, 9, {{0, 0x11, 0x12, 0x13}}},
        {"the body ends right after a colour", three, 10, {{0, 0x11, 0x12, 0x13}, {1, 0x21, 0x22, 0x23}}},
        {"the body ends before the second packet", two_packets, 7, {{0, 0x11, 0x12, 0x13}}},
        {"the body ends inside the second packet's header", two_packets, 8, {{0, 0x11, 0x12, 0x13}}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

// Each chunk of a frame's sequence starts again at index 0, and a later chunk's colour replaces
// an earlier one's in both places.
TEST(ColourTest, ASequenceOfChunksEndsWithTheLastColours)
{
    TestMachine m;
    far_fill(kMap, 768, kBefore);
    const Bytes first = {0x01, 0x00, 0x03, 0x02, 0x01, 0x01, 0x01, 0x02, 0x02, 0x02};
    const Bytes second = {0x01, 0x00, 0x04, 0x01, 0x09, 0x09, 0x09};
    for (const Bytes* body : {&first, &second}) {
        far_write(kBody, *body);
        fii_reg_fcuncomp(kBody, static_cast<std::uint16_t>(body->size()));
        fii_mem_fcuncomp(kBody, static_cast<std::uint16_t>(body->size()), kMap);
    }
    machine::Palette dac = m.pc.dac().colors();
    Bytes map(768);
    far_read(kMap, map);
    const Bytes three = {0x01, 0x01, 0x01}, four = {0x09, 0x09, 0x09};
    EXPECT_EQ(Bytes(dac.begin() + 9, dac.begin() + 12), three);
    EXPECT_EQ(Bytes(dac.begin() + 12, dac.begin() + 15), four);
    EXPECT_EQ(Bytes(map.begin() + 9, map.begin() + 12), three);
    EXPECT_EQ(Bytes(map.begin() + 12, map.begin() + 15), four);
}

// The DAC and the whole of PC memory after both decoders read `body` (of which `avail` bytes
// count) placed at `body_at`, the map at `map`.
std::pair<machine::Palette, Bytes> state_after(const Bytes& body, std::uint16_t avail, Far body_at, Far map)
{
    TestMachine m;
    far_write(body_at, body);
    fii_reg_fcuncomp(body_at, avail);
    fii_mem_fcuncomp(body_at, avail, map);
    return {m.pc.dac().colors(), Bytes(m.pc.memory().all().begin(), m.pc.memory().all().end())};
}

// A body or a map whose bytes wrap inside their segment is reached with the same offset-only
// advance as every pointer, so the DAC and the map end as they do from unwrapped ones.
TEST(ColourTest, WrappedPointersDecodeAsUnwrappedOnes)
{
    struct Placement {
        const char* name;
        Far body, map;
    };
    const Placement placements[] = {
        {"body across its segment's end", Far{0x2000, 0xFF01}, kMap},
        {"map across its segment's end", kBody, Far{0x2800, 0xFF00}},
    };
    const Bytes body = cat({{0x02, 0x00, 0x03, 0x64}, components(100, 4), {0x0A, 0x00}, components(256, 9)});
    for (auto avail : {static_cast<std::uint16_t>(body.size()), static_cast<std::uint16_t>(body.size() / 2)}) {
        auto [dac, unwrapped] = state_after(body, avail, kBody, kMap);
        for (const Placement& p : placements) {
            SCOPED_TRACE(testing::Message() << p.name << ", " << avail << " bytes");
            Bytes wanted = state_after(body, 0, p.body, p.map).second;  // as placed: no byte counts
            for (std::uint32_t i = 0; i < 768; ++i)
                wanted[(p.map + i).linear()] = unwrapped[(kMap + i).linear()];
            auto [got_dac, after] = state_after(body, avail, p.body, p.map);
            EXPECT_EQ(got_dac, dac);
            for (std::size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], wanted[i]) << "linear address " << std::hex << i;
        }
    }
}

}  // namespace
