// SPDX-License-Identifier: MIT
#include "sound/beat_detection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/frame_rate.h"
#include "platform/refusal.h"
#include "sound/hit_analysis.h"
#include "sound/texts.h"

// The library hears where hits begin to within a hop and guesses a tempo,
// which may be a level up or down from the beat (half or double time) and is
// not exact enough to grid a loop by. So the estimate is worked out from the
// hits themselves: each hit is placed to the frame by the rise of its
// energy; a beat period is fitted through every hit that falls on the grid,
// over the whole loop (the least-squares line through beat number and
// frame), which pins the tempo down far below a frame per beat; and the level
// that is the beat is chosen from how loud the hits on alternate grid points
// are: off-beats and subdivisions are quieter than the beats. The first
// downbeat is the beat at the first hit, or the one before it when the kick
// drum plainly falls on the other beats (the downbeat itself missing).

namespace {

constexpr double kRate = kFramesPerSecond;
constexpr double kMinBpm = 50, kMaxBpm = 200; // the beat lies in this range
constexpr double kFinestBpm = 480;            // the finest subdivision tried
constexpr std::size_t kMinHits = 3;

// A hit as the refinement sees it.
struct CHit {
    double frame;    // where it begins
    double strength; // how loud its start is (RMS rise over 20 ms)
    double low;      // how much of it is below about 150 Hz (kick drums)
};

// Beat k lies at phase + k * period.
struct CGrid {
    double period = 0;
    double phase = 0;

    double Index(double frame) const { return std::round((frame - phase) / period); }
    double At(double k) const { return phase + k * period; }
    double Residual(double frame) const { return frame - At(Index(frame)); }
};

std::vector<float> Mono(std::span<const std::int16_t> frames)
{
    std::vector<float> mono(frames.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = float((double(frames[2 * i]) + double(frames[2 * i + 1])) / 65536.0);
    return mono;
}

double EnergyOf(std::span<const float> mono, std::int64_t from, std::int64_t to)
{
    from = std::clamp<std::int64_t>(from, 0, std::int64_t(mono.size()));
    to = std::clamp<std::int64_t>(to, from, std::int64_t(mono.size()));
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i)
        sum += double(mono[std::size_t(i)]) * double(mono[std::size_t(i)]);
    return sum;
}

// The frame near rough where a hit begins: where the energy of the 1.5 ms
// after it rises most over that of the 6 ms before it, measured on the
// change from frame to frame, so that the swell of a low tone still ringing
// (a kick's) does not pass for the start of what is struck over it.
std::int64_t AttackNear(std::span<const float> mono, std::int64_t rough)
{
    constexpr std::int64_t kAfter = 64, kBefore = 256, kEarlier = 1024, kLater = 768;
    const std::int64_t size = std::int64_t(mono.size());
    const std::int64_t from = std::max<std::int64_t>(rough - kEarlier, 0);
    const std::int64_t to = std::min(rough + kLater, size - 1);
    if (to <= from) return std::clamp<std::int64_t>(rough, 0, std::max<std::int64_t>(size - 1, 0));
    // Running sums of squares from kBefore before the first candidate.
    const std::int64_t base = std::max<std::int64_t>(from - kBefore, 0);
    const std::int64_t end = std::min(to + kAfter, size);
    std::vector<double> sums(std::size_t(end - base + 1), 0.0);
    for (std::int64_t i = base; i < end; ++i) {
        const double v = double(mono[std::size_t(i)]) - (i > 0 ? double(mono[std::size_t(i - 1)]) : 0.0);
        sums[std::size_t(i - base + 1)] = sums[std::size_t(i - base)] + v * v;
    }
    const auto sum = [&](std::int64_t a, std::int64_t b) {
        a = std::clamp(a, base, end), b = std::clamp(b, base, end);
        return sums[std::size_t(b - base)] - sums[std::size_t(a - base)];
    };
    constexpr double kFloor = 1e-9; // about -90 dB a sample: silence
    std::int64_t best = from;
    double bestRatio = -1;
    for (std::int64_t i = from; i <= to; ++i) {
        const double after = sum(i, i + kAfter) / double(kAfter);
        const double before = sum(i - kBefore, i) / double(kBefore);
        const double ratio = (after + kFloor) / (before + kFloor);
        if (ratio > bestRatio) bestRatio = ratio, best = i;
    }
    return best;
}

// The RMS of the part below about 150 Hz of the 60 ms from frame on: two
// one-pole low-passes, started 10 ms early so that they have settled.
double LowPartAt(std::span<const float> mono, std::int64_t frame)
{
    constexpr std::int64_t kLead = 441, kLength = 2646;
    const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * 150.0 / kRate);
    double y1 = 0, y2 = 0, sum = 0;
    const std::int64_t size = std::int64_t(mono.size());
    for (std::int64_t i = std::max<std::int64_t>(frame - kLead, 0); i < std::min(frame + kLength, size);
         ++i) {
        y1 += a * (mono[std::size_t(i)] - y1);
        y2 += a * (y1 - y2);
        if (i >= frame) sum += y2 * y2;
    }
    return std::sqrt(sum / double(kLength));
}

