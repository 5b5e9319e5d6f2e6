// Feeds arbitrary bytes to the demo buffer as a command file: loading it, playing its words back to the
// end marker and past the last word, recording over it and saving it again. A file of any length must
// give the words it holds (zeros for what it lacks) and a position that never leaves the buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/memory.h"
#include "base/messages.h"
#include "fuzz_support.h"
#include "shell/demo.h"

namespace {

using ch::fuzz::check;

const std::filesystem::path& folder() {
    static const std::filesystem::path path = ch::fuzz::makeProcessFolder("ch_demo_file_fuzz");
    return path;
}

// Word k of the file as the buffer must hold it: the bytes the file has, zeros after its end.
uint32_t fileWord(const uint8_t* data, size_t size, int32_t k) {
    uint32_t word = 0;
    for (size_t b = 0; b < 4; ++b) {
        const size_t at = static_cast<size_t>(k) * 4 + b;
        if (at < size) {
            word |= static_cast<uint32_t>(data[at]) << (8 * b);
        }
    }
    return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t kWords = ch::DemoBuffer::kWords;
    const std::string path = (folder() / "rec1.cmd").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const ch::ErrorLog log;
    ch::BlockAllocator blocks(log);
    {
        ch::DemoBuffer demo(blocks, log, path);
        check(demo.position() == 0);
        for (int32_t k = 0; k < kWords; ++k) {
            check(demo.word(k) == fileWord(data, size, k));
        }

        // Playback as the level tick does it: to the end marker, or on at the last word, which repeats.
        int32_t played = 0;
        for (; played < kWords + 8; ++played) {
            const int32_t at = demo.position();
            const uint32_t word = demo.nextWord();
            check(word == demo.word(at));
            check(demo.position() == (at < kWords - 1 ? at + 1 : kWords - 1));
            if (word == ch::DemoBuffer::kEndMarker) {
                break;
            }
        }

        // Recording over the words it played keeps to the buffer too, and what is saved loads back whole.
        for (int32_t k = 0; k < 8; ++k) {
            demo.appendWord(fileWord(data, size, k) ^ 0x5A5A5A5A);
            check(demo.position() >= 0 && demo.position() < kWords);
        }
        const std::string saved = (folder() / "rec2.cmd").string();
        demo.saveDemo(saved);
        check(std::filesystem::file_size(saved) == static_cast<uintmax_t>(kWords) * 4);
        ch::DemoBuffer again(blocks, log, saved);
        for (int32_t k = 0; k < kWords; ++k) {
            check(again.word(k) == demo.word(k));
        }
    }
    check(blocks.liveBlocks() == 0);
    return 0;
}
