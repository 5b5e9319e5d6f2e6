#include "world/definition_line.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace ch {

void TailStream::fail(const std::string& fault) const {
    raiseError(log_, "%sObject %c: %s", where_, static_cast<char>(code_), fault);
}

void startTailField(std::istream& tail) {
    if (auto* checked = dynamic_cast<TailStream*>(&tail)) {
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
    tail.clear();
    tail.seekg(start);
    std::string word;
    tail >> word;
    const size_t digit = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    const bool number = digit < word.size() && std::isdigit(static_cast<unsigned char>(word[digit])) != 0;
    const int32_t field = checked->field();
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

int16_t readInt16(std::istream& tail) {
    // Read wide, then narrowed, so that "0xFFFF" is -1 rather than a failed read.
    return static_cast<int16_t>(readTailNumber<long>(tail));
}

int32_t readInt32(std::istream& tail) {
    return readTailNumber<int32_t>(tail);
}

int16_t tailMagnitude(int16_t value) {
    return static_cast<int16_t>(std::min(std::abs(int32_t{value}), int32_t{INT16_MAX}));
}

uint8_t readCode(std::istream& tail) {
    startTailField(tail);
    char code = 0;
    tail >> code;
    return static_cast<uint8_t>(code);
}

std::string readRestOfLine(std::istream& tail, size_t limit) {
    std::string text;
    // Only the one separator is skipped, so the text keeps its own leading blanks; at the end of the line
    // there is nothing to skip, and the next line must not be taken for this one's text.
    const int separator = tail.peek();
    if (separator != std::char_traits<char>::eof() && separator != '\n') {
        tail.get();
    }
    std::getline(tail, text);
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

}  // namespace ch
