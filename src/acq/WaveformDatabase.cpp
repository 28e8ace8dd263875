/*
 * Converts a waveform database to and from its fixed byte image and fills its hit counters. Start
 * resets the header and counters, Add counts one acquisition, Serialize writes the fields and
 * counters at fixed offsets, and Parse checks a buffer before reading the same layout back.
 */
#include "acq/WaveformDatabase.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vt {

namespace {

constexpr int SourceCount = 14;

// Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
void PutU32(char* out, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) out[b] = static_cast<char>((v >> (8 * b)) & 0xFF);
}

void PutF64(char* out, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int b = 0; b < 8; ++b) out[b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
}

std::uint32_t GetU32(const char* in) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[b])) << (8 * b);
    return v;
}

// Reassembles the eight bytes little-endian and reinterprets them as a double.
double GetF64(const char* in) {
    std::uint64_t v = 0;
    for (int b = 0; b < 8; ++b) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[b])) << (8 * b);
    return std::bit_cast<double>(v);
}

}  // namespace

void TWaveDatabase::Start(int source, double vertOffset, double vertScale) {
    Flag = 1;
    Source = static_cast<std::uint8_t>(source);
    VertOffset = vertOffset;
    VertScale = vertScale;
    Count = 0;
    // Clears every counter, not only the add columns.
    std::fill(Hits(), Hits() + HitCount, 0);
}

void TWaveDatabase::Add(int length) {
    ++Count;
    // Row = length: inside the grid for every record length (at most 4096 points).
    const int row = std::clamp(length, 0, MaxRow);
    // Example: length 100 bumps column 1 at index 1 × 1023 + 99 = 1122, and the same row in each
    // column up to 500.
    for (int c = FirstAddColumn; c <= LastAddColumn; ++c) ++Hits()[HitIndex(c, row)];
}

std::string TWaveDatabase::Serialize() const {
    std::string out(FileBytes, '\0');
    out[0] = static_cast<char>(Flag);
    out[1] = static_cast<char>(Source);
    // The reserved bytes fill offsets 2 to 59.
    std::copy(Reserved.begin(), Reserved.end(), out.begin() + 2);
    PutF64(out.data() + 60, VertOffset);
    PutF64(out.data() + 68, VertScale);
    PutU32(out.data() + 76, static_cast<std::uint32_t>(Count));
    char* hits = out.data() + HitsOffset;
    for (std::size_t i = 0; i < HitCount; ++i) PutU32(hits + 4 * i, static_cast<std::uint32_t>(Hits()[i]));
    return out;
}

bool TWaveDatabase::Parse(std::string_view bytes) {
    if (bytes.size() < FileBytes) return false;
    const auto source = static_cast<std::uint8_t>(bytes[1]);
    const double offset = GetF64(bytes.data() + 60);
    const double scale = GetF64(bytes.data() + 68);
    // All checks come before any field changes, so a rejected buffer leaves the record as it was.
    if (source >= SourceCount || !std::isfinite(offset) || !std::isfinite(scale)) return false;
    Flag = static_cast<std::uint8_t>(bytes[0]);
    Source = source;
    for (std::size_t i = 0; i < Reserved.size(); ++i) Reserved[i] = static_cast<std::uint8_t>(bytes[2 + i]);
    VertOffset = offset;
    VertScale = scale;
    Count = static_cast<std::int32_t>(GetU32(bytes.data() + 76));
    // The image holds no horizontal scale or units, so they are reset.
    HorScale = 0;
    HorUnit.clear();
    VertUnit.clear();
    const char* hits = bytes.data() + HitsOffset;
    for (std::size_t i = 0; i < HitCount; ++i) Hits()[i] = static_cast<std::int32_t>(GetU32(hits + 4 * i));
    return true;
}

}  // namespace vt
