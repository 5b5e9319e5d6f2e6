#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace ch::test {

// While it lives, no file of this process can grow beyond the given size: a write past it fails as it
// would on a full disk, after the bytes that fit have reached the file.
class FullDisk {
  public:
    explicit FullDisk(size_t roomInBytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit previous_{};
    struct sigaction previousSignal_ {};
};

}  // namespace ch::test
