/*
 * Holds two searches for the autoscale run. TTrigLevelSearch is a state machine fed one trial
 * answer at a time through Answer: it tries -32 and +32, then ever finer levels out to ±1000, and
 * from the first triggering level it halves outward to the lower and then the upper edge. Current_
 * is the next level to try, and Progress_ climbs from 25 to 50. TAutoScalePeriodSearch reads Hist_
 * over columns 0 to 4000 against Global_ and narrows Mask_. It finds rises and falls between
 * occupied overlapping column windows, reports code 0, 1 or 2, and on code 2 sets Period, Edge,
 * High and Low.
 */
#include "acq/AutoscaleSearches.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "acq/HistogramObjects.h"
#include "core/Numeric.h"

namespace vt {

namespace {

constexpr int Rows = TAxisHist::Rows;
// Window w spans columns 80w to 80w+160, so the last (w = 48) ends at 3840+160 = 4000 and
// neighbouring windows overlap by half.
constexpr int WindowCount = 49;  // windows of 160 columns at steps of 80

int Nearest(double v) { return static_cast<int>(RoundHalfEven(v)); }

}  // namespace

// ------------------------------------------------------------------------------ trigger-level search

void TTrigLevelSearch::Start() {
    // Answer moves on to +32 only if this level triggers.
    Phase_ = ZeroMinus;
    Current_ = -32;
    Progress_ = 25;
}

void TTrigLevelSearch::Answer(bool triggers) {
    switch (Phase_) {
        case ZeroMinus:
            // -32 triggered, so +32 is tried next; both triggering makes 0 both edges.
            if (triggers) {
                Phase_ = ZeroPlus;
                Current_ = 32;
                return;
            }
            // -32 did not trigger, so the ZeroPlus test below fails (Phase_ is still ZeroMinus)
            // and the scan starts.
            [[fallthrough]];
        case ZeroPlus:
            if (triggers && Phase_ == ZeroPlus) {
                Lower_ = Upper_ = 0;
                Phase_ = Done;
                Progress_ = 50;
                return;
            }
            // The first scan pass uses Q = 1024 and A = 512, so its levels are -512 then +512.
            Phase_ = Scan;
            Q_ = 1024;
            A_ = Q_ / 2;
            C_ = 0;
            Sign_ = 1;
            NextScanLevel();
            return;
        case Scan:
            // The first triggering level becomes Found_, and the lower edge is searched from it
            // using the current pass's Q.
            if (triggers) {
                Found_ = Current_;
                Progress_ = 34;
                BeginEdge(-1);
                return;
            }
            NextScanLevel();
            return;
        case LowerEdge:
        case UpperEdge:
            // A triggering level moves the edge estimate out to it; a silent one keeps Pos_, so
            // the next halved step lies back toward it.
            if (triggers) Pos_ = Current_;
            NextEdgeLevel();
            return;
        default: return;
    }
}

// Every multiple c of a up to 1000 that is no multiple of q, -c before +c; then the next pass at half.
void TTrigLevelSearch::NextScanLevel() {
    // Each call yields one level, and Sign_ = -1 means the positive twin of C_ is still owed.
    // Trace: A = 512 gives ±512; then A = 256 gives ±256 and, skipping 512 as a multiple of Q,
    // ±768; then A = 128 gives ±128, ±384, ±640 and ±896.
    for (;;) {
        if (Sign_ < 0) {
            Sign_ = 1;
            Current_ = C_;
            return;
        }
        C_ += A_;
        while (C_ <= 1000 && C_ % Q_ == 0) C_ += A_;
        if (C_ <= 1000) {
            Sign_ = -1;
            Current_ = -C_;
            // Progress grows as the step shrinks: A = 512 gives 25 + 18/23 = 25, and A = 32 gives
            // 25 + 18/6 = 28.
            Progress_ = 25 + 18 / Nearest(std::sqrt(A_));
            return;
        }
        // The pass at A = 32 is the last, and ending it with no trigger fails the search.
        if (A_ <= 32) {
            Phase_ = Failed;
            return;
        }
        Q_ = A_;
        A_ = Q_ / 2;
        C_ = 0;
        Sign_ = 1;
    }
}

void TTrigLevelSearch::BeginEdge(int direction) {
    Phase_ = direction < 0 ? LowerEdge : UpperEdge;
    Dir_ = direction;
    Pos_ = Found_;
    // The first trial lies Q/2 (that pass's A) from Found_.
    Dist_ = Q_;
    NextEdgeLevel();
}

void TTrigLevelSearch::NextEdgeLevel() {
    // Halving stops once Dist_ is 5 or less: from Q = 512 the trials step 256, 128, 64, 32, 16, 8
    // and 4, which is seven per edge.
    if (Dist_ > 5) {
        Dist_ /= 2;
        Current_ = Pos_ + Dir_ * Dist_;
        // Lower-edge progress runs 34 to 42 and upper-edge progress runs 42 to 50: Dist_ = 4 gives
        // 34 + 16/2 = 42.
        Progress_ = (Phase_ == LowerEdge ? 34 : 42) + 16 / std::max(1, Nearest(std::sqrt(Dist_)));
        return;
    }
    if (Phase_ == LowerEdge) {
        Lower_ = Pos_;
        BeginEdge(1);
        return;
    }
    Upper_ = Pos_;
    Phase_ = Done;
    Progress_ = 50;
}

// ---------------------------------------------------------------------------------- period searches

std::uint64_t TAutoScalePeriodSearch::HitsIn(int colFrom, int colTo, int posFrom, int posTo) const {
    std::array<std::uint32_t, Rows> rows{};
    // Columns map to histogram bins through ColumnToBin, rounded to whole bins.
    Hist_.RowCounts(Nearest(Hist_.ColumnToBin(colFrom)), Nearest(Hist_.ColumnToBin(colTo)), rows);
    std::uint64_t n = 0;
    // Positions count up from the bottom: pos 1 is row Rows - 1, and row 0 is never counted
    // because pos is clipped to 1..Rows-1.
    for (int pos = std::max(posFrom, 1); pos <= std::min(posTo, Rows - 1); ++pos) n += rows[static_cast<std::size_t>(Rows - pos)];
    return n;
}

bool TAutoScalePeriodSearch::TimesIn(int colFrom, int colTo, int posFrom, int posTo, double& mean,
                                     double& earliest) const {
    // Here bins are clipped to 0..MaxBins-1 before they are read one by one.
    const int pFrom = std::max(0, Nearest(Hist_.ColumnToBin(colFrom)));
    const int pTo = std::min(TAxisHist::MaxBins - 1, Nearest(Hist_.ColumnToBin(colTo)));
    double sum = 0, n = 0;
    bool any = false;
    for (int p = pFrom; p <= pTo; ++p) {
        std::uint64_t hits = 0;
        for (int pos = std::max(posFrom, 1); pos <= std::min(posTo, Rows - 1); ++pos) hits += Hist_.Hits(p, Rows - pos);
        if (hits == 0) continue;
        const double t = Hist_.PointToTime(p);
        // earliest is the time of the first bin in bin order holding any hit; mean weights each
        // bin's time by its hits.
        if (!any) earliest = t;
        any = true;
        sum += t * static_cast<double>(hits);
        n += static_cast<double>(hits);
    }
    // With no hits, both outputs are 0 and the result is false.
    mean = any ? sum / n : 0;
    if (!any) earliest = 0;
    return any;
}

double TAutoScalePeriodSearch::MeanValueIn(int colFrom, int colTo, int posFrom, int posTo) const {
    std::array<std::uint32_t, Rows> rows{};
    Hist_.RowCounts(Nearest(Hist_.ColumnToBin(colFrom)), Nearest(Hist_.ColumnToBin(colTo)), rows);
    double sum = 0, n = 0;
    for (int pos = std::max(posFrom, 1); pos <= std::min(posTo, Rows - 1); ++pos) {
        const double hits = rows[static_cast<std::size_t>(Rows - pos)];
        sum += hits * Hist_.RowToValue(Rows - pos);
        n += hits;
    }
    // Returns 0 when the rows hold no hits.
    return n > 0 ? sum / n : 0;
}

void TAutoScalePeriodSearch::WholeLevels() {
    std::array<std::uint32_t, Rows> rows{};
    // Low and High come from the lowest and highest positions holding any hit between bin 0 and
    // the bin of column 4000.
    Hist_.RowCounts(0, Nearest(Hist_.ColumnToBin(4000)), rows);
    int lowest = 0, highest = 0;
    for (int pos = 1; pos < Rows; ++pos) {
        if (rows[static_cast<std::size_t>(Rows - pos)] == 0) continue;
        if (lowest == 0) lowest = pos;
        highest = pos;
    }
    Low = Hist_.RowToValue(Rows - lowest);
    High = Hist_.RowToValue(Rows - highest);
}

bool TAutoScalePeriodSearch::AnalyseHistogramLevels(int& code) {
    THistParams whole;
    whole.ComputeWhole(Hist_);
    // If Global_ differs from this map's own statistics, the result is code 0 and bit 8 is
    // dropped; false once no bit is left.
    if (Differs(Global_, whole)) {
        code = 0;
        Mask_ &= ~8;
        return Mask_ != 0;
    }
    code = 2;
    const double upperShare = Global_.N > 0 ? 100.0 * static_cast<double>(Global_.Nu) / static_cast<double>(Global_.N) : 0;
    // A two-level signal whose upper level holds under 40% or over 60% of hits skips the window
    // test, which leaves the mask unchanged.
    if (!(Global_.TwoLevels && (upperShare < 40 || upperShare > 60))) {
        std::array<THistParams, 19> windows;
        // The 19 windows are 200 columns each at steps of 100, covering columns 0 to 2000.
        for (int i = 0; i < 19; ++i) windows[static_cast<std::size_t>(i)].Compute(Hist_, 100 * i, 100 * i + 200, 1, Rows - 1);
        bool differ = false;
        for (std::size_t i = 0; i < windows.size() && !differ; ++i)
            for (std::size_t j = i + 1; j < windows.size() && !differ; ++j)
                differ = Differs(windows[i], windows[j]) || Differs(windows[j], windows[i]);
        // Any pair of windows differing (tested both ways) clears bit 8; if all windows are alike,
        // only bit 8 is kept.
        Mask_ &= differ ? ~8 : ~(1 | 2 | 4 | 16);
    }
    return Mask_ != 0;
}

// Timed as the mean of the band's hits around each edge; a time that is no time (or two edges too
// close together) is replaced by the earliest hit of the level rows, and then fails the search.
bool TAutoScalePeriodSearch::EdgeTimes(int firstCentre, int secondCentre, int halfWidth, double& t1, double& t2) const {
    auto window = [&](int centre, int& from, int& to) {
        from = std::max(0, centre - halfWidth);
        to = std::min(4000, centre + halfWidth);
    };
    int f1 = 0, e1 = 0, f2 = 0, e2 = 0;
    window(firstCentre, f1, e1);
    window(secondCentre, f2, e2);
    double earliest = 0;
    t1 = t2 = 0;
    // Band times are tried only for two levels with BandShare above 1; otherwise t1 and t2 stay 0
    // and the fallback runs.
    if (Global_.TwoLevels && Global_.BandShare > 1) {
        TimesIn(f1, e1, Global_.Bl, Global_.Bu, t1, earliest);
        TimesIn(f2, e2, Global_.Bl, Global_.Bu, t2, earliest);
    }
    auto invalid = [&] { return t1 < 1e-12 || t2 - t1 < 5e-11; };
    if (!invalid()) return true;
    double mean = 0;
    // The fallback writes the earliest hits into t1 and t2 and discards the means.
    TimesIn(f1, e1, Global_.LevelFrom(), Global_.LevelTo(), mean, t1);
    TimesIn(f2, e2, Global_.LevelFrom(), Global_.LevelTo(), mean, t2);
    return !invalid();
}

bool TAutoScalePeriodSearch::LevelWindowSearch(int& code) {
    THistParams whole;
    whole.ComputeWhole(Hist_);
    code = 0;
    // Differing statistics end the search with code 0 but true, so the caller sees no period
    // rather than a failure.
    if (Differs(Global_, whole)) return true;
    // (N + 12) / 25 rounds N/25 in integer division: N = 1000 with LevelShare 50 gives 40 × 50 /
    // 100 = 20 hits per window.
    const double threshold = RoundHalfEven(static_cast<double>((whole.N + 12) / 25) * Global_.LevelShare / 100);
    std::array<bool, WindowCount> occupied{};
    for (int w = 0; w < WindowCount; ++w)
        occupied[static_cast<std::size_t>(w)] =
            static_cast<double>(HitsIn(80 * w, 80 * w + 160, Global_.LevelFrom(), Global_.LevelTo())) >= threshold;
    // Only the first two rises and falls are kept. A fall counts only after a rise, so two falls
    // imply two rises, and rises[1] is set whenever the code is 2.
    int rises[2] = {0, 0}, falls[2] = {0, 0}, nr = 0, nf = 0;
    for (int w = 1; w < WindowCount; ++w) {
        const bool was = occupied[static_cast<std::size_t>(w - 1)], is = occupied[static_cast<std::size_t>(w)];
        if (!was && is) {
            if (nr < 2) rises[nr] = w;
            ++nr;
        } else if (was && !is && nr > 0) {
            if (nf < 2) falls[nf] = w;
            ++nf;
        }
    }
    code = nr == 0 ? 0 : nf <= 1 ? 1 : 2;
    if (code != 2) return true;

    // FewLow gives bit 4 and FewHigh gives bit 2; otherwise the mask is 17 until the RZ test picks
    // 16 or 1.
    Mask_ = Global_.FewLow ? 4 : Global_.FewHigh ? 2 : 17;
    // p is the rise spacing and h is the first occupied stretch, both in 80-column steps; middle
    // lies between the first rise and fall, rounded up.
    const int p = rises[1] - rises[0];
    const int h = falls[0] - rises[0];
    const int middle = (rises[0] + falls[0] + 1) / 2;
    if (Mask_ == 17) {
        THistParams m;
        m.Compute(Hist_, 80 * middle, 80 * middle + 160, 1, Rows - 1);
        const double upperShare = Global_.N > 0 ? 100.0 * static_cast<double>(Global_.Nu) / static_cast<double>(Global_.N) : 0;
        // p = 10 and h = 4 pass the spacing test, since 3.33 < 4 < 7.69.
        const bool rz = p / 1.3 > h && h > p / 3.0 && upperShare > 10 && upperShare < 50 && m.S > Global_.S;
        Mask_ = rz ? 16 : 1;
    }
    const int half = (h + 1) / 2;
    double t1 = 0, t2 = 0;
    // Each edge is timed around its rise window's centre (80w + 80), with a half-width of
    // ceil(h/2) steps: h = 4 gives 160 columns.
    if (!EdgeTimes(80 * rises[0] + 80, 80 * rises[1] + 80, 80 * half, t1, t2)) return false;
    if (Mask_ == 16) {
        // RZ levels come from the middle window only, above Bu and below Bl; other kinds take the
        // extreme occupied rows of the whole map.
        High = MeanValueIn(80 * middle, 80 * middle + 160, Global_.Bu, Rows - 1);
        Low = MeanValueIn(80 * middle, 80 * middle + 160, 1, Global_.Bl);
    } else {
        WholeLevels();
    }
    Period = t2 - t1;
    Edge = t1;
    return true;
}

bool TAutoScalePeriodSearch::DutyWindowSearch(int& code) {
    THistParams whole;
    whole.ComputeWhole(Hist_);
    // The threshold is a fifteenth of the band's hits: N = 30000 and BandShare 10 give 3000 / 15 =
    // 200.
    const std::uint64_t threshold =
        static_cast<std::uint64_t>(RoundHalfEven(static_cast<double>(whole.N) * Global_.BandShare / 100)) / 15;
    std::array<bool, WindowCount> occupied{};
    for (int w = 0; w < WindowCount; ++w)
        occupied[static_cast<std::size_t>(w)] = HitsIn(80 * w, 80 * w + 160, Global_.Bl, Global_.Bu) >= threshold;
    int rises[2] = {0, 0}, nr = 0, nf = 0;
    // Unlike the level search, every fall counts, even one before the first rise, so code 2 needs
    // two of each.
    for (int w = 1; w < WindowCount; ++w) {
        const bool was = occupied[static_cast<std::size_t>(w - 1)], is = occupied[static_cast<std::size_t>(w)];
        if (!was && is) {
            if (nr < 2) rises[nr] = w;
            ++nr;
        } else if (was && !is) {
            ++nf;
        }
    }
    code = nr == 0 && nf == 0 ? 0 : nr >= 2 && nf >= 2 ? 2 : 1;
    if (code != 2) return true;
    // The edges refined over a quarter of their spacing.
    const int spacing = rises[1] - rises[0];
    // With spacing 12, the half-width is 120, so the 240-column window is a quarter of the 960
    // columns between rises. Below spacing 8, the 80-column floor applies.
    const int halfWidth = std::max(80, 10 * spacing);
    double t1 = 0, t2 = 0;
    if (!EdgeTimes(80 * rises[0] + 80, 80 * rises[1] + 80, halfWidth, t1, t2)) return false;
    // These levels are means over all columns, above Bu and below Bl.
    High = MeanValueIn(0, 4000, Global_.Bu, Rows - 1);
    Low = MeanValueIn(0, 4000, 1, Global_.Bl);
    Period = t2 - t1;
    Edge = t1;
    return true;
}

}  // namespace vt
