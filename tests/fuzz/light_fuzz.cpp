// Feeds arbitrary bytes to the two readers of light tables: LoadLight on a byte block and ReadTables on a
// stream. Short or odd input must end in a GameError, never in a bad read or write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/messages.h"
#include "formats/file_stream.h"
#include "graphics/shading.h"

namespace {

// A read-only stream over the fuzzer's bytes, so no file is needed.
class ByteStream final : public ch::Stream {
  public:
    ByteStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void Open(const std::string&, int16_t) override {}
    void Close() override {}
    size_t Read(void* buffer, size_t count) override {
        const size_t n = std::min(count, size_ - position_);
        if (n > 0) {
            std::memcpy(buffer, data_ + position_, n);
        }
        position_ += n;
        return n;
    }
    void Write(const void*, size_t) override {}
    int64_t Seek(int64_t offset) override {
        position_ = std::min(static_cast<size_t>(std::max<int64_t>(offset, 0)), size_);
        return static_cast<int64_t>(position_);
    }
    int64_t Tell() override { return static_cast<int64_t>(position_); }
    int64_t Length() override { return static_cast<int64_t>(size_); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ch::ErrorLog log;
    ch::BlockAllocator blocks(log);
    ch::ShadingTables tables(blocks, log);
    try {
        tables.LoadLight(std::span<const uint8_t>(data, size), "LIGHT");
    } catch (const ch::GameError&) {
    }
    try {
        ByteStream stream(data, size);
        tables.ReadTables(stream, "light.bin");
    } catch (const ch::GameError&) {
    }
    return 0;
}
