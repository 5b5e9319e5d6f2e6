#include "shell/platform_sdl.h"
#include "shell/startup.h"

int main() {
    ch::SdlPlatform platform;
    return ch::runGame(platform);
}
