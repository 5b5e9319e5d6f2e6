/*
 * Holds the numbered message table and a small printf-style formatter for the error path.
 * formatMessage walks the format once: it copies plain characters, and at each % it reads flags,
 * width, precision and size letters into a FieldLayout, converts the next FormatArg and hands the
 * text to pad. raiseFormattedError joins the steps: it formats, cuts to kErrorTextLimit, appends
 * to the ErrorLog file and throws GameError.
 */
#include "base/messages.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/files.h"

namespace ch {

namespace {

// The message table. Number 7, 77 and everything from 79 on have no text.
constexpr std::array<const char*, 79> kMessages = {
    "Exception: DirectDrawCreate",                                // 0
    "Exception: SetCooperativeLevel",                             // 1
    "Video mode not supported",                                   // 2
    "Exception: CreateSurface",                                   // 3
    "Exception: GetAttachedSurface",                              // 4
    "Exception: DDERR_SURFACELOST",                               // 5
    "Exception: DDERR_WASSTILLDRAWING",                           // 6
    nullptr,                                                      // 7
    "Run Setup for select video mode",                            // 8
    "Information",                                                // 9
    "Exception !",                                                // 10
    "Unknown error!",                                             // 11
    "Error !",                                                    // 12
    "\nFile not save!",                                           // 13
    "\nFile open error %s",                                       // 14
    "\nRead error!",                                              // 15
    "\nFile read error",                                          // 16
    "\nWrite error!",                                             // 17
    "\nFile write error",                                         // 18
    "\nObject %c Code: %d already exist",                         // 19
    "\nFile open error\xE0 %s",                                   // 20 (Cyrillic a in Windows-1251)
    "\nIt is too much records !",                                 // 21
    "\nFile project error %s !",                                  // 22
    "\nFile project read eror !",                                 // 23
    "Time %ld min\nKills %d/%d$",                                 // 24
    "Game over. \ncongratulation!\nYou have rescued the world.",  // 25
    "PAUSE",                                                      // 26
    "Attempt 1",                                                  // 27
    "Attempt 2",                                                  // 28
    "Attempt 3",                                                  // 29
    "Attempt 4",                                                  // 30
    "Attempt 5",                                                  // 31
    "Attempt 6",                                                  // 32
    "Attempt 7",                                                  // 33
    "Attempt 8",                                                  // 34
    "Attempt 9",                                                  // 35
    "Attempt 10",                                                 // 36
    "Run mode",                                                   // 37
    "Walk mode",                                                  // 38
    "EXIT?",                                                      // 39
    "CPU=%2.1f DRAW=%2.1f VIDEO=%2.1f FPS=%2.1f\n",               // 40
    "\nObject %c not created",                                    // 41
    "Door opened",                                                // 42
    "Door closed",                                                // 43
    "Need a yellow key",                                          // 44
    "Need a blue key",                                            // 45
    "Need a green key",                                           // 46
    "Secret door",                                                // 47
    "NEED KEY?",                                                  // 48
    "\nObject \"%c\" in TMAP not created",                        // 49
    "\nObject \"%c\" in FCMAP not created",                       // 50
    "Time",                                                       // 51
    "    %ld min",                                                // 52
    "Kills",                                                      // 53
    "  W e a p o n",                                              // 54
    "Pole axe  %d/%d",                                            // 55
    "Gun   %d/%d",                                                // 56
    "Axe  %d/%d",                                                 // 57
    "Machine gun %d/%d",                                          // 58
    "Staff   %d/%d",                                              // 59
    "  K e y s",                                                  // 60
    "Yellow  key",                                                // 61
    "Blue   key",                                                 // 62
    "Green key",                                                  // 63
    "Unknown error",                                              // 64
    "\nmallocGame: Alloc memory error %ld\n",                     // 65
    "\nfreeGame: Free memory error!\nPointer is nil",             // 66
    "    Enter-continue; Esc-cancel",                             // 67
    "Parameters: ",                                               // 68
    "\nError resource %s not found",                              // 69
    "\nError GetResName resource ??? not found",                  // 70
    "\nFile %s not open",                                         // 71
    "\nProject %s error!",                                        // 72
    "\nRead project error!",                                      // 73
    "\nPointer is nil !",                                         // 74
    "\nSelect project file !",                                    // 75
    "\nNot CEL file format",                                      // 76
    nullptr,                                                      // 77
    "MAX_TPI",                                                    // 78
};

// Parsed parts of one conversion: a width of 0 means no padding, and a precision of -1 means none
// was given.
struct FieldLayout {
    bool leftAlign = false;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
};

// Text already as wide as the field or wider is appended whole and never cut. For body "-7" and
// width 4, zero padding on a number gives "-007", the default gives "  -7", and left alignment
// gives "-7  ".
void pad(std::string& out, std::string_view body, const FieldLayout& layout, bool numeric) {
    const size_t width = layout.width > 0 ? static_cast<size_t>(layout.width) : 0;
    if (body.size() >= width) {
        out += body;
        return;
    }
    const size_t fill = width - body.size();
    if (layout.leftAlign) {
        out += body;
        out.append(fill, ' ');
    } else if (layout.zeroPad && numeric) {
        // Zeros go between the sign and the digits.
        size_t signLength = (!body.empty() && body[0] == '-') ? 1 : 0;
        // The sign is copied first, then the zeros, then the digits.
        out += body.substr(0, signLength);
        out.append(fill, '0');
        out += body.substr(signLength);
    } else {
        // Right alignment with spaces; the zero flag is ignored for %c and %s because they pass
        // numeric false.
        out.append(fill, ' ');
        out += body;
    }
}

}  // namespace

const char* messageText(uint32_t index) {
    // Numbers past the 79 entries and the empty slots both fall back to the fixed text, so the
    // result is never null.
    if (index < kMessages.size() && kMessages[index] != nullptr) {
        return kMessages[index];
    }
    return "Unknown message error";
}

std::string formatMessage(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    auto next = args.begin();
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        // A lone % at the very end stops the output without printing it.
        if (i >= format.size()) {
            break;
        }
        // "%%" prints one percent sign and consumes no argument.
        if (format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        FieldLayout layout;
        // Flags may repeat in any order; each '-' or '0' only sets its own field.
        for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i) {
            (format[i] == '-' ? layout.leftAlign : layout.zeroPad) = true;
        }
        for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
            // The width is capped at 1000, so "%99999d" pads to 1000 characters, and a long digit
            // run cannot overflow int.
            layout.width = std::min(layout.width * 10 + (format[i] - '0'), 1000);
        }
        if (i < format.size() && format[i] == '.') {
            // A '.' with no digits gives precision 0, as in printf; the precision is capped at
            // 100.
            layout.precision = 0;
            for (++i; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
                layout.precision = std::min(layout.precision * 10 + (format[i] - '0'), 100);
            }
        }
        // Size letters are skipped: every integer argument is already held as long long, so l and
        // h change nothing.
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) {
            ++i;
        }
        // A format that ends inside a conversion, such as "%5", ends the output there.
        if (i >= format.size()) {
            break;
        }
        const char conversion = format[i++];
        // Once the arguments are used up, each conversion letter is still consumed, so the literal
        // text after it is printed.
        if (next == args.end()) {
            continue;
        }
        const FormatArg& arg = *next++;
        // 64 bytes hold any 64-bit integer in decimal with its sign, or in hex.
        char number[64];
        switch (conversion) {
            case 'd':
            case 'i':
                // For a Real argument, integer() truncates toward zero, so 2.9 prints as 2.
                std::snprintf(number, sizeof number, "%lld", arg.integer());
                pad(out, number, layout, true);
                break;
            case 'u':
                // A negative value prints as its 64-bit unsigned form, so -1 gives
                // 18446744073709551615.
                std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(arg.integer()));
                pad(out, number, layout, true);
                break;
            case 'x':
            case 'X':
                // 255 prints as "ff" or "FF", and "%04x" then pads it to "00ff".
                std::snprintf(number, sizeof number, conversion == 'x' ? "%llx" : "%llX",
                              static_cast<unsigned long long>(arg.integer()));
                pad(out, number, layout, true);
                break;
            case 'f':
                // The precision defaults to 6, as in printf; "%2.1f" with 12.345 gives "12.3",
                // which is already wider than 2 and is not padded.
                std::snprintf(number, sizeof number, "%.*f", layout.precision < 0 ? 6 : layout.precision,
                              arg.real());
                pad(out, number, layout, true);
                break;
            case 'c': {
                // A character from a damaged file may be a control byte (a map code 0 would cut the text
                // in a box and put a raw NUL into the log): such a byte is written as \xNN.
                const auto c = static_cast<unsigned char>(arg.integer());
                std::string shown(1, static_cast<char>(c));
                // Line feed, carriage return and tab pass through unchanged; any other byte below
                // 0x20, and 0x7F, becomes four characters, so byte 0 prints as "\x00".
                if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) {
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                    shown = escaped;
                }
                pad(out, shown, layout, false);
                break;
            }
            case 's': {
                // An argument that is not text prints as empty for %s instead of being read as a
                // string.
                std::string_view text = arg.kind() == FormatArg::Kind::Text ? arg.text() : std::string_view{};
                // The precision cuts the text before padding, so "%.3s" of "abcdef" gives "abc".
                if (layout.precision >= 0 && text.size() > static_cast<size_t>(layout.precision)) {
                    text = text.substr(0, static_cast<size_t>(layout.precision));
                }
                pad(out, text, layout, false);
                break;
            }
            default:
                // An unknown conversion consumes its argument and prints nothing.
                break;
        }
    }
    return out;
}

void ErrorLog::append(std::string_view text) const {
    // An ErrorLog without a path writes nothing; the error is still raised.
    if (path_.empty()) {
        return;
    }
    // A message text that begins with "\n" therefore leaves an empty line before its entry.
    std::string entry = "\n";
    entry += text;
    // The result of appendText is ignored, so a log that cannot be written never stops the error
    // from being thrown.
    appendText(path_, entry);
}

void raiseFormattedError(const ErrorLog& log, std::string_view format,
                         std::initializer_list<FormatArg> args) {
    std::string text = formatMessage(format, args);
    if (text.size() > kErrorTextLimit) {
        // The logged text and the thrown text are both this cut version.
        text.resize(kErrorTextLimit);
    }
    log.append(text);
    throw GameError(std::move(text));
}

}  // namespace ch
