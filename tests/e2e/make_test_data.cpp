// Writes a small base folder for end-to-end runs of the game: a settings file and an archive with the
// game palette and the title picture, or (with --no-archive) the settings file alone.
#include <cstdio>
#include <cstring>
#include <string>

#include "support/test_data.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_test_data <base folder> [--no-archive]\n");
        return 2;
    }
    const bool withArchive = !(argc > 2 && std::strcmp(argv[2], "--no-archive") == 0);
    ch::test::writeBaseFolder(std::string(argv[1]) + "/", withArchive);
    return 0;
}
