/* Frame probe for side-by-side window figures: a library put in front of a game with
 * LD_PRELOAD that times every frame from the outside, the same way for any game.
 *
 * At each buffer swap (SDL2's SDL_GL_SwapWindow, SDL 1.2's SDL_GL_SwapBuffers, GLUT's
 * glutSwapBuffers, glXSwapBuffers) it writes one line to $FRAME_PROBE_OUT:
 *     <wall ns> <process CPU ns> <draw calls>
 * wall: CLOCK_MONOTONIC at the swap; CPU: CLOCK_PROCESS_CPUTIME_ID, every thread of the
 * process (the driver's rasteriser threads included); draw calls: the glBegin, glDraw*,
 * glMultiDraw* and glCallList(s) calls the game made since the previous swap. The first
 * line, "start <ns> <offset ns>", is the process's start on the same clock (from
 * /proc/self/stat), so the first frame line minus it is the cold start, and the offset of
 * CLOCK_REALTIME from CLOCK_MONOTONIC (to place `date +%s%N` moments among the frames).
 *
 * $FRAME_PROBE_SHOT=PREFIX with $FRAME_PROBE_SHOT_AT=S1,S2,... writes the back buffer as
 * PREFIX<S>.png at the first swap S seconds or more after the first frame, for each S in
 * rising order (to see what is being measured). A picture's buffers are not the game's:
 * before one, the process's peak RSS so far is written as "hwm <KiB>", and after it the peak
 * is set back to the RSS of the moment (/proc/self/clear_refs), so the larger of that line
 * and VmHWM at the end is the game's own peak.
 *
 * Under callgrind (valgrind --tool=callgrind --instr-atstart=no), $FRAME_PROBE_CALLGRIND=
 * "FIRST LAST" counts the instructions of swaps FIRST to LAST only, every thread's: a
 * measure of the work a run of frames takes that the machine's load does not move.
 *
 * Build: cc -O2 -shared -fPIC frame_probe.c -o frame_probe.so -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS
#endif

typedef unsigned int GLenum;
typedef int GLint;
typedef int GLsizei;
typedef unsigned int GLuint;

static FILE* out;
static long draws;
static int64_t firstFrame = -1;
static double shotTimes[64];
static int shots, shotsTaken;
static const char* shotPrefix;
static long frames, countFrom = -1, countTo = -1;

static int64_t now(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* The process's start on CLOCK_MONOTONIC: /proc/self/stat's 22nd field counts clock
 * ticks since boot, as CLOCK_BOOTTIME does; the two boot-based clocks differ from the
 * monotonic one by the time spent suspended. */
static int64_t processStart(void) {
    FILE* f = fopen("/proc/self/stat", "r");
    if (!f) return 0;
    char buf[4096];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char* p = strrchr(buf, ')');
    if (!p) return 0;
    unsigned long long ticks = 0;
    int field = 2;
    for (char* tok = strtok(p + 1, " "); tok; tok = strtok(NULL, " "))
        if (++field == 22) {
            ticks = strtoull(tok, NULL, 10);
            break;
        }
    const int64_t hz = sysconf(_SC_CLK_TCK);
    const int64_t sinceBoot = (int64_t)ticks * (1000000000 / hz);
    return sinceBoot - (now(CLOCK_BOOTTIME) - now(CLOCK_MONOTONIC));
}

__attribute__((constructor)) static void probeStart(void) {
    shotPrefix = getenv("FRAME_PROBE_SHOT");
    const char* at = getenv("FRAME_PROBE_SHOT_AT");
    for (char* end = NULL; shotPrefix && at && *at && shots < 64; at = *end ? end + 1 : end) {
        shotTimes[shots] = strtod(at, &end);
        if (end == at) break;
        ++shots;
    }
    const char* count = getenv("FRAME_PROBE_CALLGRIND");
    if (count && sscanf(count, "%ld %ld", &countFrom, &countTo) != 2) countFrom = countTo = -1;
}

/* Opened at the first swap, so the wrappers a game is started through (timeout, env,
 * valgrind's script) never touch the file. */
static void openOut(void) {
    const char* path = getenv("FRAME_PROBE_OUT");
    if (path) out = fopen(path, "w");
    if (out)
        fprintf(out, "start %lld %lld\n", (long long)processStart(),
                (long long)(now(CLOCK_REALTIME) - now(CLOCK_MONOTONIC)));
}

__attribute__((destructor)) static void probeEnd(void) {
    if (out) fclose(out);
    out = NULL;
}

static void* next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "frame_probe: no %s\n", name);
        abort();
    }
    return f;
}

