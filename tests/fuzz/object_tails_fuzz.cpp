// Feeds arbitrary text as the tail of a definition line to the object factory, for every kind, with a
// small archive of pictures and flics the tail may name (one of them with direction fields that disagree
// with its frame count). Actors then turn for a few ticks, which must keep their heading in 0..359.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "base/timed_actions.h"
#include "formats/archive.h"
#include "formats/loaders.h"
#include "graphics/angles.h"
#include "graphics/frame_buffer.h"
#include "objects/factory.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "pixels/image.h"
#include "shell/input.h"
#include "sound/sound_clip.h"
#include "world/game_object.h"
#include "world/game_state.h"
#include "world/services.h"

namespace {

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void picture(std::vector<uint8_t>& out) {
    ch::Image header;
    header.width = 1;
    header.height = 1;
    header.byteCount = 2;
    uint8_t bytes[ch::kImageFileHeaderSize];
    ch::writeImageHeader(header, bytes);
    out.insert(out.end(), bytes, bytes + sizeof bytes);
    put16(out, 0x1234);
}

std::vector<uint8_t> flic(int16_t degrees, int16_t perDirection, int16_t count) {
    std::vector<uint8_t> out;
    put16(out, degrees);
    put16(out, perDirection);
    put16(out, count);
    for (int i = 0; i < 3; ++i) {
        put16(out, 0);
    }
    for (int j = 0; j < count; ++j) {
        for (int i = 0; i < 5; ++i) {
            put16(out, 50);
        }
    }
    for (int j = 0; j < count; ++j) {
        picture(out);
    }
    return out;
}

constexpr int16_t kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const ch::ErrorLog log;  // no path: entries are dropped
    ch::BlockAllocator blocks(log);
    const std::string path = "/tmp/object_tails_fuzz_" + std::to_string(getpid()) + ".dat";
    std::vector<uint8_t> sprite;
    picture(sprite);
    ch::WriteArchive(log, path,
                     {{"S", sprite}, {"F", flic(90, 2, 8)}, {"G", flic(0, 3, 3)}, {"B", flic(7, 9, 2)}});
    {
        ch::TimedActionScheduler scheduler;
        ch::AngleTables angles;
        ch::FrameBuffer frame;
        ch::GameState state;
        ch::LevelServices services{scheduler, angles, log, blocks, frame, state};
        ch::ResourceArchive archive(blocks, log, path);
        services.archive = &archive;
        try {
            ch::ObjectDefinition definition;
            definition.kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
            definition.code = 'A';
            definition.flags = static_cast<uint16_t>(data[1] << 4);  // animated and see-through among them
            definition.scale = 1;
            definition.image = ch::LoadSprite(archive, frame.format, "S");
            definition.flic = ch::LoadFlic(archive, frame.format, (data[1] & 1) != 0 ? "F" : "B");
            std::istringstream tail(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
            std::unique_ptr<ch::GameObject> object = ch::createObject(services, definition, tail);
            if (object != nullptr) {
                try {
                    ch::Image* image = object->currentImage();
                    volatile uint16_t pixel = image->byteCount >= 2 ? image->pixels[0] : 0;
                    (void)pixel;
                } catch (const ch::GameError&) {
                }
                for (int pass = 0; pass < 3; ++pass) {
                    scheduler.runTimedActions();
                }
                // Actors turn both ways for a few ticks: their heading must stay a table index.
                if (auto* actor = dynamic_cast<ch::ActorObject*>(object.get())) {
                    for (const uint32_t word : {ch::Command::TurnLeft | ch::Command::Forward,
                                                ch::Command::TurnRight | ch::Command::Back}) {
                        for (int tick = 0; tick < 8; ++tick) {
                            actor->commandWord = word;
                            actor->moveByCommand();
                            if (actor->placement.heading < 0 || actor->placement.heading >= 360) {
                                __builtin_trap();
                            }
                        }
                    }
                }
            }
        } catch (const ch::GameError&) {
            // Damaged tails and names of missing resources are expected to be refused this way.
        }
    }
    std::remove(path.c_str());
    if (blocks.liveBlocks() != 0) {
        __builtin_trap();  // a block leaked on an error path
    }
    return 0;
}
