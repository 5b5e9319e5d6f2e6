// Builds a level from fuzzed object lines and maps inside a fixed frame (a walled 8 x 8 grid with the player,
// a gun and its bolt) and plays it for a few hundred ticks on fuzzed command words: the player acts, the
// timed actions run and the view is built and drawn every tick. A level however hand-made may be refused
// with a GameError, but nothing it defines may be used after it is gone, read out of bounds or leaked.
//
// Input: 36 bytes of the thing map's inside, 36 of the floor map's, 8 command words (32 bytes, little-
// endian), then the text of more definition lines. Map bytes pick among the codes the frame and the lines
// define, so that most inputs load.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/little_endian.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/timed_actions.h"
#include "formats/archive.h"
#include "fuzz_support.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "graphics/shading.h"
#include "objects/factory.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "render/camera.h"
#include "sound/sound_system.h"
#include "support/test_data.h"
#include "world/faces.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/view.h"
#include "world/world.h"

namespace {

constexpr int kInside = 6;  // the fuzzed square inside the walls
constexpr size_t kMapBytes = kInside * kInside;
constexpr size_t kWords = 8;
constexpr size_t kHeader = 2 * kMapBytes + 4 * kWords;
constexpr int kTicks = 300;

const char* const kFrameObjects =
    "[Game Ini]\nLevel Width=8\nLevel Length=8\nCell Side=1024\n"
    "[Game Object]\n"
    "Sprite=S 0\n"
    "Flic=F\n"
    "X 2 2 16 4096 0\n"
    "M 1 16 16 600 0 400 0 10 90 0 100 0 0 0 0 0 0 0 0 STEP HURT 0 0 0\n"
    "3 8 8 16 0 0 300 0 F 10 F\n"
    "Flic=GUN\n"
    "g 10 24 16 0 0 3 1 53 20 Gun\n";

// Draws nothing; the faces are still projected and read what they show.
class NullSink final : public ch::PolygonSink {
  public:
    void DrawTexturedQuad(const ch::PolyQuad& /*quad*/, const ch::TexQuad* /*texture*/,
                          ch::Image& /*image*/) override {}
    void DrawFlatQuad(const ch::PolyQuad& /*quad*/, ch::Image& /*image*/) override {}
};

// The level text, or empty when the input is too short to give one.
std::string levelText(const uint8_t* data, size_t size) {
    const std::string lines(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
    std::string objects;
    std::string thingCodes = " Xg";
    std::string floorCodes = " ";
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // Section headers would take the lines and maps out of the frame.
        if (line.find('[') != std::string::npos || line.find('\r') != std::string::npos) {
            continue;
        }
        objects += line + "\n";
        const size_t first = line.find_first_not_of(" \t\v\f");
        if (first != std::string::npos && line.compare(first, 5, "Flic=") != 0 &&
            line.compare(first, 6, "Sprite") != 0 && line.compare(first, 5, "Sound") != 0) {
            const char code = line[first] == '_' ? ' ' : line[first];
            thingCodes += code;
            floorCodes += code;
        }
    }
    std::string text = std::string(kFrameObjects) + objects;
    const auto mapRows = [&](const uint8_t* bytes, const std::string& codes, bool withPlayer, char edge) {
        std::string rows = std::string(8, edge) + "\n";
        for (int row = 0; row < kInside; ++row) {
            rows += edge;
            for (int column = 0; column < kInside; ++column) {
                const uint8_t b = bytes[row * kInside + column];
                const bool start = withPlayer && row == kInside - 1 && column == 0;
                rows += start ? 'M' : codes[b % codes.size()];
            }
            rows += edge;
            rows += "\n";
        }
        return rows + std::string(8, edge) + "\n";
    };
    text += "[TMap]\n" + mapRows(data, thingCodes, true, 'X');
    text += "[FCMap]\n" + mapRows(data + kMapBytes, floorCodes, false, ' ');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) {
        return 0;
    }
    static const std::filesystem::path folder = ch::fuzz::makeProcessFolder("ch_level_run_fuzz");
    const std::string archivePath = (folder / "res.dat").string();
    const ch::ErrorLog log;  // no path: entries are dropped
    if (!std::filesystem::exists(archivePath)) {
        ch::WriteArchive(log, archivePath,
                         {{"S", ch::test::gradientSprite(64, 64)},
                          {"F", ch::test::twoFrameFlic(64)},
                          {"GUN", ch::test::twoFrameFlic(32)},
                          {ch::utf8ToWindows1251("КПОТОЛОК3"), ch::test::gradientSprite(64, 64)},
                          {ch::utf8ToWindows1251("КПОЛ3"), ch::test::gradientSprite(64, 64)},
                          {"KSTE2", ch::test::twoFrameFlic(64)},
                          {"P", ch::test::greyPalette()}});
    }
    {
        std::ofstream level(folder / "level.lv", std::ios::binary | std::ios::trunc);
        const std::string text = levelText(data, size);
        level.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::vector<uint32_t> words(kWords);
    for (size_t i = 0; i < kWords; ++i) {
        words[i] = ch::getU32(data + 2 * kMapBytes + 4 * i);
    }

    ch::BlockAllocator blocks(log);
    ch::TimedActionScheduler scheduler;
    const ch::AngleTables angles;
    ch::FrameBuffer frame;
    ch::GameState state;
    {
        ch::ShadingTables shading(blocks, log);
        ch::ResourceArchive archive(blocks, log, archivePath);
        ch::SoundCache sounds;  // no output: every sound object is silent
        ch::LevelServices services{.scheduler = scheduler,
                                   .angles = angles,
                                   .log = log,
                                   .blocks = blocks,
                                   .frame = frame,
                                   .state = state,
                                   .archive = &archive,
                                   .shading = &shading};
        services.sounds = &sounds;
        ch::View view;
        ch::ViewSetup setup;
        setup.canvasWidth = 320;
        setup.canvasHeight = 200;
        NullSink sink;
        try {
            ch::World world(services, ch::LevelObjectFactory{}, (folder / "level.lv").string());
            ch::PlayerObject* player = services.player;
            ch::fuzz::check(player != nullptr);
            player->give(53, 20);
            for (int t = 0; t < kTicks; ++t) {
                uint32_t word = words[static_cast<size_t>(t) % kWords];
                player->act(word, nullptr);
                scheduler.runTimedActions();
                const ch::Placement eye = player->placement;
                view.renderView(world, eye, setup);
                view.finishView(world, 0, sink);
                int inFlight = 0;
                for (int code = 0; code < ch::World::kCodes; ++code) {
                    const ch::GameObject* o = world.object(static_cast<uint8_t>(code));
                    inFlight += o != nullptr && world.dynamicCode(static_cast<uint8_t>(code)) &&
                                        o->hasFlag(ch::ObjectFlag::InFlight)
                                    ? 1
                                    : 0;
                }
                ch::fuzz::check(world.liveDynamicCount == inFlight);
            }
        } catch (const ch::GameError&) {
            // A level the game refuses, or stops while it runs, ends here.
        }
        scheduler.clearAllActions();
    }
    ch::fuzz::check(blocks.liveBlocks() == 0);
    return 0;
}
