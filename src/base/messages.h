#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ch {

// Numbers of the messages the code names; the rest of the table is reached by number.
namespace Msg {
constexpr uint32_t RunSetup = 8;
constexpr uint32_t Information = 9;
constexpr uint32_t ExceptionCaption = 10;
constexpr uint32_t UnknownError = 11;
constexpr uint32_t ErrorCaption = 12;
constexpr uint32_t FileNotSave = 13;
constexpr uint32_t FileOpenError = 14;
constexpr uint32_t ReadError = 15;
constexpr uint32_t FileReadError = 16;
constexpr uint32_t WriteError = 17;
constexpr uint32_t FileWriteError = 18;
constexpr uint32_t ObjectAlreadyExists = 19;
constexpr uint32_t LevelStatistics = 24;
constexpr uint32_t GameOver = 25;
constexpr uint32_t Pause = 26;
constexpr uint32_t Attempt1 = 27;  // "Attempt 1" .. "Attempt 10" follow in order
constexpr uint32_t RunMode = 37;
constexpr uint32_t WalkMode = 38;
constexpr uint32_t ExitPrompt = 39;
constexpr uint32_t TestLogLine = 40;
constexpr uint32_t ObjectNotCreated = 41;
constexpr uint32_t DoorOpened = 42;
constexpr uint32_t DoorClosed = 43;
constexpr uint32_t NeedYellowKey = 44;
constexpr uint32_t NeedBlueKey = 45;
constexpr uint32_t NeedGreenKey = 46;
constexpr uint32_t SecretDoor = 47;
constexpr uint32_t NeedKey = 48;
constexpr uint32_t FirstWeaponName = 55;  // "Pole axe  %d/%d" .. "Staff   %d/%d": slots 1 to 5
constexpr uint32_t LastWeaponName = 59;
constexpr uint32_t TmapObjectNotCreated = 49;
constexpr uint32_t FcmapObjectNotCreated = 50;
constexpr uint32_t MusicUnknownError = 64;
constexpr uint32_t AllocError = 65;
constexpr uint32_t FreeError = 66;
constexpr uint32_t ResourceNotFound = 69;
constexpr uint32_t ResourceNameNotFound = 70;
constexpr uint32_t NotCelFile = 76;
constexpr uint32_t TooManyFaces = 78;
}  // namespace Msg

// The text of a numbered message; "Unknown message error" for any number not in the table.
const char* messageText(uint32_t index);

// One argument of a printf-style message: a number, a text or a character.
class FormatArg {
  public:
    enum class Kind { Integer, Real, Text, Character };

    FormatArg(int v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(long v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(long long v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
    FormatArg(short v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(unsigned short v) : kind_(Kind::Integer), integer_(v) {}
    FormatArg(double v) : kind_(Kind::Real), real_(v) {}
    FormatArg(char v) : kind_(Kind::Character), integer_(static_cast<unsigned char>(v)) {}
    FormatArg(const char* v) : kind_(Kind::Text), text_(v != nullptr ? v : "(null)") {}
    FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}

    Kind kind() const { return kind_; }
    long long integer() const { return kind_ == Kind::Real ? static_cast<long long>(real_) : integer_; }
    double real() const { return kind_ == Kind::Real ? real_ : static_cast<double>(integer_); }
    std::string_view text() const { return text_; }

  private:
    Kind kind_;
    long long integer_ = 0;
    double real_ = 0.0;
    std::string_view text_;
};

// Formats like the window system's simple formatter: %s, %c, %d, %i, %u, %x, %X with the l and h size
// letters, flags '-' and '0', width and precision; also %f for the timing line. A conversion without a
// matching argument writes nothing, so a damaged format can never read past the arguments.
std::string formatMessage(std::string_view format, std::initializer_list<FormatArg> args);

// The error that ends the program; it carries the formatted text.
class GameError : public std::exception {
  public:
    explicit GameError(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The error log: one entry per error, each a line feed followed by the text.
class ErrorLog {
  public:
    explicit ErrorLog(std::string path = {}) : path_(std::move(path)) {}
    void setPath(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    // Appends one entry; when the log cannot be opened the entry is dropped.
    void append(std::string_view text) const;

  private:
    std::string path_;
};

// Longest error text; the error buffer holds this many characters and a terminator.
constexpr size_t kErrorTextLimit = 255;

// Formats the message, cuts it to the error buffer, logs it and raises it. Never returns.
[[noreturn]] void raiseFormattedError(const ErrorLog& log, std::string_view format,
                                      std::initializer_list<FormatArg> args);

template <typename... Args>
[[noreturn]] void raiseError(const ErrorLog& log, std::string_view format, const Args&... args) {
    raiseFormattedError(log, format, {FormatArg(args)...});
}

}  // namespace ch
