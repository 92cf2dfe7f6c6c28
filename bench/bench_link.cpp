// Throughput of the check values over a 4 MiB image and of the frame codec on the
// largest program packet.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "link/FrameCodec.h"
#include "target/ObjectFiles.h"

namespace {

// 4u << 20 is 4 × 1048576 = 4194304 bytes, the length each check-value pass covers per iteration.
constexpr uint32_t kImageSize = 4u << 20;
constexpr uint16_t kProgramPacket = 4170;  // header, control block, 4 KiB of image, check word

// A fixed seed gives the same bytes on every run, so results stay comparable; each byte is the low
// 8 bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

void BM_Crc16(benchmark::State& state) {
    const auto image = RandomBytes(kImageSize, 1);
    // The call gets the first and the last index, 0 and kImageSize - 1, so the whole 4 MiB is
    // covered.
    for (auto _ : state) benchmark::DoNotOptimize(CalcCrc16(image.data(), 0, kImageSize - 1));
    // Throughput is reported as iterations × 4194304 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_Crc16);

void BM_Acc16(benchmark::State& state) {
    const auto image = RandomBytes(kImageSize, 2);
    for (auto _ : state) benchmark::DoNotOptimize(CalcAccSum(image.data(), 0, kImageSize - 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize);
}
BENCHMARK(BM_Acc16);

// Arg 0: random bytes (about one in 128 escaped); arg 1: every byte escaped.
std::vector<uint8_t> ProgramPacket(int64_t allEscaped) {
    return allEscaped ? std::vector<uint8_t>(kProgramPacket, 0xC0) : RandomBytes(kProgramPacket, 3);
}

void BM_EncodeProgramPacket(benchmark::State& state) {
    const auto packet = ProgramPacket(state.range(0));
    // The frame buffer is allocated once, outside the loop, so allocation is not timed;
    // kSlotBufSize must hold the packet after escaping.
    std::vector<uint8_t> frame(kSlotBufSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeFrame(packet.data(), frame.data(), kProgramPacket));
        // ClobberMemory makes the writes into frame count as observable, so the encoding cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kProgramPacket);
}
BENCHMARK(BM_EncodeProgramPacket)->Arg(0)->Arg(1);

void BM_DecodeProgramPacket(benchmark::State& state) {
    const auto packet = ProgramPacket(state.range(0));
    std::vector<uint8_t> frame(kSlotBufSize);
    // The frame is encoded once before the loop, so only DecodeFrame is timed; frameLen is the
    // encoded length.
    const uint16_t frameLen = EncodeFrame(packet.data(), frame.data(), kProgramPacket);
    std::vector<uint8_t> decoded(kSlotBufSize);
    for (auto _ : state) {
        uint16_t len = 0;
        benchmark::DoNotOptimize(DecodeFrame(frame.data(), frameLen, decoded.data(), len));
        benchmark::ClobberMemory();
    }
    // Bytes counted are packet bytes, not frame bytes, so both arguments compare over the same
    // payload.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kProgramPacket);
}
BENCHMARK(BM_DecodeProgramPacket)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
