#include "platform/sdl/present.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace escadrille::sdl {
namespace {

constexpr std::uint32_t Widen(std::uint8_t level) { return EightBitLevel(level); }

// One row of 320 indices into 32-bit pixels.
void ConvertRow(const std::uint8_t* indices, const ColourLookup& lookup, std::uint32_t* out) {
  // Eight indices per load: the table lookups are the whole cost.
  for (int x = 0; x < kScreenWidth; x += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, indices + x, sizeof eight);
    for (int i = 0; i < 8; ++i) {
      out[x + i] = lookup[eight & 0xFF];
      eight >>= 8;
    }
  }
}

Viewport Centred(int drawableWidth, int drawableHeight, int width, int height) {
  return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

// weight / 256 of b over a, red and blue in one multiply, green in another.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8);
  const std::uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8);
  return (redBlue & 0xFF00FFu) | (green & 0x00FF00u);
}

// Blend over two whole rows, a byte at a time in 16 bits, which compilers
// turn into vector multiplies. The same result as Blend: a channel's weighted
// sum stays below 2^16, and the fourth byte is 0 in every colour of a lookup.
void BlendRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weight,
               std::uint32_t* row, int width) {
  auto* out = reinterpret_cast<std::uint8_t*>(row);
  const auto* a = reinterpret_cast<const std::uint8_t*>(upper);
  const auto* b = reinterpret_cast<const std::uint8_t*>(lower);
  const auto keep = static_cast<std::uint16_t>(256 - weight);
  const auto take = static_cast<std::uint16_t>(weight);
  const auto bytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto sum = static_cast<std::uint16_t>(a[i] * keep + b[i] * take);
    out[i] = static_cast<std::uint8_t>(sum >> 8);
  }
}

// Scratch for the processor's sharp scaling: the two axes' samples (made
// again only when the picture's size changes), and the last two Screen rows
// scaled across (each Screen row is scaled across once, however many window
// rows show it).
// A stretch of window pixels, one cache line of them.
constexpr int kStretch = 16;
constexpr int kStretchWords = (kMaxSharpSize / kStretch + 63) / 64;
// Which stretches of a window row show a changed Screen pixel, one bit each.
struct StretchSet {
  std::uint64_t words[kStretchWords];
};

struct SharpScratch {
  AxisSample columns[kMaxSharpSize];
  AxisSample rows[kMaxSharpSize];
  int axesWidth, axesHeight;
  // The stretches of kStretch window pixels, counted from the picture's left
  // edge, that show Screen column c alone or blended with a neighbour:
  // firstStretch[c] to lastStretch[c].
  std::uint16_t firstStretch[kScreenWidth];
  std::uint16_t lastStretch[kScreenWidth];
  std::uint32_t scaledRows[2][kMaxSharpSize];
  int scaledSource[2];
};
SharpScratch scratch;

void PrepareAxes(int width, int height) {
  if (scratch.axesWidth == width && scratch.axesHeight == height) return;
  SharpAxis(kScreenWidth, width, scratch.columns);
  SharpAxis(kScreenHeight, height, scratch.rows);
  // Window pixel x shows Screen column columns[x].source, blended with the
  // next column when its weight is not 0.
  for (int column = 0; column < kScreenWidth; ++column) {
    scratch.firstStretch[column] = std::numeric_limits<std::uint16_t>::max();
    scratch.lastStretch[column] = 0;
  }
  for (int x = 0; x < width; ++x) {
    const AxisSample sample = scratch.columns[x];
    const auto stretch = static_cast<std::uint16_t>(x / kStretch);
    for (int column = sample.source; column <= sample.source + (sample.weight != 0); ++column) {
      scratch.firstStretch[column] = std::min(scratch.firstStretch[column], stretch);
      scratch.lastStretch[column] = std::max(scratch.lastStretch[column], stretch);
    }
  }
  scratch.axesWidth = width;
  scratch.axesHeight = height;
}