std::vector<CHit> HitsOf(std::span<const float> mono, const std::vector<std::int64_t>& rough)
{
    constexpr std::int64_t kStrengthWindow = 882; // 20 ms
    std::vector<std::int64_t> frames;
    for (std::int64_t r : rough)
        frames.push_back(AttackNear(mono, r));
    std::sort(frames.begin(), frames.end());
    std::vector<CHit> hits;
    for (std::int64_t f : frames) {
        const double after = EnergyOf(mono, f, f + kStrengthWindow);
        const double before = EnergyOf(mono, f - kStrengthWindow, f);
        const CHit hit{double(f), std::sqrt(std::max(0.0, after - before) / double(kStrengthWindow)),
                       LowPartAt(mono, f)};
        // Two reports of one hit (a kick and a hi-hat struck together, a
        // flam): the first frame, the louder measures.
        constexpr double kSameHit = 882; // 20 ms
        if (!hits.empty() && hit.frame - hits.back().frame < kSameHit) {
            hits.back().strength = std::max(hits.back().strength, hit.strength);
            hits.back().low = std::max(hits.back().low, hit.low);
            continue;
        }
        // A hit struck over a louder one still ringing may not raise the
        // level: it is listed, and weighs nothing in the fits.
        hits.push_back(hit);
    }
    return hits;
}

// How far from a grid point a hit may lie and still be on it.
double Tolerance(double period, double share, double ms)
{
    return std::min(period * share, ms * kRate / 1000.0);
}

// The phase that puts the most (loudness-weighted) hits near grid points of
// this period, tried at the loudest hits.
double BestPhase(const std::vector<CHit>& hits, double period)
{
    std::vector<const CHit*> anchors;
    for (const CHit& h : hits)
        anchors.push_back(&h);
    constexpr std::size_t kAnchors = 64;
    if (anchors.size() > kAnchors) {
        std::partial_sort(anchors.begin(), anchors.begin() + kAnchors, anchors.end(),
                          [](const CHit* a, const CHit* b) { return a->strength > b->strength; });
        anchors.resize(kAnchors);
    }
    const double tolerance = Tolerance(period, 0.1, 30);
    double bestPhase = hits.front().frame, bestScore = -1;
    for (const CHit* anchor : anchors) {
        const CGrid grid{period, anchor->frame};
        double score = 0;
        for (const CHit& h : hits)
            score += h.strength * std::max(0.0, 1.0 - std::abs(grid.Residual(h.frame)) / tolerance);
        if (score > bestScore) bestScore = score, bestPhase = anchor->frame;
    }
    return bestPhase;
}

// The least-squares line through (beat number, frame) of the hits near the
// grid, loudness weighted, tightened in steps; the grid as it was when too
// few beats are hit to draw one. It starts with the eight beats either side
// of the phase and takes in twice as many each round, so that a period that
// is a little off at first never counts a hit far away to the wrong beat.
CGrid Fit(const std::vector<CHit>& hits, CGrid grid)
{
    for (double span = 8;; span *= 2) {
        for (const auto& [share, ms] : {std::pair{0.1, 30.0}, {0.06, 20.0}, {0.04, 12.0}}) {
            const double tolerance = Tolerance(grid.period, share, ms);
            const double reach = span * grid.period;
            double w = 0, wk = 0, wt = 0;
            std::vector<std::pair<double, const CHit*>> near;
            for (const CHit& h : hits)
                if (std::abs(h.frame - grid.phase) <= reach &&
                    std::abs(grid.Residual(h.frame)) <= tolerance) {
                    const double k = grid.Index(h.frame);
                    near.emplace_back(k, &h);
                    w += h.strength, wk += h.strength * k, wt += h.strength * h.frame;
                }
            if (w <= 0) return grid;
            const double kMean = wk / w, tMean = wt / w;
            double skk = 0, skt = 0;
            for (const auto& [k, h] : near) {
                skk += h->strength * (k - kMean) * (k - kMean);
                skt += h->strength * (k - kMean) * (h->frame - tMean);
            }
            if (skk <= 0) continue; // all on one beat so far
            const double period = skt / skk;
            if (!(period > grid.period * 0.9 && period < grid.period * 1.1)) return grid;
            grid.period = period;
            grid.phase = tMean - kMean * period;
        }
        if (grid.phase - span * grid.period <= hits.front().frame &&
            grid.phase + span * grid.period >= hits.back().frame)
            return grid;
    }
}

