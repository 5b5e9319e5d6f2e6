/*
 * Runs a callback as the user nobody when the process is root, so that permission bits on a test
 * folder really deny access. The folder is handed to that user. A forked child drops its groups,
 * group and user, calls the callback and sends its text back through a pipe. The parent reads the
 * text, reaps the child and gives the folder back to root.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace ch::test {

namespace {

void giveTo(const std::string& folder, uid_t uid, gid_t gid) {
    // lchown changes links themselves, not their targets; its failures are ignored.
    lchown(folder.c_str(), uid, gid);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        lchown(entry.path().c_str(), uid, gid);
    }
}

}  // namespace

std::string runWhereFileModesBind(const std::string& folder, const std::function<std::string()>& body) {
    if (geteuid() != 0) {
        return body();
    }
    const passwd* nobody = getpwnam("nobody");
    // Without a passwd entry for nobody, the fixed fallback ids are used.
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    giveTo(folder, uid, gid);

    int fds[2];
    if (pipe(fds) != 0) {
        return "no pipe to the child";
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return "no child process";
    }
    if (child == 0) {
        close(fds[0]);
        std::string result;
        // Groups and group go first because once setuid succeeds the child can no longer change
        // them. The geteuid check confirms root is really gone.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) {
            result = "could not become an ordinary user";
        } else {
            result = body();
        }
        const char* p = result.data();
        size_t left = result.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) {
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        close(fds[1]);
        // Straight out: the test framework's state belongs to the parent.
        _exit(0);
    }
    // The parent must close its own write end, or the read loop would never see end of file.
    close(fds[1]);
    std::string result;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    giveTo(folder, 0, 0);
    // A child killed by a signal or exiting non-zero discards whatever text arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child ended abnormally";
    }
    return result;
}

}  // namespace ch::test
