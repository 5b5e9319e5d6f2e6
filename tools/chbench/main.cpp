// chbench: renders a fixed path of viewpoints through a shipped level at every video mode, headless, and
// prints how long the view takes. It asserts nothing.
//
//   chbench [--mode <width>x<height>] [--data <folder>] [--level <name>] [--quality 0|1]
//   chbench frame <x> <z> <heading> <width>x<height> <file.png> [--data <folder>] [--level <name>]
//               [--quality 0|1] [--pitch <rows>] [--sentinel]
//
//   chbench holes [--mode <width>x<height>] [--data <folder>] [--level <name>] [--quality 0|1]
//   chbench monsters [--data <folder>] [--quality 0|1] [--count <n>]
//   chbench scale [--mode <width>x<height>] [--window <width>x<height>] [--data <folder>] [--quality 0|1]
//   chbench levels <folder> [--data <folder>] [--quality 0|1] [--count <n>]
//   chbench smooth [--mode <width>x<height>] [--window <width>x<height>] [--data <folder>] [--level <name>]
//
// --level names a shipped level (level2) or gives the path of a level file (my.lv).
//   chbench digest [--mode <width>x<height>] [--data <folder>] [--level <name>] [--quality 0|1]
//   chbench wholeframe [--mode <width>x<height>] [--window <width>x<height>] [--data <folder>]
//                      [--level <name>] [--quality 0|1]
//
// --mode keeps to one of the six video modes (the plain run, holes and digest take all six without it), so
// that a profile can be taken of that mode alone.
// holes draws the benchmark path at every video mode, with the horizon level and at both of its limits,
// over a canvas painted a colour no texture uses, and lists the viewpoints that leave any of it showing.
// monsters builds an open arena with the first level's objects and n monsters (50 by default) copied from
// its kinds around the player, and times the game logic (every timed action) of a tick: first with all of
// them idle (they think only when drawn, and nothing is drawn), then with all of them awake and chasing.
// digest draws the viewpoints of holes and prints, per video mode, a hash of every frame's pixels and one of
// its depth buffer, so that two builds of the rasteriser can be shown to draw the same bytes.
// wholeframe times the frame a player sees at one video mode (1024x768 unless --mode says otherwise): the
// game itself, with its window and its SDL display, runs the level with every monster awake while the
// player stands at each viewpoint of the benchmark path in turn. Each frame's logic, view, cleared back
// buffer, weapon and panel, and upload and present are timed apart; then the view alone over the same path,
// and the level screen's own step with its present. The frames are shown in a window of --window's size:
// by default the video mode doubled where that fits in 1280 x 960, else the mode itself. SDL_VIDEODRIVER
// picks the SDL video driver; without it the dummy driver is used, which needs no display.
// scale runs the whole frame as wholeframe does (at 640x480 unless --mode says otherwise) on the first
// level, on the largest shipped level and on two generated levels of 64 x 64 cells with 60 monsters: halls
// whose walls hide most of the level, and an open field of free-standing pillars (which do not stop the
// view's rays, so it sees every cell in front of it), from viewpoints spread over each, and prints how view,
// logic and whole frame grow with the cells in sight. levels writes the generated levels to a folder.
// With --sentinel the frame is first painted a colour no texture uses, so that pixels the view left
// unwritten stay visible; their count is printed.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "base/platform_sdl.h"
#include "base/settings_table.h"
#include "base/timed_actions.h"
#include "formats/archive.h"
#include "formats/images.h"
#include "graphics/angles.h"
#include "graphics/canvas.h"
#include "graphics/display.h"
#include "graphics/display_sdl.h"
#include "graphics/frame_buffer.h"
#include "graphics/shading.h"
#include "objects/door.h"
#include "objects/factory.h"
#include "objects/hazard_floor.h"
#include "objects/item.h"
#include "objects/monster.h"
#include "objects/player.h"
#include "objects/projectile.h"
#include "objects/trigger.h"
#include "objects/weapon.h"
#include "picture.h"
#include "render/camera.h"
#include "render/rasteriser.h"
#include "shell/game.h"
#include "shell/level_screen.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/status_panel.h"
#include "shell/window.h"
#include "world/faces.h"
#include "world/game_state.h"
#include "world/services.h"
#include "world/view.h"
#include "world/world.h"

#ifndef CH_BUILT_DATA_DIR
#define CH_BUILT_DATA_DIR "data"
#endif

namespace ch {
namespace {

struct Options {
    std::string data = CH_BUILT_DATA_DIR;
    std::string level = "level1";
    int quality = 0;
    int pitch = 0;
    bool sentinel = false;
    int count = 50;
    // The one video mode of --mode; 0 x 0 for all of them.
    int32_t width = 0;
    int32_t height = 0;
    bool smooth = false;  // the smooth view on in the live level
    // The window of wholeframe; 0 x 0 for the default.
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
};

// The game's video modes, smallest first.
constexpr VideoMode kVideoModes[] = {{320, 200}, {320, 240}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};

bool isVideoMode(int32_t width, int32_t height) {
    return std::any_of(std::begin(kVideoModes), std::end(kVideoModes),
                       [=](const VideoMode& m) { return m.width == width && m.height == height; });
}

// The modes a run covers: the one --mode chose, or all of them.
std::vector<VideoMode> modesOf(const Options& options) {
    if (options.width != 0) {
        return {{options.width, options.height}};
    }
    return {std::begin(kVideoModes), std::end(kVideoModes)};
}

// The file of --level: a shipped level's name (level2) in the data folder, or the path of a level file.
std::string levelPath(const Options& options, const std::string& suffix) {
    const std::string& level = options.level;
    if (level.size() > 3 && level.compare(level.size() - 3, 3, ".lv") == 0) {
        return level;
    }
    return options.data + "/" + level + suffix + ".lv";
}

// Pure magenta with the low green bit set: the game's pictures never hold it.
constexpr uint16_t kSentinel = 0xF83F;

// Everything one level needs to be drawn at one video mode.
class Scene {
  public:
    // The level is the options' level unless a level file is given.
    Scene(const Options& options, int32_t width, int32_t height, const std::string& levelFile = "")
        : services_{scheduler_, angles_, log_, blocks_, frame_, state_} {
        uint16_t* base = display_.SetVideoMode(width, height, 16);
        canvas_ = std::make_unique<ScreenCanvas>(frame_, display_, base, width, height);
        const std::string suffix = options.quality == 0 ? "" : "-" + std::to_string(options.quality);
        archive_ = std::make_unique<ResourceArchive>(blocks_, log_, options.data + "/ch" + suffix + ".dat");
        shading_ = std::make_unique<ShadingTables>(blocks_, log_);
        services_.archive = archive_.get();
        services_.shading = shading_.get();
        world_ = std::make_unique<World>(services_, LevelObjectFactory{},
                                         levelFile.empty() ? levelPath(options, suffix) : levelFile);
        rasteriser_ =
            std::make_unique<Rasteriser>(*canvas_,
                                         RasterSources{services_.blocks, services_.frame,
                                                       services_.view.lightEdge, services_.view.lightStep},
                                         scroll_);
        setup_.canvasWidth = static_cast<int16_t>(width);
        setup_.canvasHeight = static_cast<int16_t>(height);
        setup_.viewSize = 32;
        setup_.canvas = canvas_.get();
    }
    ~Scene() {
        view_.reset();
        rasteriser_.reset();
        world_.reset();
        if (archive_) {
            archive_->ReleaseAll();
        }
    }

