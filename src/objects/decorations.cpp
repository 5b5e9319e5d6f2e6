/*
 * Shows a wall as one frame of its flic and keeps that frame's delay; a wall without a flic keeps
 * its current picture.
 */
#include "objects/decorations.h"

#include "formats/flic.h"
#include "pixels/image.h"

namespace ch {

Image* WallObject::image(int16_t n) {
    if (flic == nullptr) {
        return currentImageField;
    }
    const FlicFrameView frame = FrameAt(*flic, n, 0);
    frameDelay = frame.delay;
    currentImageField = frame.image;
    if (currentImageField != nullptr) {
        currentImageField->flags = 0;
    }
    return currentImageField;
}

}  // namespace ch
