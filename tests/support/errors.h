#pragma once

#include <functional>
#include <string>

#include "base/messages.h"

namespace ch::test {

// The text of the GameError that action raises, or "(nothing raised)".
inline std::string raisedText(const std::function<void()>& action) {
    try {
        action();
    } catch (const GameError& e) {
        return e.text();
    }
    return "(nothing raised)";
}

}  // namespace ch::test
