#pragma once

#include <functional>
#include <string>

namespace ch::test {

// Runs body where file modes bind. Root ignores them, and CI runs as root, so there body runs in a child
// process that has given the folder to the user "nobody" and become that user; otherwise body runs here.
// body returns what it saw as text; the text comes back, or a description of why the child could not
// run it.
std::string runWhereFileModesBind(const std::string& folder, const std::function<std::string()>& body);

}  // namespace ch::test