    World& world() { return *world_; }
    TimedActionScheduler& scheduler() { return scheduler_; }

    // Draws one frame from the viewpoint; returns the microseconds of the view's two halves.
    std::pair<double, double> draw(const Placement& viewpoint, int32_t pitch, uint16_t background = 0) {
        using Clock = std::chrono::steady_clock;
        canvas_->SetClip(0, 0, canvas_->width, canvas_->height);
        canvas_->foreground = background;
        canvas_->FillRect(0, 0, canvas_->width - 1, canvas_->height - 1);
        const auto start = Clock::now();
        view_->renderView(*world_, viewpoint, setup_, pitch);
        const auto rendered = Clock::now();
        rasteriser_->setCamera(view_->camera());
        view_->finishView(*world_, 0, *rasteriser_);
        const auto finished = Clock::now();
        return {std::chrono::duration<double, std::micro>(rendered - start).count(),
                std::chrono::duration<double, std::micro>(finished - rendered).count()};
    }

    int32_t countPixels(uint16_t colour) const {
        int32_t n = 0;
        for (int32_t y = 0; y < canvas_->height; ++y) {
            for (int32_t x = 0; x < canvas_->width; ++x) {
                n += frame_.rows[static_cast<size_t>(y)][x] == colour ? 1 : 0;
            }
        }
        return n;
    }

    // Folds the frame's pixels into one FNV-1a hash and the depth buffer's entries into another.
    void digest(uint64_t& pixels, uint64_t& depth) const {
        const auto fold = [](uint64_t& hash, uint16_t value) {
            hash = (hash ^ (value & 0xFFU)) * 0x100000001B3ULL;
            hash = (hash ^ (value >> 8U)) * 0x100000001B3ULL;
        };
        for (int32_t y = 0; y < canvas_->height; ++y) {
            for (int32_t x = 0; x < canvas_->width; ++x) {
                fold(pixels, frame_.rows[static_cast<size_t>(y)][x]);
                if ((y & 1) == 0) {
                    fold(depth, rasteriser_->depthAt(x, y));
                }
            }
        }
    }

    content::Picture picture() const {
        content::Picture out(canvas_->width, canvas_->height);
        for (int32_t y = 0; y < canvas_->height; ++y) {
            for (int32_t x = 0; x < canvas_->width; ++x) {
                const uint16_t p = frame_.rows[static_cast<size_t>(y)][x];
                out.at(x, y) = content::unpackPixel(p);
            }
        }
        return out;
    }