void ScaleRowAcross(const std::uint8_t* indices, const ColourLookup& lookup,
                    const AxisSample* columns, int width, std::uint32_t* out) {
  std::uint32_t colours[kScreenWidth];
  ConvertRow(indices, lookup, colours);
  if (width % kScreenWidth == 0) {
    // Whole factors blend nothing: each pixel repeated, without the samples.
    const int factor = width / kScreenWidth;
    // The window's default factor of 3: four colours make twelve pixels.
    if (factor == 3) {
#if defined(__SSE2__)
      for (int x = 0; x < kScreenWidth; x += 4, out += 12) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi32(four, 0x40));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_shuffle_epi32(four, 0xA5));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_shuffle_epi32(four, 0xFE));
      }
#else
      for (const std::uint32_t colour : colours) {
        out[0] = out[1] = out[2] = colour;
        out += 3;
      }
#endif
      return;
    }
    for (const std::uint32_t colour : colours) {
      for (int i = 0; i < factor; ++i) *out++ = colour;
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    const AxisSample column = columns[x];
    out[x] = column.weight == 0
                 ? colours[column.source]
                 : Blend(colours[column.source], colours[column.source + 1], column.weight);
  }
}

const std::uint32_t* ScaledRow(const std::uint8_t* screen, const ColourLookup& lookup, int width,
                               int source) {
  const int slot = source & 1;  // rows s and s + 1 never share a slot
  if (scratch.scaledSource[slot] != source) {
    ScaleRowAcross(screen + source * kScreenWidth, lookup, scratch.columns, width,
                   scratch.scaledRows[slot]);
    scratch.scaledSource[slot] = source;
  }
  return scratch.scaledRows[slot];
}

// Pictures too large for the scratch rows: nearest neighbour, each window
// pixel written once.
void ScaleNearest(const std::uint8_t* screen, const ColourLookup& lookup, std::uint8_t* row,
                  std::size_t pitch, Viewport picture) {
  std::uint32_t colours[kScreenWidth];
  for (int y = 0; y < picture.height; ++y, row += pitch) {
    ConvertRow(screen + y * kScreenHeight / picture.height * kScreenWidth, lookup, colours);
    auto* out = reinterpret_cast<std::uint32_t*>(row);
    for (int x = 0; x < picture.width; ++x) out[x] = colours[x * kScreenWidth / picture.width];
  }
}

}  // namespace

void BuildColourLookup(const DacColour (&dac)[256], ColourLookup& lookup) {
  for (int i = 0; i < 256; ++i) {
    lookup[i] = Widen(dac[i].red) << 16 | Widen(dac[i].green) << 8 | Widen(dac[i].blue);
  }
}

void ConvertScreen(const std::uint8_t* screen, const ColourLookup& lookup, void* pixels,
                   std::size_t pitch) {
  auto* row = static_cast<std::uint8_t*>(pixels);
  for (int y = 0; y < kScreenHeight; ++y, row += pitch, screen += kScreenWidth) {
    ConvertRow(screen, lookup, reinterpret_cast<std::uint32_t*>(row));
  }
}

Size DefaultWindowSize(Aspect aspect, int scale) {
  constexpr int kDefaultScale = 3;
  if (scale <= 0) scale = kDefaultScale;
  return {kScreenWidth * scale, (aspect == Aspect::fourThree ? 240 : kScreenHeight) * scale};
}

Viewport FitPicture(int drawableWidth, int drawableHeight, Aspect aspect, bool integerScaling) {
  const int unitWidth = kScreenWidth;
  const int unitHeight = aspect == Aspect::fourThree ? 240 : kScreenHeight;
  if (integerScaling) {
    const int factor = std::min(drawableWidth / unitWidth, drawableHeight / unitHeight);
    if (factor >= 1) {
      return Centred(drawableWidth, drawableHeight, unitWidth * factor, unitHeight * factor);
    }
  }
  // Compared as cross products, so that no rounding picks the wrong side.
  int width = drawableWidth, height = drawableHeight;
  if (drawableWidth * unitHeight > drawableHeight * unitWidth) {
    width = drawableHeight * unitWidth / unitHeight;
  } else {
    height = drawableWidth * unitHeight / unitWidth;
  }
  return Centred(drawableWidth, drawableHeight, width, height);
}

Viewport FitScreen(int windowWidth, int windowHeight) {
  return FitPicture(windowWidth, windowHeight, Aspect::square, false);
}

