// Starts a program and reports how long its first top-level window took to
// be mapped on the X display, and the program's peak resident memory.
//
//   startup_watch SETTLE_MS PROGRAM [ARGS...]
//
// Prints "<microseconds to the first map> <peak RSS up to the map, KiB>
// <peak RSS after SETTLE_MS more, KiB> <CPU microseconds up to the map, all
// threads>"; the CPU time holds still on a busy machine where the wall time
// does not. The watcher listens on the root
// window before the program starts, so the map cannot be missed. The first
// peak is read from /proc the moment the map is seen; the second, which takes
// in the first paint, from the kernel's accounting of the ended child.

#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

long long nowMicroseconds()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Waits for a top-level window to be mapped; -1 on timeout or a lost display.
long long waitForFirstMap(xcb_connection_t *connection, xcb_window_t root, int timeoutMs)
{
    const long long deadline = nowMicroseconds() + static_cast<long long>(timeoutMs) * 1000;
    pollfd fd { xcb_get_file_descriptor(connection), POLLIN, 0 };
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY
                && reinterpret_cast<xcb_map_notify_event_t *>(event)->event == root)
                return nowMicroseconds();
        }
        if (xcb_connection_has_error(connection))
            return -1;
        const long long left = deadline - nowMicroseconds();
        if (left <= 0)
            return -1;
        poll(&fd, 1, static_cast<int>(left / 1000) + 1);
    }
}

// VmHWM of a running process in KiB, or -1.
long peakRssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// On-CPU time of all threads of a running process in microseconds, or -1.
long long cpuMicroseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    long long total = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        long long nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += nanoseconds;
    }
    closedir(dir);
    return total / 1000;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: startup_watch SETTLE_MS PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);

    // A display just started may refuse the first connections for a moment.
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    for (int attempt = 0; attempt < 40 && xcb_connection_has_error(connection); ++attempt) {
        xcb_disconnect(connection);
        usleep(50000);
        connection = xcb_connect(nullptr, &screenNumber);
    }
    if (xcb_connection_has_error(connection)) {
        std::fputs("startup_watch: cannot open the display\n", stderr);
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the selection is in force before the program starts.
    if (xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        std::fputs("startup_watch: cannot watch the root window\n", stderr);
        return 2;
    }

    const long long start = nowMicroseconds();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("startup_watch: exec");
        _exit(127);
    }

    const long long mapped = waitForFirstMap(connection, root, 20000);
    const long peakAtMap = peakRssKiB(child);
    const long long cpuAtMap = cpuMicroseconds(child);
    if (mapped >= 0)
        usleep(static_cast<useconds_t>(settleMs) * 1000);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(connection);
    if (mapped < 0) {
        std::fputs("startup_watch: no window was mapped\n", stderr);
        return 1;
    }
    std::printf("%lld %ld %ld %lld\n", mapped - start, peakAtMap, usage.ru_maxrss, cpuAtMap);
    return 0;
}
