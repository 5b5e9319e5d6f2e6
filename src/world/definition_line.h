// The fields of a definition line's tail, as every object kind reads its own: one reader for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <string>
#include <string_view>

#include "base/messages.h"

namespace ch {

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

// Readers of the fields of a definition line's tail. Numbers are read as a stream extractor reads them
// with no base set ("0x" hexadecimal, a leading "0" octal); a field the line lacks reads as 0.
int16_t readInt16(std::istream& tail);
int32_t readInt32(std::istream& tail);
// The size of a tail number whose sign switches a feature on (-32768 counts as 32767).
int16_t tailMagnitude(int16_t value);
// A one-character code: the next character that is not white space.
uint8_t readCode(std::istream& tail);
// The rest of the line after its single separator, cut to limit characters (a line feed ends it, and the
// carriage return of a DOS line is dropped).
std::string readRestOfLine(std::istream& tail, size_t limit);

}  // namespace ch
