// Flic animations: a sequence of pictures with a delay and a drawing offset each, optionally one sequence
// per viewing direction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/memory.h"
#include "base/messages.h"
#include "formats/images.h"
#include "pixels/image.h"

namespace ch {

// One frame: in files 10 bytes (delay, offsets, a meaningless pointer slot).
struct FlicFrame {
    static constexpr size_t kFileSize = 10;

    int16_t delay = 0;    // milliseconds the frame is shown
    int16_t offsetX = 0;  // drawing offset
    int16_t offsetY = 0;
    Image* image = nullptr;
};

// The flic header: in files 12 bytes, followed by the frame table and the frame pictures in the sprite
// layout. Frames are stored direction after direction.
struct Flic {
    static constexpr size_t kFileHeaderSize = 12;

    int16_t degreesPerDirection = 0;  // 0: a single direction
    int16_t framesPerDirection = 0;
    int16_t frameCount = 0;
    int16_t unused = 0;
    FlicFrame* frames = nullptr;
};

// What a frame query hands back; image is null when a sequence has ended.
struct FlicFrameView {
    Image* image = nullptr;
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    int16_t delay = 0;
};

// Index of the first frame of the direction that faces a viewer at angle (0..359); 0 for a single-direction
// flic.
int32_t directionBase(const Flic& flic, int16_t angle);
// Advances index within the direction; past the last frame it becomes -1 and no image is returned.
// A frame outside the table throws "Flic: j >= fl->count".
FlicFrameView NextFrame(const Flic& flic, int16_t& index, int16_t angle);
// The frame at index, clamped into the direction; outside the table throws "Flic: j>=fl->count || j < 0".
FlicFrameView FrameAt(const Flic& flic, int16_t index, int16_t angle);
// As FrameAt; outside the table throws "Flic: j>=fl->count".
FlicFrameView FrameInfo(const Flic& flic, int16_t index, int16_t angle);

// Builds a loaded flic from the file layout: ONE counted block holding the Flic header, the frame table
// and every frame picture (Image record and pixels), so one freeGame releases all of it. Every frame
// picture gets flags 8 (value 0 transparent). Pixels stay 5-6-5.
Flic* flicFromBytes(BlockAllocator& blocks, const ErrorLog& log, std::span<const uint8_t> bytes,
                    const DataSource& source);
// Reads a ".fl" file; release the result with freeGame.
Flic* LoadFlicFile(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);
// Writes the flic to the path with the extension ".fl".
void SaveFlic(const ErrorLog& log, const std::string& path, const Flic& flic);

// A flic assembled in memory: header and an empty table of capacity frames from the general heap (a
// negative capacity gives an empty table). The caller sets the direction fields and the frames' pictures
// (counted blocks, e.g. from CreateImage).
Flic* NewFlic(int16_t capacity);
// Frees the frame pictures of a NewFlic flic with FreeImage (empty slots are skipped), then the table and
// the header.
void FreeFlic(BlockAllocator& blocks, Flic* flic);

}  // namespace ch
