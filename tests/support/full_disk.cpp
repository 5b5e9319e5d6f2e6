#include "support/full_disk.h"

namespace ch::test {

FullDisk::FullDisk(size_t roomInBytes) {
    // The system signals a write past the limit, which would end the process; ignored, the write fails.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousSignal_);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = static_cast<rlim_t>(roomInBytes);
    setrlimit(RLIMIT_FSIZE, &limited);
}

FullDisk::~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    sigaction(SIGXFSZ, &previousSignal_, nullptr);
}

}  // namespace ch::test
