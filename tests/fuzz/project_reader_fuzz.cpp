// Feeds arbitrary bytes to the level project file reader as a level file, over a small fixed archive that
// holds the default floor cell's resources, two pictures, a palette and light tables. Damaged or hand-made
// files must end in a GameError, never in a bad read or write, a hang or a leaked block.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "base/timed_actions.h"
#include "formats/archive.h"
#include "fuzz_support.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "graphics/shading.h"
#include "objects/factory.h"
#include "pixels/image.h"
#include "world/game_state.h"
#include "world/level_description.h"
#include "world/project_reader.h"
#include "world/services.h"

namespace {

using ch::fuzz::picture;
using ch::fuzz::twoFrameFlic;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ch_project_reader_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string archivePath = (folder / "res.dat").string();
    {
        std::ofstream level(folder / "level.lv", std::ios::binary | std::ios::trunc);
        level.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const ch::ErrorLog log;  // no path: entries are dropped
    // The archive is written once per process and stays in the folder (named by the process id) from one
    // input to the next, since writing its light tables every time would slow the run down several times.
    if (!std::filesystem::exists(archivePath)) {
        ch::WriteArchive(log, archivePath,
                         {
                             {"S", picture(2, 2)},
                             {"T", picture(1, 3)},
                             // "КПОТОЛОК3" and "КПОЛ3" in Windows-1251, the default floor cell's pictures.
                             {"\xCA\xCF\xCE\xD2\xCE\xCB\xCE\xCA"
                              "3",
                              picture(1, 1)},
                             {"\xCA\xCF\xCE\xCB"
                              "3",
                              picture(1, 1)},
                             {"KSTE2", twoFrameFlic(1)},
                             {"P", std::vector<uint8_t>(768, 0x40)},
                             {"L", std::vector<uint8_t>(ch::ShadingTables::kLightBytes, 3)},
                         });
    }
    ch::BlockAllocator blocks(log);
    ch::TimedActionScheduler scheduler;
    const ch::AngleTables angles;
    ch::FrameBuffer frame;
    ch::GameState state;
    {
        ch::ShadingTables shading(blocks, log);
        ch::ResourceArchive archive(blocks, log, archivePath);
        ch::LevelServices services{.scheduler = scheduler,
                                   .angles = angles,
                                   .log = log,
                                   .blocks = blocks,
                                   .frame = frame,
                                   .state = state,
                                   .archive = &archive,
                                   .shading = &shading};
        auto description = std::make_unique<ch::LevelDescription>();
        try {
            ch::readProject(services, ch::LevelObjectFactory{}, (folder / "LEVEL.DAT").string(),
                            *description);
        } catch (const ch::GameError&) {
            // Damaged input is expected to be refused this way.
        }
    }
    if (blocks.liveBlocks() != 0) {
        __builtin_trap();  // a block leaked on an error path
    }
    std::filesystem::remove(folder / "level.lv");
    return 0;
}