Size PrescaleFactors(Viewport picture) {
  Size factors{std::max(1, (picture.width + kScreenWidth - 1) / kScreenWidth),
               std::max(1, (picture.height + kScreenHeight - 1) / kScreenHeight)};
  while (factors.width * factors.height * kScreenWidth * kScreenHeight > kMaxPrescalePixels) {
    int& larger = factors.width >= factors.height ? factors.width : factors.height;
    --larger;
  }
  return factors;
}

void SharpAxis(int sourceSize, int destinationSize, AxisSample* samples) {
  // The texture enlarged by the whole factor `factor` has `texels` pixels on
  // this axis, at least as many as the window; window pixel d samples it at
  // (d + 0.5) * texels / destination - 0.5, computed doubled to stay whole.
  const int factor = std::max(1, (destinationSize + sourceSize - 1) / sourceSize);
  const std::int64_t texels = std::int64_t{sourceSize} * factor;
  const std::int64_t twiceDestination = 2 * std::int64_t{destinationSize};
  for (int d = 0; d < destinationSize; ++d) {
    const std::int64_t doubled = (2 * d + 1) * texels - destinationSize;
    const std::int64_t texel = std::max<std::int64_t>(0, doubled) / twiceDestination;
    const std::int64_t fraction = std::max<std::int64_t>(0, doubled) % twiceDestination;
    int source = static_cast<int>(texel / factor);
    int weight = 0;
    // Only the last texel of a source pixel blends with the next source pixel.
    if (texel % factor == factor - 1 && fraction != 0 && source + 1 < sourceSize) {
      weight = static_cast<int>((fraction * 256 + destinationSize) / twiceDestination);
      if (weight == 256) {
        ++source;
        weight = 0;
      }
    }
    samples[d] = {static_cast<std::uint16_t>(source), static_cast<std::uint16_t>(weight)};
  }
}

void ScaleScreen(const std::uint8_t* screen, const ColourLookup& lookup, void* pixels,
                 std::size_t pitch, Viewport picture) {
  if (picture.width <= 0 || picture.height <= 0) return;
  auto* row = static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(picture.y) * pitch +
              static_cast<std::size_t>(picture.x) * sizeof(std::uint32_t);
  if (picture.width > kMaxSharpSize || picture.height > kMaxSharpSize) {
    ScaleNearest(screen, lookup, row, pitch, picture);
    return;
  }
  PrepareAxes(picture.width, picture.height);
  scratch.scaledSource[0] = scratch.scaledSource[1] = -1;
  const auto rowBytes = static_cast<std::size_t>(picture.width) * sizeof(std::uint32_t);
  for (int y = 0; y < picture.height; ++y, row += pitch) {
    const AxisSample sample = scratch.rows[y];
    const std::uint32_t* upper = ScaledRow(screen, lookup, picture.width, sample.source);
    if (sample.weight == 0) {
      std::memcpy(row, upper, rowBytes);
      continue;
    }
    const std::uint32_t* lower = ScaledRow(screen, lookup, picture.width, sample.source + 1);
    BlendRows(upper, lower, sample.weight, reinterpret_cast<std::uint32_t*>(row), picture.width);
  }
}

namespace {

StretchSet changedStretches[kScreenHeight];

// The stretches that show a changed pixel of one Screen row.
void MarkColumn(int column, StretchSet& changed) {
  for (int stretch = scratch.firstStretch[column]; stretch <= scratch.lastStretch[column];
       ++stretch) {
    changed.words[stretch / 64] |= std::uint64_t{1} << (stretch % 64);
  }
}

// One stretch into the window. The window's lines are not in this core's
// cache (the display server read them last): a whole aligned line is
// streamed past the cache, so the line is not first fetched to be overwritten.
void WriteStretch(const std::uint32_t* pixels, std::uint32_t* out) {
#if defined(__SSE2__)
  if (reinterpret_cast<std::uintptr_t>(out) % 16 == 0) {
    auto* lanes = reinterpret_cast<__m128i*>(out);
    for (int i = 0; i < kStretch / 4; ++i) {
      _mm_stream_si128(lanes + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels) + i));
    }
    return;
  }