/* PNG with stored (uncompressed) deflate blocks: no library needed. */
static uint32_t crcTable[256];
static uint32_t crc(uint32_t c, const unsigned char* p, size_t n) {
    if (!crcTable[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t v = i;
            for (int k = 0; k < 8; ++k) v = v & 1 ? 0xEDB88320u ^ (v >> 1) : v >> 1;
            crcTable[i] = v;
        }
    c = ~c;
    while (n--) c = crcTable[(c ^ *p++) & 255] ^ (c >> 8);
    return ~c;
}
static void be32(unsigned char* p, uint32_t v) { p[0] = v >> 24, p[1] = v >> 16, p[2] = v >> 8, p[3] = v; }
static void chunk(FILE* f, const char* kind, const unsigned char* data, uint32_t n) {
    unsigned char head[8];
    be32(head, n);
    memcpy(head + 4, kind, 4);
    fwrite(head, 1, 8, f);
    fwrite(data, 1, n, f);
    uint32_t c = crc(crc(0, head + 4, 4), data, n);
    be32(head, c);
    fwrite(head, 1, 4, f);
}
static void writePng(const char* path, int w, int h, const unsigned char* rgba) {
    const size_t row = (size_t)w * 3 + 1, raw = row * h;
    const size_t blocks = (raw + 65534) / 65535;
    unsigned char* z = malloc(2 + raw + blocks * 5 + 4);
    unsigned char* line = malloc(raw);
    if (!z || !line) return;
    for (int y = 0; y < h; ++y) {  /* GL's rows run bottom-up */
        unsigned char* d = line + (size_t)y * row;
        const unsigned char* s = rgba + (size_t)(h - 1 - y) * w * 4;
        *d++ = 0;
        for (int x = 0; x < w; ++x) *d++ = s[4 * x], *d++ = s[4 * x + 1], *d++ = s[4 * x + 2];
    }
    size_t at = 0, left = raw;
    z[at++] = 0x78, z[at++] = 0x01;
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < raw; ++i) a = (a + line[i]) % 65521, b = (b + a) % 65521;
    for (const unsigned char* p = line; left; ) {
        const size_t n = left > 65535 ? 65535 : left;
        left -= n;
        z[at++] = left ? 0 : 1;
        z[at++] = n & 255, z[at++] = n >> 8, z[at++] = ~n & 255, z[at++] = (~n >> 8) & 255;
        memcpy(z + at, p, n);
        at += n, p += n;
    }
    be32(z + at, (b << 16) | a);
    at += 4;
    FILE* f = fopen(path, "wb");
    if (f) {
        static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        unsigned char ihdr[13];
        be32(ihdr, w), be32(ihdr + 4, h);
        ihdr[8] = 8, ihdr[9] = 2, ihdr[10] = ihdr[11] = ihdr[12] = 0;
        fwrite(sig, 1, 8, f);
        chunk(f, "IHDR", ihdr, 13);
        chunk(f, "IDAT", z, (uint32_t)at);
        chunk(f, "IEND", NULL, 0);
        fclose(f);
    }
    free(z);
    free(line);
}

/* VmHWM of /proc/self/status, in KiB (0 if unreadable). */
static long peakKib(void) {
    long kib = 0;
    char line[256];
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    fclose(f);
    return kib;
}

static void resetPeak(void) {
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (!f) return;
    fputs("5", f);
    fclose(f);
}

static void shot(double at) {
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = next("glReadPixels");
    void (*getIntegerv)(GLenum, GLint*) = next("glGetIntegerv");
    void (*pixelStorei)(GLenum, GLint) = next("glPixelStorei");
    GLint vp[4] = {0, 0, 0, 0};
    getIntegerv(0x0BA2 /* GL_VIEWPORT */, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return;
    unsigned char* px = malloc((size_t)vp[2] * vp[3] * 4);
    if (!px) return;
    pixelStorei(0x0D05 /* GL_PACK_ALIGNMENT */, 1);
    readPixels(0, 0, vp[2], vp[3], 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, px);
    char path[4096];
    snprintf(path, sizeof path, "%s%g.png", shotPrefix, at);
    writePng(path, vp[2], vp[3], px);
    free(px);
}

static void frame(void) {
    ++frames;
    if (frames == countFrom) CALLGRIND_START_INSTRUMENTATION;
    if (frames == countTo) {
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS;
    }
    if (frames == 1) openOut();
    const int64_t wall = now(CLOCK_MONOTONIC);
    if (firstFrame < 0) firstFrame = wall;
    if (shotsTaken < shots && (double)(wall - firstFrame) >= shotTimes[shotsTaken] * 1e9) {
        if (out) fprintf(out, "hwm %ld\n", peakKib());
        shot(shotTimes[shotsTaken]);
        resetPeak();
        ++shotsTaken;
    }
    if (out) {
        fprintf(out, "%lld %lld %ld\n", (long long)wall, (long long)now(CLOCK_PROCESS_CPUTIME_ID), draws);
        fflush(out);  /* a game stopped by a signal keeps every frame it swapped */
    }
    draws = 0;
}

/* A swap made inside another (GLUT's through GLX's) is one frame. */
static int inSwap;
#define VOID_SWAP(name, params, args)            \
    void name params {                           \
        static void (*real) params;              \
        if (!real) real = next(#name);           \
        if (!inSwap++) frame();                  \
        real args;                               \
        --inSwap;                                \
    }
#define DRAW(name, params, args)                 \
    void name params {                           \
        static void (*real) params;              \
        if (!real) real = next(#name);           \
        ++draws;                                 \
        real args;                               \
    }

VOID_SWAP(SDL_GL_SwapWindow, (void* window), (window))
VOID_SWAP(SDL_GL_SwapBuffers, (void), ())
VOID_SWAP(glutSwapBuffers, (void), ())
VOID_SWAP(glXSwapBuffers, (void* display, unsigned long drawable), (display, drawable))

DRAW(glBegin, (GLenum mode), (mode))
DRAW(glCallList, (GLuint list), (list))
DRAW(glCallLists, (GLsizei n, GLenum type, const void* lists), (n, type, lists))
DRAW(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
DRAW(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices))
DRAW(glDrawRangeElements, (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices),
     (mode, start, end, count, type, indices))
DRAW(glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances),
     (mode, first, count, instances))
DRAW(glDrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances),
     (mode, count, type, indices, instances))
DRAW(glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, void* indices, GLint base),
     (mode, count, type, indices, base))
DRAW(glMultiDrawArrays, (GLenum mode, const GLint* first, const GLsizei* count, GLsizei n), (mode, first, count, n))
