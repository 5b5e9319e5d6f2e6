#pragma once

// What the fuzz targets that go through files share.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/little_endian.h"
#include "pixels/image.h"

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

// A picture entry in the sprite layout, every pixel the same.
inline std::vector<uint8_t> picture(int16_t width, int16_t height) {
    Image header;
    header.width = width;
    header.height = height;
    header.byteCount = width * height * 2;
    std::vector<uint8_t> bytes(kImageFileHeaderSize + static_cast<size_t>(header.byteCount), 0x5A);
    writeImageHeader(header, bytes.data());
    return bytes;
}

// A single-direction flic entry of two side x side frames, shown for 100 and 200 ms.
inline std::vector<uint8_t> twoFrameFlic(int16_t side) {
    std::vector<uint8_t> bytes(12 + 2 * 10, 0);
    putS16(bytes.data() + 2, 2);  // frames per direction
    putS16(bytes.data() + 4, 2);  // frame count
    putS16(bytes.data() + 12, 100);
    putS16(bytes.data() + 22, 200);
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<uint8_t> p = picture(side, side);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    return bytes;
}

}  // namespace ch::fuzz
