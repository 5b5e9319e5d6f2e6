/*
 * Turns archive entries into their resident in-memory forms: palettes, pictures and flics. Each
 * loader first returns a form the archive already holds. Otherwise readEntry copies the stored
 * bytes into a temporary block, a format reader builds the form, and the archive keeps it through
 * Attach or SetResidentForm. Conversion to 5-5-5 runs once, on the resident object, because later
 * calls return it early.
 */
#include "formats/loaders.h"

#include "formats/images.h"

namespace ch {

namespace {

// The entry's bytes as stored, in a temporary block.
ScopedBlock readEntry(ResourceArchive& archive, std::string_view name) {
    const ResourceArchive::OpenedEntry entry = archive.OpenEntry(name);
    // A negative size reports the entry as damaged before any block is allocated.
    if (entry.size < 0) {
        raiseDamaged(archive.log(), DataSource::resource(name));
    }
    ScopedBlock block(archive.blocks(), static_cast<size_t>(entry.size));
    // A short read is also treated as damage, so a truncated entry is never half-parsed.
    if (entry.stream.Read(block.data(), block.size()) != block.size()) {
        raiseDamaged(archive.log(), DataSource::resource(name));
    }
    return block;
}

}  // namespace

uint8_t* LoadPalette(ResourceArchive& archive, std::string_view name) {
    const int32_t index = archive.IndexOf(name);
    const ResourceEntry& entry = archive.entry(index);
    // A resident palette was shifted when it was loaded; shifting it again would darken it.
    if (entry.flags == ResourceEntry::kResident && entry.form != ResidentForm::Raw) {
        return static_cast<uint8_t*>(archive.ResidentAs(name, ResidentForm::Palette, "palette"));
    }
    // Fewer than 768 bytes cannot hold 256 triples.
    if (entry.size < static_cast<int32_t>(kPaletteBytes)) {
        raiseDamaged(archive.log(), DataSource::resource(name));
    }
    auto* palette = static_cast<uint8_t*>(archive.Get(name));
    // The shift happens in place on the archive's own block; for example 255 becomes 63.
    for (size_t i = 0; i < kPaletteBytes; ++i) {
        palette[i] = static_cast<uint8_t>(palette[i] >> 2);
    }
    // Marking the entry Palette makes the check above return it unshifted on later calls.
    archive.SetResidentForm(name, ResidentForm::Palette);
    return palette;
}

Image* LoadSprite(ResourceArchive& archive, PixelFormat format, std::string_view name) {
    if (void* resident = archive.ResidentAs(name, ResidentForm::Picture, "picture")) {
        return static_cast<Image*>(resident);
    }
    Image* image = nullptr;
    {
        // The raw bytes are freed at the end of this scope, while the built picture is a separate
        // block.
        const ScopedBlock bytes = readEntry(archive, name);
        image = spriteFromBytes(archive.blocks(), archive.log(), bytes.bytes(), DataSource::resource(name));
    }
    archive.Attach(name, image, ResidentForm::Picture);
    if (format != PixelFormat::Rgb565) {
        ConvertImageTo555(*image);
    }
    return image;
}

Flic* LoadFlic(ResourceArchive& archive, PixelFormat format, std::string_view name) {
    if (void* resident = archive.ResidentAs(name, ResidentForm::Flic, "flic")) {
        return static_cast<Flic*>(resident);
    }
    Flic* flic = nullptr;
    {
        const ScopedBlock bytes = readEntry(archive, name);
        flic = flicFromBytes(archive.blocks(), archive.log(), bytes.bytes(), DataSource::resource(name));
    }
    archive.Attach(name, flic, ResidentForm::Flic);
    if (format != PixelFormat::Rgb565) {
        for (int32_t i = 0; i < flic->frameCount; ++i) {
            ConvertImageTo555(*flic->frames[i].image);
        }
    }
    return flic;
}

}  // namespace ch
