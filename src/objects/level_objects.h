#pragma once

#include <istream>
#include <limits>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "objects/game_object.h"

namespace ch {

// A floor and ceiling cell (kind 0): the floor is at the object's height, the ceiling at ceilingHeight,
// with its own pictures for ceiling, floor and the two orientations of the step sides.
class CellObject : public GameObject {
  public:
    using GameObject::GameObject;

    // Tail: ceiling height (negative counts as positive), ceiling picture, floor picture, first and
    // second side flics; both side pictures start at frame 0 with their image flags cleared.
    void readTail(std::istream& tail) override;
    void act(uint32_t& /*word*/, GameObject* /*actor*/) override {}

    virtual Image* ceilingImage() { return ceilingPicture; }
    virtual Image* floorImage() { return floorPicture; }
    virtual Image* firstSideImage() { return firstSide; }
    virtual Image* secondSideImage() { return secondSide; }
    // Makes frame n of the side flic current (its image flags cleared) and returns it.
    virtual Image* selectFirstSideFrame(int16_t n);
    virtual Image* selectSecondSideFrame(int16_t n);

    int16_t ceilingHeight = 0;
    Image* ceilingPicture = nullptr;
    Image* floorPicture = nullptr;
    Image* firstSide = nullptr;
    Image* secondSide = nullptr;
    Flic* firstSideFlic = nullptr;
    Flic* secondSideFlic = nullptr;
};

// A solid block (kind 2): its height field is its visual height; image(n) shows frame n of its flic.
class WallObject : public GameObject {
  public:
    using GameObject::GameObject;
    int32_t visualHeight() override { return height; }
    Image* image(int16_t n) override;
};

// A fixed door-like panel across its cell (kind 4).
class PanelObject : public GameObject {
  public:
    using GameObject::GameObject;
};

// A static sprite standing on the floor (kind 6).
class DecorationObject : public GameObject {
  public:
    using GameObject::GameObject;
};

// The tail of one definition line as the factory hands it to readTail. On it the tail readers stop the
// level at the first field that is missing or does not read, naming the line, the object and the field,
// instead of reading 0 or an empty name and failing later for a reason that hides the cause. On any
// other stream they read as the extractor does.
class TailStream : public std::istream {
  public:
    TailStream(std::streambuf* buffer, const ErrorLog& log, std::string_view where, uint8_t code)
        : std::istream(buffer), log_(log), where_(where), code_(code) {}

    int32_t nextField() { return ++fields_; }
    int32_t field() const { return fields_; }
    [[noreturn]] void fail(const std::string& fault) const;

  private:
    const ErrorLog& log_;
    std::string_view where_;
    uint8_t code_;
    int32_t fields_ = 0;
};

// Starts the next field of a tail; on a TailStream a line that ends before it stops the level.
void startTailField(std::istream& tail);
// On a TailStream, stops the level for the field from start that did not read as a number of min..max.
void checkTailNumber(std::istream& tail, std::streampos start, long long min, long long max);

// One number of type T as the extractor reads it with the stream's base.
template <typename T>
T readTailNumber(std::istream& tail) {
    startTailField(tail);
    const std::streampos start = tail.tellg();
    T value{};
    if (!(tail >> value)) {
        checkTailNumber(tail, start, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }
    return value;
}

// Reads a resource name from a definition line's tail: the next word (names hold no blanks).
std::string readName(std::istream& tail);

}  // namespace ch
