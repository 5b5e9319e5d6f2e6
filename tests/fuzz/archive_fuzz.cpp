// Feeds arbitrary bytes to the resource archive as an archive file, then exercises every entry the
// directory names. Damaged input must end in ch::GameError, never in a crash or a leak of counted blocks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/archive.h"

namespace {

// Runs one by-name operation; a damaged or missing entry is an expected outcome.
template <typename Action>
void tolerate(Action&& action) {
    try {
        action();
    } catch (const ch::GameError&) {
    }
}

void exercise(ch::ResourceArchive& archive, ch::BlockAllocator& blocks, size_t inputSize) {
    // Enough entries to cover duplicates and mixed good and bad records without slowing every input down.
    const int32_t entries = archive.count() < 64 ? archive.count() : 64;
    for (int32_t i = 0; i < entries; ++i) {
        const std::string name = archive.entry(i).name;
        tolerate([&] {
            void* block = archive.Get(name);
            if (archive.GetResName(block) == nullptr || archive.Resident(name) != block) {
                std::abort();
            }
        });
        tolerate([&] {
            ch::ResourceArchive::OpenedEntry opened = archive.OpenEntry(name);
            std::vector<uint8_t> bytes(static_cast<size_t>(opened.size));
            opened.stream.Read(bytes.data(), bytes.size());
        });
        tolerate([&] { archive.Release(name); });
        tolerate([&] {
            // A size no file of this input could hold must be refused before anything is allocated for it.
            const int32_t size = archive.entry(archive.IndexOf(name)).size;
            if (size < 0 || static_cast<size_t>(size) > inputSize) {
                archive.GetInto(name, nullptr);
                std::abort();
            }
            void* buffer = blocks.mallocGame(static_cast<size_t>(size));
            try {
                archive.GetInto(name, buffer);
            } catch (const ch::GameError&) {
                blocks.freeGame(buffer);  // a refused buffer stays ours
                throw;
            }
        });
    }
    archive.ReleaseAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = "/tmp/archive_fuzz_" + std::to_string(getpid()) + ".res";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written) {
        return 0;
    }

    const ch::ErrorLog log;  // no path: errors are raised but not written anywhere
    ch::BlockAllocator blocks(log);
    try {
        ch::ResourceArchive archive(blocks, log, path);
        exercise(archive, blocks, size);
    } catch (const ch::GameError&) {
    }
    if (blocks.liveBlocks() != 0) {
        std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