#endif
  std::memcpy(out, pixels, kStretch * sizeof(std::uint32_t));
}

void FindChangedStretches(const std::uint8_t* row, const std::uint8_t* previous,
                          StretchSet& changed) {
  changed = {};
#if defined(__SSE2__)
  // Sixteen columns compared at once, a bit for each that differs.
  for (int x = 0; x < kScreenWidth; x += 16) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + x));
    auto differing =
        static_cast<std::uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(now, before)) & 0xFFFF);
    for (; differing != 0; differing &= differing - 1) {
      MarkColumn(x + std::countr_zero(differing), changed);
    }
  }
#else
  for (int x = 0; x < kScreenWidth; ++x) {
    if (row[x] != previous[x]) MarkColumn(x, changed);
  }
#endif
}

}  // namespace

Viewport ScaleScreenChanges(const std::uint8_t* screen, const std::uint8_t* previous,
                            const ColourLookup& lookup, void* pixels, std::size_t pitch,
                            Viewport picture) {
  if (picture.width <= 0 || picture.height <= 0) return {picture.x, picture.y, 0, 0};
  if (picture.width > kMaxSharpSize || picture.height > kMaxSharpSize) {
    ScaleScreen(screen, lookup, pixels, pitch, picture);
    return picture;
  }
  PrepareAxes(picture.width, picture.height);
  for (int y = 0; y < kScreenHeight; ++y) {
    FindChangedStretches(screen + y * kScreenWidth, previous + y * kScreenWidth,
                         changedStretches[y]);
  }
  scratch.scaledSource[0] = scratch.scaledSource[1] = -1;
  const int stretches = (picture.width + kStretch - 1) / kStretch;
  int left = stretches, right = 0, top = picture.height, bottom = 0;
  auto* row = static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(picture.y) * pitch +
              static_cast<std::size_t>(picture.x) * sizeof(std::uint32_t);
  const auto changedIn = [&](int y) {
    const AxisSample sample = scratch.rows[y];
    StretchSet changed = changedStretches[sample.source];
    if (sample.weight != 0) {
      for (int word = 0; word < kStretchWords; ++word) {
        changed.words[word] |= changedStretches[sample.source + 1].words[word];
      }
    }
    return changed;
  };
  for (int y = 0; y < picture.height; ++y, row += pitch) {
    const AxisSample sample = scratch.rows[y];
    const StretchSet changed = changedIn(y);
    const std::uint32_t* upper = nullptr;
    const std::uint32_t* lower = nullptr;
    auto* out = reinterpret_cast<std::uint32_t*>(row);
    for (int word = 0; word < kStretchWords; ++word) {
      for (std::uint64_t bits = changed.words[word]; bits != 0; bits &= bits - 1) {
        const int stretch = word * 64 + std::countr_zero(bits);
        const int from = stretch * kStretch;
        const int count = std::min(kStretch, picture.width - from);
        if (upper == nullptr) {
          upper = ScaledRow(screen, lookup, picture.width, sample.source);
          if (sample.weight != 0) {
            lower = ScaledRow(screen, lookup, picture.width, sample.source + 1);
          }
        }
        if (count == kStretch) {
          std::uint32_t blended[kStretch];
          const std::uint32_t* stretchPixels = upper + from;
          if (lower != nullptr) {
            BlendRows(upper + from, lower + from, sample.weight, blended, kStretch);
            stretchPixels = blended;
          }
          WriteStretch(stretchPixels, out + from);
        } else if (lower == nullptr) {
          std::memcpy(out + from, upper + from, static_cast<std::size_t>(count) * 4);
        } else {
          BlendRows(upper + from, lower + from, sample.weight, out + from, count);
        }
        left = std::min(left, stretch);
        right = std::max(right, stretch + 1);
        top = std::min(top, y);
        bottom = y + 1;
      }
    }
  }
#if defined(__SSE2__)
  _mm_sfence();  // the display server reads what the streaming stores wrote
#endif
  if (right <= left) return {picture.x, picture.y, 0, 0};
  const int x = left * kStretch;
  return {picture.x + x, picture.y + top, std::min(right * kStretch, picture.width) - x,
          bottom - top};
}

}  // namespace escadrille::sdl
