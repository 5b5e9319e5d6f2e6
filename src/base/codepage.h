#pragma once

#include <string>
#include <string_view>

namespace ch {

// The game's texts and resource names are Windows-1251 bytes; the desktop speaks UTF-8.
std::string windows1251ToUtf8(std::string_view text);
// Characters that Windows-1251 cannot hold become '?'.
std::string utf8ToWindows1251(std::string_view text);

}  // namespace ch
