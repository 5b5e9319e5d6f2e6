/*
 * Reads definition-line tails and picks flic frames for cell and wall objects. On a TailStream,
 * startTailField and checkTailNumber stop the level with the object's code and field number when a
 * field is missing or does not read; on other streams they do nothing extra. readName takes one
 * word; cell objects load their ceiling, floor and two side pictures, and side and wall frames are
 * taken with their image flags cleared.
 */
#include "objects/level_objects.h"

#include <cctype>
#include <cstdlib>

#include "base/messages.h"
#include "formats/flic.h"
#include "formats/loaders.h"
#include "graphics/frame_buffer.h"
#include "pixels/image.h"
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
        // Flags are cleared each time a frame is picked, not once at load.
        frame->flags = 0;
    }
    return frame;
}

}  // namespace

void TailStream::fail(const std::string& fault) const {
    raiseError(log_, "%sObject %c: %s", where_, static_cast<char>(code_), fault);
}

void startTailField(std::istream& tail) {
    if (auto* checked = dynamic_cast<TailStream*>(&tail)) {
        // Fields are numbered from 1, counting every field started on this stream.
        const int32_t field = checked->nextField();
        // A field after one that did not read was reported with that one.
        if (!(tail >> std::ws) || tail.peek() == std::char_traits<char>::eof()) {
            checked->fail(formatMessage("the line ends before tail field %d", {field}));
        }
    }
}

void checkTailNumber(std::istream& tail, std::streampos start, long long min, long long max) {
    auto* checked = dynamic_cast<TailStream*>(&tail);
    if (checked == nullptr) {
        return;
    }
    // Clearing the fail state and seeking back to where the field began lets the message quote the
    // word that failed.
    tail.clear();
    tail.seekg(start);
    std::string word;
    tail >> word;
    // "+70000" read as int16 is a number out of range; "abc" or a lone "-" is not a number.
    const size_t digit = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    const bool number = digit < word.size() && std::isdigit(static_cast<unsigned char>(word[digit])) != 0;
    const int32_t field = checked->field();
    // fail never returns, so the second message is reached only when the word is not a number.
    if (number) {
        checked->fail(formatMessage("tail field %d (%s) is not %lld..%lld", {field, word, min, max}));
    }
    checked->fail(formatMessage("tail field %d (%s) is not a number", {field, word}));
}

std::string readName(std::istream& tail) {
    startTailField(tail);
    std::string name;
    tail >> name;
    return name;
}

void CellObject::readTail(std::istream& tail) {
    const int16_t value = readTailNumber<int16_t>(tail);
    // A ceiling of -256 reads as 256.
    ceilingHeight = static_cast<int16_t>(std::abs(value));
    ResourceArchive& archive = *services.archive;
    const PixelFormat format = services.frame.format;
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

Image* WallObject::image(int16_t n) {
    // Without a flic, n is ignored and frameDelay and the picture stay as they are.
    if (flic == nullptr) {
        return currentImageField;
    }
    const FlicFrameView frame = FrameAt(*flic, n, 0);
    // frameDelay follows the delay of the frame now shown.
    frameDelay = frame.delay;
    currentImageField = frame.image;
    if (currentImageField != nullptr) {
        currentImageField->flags = 0;
    }
    return currentImageField;
}

}  // namespace ch