// For each grid point from the first hit to the last, the loudness (or the
// low part) of the loudest hit on it; 0 where none is.
template <typename Measure>
std::vector<double> PointStrengths(const std::vector<CHit>& hits, const CGrid& grid, Measure measure,
                                   double& firstIndex)
{
    const double tolerance = Tolerance(grid.period, 0.06, 20);
    firstIndex = grid.Index(hits.front().frame);
    const double lastIndex = grid.Index(hits.back().frame);
    std::vector<double> points(std::size_t(std::max(0.0, lastIndex - firstIndex) + 1), 0.0);
    for (const CHit& h : hits)
        if (std::abs(grid.Residual(h.frame)) <= tolerance) {
            auto& p = points[std::size_t(grid.Index(h.frame) - firstIndex)];
            p = std::max(p, measure(h));
        }
    return points;
}

// The mean of the points with even and with odd index (counted from phase).
std::pair<double, double> EvenAndOdd(const std::vector<double>& points, double firstIndex)
{
    double sums[2] = {0, 0};
    int counts[2] = {0, 0};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int parity = int(std::abs(std::fmod(firstIndex + double(i), 2.0)));
        sums[parity] += points[i], ++counts[parity];
    }
    return {counts[0] ? sums[0] / counts[0] : 0.0, counts[1] ? sums[1] / counts[1] : 0.0};
}

double BpmOf(double period)
{
    return 60.0 * kRate / period;
}

// From a grid at any level to the beat: down to the finest subdivision, then
// up a level (doubling the period) while the points in between are clearly
// quieter than those kept, or the tempo is too fast for a beat.
CGrid BeatLevel(const std::vector<CHit>& hits, CGrid grid)
{
    while (BpmOf(grid.period / 2) <= kFinestBpm)
        grid.period /= 2;
    grid = Fit(hits, grid);
    constexpr double kQuieter = 0.5;
    while (BpmOf(grid.period * 2) >= kMinBpm) {
        double firstIndex = 0;
        const auto points = PointStrengths(
            hits, grid, [](const CHit& h) { return h.strength; }, firstIndex);
        const auto [even, odd] = EvenAndOdd(points, firstIndex);
        const bool tooFast = BpmOf(grid.period) > kMaxBpm;
        if (!tooFast && std::min(even, odd) >= kQuieter * std::max(even, odd)) break;
        if (odd > even) grid.phase += grid.period;
        grid.period *= 2;
        grid = Fit(hits, grid);
    }
    return grid;
}

// The loudness-weighted share of hits on the beats or on their halves,
// thirds or quarters.
double Confidence(const std::vector<CHit>& hits, const CGrid& grid)
{
    double on = 0, all = 0;
    for (const CHit& h : hits) {
        all += h.strength;
        for (double parts : {4.0, 3.0}) {
            const CGrid sub{grid.period / parts, grid.phase};
            if (std::abs(sub.Residual(h.frame)) <= Tolerance(sub.period, 0.15, 15)) {
                on += h.strength;
                break;
            }
        }
    }
    return all > 0 ? on / all : 0.0;
}

// The first downbeat: the beat at or before the first hit, or the one before
// that when the low part (the kick drum) falls on the beats of the other
// parity, and never before the recording begins.
double FirstDownbeat(const std::vector<CHit>& hits, const CGrid& grid)
{
    const double tolerance = Tolerance(grid.period, 0.06, 20);
    double k = std::floor((hits.front().frame + tolerance - grid.phase) / grid.period);
    double firstIndex = 0;
    const auto points = PointStrengths(
        hits, grid, [](const CHit& h) { return h.low; }, firstIndex);
    const auto [even, odd] = EvenAndOdd(points, firstIndex);
    constexpr double kClearly = 0.5;
    if (std::min(even, odd) < kClearly * std::max(even, odd)) {
        const int parity = even >= odd ? 0 : 1;
        if (int(std::abs(std::fmod(k, 2.0))) != parity) k -= 1;
        if (grid.At(k) < -tolerance) k += 2;
    }
    double beat = std::max(0.0, grid.At(k));
    // The hit that begins the beat, if one does.
    constexpr double kOnTheHit = 441; // 10 ms
    double nearest = kOnTheHit + 1;
    for (const CHit& h : hits)
        if (std::abs(h.frame - beat) < std::abs(nearest)) nearest = h.frame - beat;
    if (std::abs(nearest) <= kOnTheHit) beat += nearest;
    return beat;
}

} // namespace

