/*
 * Reduces an 8-bit picture to a palette of at most kMaxPaletteColors entries and one index per
 * pixel. quantize counts each distinct colour and reserves entries for the listed exact colours
 * the picture uses. It fills the remaining room with the other colours as they are, or, when they
 * do not fit, with the count-weighted means of the boxes medianCut splits them into. Each distinct
 * colour is then mapped once to its nearest entry, and every pixel takes its colour's index
 * through a binary search.
 */
#include "palette.h"

#include <algorithm>
#include <array>

namespace orbitone::artwork {
namespace {

struct ColorCount {
    std::uint32_t color;
    std::uint64_t count;
};

// Channel 0 is red (bits 16 to 23), 1 green and 2 blue, as in 0xRRGGBB.
std::int32_t channel(std::uint32_t color, int c) { return std::int32_t((color >> (16 - 8 * c)) & 0xFF); }

// A box of the median cut: a run of the colour list.
struct Box {
    // Half-open: indices begin to end - 1 of the colour list, which medianCut reorders only within
    // the run.
    std::size_t begin, end;
};

struct BoxStats {
    std::uint64_t population = 0;
    int widest = 0;           // channel with the largest range
    std::int32_t range = 0;   // that range
};

BoxStats statsOf(const std::vector<ColorCount>& colors, Box box) {
    std::array<std::int32_t, 3> lo{255, 255, 255}, hi{0, 0, 0};
    BoxStats s;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        s.population += colors[i].count;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], channel(colors[i].color, c));
            hi[c] = std::max(hi[c], channel(colors[i].color, c));
        }
    }
    // The comparison is strict, so on equal ranges the lower channel wins; a box of one colour
    // keeps range 0 and widest 0.
    for (int c = 0; c < 3; ++c)
        if (hi[c] - lo[c] > s.range) {
            s.range = hi[c] - lo[c];
            s.widest = c;
        }
    return s;
}

// Splits boxes until there are `wanted` of them or none can be split: each time the box
// with the largest range times population, at the population's median along its widest
// channel.
std::vector<Box> medianCut(std::vector<ColorCount>& colors, std::size_t wanted) {
    std::vector<Box> boxes;
    if (colors.empty() || wanted == 0) return boxes;
    boxes.push_back({0, colors.size()});
    while (boxes.size() < wanted) {
        std::size_t pick = boxes.size();
        std::uint64_t best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // A box of one colour cannot be split. Boxes of two or more distinct colours differ in
            // some channel and hold a positive population, so their score is above zero.
            if (boxes[i].end - boxes[i].begin < 2) continue;
            const BoxStats s = statsOf(colors, boxes[i]);
            const std::uint64_t score = std::uint64_t(s.range) * s.population;
            if (score > best) {
                best = score;
                pick = i;
            }
        }
        // Every box holds a single colour, so fewer boxes than wanted are returned.
        if (pick == boxes.size()) break;
        const Box box = boxes[pick];
        const BoxStats s = statsOf(colors, box);
        const int c = s.widest;
        // Breaking ties on the whole colour makes the order, and so the cut, the same on every
        // run.
        std::sort(colors.begin() + std::ptrdiff_t(box.begin), colors.begin() + std::ptrdiff_t(box.end),
                  [c](const ColorCount& a, const ColorCount& b) {
                      const std::int32_t ka = channel(a.color, c), kb = channel(b.color, c);
                      return ka != kb ? ka < kb : a.color < b.color;
                  });
        std::uint64_t running = 0;
        std::size_t cut = box.begin + 1;
        // Stopping before end - 1 keeps at least one colour on each side. Example: counts 1, 1, 10
        // give population 12; running reaches 1, then 2, never half, so the cut falls at begin + 2
        // and the heavy colour stands alone.
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += colors[i].count;
            cut = i + 1;
            if (running * 2 >= s.population) break;
        }
        boxes[pick] = {box.begin, cut};
        boxes.push_back({cut, box.end});
    }
    return boxes;
}

std::uint32_t meanOf(const std::vector<ColorCount>& colors, Box box) {
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t n = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t(channel(colors[i].color, c)) * colors[i].count;
        n += colors[i].count;
    }
    std::uint32_t out = 0;
    // This is the count-weighted mean, rounded half up by adding n / 2. Boxes are never empty, so
    // n is positive.
    for (int c = 0; c < 3; ++c) out = out << 8 | std::uint32_t((sum[c] + n / 2) / n);
    return out;
}

std::uint8_t nearest(const std::vector<std::uint32_t>& palette, std::uint32_t color) {
    std::size_t best = 0;
    std::int64_t bestDistance = INT64_MAX;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        std::int64_t d = 0;
        for (int c = 0; c < 3; ++c) {
            const std::int64_t e = channel(palette[i], c) - channel(color, c);
            d += e * e;
        }
        // The comparison is strict, so on equal distance the earlier entry wins; an exact colour,
        // placed first, maps to itself.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return std::uint8_t(best);
}

}  // namespace

IndexedImage quantize(const RgbImage& image, const std::vector<std::uint32_t>& exact) {
    // 1. The picture's colours with their counts, in colour order.
    std::vector<std::uint32_t> sorted = image.pixels;
    std::sort(sorted.begin(), sorted.end());
    std::vector<ColorCount> used;
    for (std::uint32_t c : sorted) {
        if (!used.empty() && used.back().color == c)
            ++used.back().count;
        else
            used.push_back({c, 1});
    }

    // 2. The exact colours the picture uses come first; the rest go to the median cut.
    std::vector<std::uint32_t> palette;
    std::vector<ColorCount> rest;
    std::vector<std::uint32_t> keep = exact;
    std::sort(keep.begin(), keep.end());
    for (const ColorCount& cc : used) {
        // The + 1 keeps at least one entry for the other colours even when every exact colour is
        // used.
        if (std::binary_search(keep.begin(), keep.end(), cc.color) &&
            palette.size() + 1 < kMaxPaletteColors)
            palette.push_back(cc.color);
        else
            rest.push_back(cc);
    }
    const std::size_t room = kMaxPaletteColors - palette.size();
    if (rest.size() <= room) {
        for (const ColorCount& cc : rest) palette.push_back(cc.color);
    } else {
        // medianCut sorts rest within each box, and meanOf reads the boxes of that reordered list.
        for (const Box& box : medianCut(rest, room)) palette.push_back(meanOf(rest, box));
    }

    // 3. Each colour's entry, then each pixel's.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> lookup;
    lookup.reserve(used.size());
    // used is sorted by colour, so lookup is too, which the lower_bound below relies on.
    for (const ColorCount& cc : used) lookup.emplace_back(cc.color, nearest(palette, cc.color));
    IndexedImage out{image.width, image.height, std::vector<std::uint8_t>(image.pixels.size()),
                     palette};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Every pixel's colour is in used, so the search always lands on its own entry.
        const auto it = std::lower_bound(
            lookup.begin(), lookup.end(), image.pixels[i],
            [](const std::pair<std::uint32_t, std::uint8_t>& e, std::uint32_t c) { return e.first < c; });
        out.indices[i] = it->second;
    }
    return out;
}

}  // namespace orbitone::artwork
