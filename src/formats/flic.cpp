/*
 * Converts flics between their file layout and memory, and answers frame queries by direction and
 * index. flicFromBytes checks and measures every frame picture in a first pass. It then places the
 * Flic header, the frame table and each Image with its pixels in one mallocGame block, each part
 * at an aligned offset. LoadFlicFile feeds it a whole file. NextFrame, FrameAt and FrameInfo all
 * locate their frame through directionBase, so a flic's direction fields decide which slice of the
 * table a viewing angle reaches. SaveFlic writes header, records and pictures back in file order,
 * while NewFlic and FreeFlic build and release a heap-assembled flic apart from loaded ones.
 */
#include "formats/flic.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "formats/file_stream.h"

#include "base/little_endian.h"

namespace ch {

namespace {

constexpr const char* kNextFrameError = "Flic: j >= fl->count";
constexpr const char* kFrameAtError = "Flic: j>=fl->count || j < 0";
constexpr const char* kFrameInfoError = "Flic: j>=fl->count";
constexpr const char* kIncompleteFlic = "\nSaveFlic: flic %s has a frame without a picture";

// Every part of a loaded flic starts on this boundary, so the native records inside the block are aligned.
constexpr size_t kPartAlign = alignof(std::max_align_t);
// Rounds n up to a multiple of kPartAlign (alignof values are powers of two, as the mask needs);
// with an alignment of 16, 17 becomes 32 and 32 stays 32.
constexpr size_t alignUp(size_t n) {
    return (n + kPartAlign - 1) & ~(kPartAlign - 1);
}

// The frame of the direction facing angle at index within it, clamped into the direction.
int32_t clampedFrame(const Flic& flic, int16_t index, int16_t angle) {
    // A negative index is treated as the first frame and one past the end as the last: with 8
    // frames per direction, -3 gives 0 and 12 gives 7.
    int32_t i = std::max<int32_t>(index, 0);
    if (i >= flic.framesPerDirection) {
        i = flic.framesPerDirection - 1;
    }
    return directionBase(flic, angle) + i;
}

// The view shares the frame's Image pointer, so the picture lives exactly as long as the flic that
// holds it.
FlicFrameView viewOf(const FlicFrame& frame) {
    return FlicFrameView{frame.image, frame.offsetX, frame.offsetY, frame.delay};
}

}  // namespace

int32_t directionBase(const Flic& flic, int16_t angle) {
    // Half a direction's width is added so each direction is centred on its angle: with 45 degrees
    // and 8 frames per direction, angle 350 gives (372 % 360) / 45 = 0, base 0, and angle 100
    // gives 122 / 45 = 2, base 16.
    const int32_t degrees = flic.degreesPerDirection;
    // Zero means one direction, and returning here also keeps the division below from dividing by
    // zero.
    if (degrees == 0) {
        return 0;
    }
    // The remainder keeps the sign of the dividend, as the callers' angles in 0..359 expect.
    return ((angle + (degrees >> 1)) % 360) / degrees * flic.framesPerDirection;
}

// The frame number is also checked against 0: a damaged direction field must not reach outside the table.
FlicFrameView NextFrame(const Flic& flic, int16_t& index, int16_t angle) {
    // Starting a sequence with index -1 reaches frame 0; passing the direction's last frame resets
    // index to -1, so the following call starts the sequence over.
    const int32_t next = index + 1;
    if (next >= flic.framesPerDirection) {
        index = -1;
        return {};
    }
    index = static_cast<int16_t>(next);
    const int32_t j = directionBase(flic, angle) + next;
    if (j >= flic.frameCount || j < 0) {
        throw GameError(kNextFrameError);
    }
    return viewOf(flic.frames[j]);
}

FlicFrameView FrameAt(const Flic& flic, int16_t index, int16_t angle) {
    // FrameAt and FrameInfo differ only in their error text; both clamp the index first, so the
    // table check catches direction fields or angles that point outside the table.
    const int32_t j = clampedFrame(flic, index, angle);
    if (j >= flic.frameCount || j < 0) {
        throw GameError(kFrameAtError);
    }
    return viewOf(flic.frames[j]);
}

FlicFrameView FrameInfo(const Flic& flic, int16_t index, int16_t angle) {
    const int32_t j = clampedFrame(flic, index, angle);
    if (j >= flic.frameCount || j < 0) {
        throw GameError(kFrameInfoError);
    }
    return viewOf(flic.frames[j]);
}

Flic* flicFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                    const DataSource& source) {
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    if (size < Flic::kFileHeaderSize) {
        raiseDamaged(log, source);
    }
    // The header holds degrees per direction at 0, frames per direction at 2, the frame count at 4
    // and a further field at 6, each a 16-bit value.
    const int16_t frameCount = getS16(data + 4);
    if (frameCount < 0) {
        raiseDamaged(log, source);
    }
    // Every frame a viewing angle can reach must be in the table: a flic that announces more directions or
    // frames than it holds is damaged here, where its name is known, rather than at its first drawing.
    const int16_t degreesPerDirection = getS16(data);
    const int16_t framesPerDirection = getS16(data + 2);
    // 359 / degrees + 1 counts the directions directionBase can yield for angles 0..359: 45
    // degrees gives 8, 90 gives 4, and 8 directions of 3 frames need a frame count of at least 24.
    const int32_t directions = degreesPerDirection == 0 ? 1 : 359 / degreesPerDirection + 1;
    if (degreesPerDirection < 0 || framesPerDirection < 0 || directions * framesPerDirection > frameCount) {
        raiseDamaged(log, source);
    }
    const auto count = static_cast<size_t>(frameCount);
    // Pictures start after 12 header bytes and 10 bytes per frame record, so 24 frames put the
    // first picture at 252.
    const size_t tableEnd = Flic::kFileHeaderSize + count * FlicFrame::kFileSize;
    if (tableEnd > size) {
        raiseDamaged(log, source);
    }

    // First pass: every picture is checked and measured before anything is allocated.
    const size_t framesAt = alignUp(sizeof(Flic));
    // The block holds the Flic, then the frame table, then each Image record followed by its
    // pixels, every part starting on an aligned offset.
    const size_t firstImageAt = framesAt + alignUp(count * sizeof(FlicFrame));
    size_t total = firstImageAt;
    size_t pos = tableEnd;
    for (size_t i = 0; i < count; ++i) {
        // size - pos cannot wrap, because pos only advances by amounts the checks below proved
        // present.
        if (size - pos < kImageFileHeaderSize) {
            raiseDamaged(log, source);
        }
        Image header;
        readImageHeader(data + pos, header);
        // A picture may not claim more bytes than remain, and must hold at least 2 bytes per
        // pixel: 10 by 4 needs a byteCount of 80 or more.
        if (header.width < 0 || header.height < 0 || header.byteCount < 0 ||
            static_cast<size_t>(header.byteCount) > size - pos - kImageFileHeaderSize ||
            int64_t{header.width} * header.height * 2 > header.byteCount) {
            raiseDamaged(log, source);
        }
        total += alignUp(sizeof(Image) + static_cast<size_t>(header.byteCount));
        pos += kImageFileHeaderSize + static_cast<size_t>(header.byteCount);
    }

    // The second pass writes into the block without further checks, relying on the same header
    // bytes the first pass accepted.
    auto* block = static_cast<uint8_t*>(blocks.mallocGame(total));
    auto* flic = new (block) Flic;
    flic->degreesPerDirection = degreesPerDirection;
    flic->framesPerDirection = framesPerDirection;
    flic->frameCount = frameCount;
    // The field at offset 6 is carried through unchanged so SaveFlic can write it back.
    flic->unused = getS16(data + 6);
    flic->frames = reinterpret_cast<FlicFrame*>(block + framesAt);

    size_t at = firstImageAt;
    pos = tableEnd;
    for (size_t i = 0; i < count; ++i) {
        // Frame records come from the table while pictures are read one after another behind it,
        // so record i pairs with the i-th picture.
        const uint8_t* record = data + Flic::kFileHeaderSize + i * FlicFrame::kFileSize;
        auto* image = new (block + at) Image;
        readImageHeader(data + pos, *image);
        // Frame pictures are always drawn with value 0 transparent.
        image->flags = kImageTransparent;
        // Pixels sit directly after their Image record inside the same block, so releasing the
        // block releases them too.
        image->pixels = reinterpret_cast<uint16_t*>(block + at + sizeof(Image));
        const auto pixelBytes = static_cast<size_t>(image->byteCount);
        std::memcpy(image->pixels, data + pos + kImageFileHeaderSize, pixelBytes);

        auto* frame = new (flic->frames + i) FlicFrame;
        frame->delay = getS16(record);
        frame->offsetX = getS16(record + 2);
        frame->offsetY = getS16(record + 4);
        frame->image = image;

        at += alignUp(sizeof(Image) + pixelBytes);
        pos += kImageFileHeaderSize + pixelBytes;
    }
    return flic;
}

