#include "render/rasteriser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

// CH_PORTABLE_PIXELS builds the plain loops on x86 too, so that they are compiled and checked there.
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(CH_PORTABLE_PIXELS)
#include <emmintrin.h>
#define CH_RASTERISER_SSE2 1
#endif

#include "base/memory.h"
#include "formats/images.h"
#include "graphics/canvas.h"
#include "pixels/image.h"
#include "render/camera.h"
#include "render/texel_runs.h"

namespace ch {
namespace {

// The fixed-point values behave like the 32-bit registers they stand for: they wrap instead of overflowing,
// so damaged or extreme vertices give a wrong picture but never undefined behaviour.
int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t mul32(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t fixed16(int32_t a) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << 16);
}

// The 64-bit helpers of the floor set-up, wrapping for the same reason.
int64_t add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t mul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t shl64(int64_t a, int s) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) << s);
}
// Truncating division; a zero divisor gives 0 and the one quotient that does not fit wraps.
int64_t div64(int64_t a, int64_t b) {
    if (b == 0) {
        return 0;
    }
    if (b == -1) {
        return sub64(0, a);
    }
    return truncatedQuotient(a, b);
}

// div64(a, b) and div64(c, b) at once: where both dividends are small enough for truncatedQuotient's double
// division, the two share one packed division, whose lanes round exactly as the single one does.
std::pair<int64_t, int64_t> div64Pair(int64_t a, int64_t c, int64_t b) {
#ifdef CH_RASTERISER_SSE2
    if (b != 0 && b != -1 && exactAsDouble(a) && exactAsDouble(c)) {
        const __m128d q = _mm_div_pd(_mm_set_pd(static_cast<double>(c), static_cast<double>(a)),
                                     _mm_set1_pd(static_cast<double>(b)));
        return {static_cast<int64_t>(_mm_cvtsd_f64(q)),
                static_cast<int64_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(q, q)))};
    }
#endif
    return {div64(a, b), div64(c, b)};
}

// Division rounding down, for a positive divisor.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The channel masks of litPixel and the halving mask of blending for one pixel format.
struct ChannelMasks {
    uint32_t outer;  // red and blue (with the spare top bit in 5-5-5)
    uint32_t green;
    uint32_t half;
};

ChannelMasks masksFor(PixelFormat format) {
    if (format == PixelFormat::Rgb565) {
        return {0xF81F, 0x07E0, 0x7BEF};
    }
    return {0xFC1F, 0x03E0, 0x3DEF};
}

inline uint16_t lightTexel(uint32_t t, uint32_t level, const ChannelMasks& m) {
    return static_cast<uint16_t>(((((t & m.outer) * level) >> 5) & m.outer) |
                                 ((((t & m.green) * level) >> 5) & m.green));
}

inline uint16_t blendTexel(uint32_t t, uint32_t b, uint32_t half) {
    const uint32_t h = (t >> 1) & half;
    return static_cast<uint16_t>((((((b >> 1) & half) + h) >> 1) & half) + h);
}

// Texel sources of one screen column (the texel column is fixed, v selects the row).
struct RowOrder {  // ordinary pictures, v known to stay inside the picture
    const uint16_t* column;
    int32_t width;
    uint16_t operator()(uint32_t v) const { return column[static_cast<ptrdiff_t>(v >> 16) * width]; }
};
struct RowOrderClamped {  // ordinary pictures whose v leaves the picture: rows are clamped
    const uint16_t* column;
    int32_t width;
    int32_t lastRow;
    uint16_t operator()(uint32_t v) const {
        const int32_t row = std::clamp(static_cast<int32_t>(v) >> 16, 0, lastRow);
        return column[static_cast<ptrdiff_t>(row) * width];
    }
};
template <uint32_t Side>
struct ColumnOrder {  // square textures stored a texture column per row, repeating vertically
    const uint16_t* column;
    uint16_t operator()(uint32_t v) const { return column[(v >> 16) & (Side - 1)]; }
};

// Where a column writes: the first pixel and the pitch, addressed by offset so that nothing points past
// the buffers after the last row.
struct ColumnTarget {
    uint16_t* pixels;
    ptrdiff_t pitch;
    int32_t rows;
};

template <bool FullLight, typename Fetch>
void opaqueRun(const ColumnTarget& to, uint32_t v, uint32_t step, Fetch fetch, uint32_t level,
               const ChannelMasks& m) {
    ptrdiff_t at = 0;
    for (int32_t i = 0; i < to.rows; ++i) {
        const uint32_t t = fetch(v);
        to.pixels[at] = FullLight ? static_cast<uint16_t>(t) : lightTexel(t, level, m);
        at += to.pitch;
        v += step;
    }
}

