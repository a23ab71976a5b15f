// A full disk: the store keeps the frame's changes pending while the disk refuses
// them and writes them all once space is back, whether the disk filled before the
// store opened or during the run. Two disks: a SQLite file layer that refuses writes
// on demand (always runs), and a small tmpfs filled and freed (where mounting is allowed).
#include "platform/store/pref_store.h"
#include "support/scratch.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

using namespace kestrel;
using kestrel::test::openStore;
using kestrel::test::TempDir;
using kestrel::test::TestWorld;

namespace {

namespace fs = std::filesystem;

// ---- a file layer over the system's that answers SQLITE_FULL to every write while full

std::atomic<bool> g_full{false};
sqlite3_vfs* g_real = nullptr;

struct FullFile {
    sqlite3_file base;
    sqlite3_file* real;  // the system layer's file, right after this struct
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<FullFile*>(f)->real; }

int fClose(sqlite3_file* f) { return realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK; }
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), b, n, o); }
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (g_full) return SQLITE_FULL;
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int fSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int fSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int fLock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); }
int fUnlock(sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); }
int fCheck(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int fControl(sqlite3_file* f, int op, void* arg) {
    // A size hint grows the file: a full disk refuses it like a write.
    if (op == SQLITE_FCNTL_SIZE_HINT && g_full) return SQLITE_FULL;
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fSector(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int fDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int fShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    return realOf(f)->pMethods->xShmMap(realOf(f), pg, sz, extend, p);
}
int fShmLock(sqlite3_file* f, int o, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), o, n, flags); }
void fShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int fShmUnmap(sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); }

// Version 2: no memory-mapped reads, so every page goes through fRead.
const sqlite3_io_methods kMethods = {2,        fClose,  fRead,   fWrite,    fTruncate,   fSync,
                                     fSize,    fLock,   fUnlock, fCheck,    fControl,    fSector,
                                     fDevice,  fShmMap, fShmLock, fShmBarrier, fShmUnmap, nullptr, nullptr};

int vOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FullFile*>(f);
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    std::memset(ff->real, 0, static_cast<size_t>(g_real->szOsFile));
    ff->base.pMethods = nullptr;
    (void)vfs;
    int rc = g_real->xOpen(g_real, name, ff->real, flags, outFlags);
    if (rc == SQLITE_OK) ff->base.pMethods = &kMethods;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* n, int sync) { return g_real->xDelete(g_real, n, sync); }
int vAccess(sqlite3_vfs*, const char* n, int flags, int* out) { return g_real->xAccess(g_real, n, flags, out); }
int vFull(sqlite3_vfs*, const char* n, int size, char* out) { return g_real->xFullPathname(g_real, n, size, out); }
void* vDlOpen(sqlite3_vfs*, const char* n) { return g_real->xDlOpen(g_real, n); }
void vDlError(sqlite3_vfs*, int n, char* m) { g_real->xDlError(g_real, n, m); }
void (*vDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_real->xDlSym(g_real, h, s); }
void vDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int vRandom(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int vSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int vLastError(sqlite3_vfs*, int n, char* m) { return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, m) : 0; }
int vTime64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

// Made the default layer while alive, so PrefStore::open goes through it unchanged.
class FullDiskLayer {
public:
    FullDiskLayer() {
        g_real = sqlite3_vfs_find(nullptr);
        vfs_ = {2,       static_cast<int>(sizeof(FullFile)) + g_real->szOsFile,
                g_real->mxPathname, nullptr, "kestrel-full-disk", nullptr, vOpen, vDelete, vAccess, vFull,
                vDlOpen, vDlError, vDlSym, vDlClose, vRandom, vSleep, vTime, vLastError, vTime64,
                nullptr, nullptr, nullptr};
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FullDiskLayer() {
        g_full = false;
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(g_real, 1);
    }
    void fill() { g_full = true; }
    void free() { g_full = false; }

private:
    sqlite3_vfs vfs_{};
};

// The key's value as a fresh process would find it.
int32_t storedInt(const std::string& path, const char* key) {
    auto s = openStore(path);
    return s ? s->getInt(key, -1) : -1;
}

// ---- cases

// The disk was full before the game started: the open-time write probe fails, and must
// not leave its transaction open (every later commit would fail to begin).
TEST(FullDisk, AStoreOpenedOnAFullDiskSavesOnceSpaceIsFreed) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite");
    {
        auto s = openStore(path);
        s->setInt("score", 123456);
        ASSERT_TRUE(s->save());
    }
    FullDiskLayer disk;
    disk.fill();
    auto s = openStore(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getInt("score"), 123456);
    s->setInt("score", 123500);
    s->endFrame();
    EXPECT_TRUE(s->pending()) << "a full disk took the commit";
    s->endFrame();
    disk.free();
    s->setInt("diamonds", 7);
    s->endFrame();
    EXPECT_FALSE(s->pending()) << "the commit after space came back failed";
    EXPECT_TRUE(TestWorld::logged(fmt::format("Store \"{}\" written again", path)));
    s.reset();
    EXPECT_EQ(storedInt(path, "score"), 123500);
    EXPECT_EQ(storedInt(path, "diamonds"), 7);
}

