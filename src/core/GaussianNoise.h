#pragma once
// The simulator's Gaussian noise.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace vt {

// A fixed sequence from seed 3, the same on every run.
class TGaussianRandom {
public:
    TGaussianRandom();
    // Inline: the simulator draws several per sample.
    double RandomGaussian(double spread, double centre) {
        Seed_ = (Seed_ * 1103515245u + 12345u) & 0xFFFFFFFFu;
        return Table_[(Seed_ >> 16) & 0x7FFF] * spread + centre;
    }
    // n draws of spread 1 about 0 at once: the numbers n calls above would give, in their order. Four
    // seeds a draw apart each step four draws at a time, so that the steps need not wait on each other.
    // A block's values are worked out from the draw's segment of the distribution rather than read
    // from the value table: the draws land all over that table, which the display's work between
    // acquisitions has pushed out of the cache, while the segments fit in a few lines.
    void Fill(double* out, std::size_t n) {
        constexpr std::uint32_t A = 1103515245u, C = 12345u;
        constexpr std::uint32_t A4 = A * A * A * A, C4 = C * (A * A * A + A * A + A + 1);
        auto seed = static_cast<std::uint32_t>(Seed_);
        std::size_t i = 0;
        if (n >= 4) {
            std::uint32_t s[4];  // the seeds of draws i .. i + 3
            for (std::uint32_t& v : s) v = seed = seed * A + C;
            for (;;) {
                for (std::size_t j = 0; j < 4; ++j) out[i + j] = ValueOfDraw(s[j] >> 16);
                i += 4;
                if (i + 4 > n) break;
                for (std::uint32_t& v : s) v = v * A4 + C4;
            }
            seed = s[3];
        }
        for (; i < n; ++i) {
            seed = seed * A + C;
            out[i] = ValueOfDraw(seed >> 16);
        }
        Seed_ = seed;
    }
    std::uint64_t Seed() const { return Seed_; }
    void SetSeed(std::uint64_t seed) { Seed_ = seed & 0xFFFFFFFFu; }

    // The distribution's segments: Phi at each segment's upper end (past the last, above any u), its
    // rise of Phi, and for each run of 16 draws of the upper half the segment of its first draw; no
    // run crosses more than FixUps segment ends (the lower half mirrors the upper).
    static constexpr int FixUps = 3;
    struct TSegments {
        std::array<double, 21 + FixUps> Phi;
        std::array<double, 21> Rise;
        std::array<std::uint8_t, 1024> OfRun;
    };

private:
    // The value the table holds for the draw in the low 15 bits, by the same arithmetic that made it.
    // A few comparisons finish the segment's search, so that every look-up stays in a few lines.
    double ValueOfDraw(std::uint32_t bits) const {
        const TSegments& g = *Segments_;
        const std::uint32_t upper = bits | 0x4000;  // the lower half's u is half a unit up
        const double u = static_cast<double>(upper & 0x7FFF) / 32768.0;
        std::size_t k = g.OfRun[(upper & 0x3FFF) >> 4];
        const std::size_t first = k;
        for (std::size_t j = 0; j < FixUps; ++j) k += g.Phi[first + j] < u ? 1 : 0;
        const double z = 0.2 * (static_cast<double>(k) - (g.Phi[k] - u) / g.Rise[k]);
        // The lower half's sign by its bit: a branch would guess wrong at every other draw.
        const std::uint64_t negative = static_cast<std::uint64_t>(~bits & 0x4000) << 49;
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(z) ^ negative);
    }

    std::uint64_t Seed_ = 3;
    const double* Table_;  // the normal value of each of the 32768 draws
    const TSegments* Segments_;
};

}  // namespace vt