// Transparent and blended columns: texel 0 is skipped, and a texel is drawn only where nothing nearer was
// drawn; the depth entry moves on after every second row.
template <bool Blend, bool FullLight, typename Fetch>
void seeThroughRun(const ColumnTarget& to, uint16_t* depth, ptrdiff_t depthPitch, uint16_t d, uint32_t v,
                   uint32_t step, Fetch fetch, uint32_t level, const ChannelMasks& m) {
    ptrdiff_t at = 0;
    ptrdiff_t entry = 0;
    for (int32_t i = 0; i < to.rows; ++i) {
        const uint32_t t = fetch(v);
        if (t != 0 && depth[entry] >= d) {
            depth[entry] = d;
            const uint16_t lit = FullLight ? static_cast<uint16_t>(t) : lightTexel(t, level, m);
            to.pixels[at] = Blend ? blendTexel(lit, to.pixels[at], m.half) : lit;
        }
        at += to.pitch;
        v += step;
        entry += (i & 1) * depthPitch;
    }
}

template <bool Blend, typename Fetch>
void seeThroughColumn(const ColumnTarget& to, uint16_t* depth, ptrdiff_t depthPitch, uint16_t d, uint32_t v,
                      uint32_t step, Fetch fetch, uint32_t level, const ChannelMasks& m) {
    if (level == kFullLight) {
        seeThroughRun<Blend, true>(to, depth, depthPitch, d, v, step, fetch, level, m);
    } else {
        seeThroughRun<Blend, false>(to, depth, depthPitch, d, v, step, fetch, level, m);
    }
}

// A column written contiguously is fetched at full light and then lit in place, eight texels at a time.
template <typename Fetch>
void opaqueColumn(const ColumnTarget& to, uint32_t v, uint32_t step, Fetch fetch, uint32_t level,
                  const ChannelMasks& m) {
    if (level == kFullLight) {
        opaqueRun<true>(to, v, step, fetch, level, m);
    } else if (to.pitch == 1) {
        opaqueRun<true>(to, v, step, fetch, level, m);
        lightTexels(to.pixels, to.rows, level, m.outer, m.green);
    } else {
        opaqueRun<false>(to, v, step, fetch, level, m);
    }
}

// A short run of texels copied: for the few dozen a column shows, a call to the library's copy costs more
// than the copy. Eight at a time, the last eight ending at the run's end; shorter runs by pieces of four, two
// and one.
void copyTexels(uint16_t* to, const uint16_t* from, uint32_t n) {
    if (n >= 8) {
        for (uint32_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(to + i, from + i, 16);
        }
        std::memcpy(to + n - 8, from + n - 8, 16);
        return;
    }
    uint32_t i = 0;
    if ((n & 4) != 0) {
        std::memcpy(to, from, 8);
        i = 4;
    }
    if ((n & 2) != 0) {
        std::memcpy(to + i, from + i, 4);
        i += 2;
    }
    if ((n & 1) != 0) {
        to[i] = from[i];
    }
}

// A column of a square texture. Where it is written contiguously and shows each texel on a row or more, it
// reads a strip of the texels it shows; where it is written contiguously and skips texels, its rows are
// fetched and lit eight at a time. Otherwise, where the column has at least as many rows as the texture
// column has texels, each texel is lit once into a side table and the rows copy from it.
template <uint32_t Side>
void squareColumn(const ColumnTarget& to, uint32_t v, uint32_t step, const uint16_t* column, uint32_t level,
                  const ChannelMasks& m) {
    if (to.pitch == 1 && step <= 0x10000) {
        // A column written contiguously that shows each texel on one row or more: the texels it shows are
        // lit once into a strip, in the order it shows them, and the rows read the strip.
        const uint32_t fraction = v & 0xFFFF;
        const uint32_t firstTexel = v >> 16;
        const uint32_t texels = ((fraction + static_cast<uint32_t>(to.rows - 1) * step) >> 16) + 8;
        uint16_t strip[Rasteriser::kWorkRows + 8];
        for (uint32_t k = 0; k < texels;) {
            // The column repeats: copy up to its end, then from its start again.
            const uint32_t from = (firstTexel + k) & (Side - 1);
            const uint32_t n = std::min(texels - k, Side - from);
            copyTexels(strip + k, column + from, n);
            k += n;
        }
        if (level != kFullLight) {
            lightTexels(strip, static_cast<int32_t>(texels), level, m.outer, m.green);
        }
        stripColumn(to.pixels, to.rows, fraction, step, strip);
        return;
    }
    if (to.pitch == 1) {
        // Contiguous and skipping texels: fetched and lit eight rows at a time.
        columnRows(to.pixels, to.rows, v, step, column, Side, level, m.outer, m.green);
        return;
    }
    if (level != kFullLight && to.rows >= static_cast<int32_t>(Side)) {
        uint16_t lit[Side];
        for (uint32_t i = 0; i < Side; ++i) {
            lit[i] = lightTexel(column[i], level, m);
        }
        opaqueRun<true>(to, v, step, ColumnOrder<Side>{lit}, level, m);
        return;
    }
    opaqueColumn(to, v, step, ColumnOrder<Side>{column}, level, m);
}

// Writes one depth across a run of entries, sixteen bytes a store where SSE2 is there: a plain loop of
// 16-bit stores was a sixth of the floor drawer's time.
void fillDepth(uint16_t* entries, ptrdiff_t count, uint16_t depth) {
    ptrdiff_t i = 0;
#ifdef CH_RASTERISER_SSE2
    const __m128i wide = _mm_set1_epi16(static_cast<int16_t>(depth));
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(entries + i), wide);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(entries + i + 8), wide);
    }
    if (i + 8 <= count) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(entries + i), wide);
        i += 8;
    }
