/* Starts a program and reports how long it took until its top-level window
 * was mapped, and its peak resident memory.
 *
 *   startup_probe SETTLE_MS PROGRAM [ARGS...]
 *
 * prints one line:
 * "<ms to map> <peak resident KiB> <CPU ms> <ms to first frame> <page faults>":
 * the CPU time (user and system) and the page faults (minor and major) are
 * the program's whole, up to its end; the first frame is the last change to
 * the window's pixels within SETTLE_MS after the map (the program has no
 * animation, so that is its first full paint).
 *
 * The probe listens to the root window's substructure before it forks, so the
 * map is seen as an event the moment the server reports it, not by polling.
 * MapNotify carries no timestamp of its own, so the probe reads the monotonic
 * clock right before the fork and right when the event is read. It then lets
 * the program run SETTLE_MS longer (its first paint happens after the map),
 * watching the window's damage, reads VmHWM from /proc, and ends it.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* The _NET_WM_PID of a window, or -1. */
static long WindowPid(Display* display, Window window) {
    static Atom pidAtom = None;
    if (pidAtom == None) pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = (long)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

static long PeakKiB(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    if (!status) return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    fclose(status);
    return kib;
}

/* A window that vanishes between the event and the property read is no error. */
static int IgnoreErrors(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int settleMs = atoi(argv[1]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "startup_probe: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    double mapped = -1;
    Window window = None;
    const double deadline = start + 20000;
    while (mapped < 0 && NowMs() < deadline) {
        if (!XPending(display)) {
            struct pollfd wait = {ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 100);
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                fprintf(stderr, "startup_probe: %s ended before mapping a window\n", argv[2]);
                return 1;
            }
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect) continue;
        const double seen = NowMs();
        if (WindowPid(display, event.xmap.window) == pid) {
            mapped = seen;
            window = event.xmap.window;
        }
    }
    if (mapped < 0) {
        fprintf(stderr, "startup_probe: no window of %s was mapped\n", argv[2]);
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
        return 1;
    }

    // The server's own clearing of the window on the map is a change too, so
    // the first change says nothing; the last one within the settle time is
    // the end of the first paint.
    double painted = mapped;
    int damageEvent, damageError;
    if (XDamageQueryExtension(display, &damageEvent, &damageError)) {
        const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
        const double settleEnd = NowMs() + settleMs;
        while (NowMs() < settleEnd) {
            if (!XPending(display)) {
                struct pollfd wait = {ConnectionNumber(display), POLLIN, 0};
                poll(&wait, 1, 5);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                painted = NowMs();
                XDamageSubtract(display, damage, None, None);
            }
        }
    } else {
        usleep((useconds_t)settleMs * 1000);
    }
    const long peak = PeakKiB(pid);
    kill(pid, SIGKILL);
    int status;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    printf("%.1f %ld %.1f %.1f %ld\n", mapped - start, peak > 0 ? peak : usage.ru_maxrss, cpuMs,
           painted - start, usage.ru_minflt + usage.ru_majflt);
    return 0;
}
