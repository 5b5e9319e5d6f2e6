/*
 * Makes a uniquely named folder under the system's temporary folder with mkdtemp and removes it,
 * with everything in it, when the object dies; the free helpers read, write and test files by
 * path.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ch::test {

TempDir::TempDir() {
    // mkdtemp replaces the XXXXXX in place, so the string is its buffer and afterwards holds the
    // name made.
    std::string pattern = (std::filesystem::temp_directory_path() / "chtest.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner rights are added back first so that remove_all can enter and empty the folder; errors
    // are ignored so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& content) {
    // Parent folders are made first, so writing into a new subfolder works.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

bool pathExists(const std::string& path) {
    return std::filesystem::exists(path);
}

}  // namespace ch::test