#endif
    for (; i < count; ++i) {
        entries[i] = depth;
    }
}

}  // namespace

// ---- Light and colour ----

int32_t wallLightLevel(uint32_t depth, int32_t lightEdge, int32_t lightStep) {
    const auto edge = static_cast<uint32_t>(lightEdge);
    const auto step = static_cast<uint32_t>(lightStep);
    if (depth <= edge) {
        return kFullLight;
    }
    if (depth >= edge + 32U * step) {
        return 0;
    }
    return 31 - static_cast<int32_t>(div64(depth - edge, step));
}

int32_t floorLightLevel(int32_t depth, int32_t lightEdge, int32_t lightStep) {
    if (depth <= lightEdge) {
        return kFullLight;
    }
    if (static_cast<int64_t>(depth) >=
        static_cast<int64_t>(lightEdge) + 32 * static_cast<int64_t>(lightStep)) {
        return 1;
    }
    // Only reached with a positive step, so the division is safe.
    return 31 - static_cast<int32_t>(div64(static_cast<int64_t>(depth) - lightEdge, lightStep));
}

uint16_t litPixel(uint16_t pixel, int32_t level, PixelFormat format) {
    if (level == kFullLight) {
        return pixel;
    }
    return lightTexel(pixel, static_cast<uint32_t>(level), masksFor(format));
}

uint16_t blendPixel(uint16_t texel, uint16_t background, PixelFormat format) {
    return blendTexel(texel, background, masksFor(format).half);
}

// ---- The rasteriser's state ----

// A picture as the drawers read it: only whole rows that its pixel data holds are ever read.
struct Rasteriser::Texture {
    const uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rows = 0;    // readable rows, at most the height
    int32_t square = 0;  // 64, 128 or 256 for a complete square texture, else 0
    bool blended = false;
    bool transparent = false;
};

struct Rasteriser::ColumnSource {
    ChannelMasks masks;
    uint32_t level;
    uint32_t v;
    uint32_t step;
    int32_t column;
};

namespace {
// Whether every pixel of the column reads a row the picture holds: v is linear down the column, so the rows
// of its first and last pixel bound all of them.
template <typename Job, typename Tex>
bool columnInside(const Job& job, const Tex& tex) {
    const int64_t lastV =
        static_cast<int64_t>(job.v) + static_cast<int64_t>(job.end - job.first - 1) * job.vStep;
    const int64_t limit = static_cast<int64_t>(tex.rows) << 16;
    return job.v >= 0 && job.v < limit && lastV >= 0 && lastV < limit;
}
}  // namespace

struct Rasteriser::FloorSetup {
    Texture texture;
    bool painted = false;  // only square-addressable widths of 64, 128 and 256 are drawn
    Bounds bounds;
    int32_t cx = 0;
    int32_t cy = 0;
    int64_t focal = 0;
    int64_t f = 0;  // height times focal >> 15
    int64_t g = 0;  // the smallest depth visible on screen
    int32_t rowStep = 1;
    int32_t nearest = 0;
    int32_t farthest = 0;
    int64_t a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0, b3 = 0;
};

Rasteriser::Rasteriser(ScreenCanvas& canvas, const RasterSources& sources, ScrollCache& scroll)
    : canvas_(canvas), sources_(sources), scroll_(scroll) {
    allocateDepth(canvas.width, canvas.height);
}

Rasteriser::~Rasteriser() {
    freeDepth();
}

void Rasteriser::allocateDepth(int32_t width, int32_t height) {
    freeDepth();
    if (width <= 0 || height <= 0) {
        return;
    }
    // An odd height still gives its last row an entry.
    const int32_t rows = (height + 1) / 2;
    // The rows are padded by a cache line: with a pitch of a power of two, the entries of one column all
    // fall into the same few cache sets and the column drawers' depth writes evict each other.
    const int32_t pitch = width + kDepthPadding;
    depth_ = static_cast<uint16_t*>(sources_.blocks.mallocGame(static_cast<size_t>(pitch) *
                                                               static_cast<size_t>(rows) * sizeof(uint16_t)));
    depthWidth_ = width;
    depthPitch_ = pitch;
    depthRows_ = rows;
    resetDepth();
}

void Rasteriser::freeDepth() {
    if (depth_ != nullptr) {
        sources_.blocks.freeGame(depth_);
    }
    depth_ = nullptr;
    depthWidth_ = 0;
    depthPitch_ = 0;
    depthRows_ = 0;
}

void Rasteriser::resetDepth() {
    if (depth_ != nullptr) {
        fillWords(depth_, static_cast<size_t>(depthPitch_) * static_cast<size_t>(depthRows_), 0xFFFF);
    }
}

