#include "formats/archive.h"

#include <cstring>
#include <limits>
#include <new>

#include "base/little_endian.h"

namespace ch {

namespace {

// Layout of one directory record in the archive file.
constexpr size_t kNameField = 0;
constexpr size_t kSizeField = 256;
constexpr size_t kOffsetField = 260;
constexpr size_t kFlagsField = 264;
constexpr size_t kDataField = 266;
constexpr size_t kCountSize = 4;

// The directory is unpacked inside the block it was read into, so a native record may not be smaller than
// a file record.
static_assert(sizeof(ResourceEntry) >= ResourceEntry::kFileSize);

constexpr const char* kDamagedArchive = "\nDamaged resource archive %s";
constexpr const char* kDamagedResource = "\nDamaged resource %s";
constexpr const char* kNoObject = "\nAttach: no object for resource %s";
constexpr const char* kWrongForm = "\nResource %s is not a %s";
constexpr const char* kBadName = "\nWriteArchive: a resource name must be 1 to 255 bytes without NUL: %s";
constexpr const char* kTooLarge = "\nWriteArchive: the archive outgrows 2 GB at resource %s";

// One record as stored in the file; the run-time fields are reset and the name is always terminated,
// whatever the file holds.
ResourceEntry parseEntry(const uint8_t* record) {
    ResourceEntry entry;
    std::memcpy(entry.name, record + kNameField, ResourceEntry::kNameSize);
    entry.name[ResourceEntry::kNameSize - 1] = '\0';
    entry.size = getS32(record + kSizeField);
    entry.offset = getS32(record + kOffsetField);
    entry.flags = 0;
    entry.data = nullptr;
    return entry;
}

}  // namespace

ResourceArchive::ResourceArchive(BlockAllocator& blocks, const ErrorLog& log, const std::string& path)
    : blocks_(blocks), log_(log), file_(log) {
    file_.Open(path, FileStream::kRead);
    fileLength_ = file_.Length();

    uint8_t countBytes[kCountSize];
    if (fileLength_ < static_cast<int64_t>(kCountSize) || file_.Read(countBytes, kCountSize) != kCountSize) {
        raiseError(log_, kDamagedArchive, path);
    }
    const int32_t count = getS32(countBytes);
    const int64_t directoryBytes =
        static_cast<int64_t>(count) * static_cast<int64_t>(ResourceEntry::kFileSize);
    // Checked before allocating, so a damaged count can never ask for more memory than the file could fill.
    if (count < 0 || directoryBytes > fileLength_ - static_cast<int64_t>(kCountSize)) {
        raiseError(log_, kDamagedArchive, path);
    }

    ScopedBlock guard(blocks_, static_cast<size_t>(count) * sizeof(ResourceEntry));
    uint8_t* block = guard.data();
    if (file_.Read(block, static_cast<size_t>(directoryBytes)) != static_cast<size_t>(directoryBytes)) {
        raiseError(log_, kDamagedArchive, path);
    }
    // Unpacking from the last record down never overwrites a file record that is still to be read.
    for (int32_t i = count - 1; i >= 0; --i) {
        const ResourceEntry entry = parseEntry(block + static_cast<size_t>(i) * ResourceEntry::kFileSize);
        new (block + static_cast<size_t>(i) * sizeof(ResourceEntry)) ResourceEntry(entry);
    }
    entries_ = reinterpret_cast<ResourceEntry*>(guard.release());
    count_ = count;
}

ResourceArchive::~ResourceArchive() {
    ReleaseAll();
    blocks_.freeGame(entries_);
    if (file_.mode() != FileStream::kClosed) {
        file_.Close();
    }
}

int32_t ResourceArchive::IndexOf(std::string_view name) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (std::string_view(entries_[i].name) == name) {
            return i;
        }
    }
    raiseError(log_, messageText(Msg::ResourceNotFound), name);
}

void ResourceArchive::checkInFile(const ResourceEntry& entry) const {
    if (entry.size < 0 || entry.offset < 0 ||
        static_cast<int64_t>(entry.offset) + static_cast<int64_t>(entry.size) > fileLength_) {
        raiseError(log_, kDamagedResource, entry.name);
    }
}

void* ResourceArchive::load(int32_t index, void* buffer) {
    ResourceEntry& entry = entries_[index];
    if (entry.flags == ResourceEntry::kResident) {
        return entry.data;
    }
    checkInFile(entry);
    const auto size = static_cast<size_t>(entry.size);
    void* data = buffer;
    void* ownBlock = nullptr;
    if (data == nullptr) {
        ownBlock = data = blocks_.mallocGame(size);
    }
    // Only a block taken here is freed on failure; a caller's buffer stays the caller's until it is resident.
    ScopedBlock guard(blocks_, ownBlock, size);
    if (file_.Seek(entry.offset) != entry.offset || file_.Read(data, size) != size) {
        raiseError(log_, kDamagedResource, entry.name);
    }
    guard.release();
    entry.data = data;
    entry.flags = ResourceEntry::kResident;
    entry.form = ResidentForm::Raw;
    return data;
}