// The phone is full on the very first start: there is no store yet and no room for its
// table. The game still starts; what it changes is written once space is back.
TEST(FullDisk, ANewStoreOnAFullDiskStartsAndSavesOnceSpaceIsFreed) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite");
    FullDiskLayer disk;
    disk.fill();
    auto s = openStore(path);
    ASSERT_TRUE(s);
    s->setInt("score", 42);
    for (int frame = 0; frame < 3; ++frame) {
        s->endFrame();
        EXPECT_TRUE(s->pending());
    }
    EXPECT_FALSE(s->save());
    disk.free();
    s->setInt("diamond", 5);
    s->endFrame();
    EXPECT_FALSE(s->pending()) << "the first commit with room did not make the table";
    EXPECT_TRUE(TestWorld::logged(fmt::format("Store \"{}\" written again", path)));
    s.reset();
    EXPECT_EQ(storedInt(path, "score"), 42);
    EXPECT_EQ(storedInt(path, "diamond"), 5);
}

// The disk fills during the run: frames go on, nothing is lost, one error line per outage.
TEST(FullDisk, ADiskThatFillsDuringTheRunKeepsEveryChangePending) {
    TestWorld w;
    TempDir dir;
    const std::string path = dir.file("prefs.sqlite");
    FullDiskLayer disk;
    auto s = openStore(path);
    s->setInt("score", 1);
    s->endFrame();
    disk.fill();
    for (int frame = 0; frame < 50; ++frame) {
        s->setInt("score", 2 + frame);
        s->endFrame();
        EXPECT_TRUE(s->pending());
    }
    EXPECT_FALSE(s->save());
    int errors = 0;
    for (const auto& e : Log::entries())
        if (e.level == LogLevel::Error && e.text.rfind("Cannot write the store", 0) == 0) ++errors;
    EXPECT_EQ(errors, 1);
    disk.free();
    EXPECT_TRUE(s->save());
    s.reset();
    EXPECT_EQ(storedInt(path, "score"), 51);
}

// ---- a real file system, filled and freed

class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        mount_ = dir_.path() / "disk";
        fs::create_directories(mount_);
        if (::mount("kestrel-test", mount_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    }
    // Writes zeros to `file` until the disk refuses.
    void fill(const fs::path& file) {
        std::ofstream f(file, std::ios::binary);
        const std::string block(4096, '\0');
        while (f.write(block.data(), static_cast<std::streamsize>(block.size())) && f.flush()) {
        }
    }
    TempDir dir_;
    fs::path mount_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, TheStoreSavesAgainOnceTheFillerIsDeleted) {
    TestWorld w;
    const std::string path = (mount_ / "prefs.sqlite").string();
    {
        auto s = openStore(path);
        s->setInt("score", 123456);
        ASSERT_TRUE(s->save());
    }
    const fs::path filler = mount_ / "filler";
    fill(filler);
    auto s = openStore(path);
    ASSERT_TRUE(s);
    // A text big enough to need new pages the full disk cannot give.
    s->setString("blob", std::string(256 * 1024, 'x'));
    s->setInt("score", 123500);
    s->endFrame();
    EXPECT_TRUE(s->pending());
    fs::remove(filler);
    s->endFrame();
    EXPECT_FALSE(s->pending());
    s.reset();
    EXPECT_EQ(storedInt(path, "score"), 123500);
}

TEST_F(SmallDisk, ANewStoreOnTheFullDiskIsMadeOnceTheFillerIsDeleted) {
    TestWorld w;
    const std::string path = (mount_ / "prefs.sqlite").string();
    const fs::path filler = mount_ / "filler";
    fill(filler);
    auto s = openStore(path);
    ASSERT_TRUE(s);
    s->setInt("score", 77);
    s->endFrame();
    EXPECT_TRUE(s->pending());
    fs::remove(filler);
    s->endFrame();
    EXPECT_FALSE(s->pending());
    s.reset();
    EXPECT_EQ(storedInt(path, "score"), 77);
}

}  // namespace