uint16_t Rasteriser::depthAt(int32_t x, int32_t y) const {
    if (depth_ == nullptr || x < 0 || y < 0 || x >= depthWidth_ || y / 2 >= depthRows_) {
        return 0xFFFF;
    }
    return depth_[static_cast<size_t>(y / 2) * static_cast<size_t>(depthPitch_) + static_cast<size_t>(x)];
}

int32_t Rasteriser::lightLevel(uint32_t depth) const {
    return wallLightLevel(depth, sources_.lightEdge, sources_.lightStep);
}

int32_t Rasteriser::floorLight(int32_t depth) const {
    return floorLightLevel(depth, sources_.lightEdge, sources_.lightStep);
}

Rasteriser::Bounds Rasteriser::drawableBounds() const {
    const RasterClip& clip = canvas_.rasterClip;
    const int32_t columns = std::min(canvas_.width, depthWidth_);
    const int32_t rows = std::min({canvas_.height, depthRows_ * 2, kWorkRows});
    Bounds b;
    if (depth_ == nullptr || columns <= 0 || rows <= 0) {
        return b;
    }
    b.left = std::max<int32_t>(clip.left, 0);
    b.right = std::min<int32_t>(clip.right, columns - 1);
    b.top = std::max<int32_t>(clip.top, 0);
    b.bottom = std::min<int32_t>(clip.bottom, rows - 1);
    return b;
}

bool Rasteriser::textureOf(const Image& image, Texture& texture) {
    texture = Texture{};
    if (image.width <= 0 || image.height <= 0 || image.byteCount < 2 || image.pixels == nullptr) {
        return false;
    }
    const uint16_t* pixels = scroll_.ScrolledPixels(image);
    if (pixels == nullptr) {
        return false;
    }
    const int32_t w = image.width;
    const int32_t h = image.height;
    const int32_t rows = std::min(h, image.byteCount / 2 / w);
    if (rows <= 0) {
        return false;
    }
    texture.pixels = pixels;
    texture.width = w;
    texture.height = h;
    texture.rows = rows;
    texture.square = (w == h && rows == h && (w == 64 || w == 128 || w == 256)) ? w : 0;
    texture.blended = (image.flags & ImageDrawFlag::Blended) != 0;
    texture.transparent = (image.flags & ImageDrawFlag::Transparent) != 0;
    return true;
}

// ---- Walls, doors and sprites ----

void Rasteriser::DrawTexturedQuad(const PolyQuad& quad, const TexQuad* texture, Image& image) {
    DrawTexturedPolygon(quad, texture != nullptr ? texture->data() : nullptr, image);
}

namespace {

// One of the two edge walks of the column drawers, in 16.16 fixed point.
struct EdgeWalk {
    int32_t from = 0;  // the vertex the current edge starts at
    int32_t to = 0;    // the vertex it ends at, where the next edge starts
    int64_t remaining = 0;
    int32_t y = 0;
    int32_t yStep = 0;
    int32_t u = 0;
    int32_t uStep = 0;
    int32_t v = 0;
    int32_t vStep = 0;

    // Moves to the next edge, skipping vertices in the same column as the current one.
    void next(const PolyVertex* p, const TexCoord* t, int32_t count, int32_t direction) {
        int32_t i = to;
        int32_t j = (i + direction + count) % count;
        for (int32_t n = 0; n < count && p[j].x == p[i].x; ++n) {
            i = j;
            j = (i + direction + count) % count;
        }
        const int64_t width = static_cast<int64_t>(p[j].x) - p[i].x;
        const auto over = [width](int32_t delta) {
            return width == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(fixed16(delta)) / width);
        };
        from = i;
        to = j;
        remaining = width;
        y = fixed16(p[i].y);
        yStep = over(sub32(p[j].y, p[i].y));
        u = fixed16(t[i].u);
        uStep = over(sub32(t[j].u, t[i].u));
        v = fixed16(t[i].v);
        vStep = over(sub32(t[j].v, t[i].v));
    }

    void advance(int64_t columns) {
        remaining -= columns;
        y = add32(y, mul32(yStep, columns));
        u = add32(u, mul32(uStep, columns));
        v = add32(v, mul32(vStep, columns));
    }
};

}  // namespace

