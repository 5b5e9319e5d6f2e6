#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "formats/file_stream.h"

namespace ch {

// What a resident block holds: the entry's bytes as stored, or an object a typed loader built from them.
enum class ResidentForm : uint8_t { Raw, Palette, Picture, Flic };

// One directory entry of the resource archive: 270 bytes in the file, a native record in memory.
struct ResourceEntry {
    static constexpr size_t kFileSize = 270;
    static constexpr size_t kNameSize = 256;
    static constexpr uint16_t kResident = 2;

    char name[kNameSize] = {};              // NUL-terminated Windows-1251 bytes, compared byte for byte
    int32_t size = 0;                       // length of the entry's data
    int32_t offset = 0;                     // absolute offset of the data in the archive file
    uint16_t flags = 0;                     // kResident while data holds the entry's block
    void* data = nullptr;                   // the resident block (raw bytes or an object built from them)
    ResidentForm form = ResidentForm::Raw;  // what data holds (memory only)
};

// The one archive of named resources. Entries are read on first use and stay resident, each as one
// counted block owned by the archive, until they are released.
class ResourceArchive {
  public:
    // Opens the archive and reads its directory; a missing file raises "\nFile open error %s".
    ResourceArchive(BlockAllocator& blocks, const ErrorLog& log, const std::string& path);
    ~ResourceArchive();
    ResourceArchive(const ResourceArchive&) = delete;
    ResourceArchive& operator=(const ResourceArchive&) = delete;

    // Index of the first entry of that name; raises "\nError resource %s not found" when there is none.
    int32_t IndexOf(std::string_view name) const;
    // The entry's data, read into a new block of exactly its size on first use.
    void* Get(std::string_view name);
    // As Get, but a non-resident entry is read into buffer (at least size bytes, a counted block), which the
    // archive then owns. A resident entry returns its block and leaves buffer untouched.
    void* GetInto(std::string_view name, void* buffer);
    // The resident block, or null.
    void* Resident(std::string_view name) const;
    // Makes object (a counted block) the entry's resident data; an earlier block is not freed.
    void Attach(std::string_view name, void* object, ResidentForm form = ResidentForm::Raw);
    // The resident block if it holds the given form, null when the entry is not resident; a block of
    // another form (a name used once as a picture and once as a flic) raises "\nResource %s is not a %s".
    void* ResidentAs(std::string_view name, ResidentForm form, const char* what);
    // Records what the resident block of the entry now holds (a loader that converted it in place).
    void SetResidentForm(std::string_view name, ResidentForm form);
    // Frees the entry's block; an entry that is not resident raises the freeGame error.
    void Release(std::string_view name);
    // Releases every resident entry, in directory order.
    void ReleaseAll();

    struct OpenedEntry {
        FileStream& stream;
        int32_t size;
    };
    // Positions the archive's own stream at the entry's data so a caller can read it directly.
    OpenedEntry OpenEntry(std::string_view name);
    // Name of the entry whose resident block is block; raises message 70 when no entry holds it.
    const char* GetResName(const void* block) const;

    int32_t count() const { return count_; }
    const ResourceEntry& entry(int32_t index) const { return entries_[index]; }
    BlockAllocator& blocks() const { return blocks_; }
    const ErrorLog& log() const { return log_; }
    const std::string& path() const { return file_.path(); }

  private:
    void* load(int32_t index, void* buffer);
    // Raises the damaged-resource error unless the entry's data lies wholly inside the archive file.
    void checkInFile(const ResourceEntry& entry) const;
    void releaseAt(int32_t index);

    BlockAllocator& blocks_;
    const ErrorLog& log_;
    int32_t count_ = 0;
    ResourceEntry* entries_ = nullptr;  // one counted block of count_ records
    FileStream file_;
    int64_t fileLength_ = 0;
};

// One named block of bytes for an archive file.
struct ArchiveItem {
    std::string name;  // Windows-1251 bytes, at most 255 of them
    std::vector<uint8_t> data;
};

// Writes an archive file: the count, the directory, then the entries' data in the given order.
void WriteArchive(const ErrorLog& log, const std::string& path, const std::vector<ArchiveItem>& items);

}  // namespace ch