Flic* LoadFlicFile(BlockAllocator& blocks, const ErrorLog& log, const std::string& path) {
    // The extension is forced to lower-case .fl; the whole-file buffer is released when data
    // leaves scope, after the flic has been copied out of it.
    const std::string file = filePathWithExtension(path, ".fl");
    const ScopedBlock data = readWholeFile(blocks, log, file);
    return flicFromBytes(blocks, log, data.bytes(), DataSource::file(file));
}

void SaveFlic(const ErrorLog& log, const std::string& path, const Flic& flic) {
    const std::string file = filePathWithExtension(path, ".fl");
    // A negative frame count is written as a flic with no frames.
    const int32_t count = std::max<int32_t>(flic.frameCount, 0);
    // Checked before the file is created, so a half-built flic never leaves a half-written file.
    for (int32_t i = 0; i < count; ++i) {
        if (flic.frames == nullptr || flic.frames[i].image == nullptr ||
            flic.frames[i].image->byteCount < 0) {
            raiseError(log, kIncompleteFlic, file);
        }
    }

    // Header bytes 8 to 11 stay zero, as do bytes 6 to 9 of each frame record below.
    std::array<uint8_t, Flic::kFileHeaderSize> header{};
    putS16(header.data(), flic.degreesPerDirection);
    putS16(header.data() + 2, flic.framesPerDirection);
    putS16(header.data() + 4, static_cast<int16_t>(count));
    putS16(header.data() + 6, flic.unused);

    // Written in file order: the header, every frame record, then each picture's header and
    // pixels.
    FileStream out(log, file, FileStream::kWrite);
    out.Write(header.data(), header.size());
    for (int32_t i = 0; i < count; ++i) {
        std::array<uint8_t, FlicFrame::kFileSize> record{};
        putS16(record.data(), flic.frames[i].delay);
        putS16(record.data() + 2, flic.frames[i].offsetX);
        putS16(record.data() + 4, flic.frames[i].offsetY);
        out.Write(record.data(), record.size());
    }
    for (int32_t i = 0; i < count; ++i) {
        const Image& image = *flic.frames[i].image;
        std::array<uint8_t, kImageFileHeaderSize> pictureHeader{};
        writeImageHeader(image, pictureHeader.data());
        out.Write(pictureHeader.data(), pictureHeader.size());
        out.Write(image.pixels, static_cast<size_t>(image.byteCount));
    }
    // Close reports a failed commit as an error; the destructor alone would commit without
    // reporting.
    out.Close();
}

Flic* NewFlic(int16_t capacity) {
    // The table is default-constructed, so every frame starts with a null image and zero delay and
    // offsets, and both direction fields stay 0.
    const int16_t count = std::max<int16_t>(capacity, 0);
    auto* flic = new Flic;
    flic->frameCount = count;
    flic->unused = 0;
    flic->frames = new FlicFrame[static_cast<size_t>(count)];
    return flic;
}

void FreeFlic(BlockAllocator& blocks, Flic* flic) {
    if (flic == nullptr) {
        return;
    }
    // Every non-null picture is freed before the table that points to them is deleted.
    for (int32_t i = 0; i < flic->frameCount; ++i) {
        if (flic->frames[i].image != nullptr) {
            FreeImage(blocks, flic->frames[i].image);
        }
    }
    delete[] flic->frames;
    delete flic;
}

}  // namespace ch