  private:
    ErrorLog log_;
    BlockAllocator blocks_{log_};
    TimedActionScheduler scheduler_;
    AngleTables angles_;
    FrameBuffer frame_;
    GameState state_;
    // Laid out as the game's own display lays out its back buffer.
    BufferDisplay display_{frame_, PixelFormat::Rgb565, FrameBuffer::kRowPadding};
    LevelServices services_;
    ScrollCache scroll_{blocks_};
    std::unique_ptr<ScreenCanvas> canvas_;
    std::unique_ptr<ResourceArchive> archive_;
    std::unique_ptr<ShadingTables> shading_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Rasteriser> rasteriser_;
    std::unique_ptr<View> view_ = std::make_unique<View>();
    ViewSetup setup_;
};

// The open cells of a level, where a viewpoint may stand (a passable thing over a floor), in scan order, as
// (column, row).
std::vector<std::pair<int32_t, int32_t>> openCells(const World& world) {
    std::vector<std::pair<int32_t, int32_t>> open;
    for (int32_t row = 0; row < world.levelLength; ++row) {
        for (int32_t column = 0; column < world.levelWidth; ++column) {
            const GameObject* thing = world.objectAt(Layer::Thing, world.cellIndex(column, row));
            const GameObject* floor = world.objectAt(Layer::Floor, world.cellIndex(column, row));
            if (thing != nullptr && floor != nullptr && thing->hasFlag(ObjectFlag::Passable)) {
                open.emplace_back(column, row);
            }
        }
    }
    return open;
}

// A viewpoint at eye height over an open cell, x further along by xOffset.
Placement viewpointAt(const World& world, std::pair<int32_t, int32_t> cell, int32_t xOffset,
                      int16_t heading) {
    const auto [column, row] = cell;
    const int32_t side = world.cellSide;
    Placement p = world.startPlacement;
    p.x = column * side + side / 2 + xOffset;
    p.z = row * side + side / 2;
    p.y = -(world.objectAt(Layer::Floor, world.cellIndex(column, row))->height + 600);
    p.heading = heading;
    return p;
}

// The benchmark path: every open cell of the level in scan order, looking in eight directions (the diagonal
// ones from a quarter cell further east); at most 400 viewpoints, the same on every run.
std::vector<Placement> cameraPath(const World& world) {
    std::vector<Placement> path;
    for (const auto& cell : openCells(world)) {
        for (int16_t heading = 0; heading < 360 && path.size() < 400; heading += 45) {
            path.push_back(viewpointAt(world, cell, heading % 90 == 0 ? 0 : world.cellSide / 4, heading));
        }
        if (path.size() >= 400) {
            break;
        }
    }
    return path;
}

// Up to 400 viewpoints spread over the whole level: every k-th open cell in scan order, k chosen so that 50
// cells are taken, looking in eight directions from each.
std::vector<Placement> spreadPath(const World& world) {
    const std::vector<std::pair<int32_t, int32_t>> open = openCells(world);
    std::vector<Placement> path;
    const size_t step = std::max<size_t>(1, (open.size() + 49) / 50);
    for (size_t i = 0; i < open.size(); i += step) {
        for (int16_t heading = 0; heading < 360; heading += 45) {
            path.push_back(viewpointAt(world, open[i], 0, heading));
        }
    }
    return path;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

int bench(const Options& options) {
    std::vector<std::string> summary;
    for (const VideoMode& mode : modesOf(options)) {
        Scene scene(options, mode.width, mode.height);
        const std::vector<Placement> path = cameraPath(scene.world());
        std::vector<double> render;
        std::vector<double> finish;
        std::vector<double> total;
        for (int pass = 0; pass < 2; ++pass) {  // the first pass warms the caches and is not counted
            for (const Placement& p : path) {
                const auto [r, f] = scene.draw(p, 0);
                if (pass == 1) {
                    render.push_back(r);
                    finish.push_back(f);
                    total.push_back(r + f);
                }
            }
        }
        const double totalMedian = percentile(total, 0.5);
        char line[256];
        std::snprintf(line, sizeof line,
                      "mode %dx%d render_median_us=%.0f finish_median_us=%.0f total_median_us=%.0f "
                      "total_p90_us=%.0f fps=%.0f",
                      mode.width, mode.height, percentile(render, 0.5), percentile(finish, 0.5), totalMedian,
                      percentile(total, 0.9), totalMedian > 0 ? 1e6 / totalMedian : 0.0);
        std::printf("%s: %zu viewpoints, render p90 %.0f us, finish p90 %.0f us\n", options.level.c_str(),
                    path.size(), percentile(render, 0.9), percentile(finish, 0.9));
        summary.push_back(line);
    }
    for (const std::string& line : summary) {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

constexpr int kFirstArenaCode = 0xC0;

// The first level's object definitions, and its monster kinds that are on the map from the start and
// walk, each with the walk flic and the wake-up sound in force where it stands: what the generated levels
// of the monsters and scale benchmarks are made of.
struct LevelParts {
    struct Kind {
        std::string resources;  // the "Flic" and "Sound" lines in force
        std::string rest;       // the definition line after its code
    };
    std::string objects;  // everything before the maps
    std::vector<Kind> kinds;
};

LevelParts readFirstLevel(const Options& options) {
    const std::string suffix = options.quality == 0 ? "" : "-" + std::to_string(options.quality);
    std::ifstream in(options.data + "/level1" + suffix + ".lv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string level = text.str();
    LevelParts parts;
    parts.objects = level.substr(0, level.find("[TMap]"));
    std::string flicLine;
    std::string soundLine;
    std::istringstream lines(parts.objects);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Flic=", 0) == 0) {
            flicLine = line;
        } else if (line.rfind("Sound=", 0) == 0) {
            soundLine = line;
        }
        std::istringstream fields(line);
        std::string code;
        std::string kind;
        fields >> code >> kind;
        if (code.size() != 1 || kind != "9") {
            continue;
        }
        std::string word;
        std::vector<std::string> words;
        while (fields >> word) {
            words.push_back(word);
        }
        // Health is the 13th field after the kind: a negative one is held back, a speed of 0 never moves.
        if (words.size() > 12 && words[12][0] != '-' && words[4] != "0") {
            parts.kinds.push_back({flicLine + "\n" + soundLine + "\n", line.substr(1)});
        }
    }
    if (parts.kinds.empty()) {
        throw GameError("the first level has no monster to copy");
    }
    return parts;
}

// The first level's definitions for another cell side: the objects that build faces (floors, walls, doors
// and panels, hazard floors, triggers) take their texture scale, world units per texel, in proportion, so
// that their faces still span one cell; sprites keep their size.
std::string scaledObjects(const std::string& objects, int cellSide) {
    const size_t at = objects.find("Cell Side=");
    const int fromSide = at == std::string::npos ? 0 : std::atoi(objects.c_str() + at + 10);
    if (fromSide <= 0 || fromSide == cellSide) {
        return objects;
    }
    std::string out;
    std::istringstream lines(objects);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string code;
        int kind = -1;
        int flags = 0;
        int scale = 0;
        const bool definition = line.size() > 2 && line[1] == ' ' && line[0] != '#' &&
                                static_cast<bool>(fields >> code >> kind >> flags >> scale);
        const bool buildsFaces = kind == 0 || kind == 2 || kind == 4 || kind == 7 || kind == 12 || kind == 13;
        if (definition && buildsFaces && code.size() == 1) {
            std::string rest;
            std::getline(fields, rest);
            line = code + " " + std::to_string(kind) + " " + std::to_string(flags) + " " +
                   std::to_string(scale * cellSide / fromSide) + rest;
        }
        out += line + "\n";
    }
    return out;
}

// A level of the first level's objects with its own size, cell side and maps, and count monsters copied
// from its kinds to new codes (from 0xC0 on, at most 60) standing where place(i) puts them; written to a
// temporary file whose path is returned.
template <typename Place>
std::string writeLevel(const LevelParts& parts, const std::string& name, int size, int cellSide,
                       std::vector<std::string> things, int count, Place&& place) {
    std::string monsters;
    for (int i = 0; i < count && i < 60; ++i) {
        const auto code = static_cast<char>(kFirstArenaCode + i);
        const LevelParts::Kind& kind = parts.kinds[static_cast<size_t>(i) % parts.kinds.size()];
        monsters += kind.resources + code + kind.rest + "\n";
        const auto [column, row] = place(i);
        things[static_cast<size_t>(row)][static_cast<size_t>(column)] = code;
    }
    std::string out = scaledObjects(parts.objects, cellSide);
    const auto set = [&out](const std::string& key, int value) {
        const size_t at = out.find(key + "=");
        out.replace(at, out.find('\n', at) - at, key + "=" + std::to_string(value));
    };
    set("Level Width", size);
    set("Level Length", size);
    set("Cell Side", cellSide);
    out += monsters + "[TMap]\n";
    for (const std::string& row : things) {
        out += row + "\n";
    }
    out += "[FCMap]\n";
    for (int i = 0; i < size; ++i) {
        out += std::string(static_cast<size_t>(size), '.') + "\n";
    }
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

// The walls round a size x size level, open floor inside.
std::vector<std::string> walledSquare(int size) {
    std::vector<std::string> map(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    for (size_t i = 0; i < map.size(); ++i) {
        map.front()[i] = map.back()[i] = 'X';
        map[i].front() = map[i].back() = 'X';
    }
    return map;
}

// The arena of the monsters benchmark: 32 x 32 cells of open floor, the player in the middle and the
// monsters in rings three to twelve cells out from it.
std::string writeArena(const Options& options, int count) {
    constexpr int kSize = 32;
    std::vector<std::string> map = walledSquare(kSize);
    map[kSize / 2][kSize / 2] = 'M';
    return writeLevel(readFirstLevel(options), "chbench-arena.lv", kSize, 1024, map, count, [](int i) {
        const int ring = 3 + (i / 16) * 3;
        const int step = i % 16;
        const int side = step / 4;
        const int along = -ring + (step % 4) * ring / 2;
        const int dx = side == 0 ? along : side == 1 ? ring : side == 2 ? -along : -ring;
        const int dz = side == 0 ? -ring : side == 1 ? along : side == 2 ? ring : -along;
        return std::pair<int, int>{kSize / 2 + dx, kSize / 2 + dz};
    });
}

// The halls of the scale benchmark: the largest level there can be (64 x 64 cells of side 512), walled
// into 64 halls of 7 x 7 cells with a doorway of two cells in the middle of each wall, a pillar in the middle
// of each hall, two decorations, and a monster in all but four of them, the player in the middle hall.
// Walls that run on hide what lies behind them, so the view sees about as much as in a shipped level.
std::string writeHalls(const Options& options) {
    constexpr int kSize = 64;
    std::vector<std::string> map = walledSquare(kSize);
    for (int row = 0; row < kSize; ++row) {
        for (int column = 0; column < kSize; ++column) {
            const int r = row % 8;
            const int c = column % 8;
            char& cell = map[static_cast<size_t>(row)][static_cast<size_t>(column)];
            const bool doorway = (r == 0 && (c == 3 || c == 4)) || (c == 0 && (r == 3 || r == 4));
            if ((r == 0 || c == 0) && !doorway) {
                cell = 'X';
            } else if (r == 4 && c == 4) {
                cell = 'X';
            } else if ((r == 2 && c == 2) || (r == 6 && c == 6)) {
                cell = (row / 8 + column / 8) % 2 == 0 ? 'B' : 'z';
            }
        }
    }
    for (size_t i = 0; i < map.size(); ++i) {  // the outer walls have no doorways
        map.front()[i] = map.back()[i] = 'X';
        map[i].front() = map[i].back() = 'X';
    }
    map[kSize / 2 + 1][kSize / 2 + 1] = 'M';
    std::vector<std::pair<int, int>> spots;
    for (int row = 2; row < kSize; row += 8) {
        for (int column = 6; column < kSize; column += 8) {
            spots.emplace_back(column, row);
        }
    }
    return writeLevel(readFirstLevel(options), "chbench-halls.lv", kSize, 512, map, 60,
                      [&spots](int i) { return spots[static_cast<size_t>(i)]; });
}

// The field of the scale benchmark: the largest level there can be (64 x 64 cells; a cell side of 512 keeps
// every face within the 16-bit world coordinates), a pillar every fourth cell each way, a decoration in
// the middle of every square of four pillars, and 60 monsters spread over it, the player in the middle.
std::string writeField(const Options& options) {
    constexpr int kSize = 64;
    std::vector<std::string> map = walledSquare(kSize);
    for (int row = 2; row < kSize - 1; row += 4) {
        for (int column = 2; column < kSize - 1; column += 4) {
            map[static_cast<size_t>(row)][static_cast<size_t>(column)] = 'X';
            if (row + 2 < kSize - 1 && column + 2 < kSize - 1) {
                map[static_cast<size_t>(row + 2)][static_cast<size_t>(column + 2)] =
                    (row + column) % 8 == 0 ? 'B' : 'z';
            }
        }
    }
    map[kSize / 2 + 1][kSize / 2 + 1] = 'M';
    // Monsters every eighth cell each way but beside the player, clear of pillars and decorations; the
    // first 60 of them.
    std::vector<std::pair<int, int>> spots;
    for (int row = 3; row < kSize - 1; row += 8) {
        for (int column = 3; column < kSize - 1; column += 8) {
            if (std::abs(row - kSize / 2) > 4 || std::abs(column - kSize / 2) > 4) {
                spots.emplace_back(column, row);
            }
        }
    }
    return writeLevel(readFirstLevel(options), "chbench-field.lv", kSize, 512, map,
                      static_cast<int>(spots.size()),
                      [&spots](int i) { return spots[static_cast<size_t>(i)]; });
}

// Microseconds of each of ticks passes of the timed actions.
std::vector<double> timeTicks(Scene& scene, int ticks) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    for (int i = 0; i < ticks; ++i) {
        const auto start = Clock::now();
        scene.scheduler().runTimedActions();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return times;
}

int monsters(const Options& options) {
    const std::string arena = writeArena(options, options.count);
    Scene scene(options, 320, 200, arena);
    std::filesystem::remove(arena);
    std::vector<MonsterObject*> all;
    for (int code = kFirstArenaCode; code < World::kCodes; ++code) {
        if (auto* monster = dynamic_cast<MonsterObject*>(scene.world().object(static_cast<uint8_t>(code)))) {
            all.push_back(monster);
        }
    }
    constexpr int kTicks = 200;
    const std::vector<double> idle = timeTicks(scene, kTicks);
    for (MonsterObject* monster : all) {
        monster->switchState(monster->chaseState);
    }
    // The first seconds of the chase, as they close in on the player.
    const std::vector<double> awake = timeTicks(scene, kTicks);
    int attacking = 0;
    for (const MonsterObject* monster : all) {
        attacking += monster->currentState() == &monster->meleeState ||
                             monster->currentState() == &monster->rangedState
                         ? 1
                         : 0;
    }
    std::printf("monsters %zu idle: logic_median_us=%.1f logic_p90_us=%.1f\n", all.size(),
                percentile(idle, 0.5), percentile(idle, 0.9));
    std::printf("monsters %zu awake: logic_median_us=%.1f logic_p90_us=%.1f logic_max_us=%.1f attacking=%d\n",
                all.size(), percentile(awake, 0.5), percentile(awake, 0.9), percentile(awake, 1.0),
                attacking);
    return 0;
}

int holes(const Options& options) {
    int32_t leaky = 0;
    for (const VideoMode& mode : modesOf(options)) {
        Scene scene(options, mode.width, mode.height);
        const std::vector<Placement> path = cameraPath(scene.world());
        int32_t modeLeaky = 0;
        for (const int32_t pitch : {0, mode.height / 3, -(mode.height / 3)}) {
            for (const Placement& p : path) {
                scene.draw(p, pitch, kSentinel);
                const int32_t n = scene.countPixels(kSentinel);
                if (n > 0) {
                    std::printf("%dx%d x=%d z=%d heading=%d pitch=%d: %d unwritten\n", mode.width,
                                mode.height, p.x, p.z, p.heading, pitch, n);
                    ++modeLeaky;
                }
            }
        }
        std::printf("mode %dx%d: %zu viewpoints x 3 pitches, %d with unwritten pixels\n", mode.width,
                    mode.height, path.size(), modeLeaky);
        leaky += modeLeaky;
    }
    return leaky == 0 ? 0 : 1;
}

int digest(const Options& options) {
    for (const VideoMode& mode : modesOf(options)) {
        Scene scene(options, mode.width, mode.height);
        const std::vector<Placement> path = cameraPath(scene.world());
        uint64_t pixels = 0xCBF29CE484222325ULL;
        uint64_t depth = 0xCBF29CE484222325ULL;
        for (const int32_t pitch : {0, mode.height / 3, -(mode.height / 3)}) {
            for (const Placement& p : path) {
                scene.draw(p, pitch, kSentinel);
                scene.digest(pixels, depth);
            }
        }
        std::printf("digest %dx%d frames=%zu pixels=%016llx depth=%016llx\n", mode.width, mode.height,
                    path.size() * 3, static_cast<unsigned long long>(pixels),
                    static_cast<unsigned long long>(depth));
    }
    return 0;
}

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// The game itself at one video mode, as the program runs it: its context, its window and the SDL display,
// and a running level screen over the options' level with every monster that waits awake and chasing the
// player. The player never dies and never leaves the level, however long the run. Nothing is written
// beside the data: the settings file the game writes its view size into on the way out is a temporary one.
class LiveLevel {
  public:
    // The level is the options' level unless a level file is given.
    LiveLevel(const Options& options, int32_t width, int32_t height, const std::string& levelFile = "") {
        Settings& settings = game_.settings;
        settings.quality = options.quality;
        settings.dataFileName =
            options.quality == 0 ? "Ch.dat" : "Ch-" + std::to_string(options.quality) + ".dat";
        settings.width = width;
        settings.height = height;
        settings.scale = 1;
        // The view fills the canvas, as in the plain run, so that the two compare.
        settings.viewSize = kLargestViewSize;
        settings.smoothView = options.smooth ? 1 : 0;
        settings.mute = 1;
        settings.volumeMusic = 0;
        game_.paths = Paths::build(std::filesystem::path(options.data).parent_path().string() + "/",
                                   settings.dataFileName);
        const std::string suffix = settings.fileSuffix();
        game_.paths.archive = options.data + "/ch" + suffix + ".dat";
        game_.paths.settingsFile = settingsFile_;
        setUpMusic(game_);
        game_.makeDisplay = [this](Game& game) -> std::unique_ptr<Display> {
            return std::make_unique<SdlDisplay>(game.frame, game.blocks, platform_.window());
        };
        app_ = std::make_unique<GameApp>(game_, "Ch");
        if (app_->create(width, height) == 0) {
            throw GameError("no game window");
        }
        const std::string level = levelFile.empty() ? levelPath(options, suffix) : levelFile;
        game_.state.levelNumber = 1;
        app_->changeScreen(
            [this, level] { return std::make_unique<LevelScreen>(game_, level, DemoMode::None); });
        for (const auto& object : game_.world->codeTable) {
            auto* monster = dynamic_cast<MonsterObject*>(object.get());
            if (monster != nullptr && monster->hidden == 0 && monster->health > 0 &&
                monster->currentState() == &monster->idleState) {
                monster->switchState(monster->chaseState);
                ++awake_;
            }
        }
    }
    ~LiveLevel() {
        // Quits as F12 does: the level ends, and the window goes while it can still release the display.
        game_.platform.dispatchMessage({MessageType::Command, kQuitCommand, 0});
        app_.reset();
        std::filesystem::remove(settingsFile_);
    }
    LiveLevel(const LiveLevel&) = delete;
    LiveLevel& operator=(const LiveLevel&) = delete;

    Game& game() { return game_; }
    GameApp& app() { return *app_; }
    SDL_Window* window() { return platform_.window(); }
    PlayerObject& player() { return *game_.level.player; }
    int awake() const { return awake_; }
    int32_t flips() const {
        const auto* display = dynamic_cast<const SdlDisplay*>(game_.display.get());
        return display != nullptr ? display->flipCount() : 0;
    }

    // Puts the player at the viewpoint, out of its old cell of the actor layer and into the new one as a
    // teleport does, with its health topped up. The level goes on: a viewpoint on the exit ends it, so the
    // exit is forgotten and the closing prompt it opened is taken away.
    void standAt(const Placement& viewpoint) {
        World& world = *game_.world;
        PlayerObject& p = player();
        uint8_t& from =
            world.actorLayer[static_cast<size_t>(world.cellIndexAt(p.placement.x, p.placement.z))];
        if (from == p.ownCode) {
            from = kSpaceCode;
        }
        p.placement = viewpoint;
        uint8_t& to = world.actorLayer[static_cast<size_t>(world.cellIndexAt(viewpoint.x, viewpoint.z))];
        if (to == kSpaceCode) {
            to = p.ownCode;
        }
        if (p.attributes[Attribute::Health] < 500) {
            p.healthCheat();
        }
        game_.state.exitReached = 0;
        game_.state.levelOver = 0;
        game_.prompt = Prompt{};
    }

  private:
    SdlPlatform platform_;
    Game game_{platform_};
    std::unique_ptr<GameApp> app_;
    std::string settingsFile_ = (std::filesystem::temp_directory_path() / "chbench-ch.ini").string();
    int awake_ = 0;
};

// The microseconds of the stages of one whole frame.
struct FrameTimes {
    double logic = 0;
    double view = 0;  // renderView and finishView
    double clear = 0;
    double overlay = 0;  // the weapon in hand and the panel
    double present = 0;
    double total() const { return logic + view + clear + overlay + present; }
};

// One frame in the order of the level tick, each of the game's own calls timed: every timed action, the
// view from the viewpoint (the camera kept for the weapon), the cleared back buffer, the rest of the view,
// the weapon in hand and the panel, then the window's present of the back buffer.
FrameTimes wholeFrame(LiveLevel& live, const Placement& viewpoint) {
    Game& game = live.game();
    GameState& s = game.state;
    Display& display = *game.display;
    PlayerObject& player = live.player();
    FrameTimes t;

    const auto start = Clock::now();
    game.scheduler.runTimedActions();
    const auto logicDone = Clock::now();
    game.viewpoint = viewpoint;
    game.viewSetup.viewSize = s.runningViewSize;
    game.view.renderView(*game.world, game.viewpoint, game.viewSetup, s.horizonShift);
    if (const Camera* camera = game.view.camera()) {
        game.lastCamera = *camera;
    }
    game.rasteriser->setCamera(game.view.camera());
    const auto rendered = Clock::now();
    display.ClearBackBuffer(0);
    display.LockSurface();
    const auto cleared = Clock::now();
    game.view.finishView(*game.world, 0, *game.rasteriser);
    const auto finished = Clock::now();
    if (game.app->panelVisible()) {
        if (WeaponObject* weapon = player.weapons[static_cast<size_t>(player.currentWeaponSlot)]) {
            game.level.camera = &game.lastCamera;
            weapon->drawOverlay();
        }
        game.panel->draw(s.runningViewSize);
    }
    display.UnlockSurface();
    const auto drawn = Clock::now();
    game.app->presentFrame();
    const auto presented = Clock::now();

    t.logic = microseconds(start, logicDone);
    t.view = microseconds(logicDone, rendered) + microseconds(cleared, finished);
    t.clear = microseconds(rendered, cleared);
    t.overlay = microseconds(finished, drawn);
    t.present = microseconds(drawn, presented);
    return t;
}

// Without a display SDL needs a driver that makes none. The dummy driver's window takes SDL's software
// renderer, so the widening and stretching of each frame into the window are real work, done in this
// process.
void useDummyVideoUnlessSet() {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
}

// The window size of the whole-frame runs: --window's, or the mode doubled where that fits in 1280 x 960,
// else the mode itself.
SDL_Point windowFor(const Options& options, int32_t width, int32_t height) {
    if (options.windowWidth != 0) {
        return {options.windowWidth, options.windowHeight};
    }
    const bool doubled = width * 2 <= 1280 && height * 2 <= 960;
    return {doubled ? width * 2 : width, doubled ? height * 2 : height};
}

// Takes the live level's window out of full screen and gives it the size; returns the size it took. The
// display takes the new size at its next present.
SDL_Point resizeWindow(LiveLevel& live, SDL_Point size) {
    SDL_SetWindowFullscreen(live.window(), 0);
    SDL_SetWindowSize(live.window(), size.x, size.y);
    SDL_Point shown{};
    SDL_GetWindowSize(live.window(), &shown.x, &shown.y);
    return shown;
}

// The whole frames of a live level over a path, the first pass warming the caches and not counted, and
// then the view alone from the same viewpoints.
struct LiveFigures {
    std::vector<FrameTimes> frames;
    std::vector<double> viewOnly;
    double visibleCells = 0;  // cells the view found visible, on average over the path
    int32_t presented = 0;    // frames shown by the counted and the warming pass

    std::vector<double> column(double FrameTimes::*stage) const {
        std::vector<double> out;
        for (const FrameTimes& t : frames) {
            out.push_back(t.*stage);
        }
        return out;
    }
    std::vector<double> totals() const {
        std::vector<double> out;
        for (const FrameTimes& t : frames) {
            out.push_back(t.total());
        }
        return out;
    }
};

LiveFigures measureLive(LiveLevel& live, const std::vector<Placement>& path) {
    Game& game = live.game();
    LiveFigures figures;
    const int32_t flipsBefore = live.flips();
    for (int pass = 0; pass < 2; ++pass) {
        for (const Placement& p : path) {
            live.standAt(p);
            const FrameTimes t = wholeFrame(live, p);
            if (pass == 1) {
                figures.frames.push_back(t);
            }
        }
    }
    figures.presented = live.flips() - flipsBefore;
    // The view alone from the same viewpoints in the same level, as the plain run draws it. These frames are
    // extra to the level's ticks, so they only look: nothing in the level thinks or moves for them.
    for (const Placement& p : path) {
        game.display->ClearBackBuffer(0);
        game.display->LockSurface();
        const auto start = Clock::now();
        game.view.renderViewWithoutThinking(*game.world, p, game.viewSetup, 0);
        game.rasteriser->setCamera(game.view.camera());
        game.view.finishView(*game.world, 0, *game.rasteriser);
        figures.viewOnly.push_back(microseconds(start, Clock::now()));
        figures.visibleCells += static_cast<double>(game.view.visibleCells().size());
        game.display->UnlockSurface();
    }
    figures.visibleCells /= static_cast<double>(std::max<size_t>(path.size(), 1));
    return figures;
}

int wholeframe(const Options& options) {
    useDummyVideoUnlessSet();
    const int32_t width = options.width != 0 ? options.width : 1024;
    const int32_t height = options.width != 0 ? options.height : 768;
    LiveLevel live(options, width, height);
    Game& game = live.game();
    const SDL_Point shown = resizeWindow(live, windowFor(options, width, height));
    const auto* sdlDisplay = dynamic_cast<const SdlDisplay*>(game.display.get());
    const std::vector<Placement> path = cameraPath(*game.world);
    const LiveFigures figures = measureLive(live, path);
    const std::vector<FrameTimes>& frames = figures.frames;
    const std::vector<double>& viewOnly = figures.viewOnly;
    const int32_t framesPresented = figures.presented;

    // The level screen's own step (the tick as the game runs it) and the present, from the same viewpoints.
    // The tick runs at once rather than waiting for the next 55 ms system tick, as when the game has
    // fallen one tick behind.
    std::vector<double> step;
    std::vector<double> stepPresent;
    std::vector<double> stepTotal;
    const int32_t flipsBefore = live.flips();
    for (const Placement& p : path) {
        live.standAt(p);
        game.state.skipFrames = 1;
        const auto start = Clock::now();
        live.app().stepScreen();
        const auto stepped = Clock::now();
        live.app().presentFrame();
        const auto presented = Clock::now();
        step.push_back(microseconds(start, stepped));
        stepPresent.push_back(microseconds(stepped, presented));
        stepTotal.push_back(microseconds(start, presented));
    }

    const int32_t stepsPresented = live.flips() - flipsBefore;
    const auto column = [&figures](double FrameTimes::*stage) { return figures.column(stage); };
    const std::vector<double> total = figures.totals();
    std::vector<double> overhead;
    for (const FrameTimes& t : frames) {
        overhead.push_back(t.total() - t.view);
    }
    int attacking = 0;
    for (const auto& object : game.world->codeTable) {
        if (const auto* monster = dynamic_cast<const MonsterObject*>(object.get())) {
            attacking += monster->currentState() == &monster->meleeState ||
                                 monster->currentState() == &monster->rangedState
                             ? 1
                             : 0;
        }
    }
    // Every frame shown proves that each timed present uploaded a new picture.
    std::printf(
        "%s: %zu viewpoints, %d monsters woken, %d attacking at the end; SDL video driver %s; a %dx%d "
        "window, "
        "drawn %s; frames presented: %d of %zu whole frames, %d of %zu level steps\n",
        options.level.c_str(), path.size(), live.awake(), attacking, std::getenv("SDL_VIDEODRIVER"), shown.x,
        shown.y,
        sdlDisplay != nullptr && sdlDisplay->drawsIntoWindowSurface() ? "into its surface" : "by a renderer",
        framesPresented, path.size() * 2, stepsPresented, path.size());
    const double totalMedian = percentile(total, 0.5);
    const double presentMedian = percentile(column(&FrameTimes::present), 0.5);
    std::printf(
        "wholeframe %dx%d window=%dx%d view_median_us=%.0f logic_median_us=%.0f clear_median_us=%.0f "
        "panel_weapon_median_us=%.0f present_median_us=%.0f total_median_us=%.0f total_p90_us=%.0f "
        "fps=%.0f present_share=%.0f%% viewonly_median_us=%.0f overhead_median_us=%.0f\n",
        width, height, shown.x, shown.y, percentile(column(&FrameTimes::view), 0.5),
        percentile(column(&FrameTimes::logic), 0.5), percentile(column(&FrameTimes::clear), 0.5),
        percentile(column(&FrameTimes::overlay), 0.5), presentMedian, totalMedian, percentile(total, 0.9),
        totalMedian > 0 ? 1e6 / totalMedian : 0.0, totalMedian > 0 ? 100 * presentMedian / totalMedian : 0.0,
        percentile(viewOnly, 0.5), percentile(overhead, 0.5));
    const double stepMedian = percentile(stepTotal, 0.5);
    std::printf(
        "levelstep %dx%d window=%dx%d step_median_us=%.0f present_median_us=%.0f total_median_us=%.0f "
        "total_p90_us=%.0f fps=%.0f\n",
        width, height, shown.x, shown.y, percentile(step, 0.5), percentile(stepPresent, 0.5), stepMedian,
        percentile(stepTotal, 0.9), stepMedian > 0 ? 1e6 / stepMedian : 0.0);
    return 0;
}

// The whole frame on the first level, on the largest shipped level (the most open cells) and on a generated
// field of the largest size with 60 monsters awake, each over up to 400 viewpoints spread over the whole
// level, and how each stage grows from the first to the others.
int scale(const Options& options) {
    useDummyVideoUnlessSet();
    const int32_t width = options.width != 0 ? options.width : 640;
    const int32_t height = options.width != 0 ? options.height : 480;
    const std::string suffix = options.quality == 0 ? "" : "-" + std::to_string(options.quality);

    std::string largest;
    size_t largestCells = 0;
    for (int n = 1; std::filesystem::exists(options.data + "/level" + std::to_string(n) + suffix + ".lv");
         ++n) {
        Options one = options;
        one.level = "level" + std::to_string(n);
        Scene scene(one, 320, 200);
        if (const size_t cells = openCells(scene.world()).size(); cells > largestCells) {
            largestCells = cells;
            largest = one.level;
        }
    }
    struct Run {
        std::string name;
        std::string file;
    };
    const std::string halls = writeHalls(options);
    const std::string field = writeField(options);
    const Run runs[] = {{"level1", options.data + "/level1" + suffix + ".lv"},
                        {largest, options.data + "/" + largest + suffix + ".lv"},
                        {"halls", halls},
                        {"field", field}};
    struct Result {
        double view, logic, whole, viewOnly, visible;
    };
    std::vector<Result> results;
    for (const Run& run : runs) {
        LiveLevel live(options, width, height, run.file);
        const SDL_Point shown = resizeWindow(live, windowFor(options, width, height));
        const World& world = *live.game().world;
        const std::vector<Placement> path = spreadPath(world);
        const LiveFigures figures = measureLive(live, path);
        const Result r{percentile(figures.column(&FrameTimes::view), 0.5),
                       percentile(figures.column(&FrameTimes::logic), 0.5), percentile(figures.totals(), 0.5),
                       percentile(figures.viewOnly, 0.5), figures.visibleCells};
        results.push_back(r);
        int alive = 0;  // monsters alive and standing on the map at the end
        int moving = 0;
        for (const auto& object : world.codeTable) {
            if (const auto* monster = dynamic_cast<const MonsterObject*>(object.get());
                monster != nullptr && monster->health > 0 &&
                world.actorLayer[static_cast<size_t>(
                    world.cellIndexAt(monster->placement.x, monster->placement.z))] == monster->ownCode) {
                ++alive;
                moving += monster->currentState() != &monster->idleState ? 1 : 0;
            }
        }
        std::printf(
            "scale %s %dx%d window=%dx%d cells=%dx%d open=%zu monsters_woken=%d alive_at_end=%d "
            "awake_at_end=%d "
            "viewpoints=%zu "
            "visible_cells=%.0f view_median_us=%.0f logic_median_us=%.0f wholeframe_median_us=%.0f "
            "viewonly_median_us=%.0f viewonly_us_per_visible_cell=%.2f\n",
            run.name.c_str(), width, height, shown.x, shown.y, world.levelWidth, world.levelLength,
            openCells(world).size(), live.awake(), alive, moving, path.size(), r.visible, r.view, r.logic,
            r.whole, r.viewOnly, r.viewOnly / std::max(r.visible, 1.0));
        std::fflush(stdout);
    }
    std::filesystem::remove(halls);
    std::filesystem::remove(field);
    for (size_t i = 1; i < results.size(); ++i) {
        const Result& a = results[0];
        const Result& b = results[i];
        std::printf(
            "growth level1 -> %s: visible cells x%.2f view x%.2f logic x%.2f wholeframe x%.2f viewonly "
            "x%.2f\n",
            runs[i].name.c_str(), b.visible / std::max(a.visible, 1.0), b.view / a.view,
            b.logic / std::max(a.logic, 1.0), b.whole / a.whole, b.viewOnly / a.viewOnly);
    }
    return 0;
}

// The smooth view as the game runs it: the level screen's own steps in real time, each waiting for its 55 ms
// tick and drawing pictures between the ticks meanwhile, for three seconds at each video mode (or --mode's),
// with every monster awake; prints the pictures shown a second and the ticks run.
int smooth(const Options& options) {
    useDummyVideoUnlessSet();
    Options on = options;
    on.smooth = true;
    for (const VideoMode& mode : modesOf(options)) {
        LiveLevel live(on, mode.width, mode.height);
        const SDL_Point shown = resizeWindow(live, windowFor(options, mode.width, mode.height));
        live.app().stepScreen();  // the first tick, so that the next waits for its time
        const int32_t flipsBefore = live.flips();
        uint32_t ticks = 0;
        const auto start = Clock::now();
        double seconds = 0;
        while (seconds < 3.0) {
            live.app().stepScreen();
            ++ticks;
            live.app().presentFrame();
            seconds = microseconds(start, Clock::now()) / 1e6;
        }
        const int32_t pictures = live.flips() - flipsBefore;
        std::printf(
            "smooth %dx%d window=%dx%d seconds=%.2f ticks=%u pictures=%d pictures_per_second=%.0f "
            "ticks_per_second=%.1f\n",
            mode.width, mode.height, shown.x, shown.y, seconds, ticks, pictures, pictures / seconds,
            ticks / seconds);
        std::fflush(stdout);
    }
    return 0;
}

// Writes the generated levels of the monsters and scale benchmarks into a folder, to be looked at or
// timed on their own with --level <file>.
int writeLevels(const Options& options, const std::string& folder) {
    for (const std::string& written :
         {writeArena(options, options.count), writeHalls(options), writeField(options)}) {
        const std::filesystem::path to =
            std::filesystem::path(folder) / std::filesystem::path(written).filename();
        std::filesystem::copy_file(written, to, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(written);
        std::printf("%s\n", to.string().c_str());
    }
    return 0;
}

int frame(const Options& options, int32_t x, int32_t z, int16_t heading, int32_t width, int32_t height,
          const std::string& png) {
    Scene scene(options, width, height);
    Placement p = scene.world().startPlacement;
    p.x = x;
    p.z = z;
    p.heading = heading;
    const GameObject* floor = scene.world().objectAt(Layer::Floor, scene.world().cellIndexAt(x, z));
    p.y = -((floor != nullptr ? floor->height : 0) + 600);
    // The viewer stands at the camera, so monsters and other directional pictures show the side it sees.
    if (GameObject* viewer = scene.world().viewer) {
        viewer->placement = p;
    }
    scene.draw(p, options.pitch, options.sentinel ? kSentinel : 0);
    if (options.sentinel) {
        std::printf("unwritten pixels: %d\n", scene.countPixels(kSentinel));
    }
    return content::writePng(png, scene.picture()) ? 0 : 1;
}

}  // namespace
}  // namespace ch

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ch::Options options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i + 1 < args.size() && args[i] == "--data") {
            options.data = args[++i];
        } else if (i + 1 < args.size() && args[i] == "--level") {
            options.level = args[++i];
        } else if (i + 1 < args.size() && args[i] == "--quality") {
            options.quality = std::atoi(args[++i].c_str());
        } else if (i + 1 < args.size() && args[i] == "--pitch") {
            options.pitch = std::atoi(args[++i].c_str());
        } else if (i + 1 < args.size() && args[i] == "--count") {
            options.count = std::atoi(args[++i].c_str());
        } else if (i + 1 < args.size() && args[i] == "--mode") {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &options.width, &options.height) != 2 ||
                !ch::isVideoMode(options.width, options.height)) {
                std::fprintf(stderr,
                             "chbench: %s is not a video mode (320x200, 320x240, 640x400, 640x480, "
                             "800x600 or 1024x768)\n",
                             args[i].c_str());
                return 2;
            }
        } else if (i + 1 < args.size() && args[i] == "--window") {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &options.windowWidth, &options.windowHeight) != 2 ||
                options.windowWidth < 1 || options.windowHeight < 1 || options.windowWidth > 8192 ||
                options.windowHeight > 8192) {
                std::fprintf(stderr, "chbench: %s is not a window size (such as 640x480)\n", args[i].c_str());
                return 2;
            }
        } else if (args[i] == "--sentinel") {
            options.sentinel = true;
        } else {
            positional.push_back(args[i]);
        }
    }
    try {
        if (positional.empty()) {
            return ch::bench(options);
        }
        if (positional.size() == 1 && positional[0] == "monsters") {
            return ch::monsters(options);
        }
        if (positional.size() == 1 && positional[0] == "digest") {
            return ch::digest(options);
        }
        if (positional.size() == 1 && positional[0] == "holes") {
            return ch::holes(options);
        }
        if (positional.size() == 2 && positional[0] == "levels") {
            return ch::writeLevels(options, positional[1]);
        }
        if (positional.size() == 1 && positional[0] == "smooth") {
            return ch::smooth(options);
        }
        if (positional.size() == 1 && positional[0] == "scale") {
            return ch::scale(options);
        }
        if (positional.size() == 1 && positional[0] == "wholeframe") {
            return ch::wholeframe(options);
        }
        if (positional.size() == 6 && positional[0] == "frame") {
            int width = 0;
            int height = 0;
            if (std::sscanf(positional[4].c_str(), "%dx%d", &width, &height) != 2) {
                return 2;
            }
            return ch::frame(options, std::atoi(positional[1].c_str()), std::atoi(positional[2].c_str()),
                             static_cast<int16_t>(std::atoi(positional[3].c_str())), width, height,
                             positional[5]);
        }
        std::fprintf(stderr,
                     "usage: chbench [--mode WxH] [--data D] [--level L] [--quality Q]\n"
                     "       chbench frame <x> <z> <heading> <W>x<H> <file.png> [options]\n"
                     "       chbench holes [--mode WxH] [options]\n"
                     "       chbench digest [--mode WxH] [options]\n"
                     "       chbench monsters [--count N] [options]\n"
                     "       chbench wholeframe [--mode WxH] [--window WxH] [options]\n"
                     "       chbench scale [--mode WxH] [--window WxH] [options]\n"
                     "       chbench levels <folder>\n"
                     "       chbench smooth [--mode WxH] [--window WxH] [options]\n");
        return 2;
    } catch (const ch::GameError& e) {
        std::fprintf(stderr, "chbench: %s\n", e.text().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chbench: %s\n", e.what());
    }
    return 1;
}
