#pragma once

// What the fuzz targets that go through files share.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace ch::fuzz {

// A broken expectation stops the run where the fuzzer sees it.
inline void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// A folder of this process under the temporary folder, made once and removed when the process ends; the
// target keeps it in a static of its own.
inline std::filesystem::path makeProcessFolder(const std::string& name) {
    struct Remover {
        std::filesystem::path path;
        ~Remover() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    static Remover remover{path};
    return path;
}

}  // namespace ch::fuzz