void* ResourceArchive::Get(std::string_view name) {
    return load(IndexOf(name), nullptr);
}

void* ResourceArchive::GetInto(std::string_view name, void* buffer) {
    return load(IndexOf(name), buffer);
}

void* ResourceArchive::Resident(std::string_view name) const {
    const ResourceEntry& entry = entries_[IndexOf(name)];
    return entry.flags == ResourceEntry::kResident ? entry.data : nullptr;
}

void ResourceArchive::Attach(std::string_view name, void* object, ResidentForm form) {
    ResourceEntry& entry = entries_[IndexOf(name)];
    // A resident entry always owns a block; a null one would break every later release.
    if (object == nullptr) {
        raiseError(log_, kNoObject, entry.name);
    }
    entry.data = object;
    entry.flags = ResourceEntry::kResident;
    entry.form = form;
}

void* ResourceArchive::ResidentAs(std::string_view name, ResidentForm form, const char* what) {
    ResourceEntry& entry = entries_[IndexOf(name)];
    if (entry.flags != ResourceEntry::kResident) {
        return nullptr;
    }
    // Handing a block out as something it was not built as would read it with the wrong layout.
    if (entry.form != form) {
        raiseError(log_, kWrongForm, entry.name, what);
    }
    return entry.data;
}

void ResourceArchive::SetResidentForm(std::string_view name, ResidentForm form) {
    entries_[IndexOf(name)].form = form;
}

void ResourceArchive::releaseAt(int32_t index) {
    ResourceEntry& entry = entries_[index];
    // Raised here rather than by handing null to freeGame, so the allocator's live count stays exact.
    if (entry.flags != ResourceEntry::kResident) {
        raiseError(log_, messageText(Msg::FreeError));
    }
    void* block = entry.data;
    entry.flags = 0;
    entry.data = nullptr;
    blocks_.freeGame(block);
}

void ResourceArchive::Release(std::string_view name) {
    releaseAt(IndexOf(name));
}

void ResourceArchive::ReleaseAll() {
    for (int32_t i = 0; i < count_; ++i) {
        if (entries_[i].flags == ResourceEntry::kResident) {
            releaseAt(i);
        }
    }
}

ResourceArchive::OpenedEntry ResourceArchive::OpenEntry(std::string_view name) {
    const ResourceEntry& entry = entries_[IndexOf(name)];
    checkInFile(entry);
    if (file_.Seek(entry.offset) != entry.offset) {
        raiseError(log_, kDamagedResource, entry.name);
    }
    return OpenedEntry{file_, entry.size};
}

const char* ResourceArchive::GetResName(const void* block) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (entries_[i].flags == ResourceEntry::kResident && entries_[i].data == block) {
            return entries_[i].name;
        }
    }
    raiseError(log_, messageText(Msg::ResourceNameNotFound));
}

void WriteArchive(const ErrorLog& log, const std::string& path, const std::vector<ArchiveItem>& items) {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    // Everything is checked before the file is created, so a bad item never leaves a half-written archive.
    const int64_t directoryEnd =
        static_cast<int64_t>(kCountSize) + static_cast<int64_t>(items.size()) * ResourceEntry::kFileSize;
    if (directoryEnd > kLimit) {
        raiseError(log, kTooLarge, items.empty() ? std::string() : items.front().name);
    }
    std::vector<uint8_t> directory(static_cast<size_t>(directoryEnd), 0);
    putS32(directory.data(), static_cast<int32_t>(items.size()));
    int64_t offset = directoryEnd;
    for (size_t i = 0; i < items.size(); ++i) {
        const ArchiveItem& item = items[i];
        if (item.name.empty() || item.name.size() >= ResourceEntry::kNameSize ||
            item.name.find('\0') != std::string::npos) {
            raiseError(log, kBadName, item.name);
        }
        const auto size = static_cast<int64_t>(item.data.size());
        if (size > kLimit - offset) {
            raiseError(log, kTooLarge, item.name);
        }
        uint8_t* record = directory.data() + kCountSize + i * ResourceEntry::kFileSize;
        std::memcpy(record + kNameField, item.name.data(), item.name.size());
        putS32(record + kSizeField, static_cast<int32_t>(size));
        putS32(record + kOffsetField, static_cast<int32_t>(offset));
        // The flags and data fields are run-time state and stay zero in the file.
        static_assert(kDataField + 4 == ResourceEntry::kFileSize && kFlagsField + 2 == kDataField);
        offset += size;
    }

    FileStream out(log, path, FileStream::kWrite);
    out.Write(directory.data(), directory.size());
    for (const ArchiveItem& item : items) {
        if (!item.data.empty()) {
            out.Write(item.data.data(), item.data.size());
        }
    }
    out.Close();
}

}  // namespace ch
