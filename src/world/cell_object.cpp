/*
 * Reads a floor-and-ceiling cell's definition tail and keeps the pictures the renderer asks for.
 * These are the ceiling and floor sprites and, for the step sides, the current frame of each of
 * two flics, which the select methods can change later.
 */
#include "world/cell_object.h"

#include <cstdlib>

#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/frame_buffer.h"
#include "pixels/image.h"
#include "world/definition_line.h"
#include "world/services.h"

namespace ch {

namespace {

// Frame n of a flic with its image flags cleared, as the step sides are drawn.
Image* plainFrame(const Flic* flic, int16_t n) {
    if (flic == nullptr) {
        return nullptr;
    }
    Image* frame = FrameAt(*flic, n, 0).image;
    if (frame != nullptr) {
        // Cleared on every selection, so flags set on the frame since it was last selected do not
        // reach the step sides.
        frame->flags = 0;
    }
    return frame;
}

}  // namespace

void CellObject::readTail(std::istream& tail) {
    const int16_t value = readTailNumber<int16_t>(tail);
    ceilingHeight = static_cast<int16_t>(std::abs(value));
    ResourceArchive& archive = *services.archive;
    const PixelFormat format = services.frame.format;
    // The four names follow the height on the line in this order, each read as the next tail
    // field.
    ceilingPicture = LoadSprite(archive, format, readName(tail));
    floorPicture = LoadSprite(archive, format, readName(tail));
    firstSideFlic = LoadFlic(archive, format, readName(tail));
    secondSideFlic = LoadFlic(archive, format, readName(tail));
    firstSide = plainFrame(firstSideFlic, 0);
    secondSide = plainFrame(secondSideFlic, 0);
}

Image* CellObject::selectFirstSideFrame(int16_t n) {
    firstSide = plainFrame(firstSideFlic, n);
    return firstSide;
}

Image* CellObject::selectSecondSideFrame(int16_t n) {
    secondSide = plainFrame(secondSideFlic, n);
    return secondSide;
}

}  // namespace ch