bool BeatDetectionAvailable()
{
    return HitAnalysisAvailable();
}

CBeatEstimate DetectBeats(std::span<const std::int16_t> frames)
{
    const std::vector<float> mono = Mono(frames);
    const CHeardHits heard = HearHits(mono);
    const std::vector<CHit> hits = HitsOf(mono, heard.onsets);
    const auto heardHits =
        std::count_if(hits.begin(), hits.end(), [](const CHit& h) { return h.strength > 0; });
    if (std::size_t(heardHits) < kMinHits) throw CRefusal(kNoBeatText);

    CGrid grid;
    if (heard.bpm > 0) {
        grid.period = 60.0 * kRate / heard.bpm;
    } else {
        // No tempo from the library: the median time between hits, which is
        // a level of the grid that BeatLevel moves from.
        std::vector<double> gaps;
        for (std::size_t i = 1; i < hits.size(); ++i)
            gaps.push_back(hits[i].frame - hits[i - 1].frame);
        std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
        grid.period = gaps[gaps.size() / 2];
    }
    if (!(grid.period >= 1)) throw CRefusal(kNoBeatText);
    grid.phase = BestPhase(hits, grid.period);
    grid = BeatLevel(hits, Fit(hits, grid));

    CBeatEstimate estimate;
    estimate.beatLength = grid.period;
    estimate.bpm = BpmOf(grid.period);
    estimate.confidence = Confidence(hits, grid);
    estimate.firstBeat = std::llround(FirstDownbeat(hits, grid));
    for (const CHit& h : hits)
        estimate.onsets.push_back(std::llround(h.frame));
    return estimate;
}

std::optional<CBeatMarks> PlaceBeatMarks(const CBeatEstimate& estimate, std::int64_t lastFrame,
                                         std::int32_t maxBeats)
{
    const std::int64_t beat = std::llround(estimate.beatLength);
    if (beat < 1 || maxBeats < 1 || estimate.firstBeat >= lastFrame) return std::nullopt;
    const std::int64_t beats = std::min<std::int64_t>(maxBeats, (lastFrame - estimate.firstBeat) / beat);
    if (beats < 1) return std::nullopt;
    CBeatMarks marks{estimate.firstBeat, estimate.firstBeat + beats * beat, std::int32_t(beats)};
    // A hit at most beats - 1 frames on still gives the same frames per beat.
    const auto hit = std::lower_bound(estimate.onsets.begin(), estimate.onsets.end(), marks.end);
    if (hit != estimate.onsets.end() && *hit < marks.end + beats && *hit <= lastFrame) marks.end = *hit;
    return marks;
}

std::int64_t SnapToOnsetOrZeroCrossing(std::span<const std::int16_t> frames,
                                       std::span<const std::int64_t> onsets, std::int64_t frame,
                                       std::int64_t reach)
{
    const auto hit = std::lower_bound(onsets.begin(), onsets.end(), frame);
    std::int64_t nearest = -1;
    if (hit != onsets.end()) nearest = *hit;
    if (hit != onsets.begin() && (nearest < 0 || frame - *(hit - 1) <= nearest - frame)) nearest = *(hit - 1);
    if (nearest >= 0 && std::abs(nearest - frame) <= reach) return nearest;

    const std::int64_t count = std::int64_t(frames.size() / 2);
    const auto sum = [&](std::int64_t i) {
        return std::int32_t(frames[std::size_t(2 * i)]) + std::int32_t(frames[std::size_t(2 * i + 1)]);
    };
    // A crossing between frames i - 1 and i: the one of the two nearer zero.
    const auto crossing = [&](std::int64_t i) -> std::int64_t {
        if (i < 1 || i >= count) return -1;
        const std::int32_t a = sum(i - 1), b = sum(i);
        if (b == 0) return i;
        if ((a < 0) == (b < 0) && a != 0) return -1;
        return std::abs(a) < std::abs(b) ? i - 1 : i;
    };
    for (std::int64_t d = 0; d <= reach; ++d) {
        if (const std::int64_t at = crossing(frame - d); at >= 0) return at;
        if (const std::int64_t at = crossing(frame + d + 1); at >= 0) return at;
    }
    return frame;
}