void Rasteriser::DrawTexturedPolygon(std::span<const PolyVertex> vertices, const TexCoord* texture,
                                     Image& image) {
    auto count = static_cast<int32_t>(std::min<size_t>(vertices.size(), kMaxVertices));
    if (count < 3) {
        return;
    }
    if (texture == nullptr) {
        // The whole image goes onto the first four vertices.
        if (count < 4) {
            return;
        }
        count = 4;
    }
    const PolyVertex* p = vertices.data();
    int32_t start = 0;
    int32_t minX = p[0].x;
    int32_t maxX = p[0].x;
    int32_t minY = p[0].y;
    int32_t maxY = p[0].y;
    for (int32_t i = 1; i < count; ++i) {
        if (p[i].x < minX) {
            minX = p[i].x;
            start = i;
        }
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    const Bounds b = drawableBounds();
    if (b.right < b.left || b.bottom < b.top) {
        return;
    }
    // A wall's columns reach a row beyond its outline at the top and the bottom, so an outline just off
    // the clip still has a row to draw.
    if (maxX < b.left || minX > b.right || maxY + 1 < b.top || minY - 1 > b.bottom) {
        return;
    }
    maxX = std::min(maxX, b.right);
    if (minX >= maxX) {
        return;
    }
    Texture tex;
    if (!textureOf(image, tex)) {
        return;
    }
    const TexQuad whole{{{0, 0}, {tex.width - 1, 0}, {tex.width - 1, tex.height - 1}, {0, tex.height - 1}}};
    const TexCoord* t = texture != nullptr ? texture : whole.data();

    int32_t upperDirection = 1;
    int32_t lowerDirection = -1;
    if ((image.flags & ImageDrawFlag::ReversedOutline) != 0) {
        std::swap(upperDirection, lowerDirection);
    }
    EdgeWalk upper;
    EdgeWalk lower;
    upper.to = start;
    lower.to = start;
    // The column depth in 16.16, wrapping like the walks.
    uint64_t depth = 0;
    uint64_t depthStep = 0;

    for (int64_t x = minX; x <= maxX;) {
        if (upper.remaining == 0 && x < maxX) {
            upper.next(p, t, count, upperDirection);
        }
        if (lower.remaining == 0 && x < maxX) {
            lower.next(p, t, count, lowerDirection);
            depth = static_cast<uint64_t>(shl64(p[upper.from].depth, 16));
            const int64_t target = shl64(p[lower.to].depth, 16);
            depthStep =
                static_cast<uint64_t>(div64(sub64(target, static_cast<int64_t>(depth)), lower.remaining));
        }
        if (x < b.left) {
            // Columns left of the clip only move the walks on; skip them an edge at a time.
            int64_t columns = b.left - x;
            if (upper.remaining > 0) {
                columns = std::min(columns, upper.remaining);
            }
            if (lower.remaining > 0) {
                columns = std::min(columns, lower.remaining);
            }
            upper.advance(columns);
            lower.advance(columns);
            depth += depthStep * static_cast<uint64_t>(columns);
            x += columns;
            continue;
        }
        const int64_t columnDepth = static_cast<int64_t>(depth) >> 16;
        const int32_t light = lightLevel(static_cast<uint32_t>(columnDepth));
        // The column ends are widened by a row each way to close gaps between neighbouring faces.
        int32_t first = (upper.y >> 16) - 1;
        int32_t end = (lower.y >> 16) + 1;
        int32_t v = upper.v;
        int32_t vStep = 0;
        if (first < end) {
            vStep = static_cast<int32_t>(div64(sub32(lower.v, upper.v), end - first));
            // A floor or ceiling meets a wall's edge within a pixel of where the wall puts it, which on a
            // steep edge is several rows of the column. The column therefore reaches every row its edges
            // cross before the next column, and a row below the bottom edge's; the texture runs on at the
            // same rate beyond the edges.
            const int32_t top = (std::min(upper.y, add32(upper.y, upper.yStep)) >> 16) - 1;
            v = add32(v, mul32(vStep, top - first));
            first = top;
            end = (std::max(lower.y, add32(lower.y, lower.yStep)) >> 16) + 2;
            // end is exclusive and the clip's bottom row is drawn.
            end = std::min(end, b.bottom + 1);
        }
        if (first < end && end > b.top && first <= b.bottom) {
            if (first < b.top) {
                // Keep the texture aligned with the part of the column above the clip.
                v = add32(v, mul32(vStep, b.top - first));
                first = b.top;
            }
            ColumnJob job;
            job.x = static_cast<int32_t>(x);
            job.first = first;
            job.end = end;
            job.u = add32(upper.u, 0x8000);
            job.v = add32(v, 0x8000);
            job.vStep = vStep;
            job.light = light;
            job.depth = static_cast<uint16_t>(columnDepth);
            job.texture = &tex;
            queueColumn(job);
        }
        upper.advance(1);
        lower.advance(1);
        depth += depthStep;
        ++x;
    }
    // The texture lives only as long as this call.
    flushColumns();
}

void Rasteriser::drawColumn(const ColumnJob& job) {
    const Texture& tex = *job.texture;
    const bool seeThrough = tex.blended || tex.transparent;
    if (job.light == 0 && seeThrough) {
        return;
    }
    const int32_t rows = job.end - job.first;
    if (rows <= 0) {
        return;
    }
    FrameBuffer& frame = canvas_.frame();
    uint16_t* pixels = frame.rows[static_cast<size_t>(job.first)] + job.x;
    const ptrdiff_t depthPitch = depthPitch_;
    uint16_t* depthColumn = depth_ + job.x;

    if (seeThrough) {
        const ColumnTarget to{pixels, frame.pitchPixels, rows};
        // A named source, not a structured binding: the lambda below reads it.
        const ColumnSource source = columnSource(job);
        const uint16_t* columnPixels = tex.pixels + source.column;
        const RowOrder plain{columnPixels, tex.width};
        const RowOrderClamped clamped{columnPixels, tex.width, tex.rows - 1};
        uint16_t* depthStart = depthColumn + static_cast<ptrdiff_t>(job.first >> 1) * depthPitch;
        const auto run = [&](auto fetch) {
            if (tex.blended) {
                seeThroughColumn<true>(to, depthStart, depthPitch, job.depth, source.v, source.step, fetch,
                                       source.level, source.masks);
            } else {
                seeThroughColumn<false>(to, depthStart, depthPitch, job.depth, source.v, source.step, fetch,
                                        source.level, source.masks);
            }
        };
        if (columnInside(job, tex)) {
            run(plain);
        } else {
            run(clamped);
        }
        return;
    }

    drawOpaqueTexels(job, pixels, frame.pitchPixels);
    // Kept in a local: the stores below could otherwise alias the job and reload it every row.
    const uint16_t d = job.depth;
    uint16_t* entry = depthColumn + static_cast<ptrdiff_t>(job.first >> 1) * depthPitch;
    for (int32_t r = job.first >> 1; r < job.end >> 1; ++r) {
        *entry = d;
        entry += depthPitch;
    }
}

Rasteriser::ColumnSource Rasteriser::columnSource(const ColumnJob& job) const {
    return {masksFor(sources_.frame.format), static_cast<uint32_t>(job.light), static_cast<uint32_t>(job.v),
            static_cast<uint32_t>(job.vStep), std::clamp(job.u >> 16, 0, job.texture->width - 1)};
}

// The texels of an opaque column, lit, written from pixels on at the given pitch.
void Rasteriser::drawOpaqueTexels(const ColumnJob& job, uint16_t* pixels, ptrdiff_t pitch) {
    const Texture& tex = *job.texture;
    const int32_t rows = job.end - job.first;
    const ColumnTarget to{pixels, pitch, rows};
    const auto [masks, level, v, step, column] = columnSource(job);
    const uint16_t* columnPixels = tex.pixels + column;
    if (level == 0) {
        for (int32_t i = 0; i < rows; ++i) {
            to.pixels[static_cast<ptrdiff_t>(i) * to.pitch] = 0;
        }
    } else if (tex.square == 256) {
        squareColumn<256>(to, v, step, tex.pixels + column * 256, level, masks);
    } else if (tex.square == 128) {
        squareColumn<128>(to, v, step, tex.pixels + column * 128, level, masks);
    } else if (tex.square == 64) {
        squareColumn<64>(to, v, step, tex.pixels + column * 64, level, masks);
    } else if (columnInside(job, tex)) {
        opaqueColumn(to, v, step, RowOrder{columnPixels, tex.width}, level, masks);
    } else {
        opaqueColumn(to, v, step, RowOrderClamped{columnPixels, tex.width, tex.rows - 1}, level, masks);
    }
}

void Rasteriser::queueColumn(const ColumnJob& job) {
    const int32_t limit = std::min(canvas_.width, depthWidth_);
    const Texture& tex = *job.texture;
    if (tex.blended || tex.transparent || limit < kGroupColumns) {
        drawColumn(job);
        return;
    }
    if (job.end <= job.first) {
        return;
    }
    if (groupCount_ > 0 && job.x >= groupLeft_ + kGroupColumns) {
        flushColumns();
    }
    if (groupCount_ == 0) {
        // The group's rows are written whole, so the group stays inside the frame's columns.
        groupLeft_ = std::min(job.x, limit - kGroupColumns);
    }
    groupJobs_[static_cast<size_t>(groupCount_++)] = job;
}

void Rasteriser::flushColumns() {
    static_assert(kGroupColumns == kLaneCount);
    if (groupCount_ == 0) {
        return;
    }
    const int32_t count = groupCount_;
    groupCount_ = 0;
    // Each column's lane holds its rows and its depth rows; lanes without a column hold an empty range, so
    // that nothing is written there.
    LaneRows rows;
    LaneRows depthRows;
    std::array<uint16_t, kLaneCount> depths{};
    int32_t top = groupJobs_[0].first;
    int32_t bottom = groupJobs_[0].end;
    for (int32_t i = 1; i < count; ++i) {
        const ColumnJob& job = groupJobs_[static_cast<size_t>(i)];
        top = std::min(top, job.first);
        bottom = std::max(bottom, job.end);
    }
    for (int32_t i = 0; i < count; ++i) {
        const ColumnJob& job = groupJobs_[static_cast<size_t>(i)];
        const auto lane = static_cast<size_t>(job.x - groupLeft_);
        rows.first[lane] = static_cast<int16_t>(job.first);
        rows.end[lane] = static_cast<int16_t>(job.end);
        depthRows.first[lane] = static_cast<int16_t>(job.first >> 1);
        depthRows.end[lane] = static_cast<int16_t>(job.end >> 1);
        depths[lane] = job.depth;
        drawOpaqueTexels(job, groupScratch_[lane].data() + (job.first - top), 1);
    }
    std::array<const uint16_t*, kLaneCount> scratch{};
    for (size_t lane = 0; lane < kLaneCount; ++lane) {
        scratch[lane] = groupScratch_[lane].data();
    }
    FrameBuffer& frame = canvas_.frame();
    columnGroup(frame.rows[static_cast<size_t>(top)] + groupLeft_, frame.pitchPixels, top, bottom, rows,
                scratch);
    laneFill(depth_ + groupLeft_, depthPitch_, depthRows, depths);
}

// ---- Floors and ceilings ----

void Rasteriser::DrawFlatQuad(const PolyQuad& quad, Image& image) {
    if (camera_ == nullptr) {
        return;
    }
    const PolyVertex* q = quad.data();
    // A level plane exactly 0 or 1 unit from the eye has nothing to show and is skipped.
    const int32_t a = q[0].y == q[1].y ? 1 : 0;
    const int32_t b = q[2].y == a ? 1 : 0;
    if (q[3].y == b) {
        return;
    }
    int32_t nearest = 0;
    int32_t farthest = 0;
    for (int32_t i = 1; i < 4; ++i) {
        if (q[i].depth < q[nearest].depth) {
            nearest = i;
        }
        if (q[i].depth > q[farthest].depth) {
            farthest = i;
        }
    }
    FloorSetup f;
    f.bounds = drawableBounds();
    if (f.bounds.right < f.bounds.left || f.bounds.bottom < f.bounds.top) {
        return;
    }
    f.cx = camera_->cx;
    f.cy = camera_->cy;
    f.focal = camera_->focal;
    // The plane's height times the focal factor, shifted after the product: the walls project with the
    // whole focal factor, and its fraction, dropped first, put floors half a row away from the walls'
    // edges at 1024 x 768.
    f.f = mul64(q[0].y, camera_->focal) >> 15;
    f.nearest = nearest;
    f.farthest = farthest;
    const int32_t w = image.width;
    f.painted = textureOf(image, f.texture) && (w == 64 || w == 128 || w == 256) && f.texture.rows >= w;

    // Texture gradients: u and v as functions of the screen offsets from the centre.
    if (w >= 2) {
        const int64_t x0 = q[0].x;
        const int64_t h = q[0].y;
        const int64_t z0 = q[0].depth;
        const int64_t dx1 = sub64(q[1].x, x0);
        const int64_t dz1 = sub64(q[1].depth, z0);
        const int64_t dx3 = sub64(q[3].x, x0);
        const int64_t dz3 = sub64(q[3].depth, z0);
        const int64_t d = div64(sub64(mul64(dx1, dz3), mul64(dz1, dx3)), w - 1);
        if (d == 0) {
            return;  // the quad has no area
        }
        f.a1 = div64(mul64(sub64(0, dx3), f.f), d);
        f.a2 = div64(mul64(dz3, h), d);
        f.a3 = div64(sub64(mul64(dx3, z0), mul64(dz3, x0)), d);
        f.b1 = div64(mul64(dx1, f.f), d);
        f.b2 = div64(mul64(sub64(0, dz1), h), d);
        f.b3 = div64(sub64(mul64(dz1, x0), mul64(dx1, z0)), d);
    }

    // A ceiling is drawn upwards from the centre row, a floor downwards. The edges stop one row short of
    // the depth they are cut at, so the cut is taken one row beyond the clip to reach its last row.
    int32_t edgeRow = f.bounds.bottom + 1;
    if (f.f < 0) {
        f.rowStep = -1;
        edgeRow = f.bounds.top - 1;
    }
    const int64_t toEdge = static_cast<int64_t>(edgeRow) - f.cy;
    if (toEdge == 0) {
        return;
    }
    f.g = f.f / toEdge;
    // A G of 0 or below means the plane cannot reach the screen's edge row.
    if (f.g <= 0 || f.g >= q[farthest].depth) {
        return;
    }

    int64_t firstRow = 0;
    if (walkFloorEdge(q, f, leftEdges_, -1, firstRow) == 0) {
        return;
    }
    int32_t n = walkFloorEdge(q, f, rightEdges_, 1, firstRow);
    if (n == 0) {
        return;
    }

    // Row light from the near depth outwards, in 16.16.
    const int64_t s = shl64(static_cast<int64_t>(q[farthest].depth) - q[nearest].depth, 16) / n;
    int64_t light = shl64(q[nearest].depth, 16);
    for (int32_t k = n - 1; k >= 0; --k) {
        rowLight_[static_cast<size_t>(k)] = floorLight(static_cast<int32_t>(add64(light, 0x8000) >> 16));
        light = add64(light, s);
    }

    // Keep the rows on the canvas, its first and last row included.
    if (f.rowStep > 0) {
        if (firstRow + n > canvas_.height) {
            n = static_cast<int32_t>(std::max<int64_t>(canvas_.height - firstRow, 0));
        }
    } else if (firstRow - n < -1) {
        n = static_cast<int32_t>(std::clamp<int64_t>(firstRow + 1, 0, n));
    }
    for (int32_t k = 0; k < n; ++k) {
        const int64_t y = firstRow + static_cast<int64_t>(k) * f.rowStep;
        if (y >= f.bounds.top && y <= f.bounds.bottom) {
            drawSpan(f, k, static_cast<int32_t>(y));
        }
    }
}

int32_t Rasteriser::walkFloorEdge(const PolyVertex* quad, const FloorSetup& floor,
                                  std::array<SpanEdge, kWorkRows>& table, int32_t direction,
                                  int64_t& firstRow) {
    const int64_t g = floor.g;
    const int64_t lastTexel = std::max(floor.texture.width, int32_t{1}) - 1;
    int32_t count = 0;
    bool started = false;
    int32_t i = floor.farthest;
    for (int32_t edges = 0; edges < 4 && i != floor.nearest; ++edges) {
        const int32_t j = (i + direction + 4) % 4;
        const int64_t x1 = quad[i].x;
        const int64_t z1 = quad[i].depth;
        int64_t x2 = quad[j].x;
        int64_t z2 = quad[j].depth;
        i = j;
        if (z1 <= g) {
            break;
        }
        if (z2 < g) {
            // Cut the edge where it leaves the screen.
            x2 = add64(x2, div64(mul64(g - z2, sub64(x1, x2)), z1 - z2));
            z2 = g;
        }
        // Rows rounded down, as the walls round theirs; rounded toward zero, a ceiling's rows sat up to a
        // row nearer the centre than the bottom edges of the steps and walls above it.
        const int64_t r1 = floorDiv(floor.f, z1);
        const int64_t r2 = floorDiv(floor.f, z2);
        const int64_t n = r2 > r1 ? r2 - r1 : r1 - r2;
        if (n == 0) {
            continue;
        }
        if (!started) {
            firstRow = floor.cy + r1;
            started = true;
        }
        int64_t screenX = mul64(floor.focal / z1, x1);
        const int64_t screenStep = div64(sub64(mul64(floor.focal / z2, x2), screenX), n);
        int64_t depth = shl64(z1, 16);
        const int64_t depthStep = div64(shl64(z2 - z1, 16), n);
        int64_t r = r1;
        for (int64_t k = 0; k < n; ++k) {
            if (count == kWorkRows) {
                return count;
            }
            const auto row = static_cast<size_t>(count);
            rowDepth_[row] = static_cast<uint16_t>(depth >> 16);
            const int64_t x = screenX >> 15;
            const int64_t offset = r == 0 ? 1 : r;
            const auto [uPart, vPart] =
                div64Pair(add64(mul64(floor.a2, x), floor.a1), add64(mul64(floor.b2, x), floor.b1), offset);
            const int64_t u = add64(uPart, floor.a3);
            const int64_t v = add64(vPart, floor.b3);
            table[row].x = static_cast<int16_t>(add64(x, floor.cx));
            table[row].u = static_cast<int32_t>(std::clamp<int64_t>(u, 0, lastTexel));
            table[row].v = static_cast<int32_t>(std::clamp<int64_t>(v, 0, lastTexel));
            ++count;
            screenX = add64(screenX, screenStep);
            depth = add64(depth, depthStep);
            r += floor.rowStep;
        }
    }
    return count;
}

void Rasteriser::drawSpan(const FloorSetup& floor, int32_t k, int32_t y) {
    const Bounds& b = floor.bounds;
    const SpanEdge& left = leftEdges_[static_cast<size_t>(k)];
    const SpanEdge& right = rightEdges_[static_cast<size_t>(k)];
    if (right.x < b.left || left.x > b.right || left.x >= right.x) {
        return;
    }
    const auto perColumn = static_cast<int32_t>(div64(65536, right.x - left.x));
    const int32_t du = mul32(sub32(right.u, left.u), perColumn);
    const int32_t dv = mul32(sub32(right.v, left.v), perColumn);
    int32_t u = fixed16(left.u);
    int32_t v = fixed16(left.v);
    const int32_t x2 = std::min<int32_t>(right.x, b.right);
    int32_t x1 = left.x;
    if (x1 < b.left) {
        u = add32(u, mul32(du, b.left - x1));
        v = add32(v, mul32(dv, b.left - x1));
        x1 = b.left;
    }
    if (floor.painted) {
        // Steps cut to 8 fractional bits lost up to 1/256 texel a column, always toward smaller u and v; over
        // the spans of hundreds of columns near the eye (the fully lit rows) that drift put a cell's texture
        // a few texels out of line with its neighbour's at their shared edge. Both end columns are drawn at
        // every light: the end column is where the span meets a wall, the next cell's span or the clip, and
        // left to those it showed as a one-pixel crack wherever their rounding fell short of it.
        const ChannelMasks masks = masksFor(sources_.frame.format);
        spanRow(canvas_.frame().rows[static_cast<size_t>(y)] + x1, x2 - x1 + 1, static_cast<uint32_t>(u),
                static_cast<uint32_t>(v), static_cast<uint32_t>(du), static_cast<uint32_t>(dv),
                floor.texture.pixels, static_cast<uint32_t>(floor.texture.width),
                static_cast<uint32_t>(rowLight_[static_cast<size_t>(k)]), masks.outer, masks.green);
    }
    uint16_t* depthRow = depth_ + static_cast<ptrdiff_t>(y >> 1) * depthPitch_;
    fillDepth(depthRow + x1, static_cast<ptrdiff_t>(x2) + 1 - x1, rowDepth_[static_cast<size_t>(k)]);
}

}  // namespace ch
