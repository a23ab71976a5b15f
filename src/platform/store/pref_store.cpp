#include "platform/store/pref_store.h"

#include "platform/core/platform.h"

#include "platform/core/log.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {

namespace fs = std::filesystem;

namespace {

PrefStore* g_current = nullptr;

// A handful of keys at most (the wallet's): a vector beats a set.
std::vector<std::string>& tracedKeys() {
    static std::vector<std::string> keys;
    return keys;
}

std::vector<std::pair<std::string, PrefType>>& typedKeys() {
    static std::vector<std::pair<std::string, PrefType>> keys;
    return keys;
}

constexpr const char* kSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK(type IN ('int','float','text')), value NOT NULL)";

// What opening a file found: usable, not a store (move it aside), or unusable here.
enum class OpenOutcome { Ok, Damaged, Failed };

struct Loaded {
    OpenOutcome outcome = OpenOutcome::Ok;
    std::string reason;
    sqlite3* db = nullptr;
    bool tableMissing = false;  // a new file the full disk would not take the table in yet
};

// The disk (or the file system's quota) has no room: not the file's fault, and it passes.
bool isNoRoomCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
           primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH || primary == SQLITE_CONSTRAINT;
}

// Runs a statement that returns no rows we need. Returns the SQLite code.
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Rolls back whatever transaction is open. True when none is left open.
bool endTransaction(sqlite3* db) {
    if (sqlite3_get_autocommit(db)) return true;
    exec(db, "ROLLBACK");
    return sqlite3_get_autocommit(db) != 0;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Checks the prefs table has exactly the columns of the store format.
bool schemaMatches(sqlite3* db, std::string& why) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return false;
    }
    struct Col {
        std::string name, type;
        int notnull, pk;
    };
    std::vector<Col> cols;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        cols.push_back({text(1), lower(text(2)), sqlite3_column_int(st, 3), sqlite3_column_int(st, 5)});
    }
    sqlite3_finalize(st);
    const bool ok = cols.size() == 3 && cols[0].name == "key" && cols[0].type == "text" && cols[0].pk == 1 &&
                    cols[0].notnull && cols[1].name == "type" && cols[1].type == "text" && cols[1].notnull &&
                    cols[1].pk == 0 && cols[2].name == "value" && cols[2].notnull && cols[2].pk == 0;
    if (!ok) {
        why = "the prefs table has other columns than key, type, value";
        return false;
    }
    // A declared type gives the value column an affinity: REAL turns every int into a
    // float, INTEGER or NUMERIC a text of digits into a number. The file would read as
    // damaged at the next start, after the game had saved into it.
    if (cols[2].type != "" && cols[2].type != "blob") {
        why = fmt::format("the prefs table's value column is declared {}, which converts the values it holds",
                          cols[2].type);
        return false;
    }
    // The key's index must compare bytes: another collation ("Score" equal to "score")
    // would let one key replace another.
    if (sqlite3_prepare_v2(db, "SELECT count(*), sum(x.coll = 'BINARY' AND x.key = 1 AND x.name = 'key') "
                               "FROM pragma_index_list('prefs') AS l, pragma_index_xinfo(l.name) AS x "
                               "WHERE x.cid >= 0",
                           -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return false;
    }
    const int rc = sqlite3_step(st);
    const int keyed = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    const int binary = rc == SQLITE_ROW ? sqlite3_column_int(st, 1) : -1;
    sqlite3_finalize(st);
    if (keyed != 1 || binary != 1) {
        why = "the prefs table has other indexes than its key's, or its key compares other than byte by byte";
        return false;
    }
    return true;
}

// The write-ahead log, the sync mode and, for a new file, the table. Returns the SQLite
// code; `why` says what failed.
int setUp(sqlite3* db, bool fresh, std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const std::string mode = rc == SQLITE_ROW && sqlite3_column_text(st, 0)
                                 ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                                 : "";
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
        why = fmt::format("cannot read: {}", sqlite3_errmsg(db));
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    }
    if (mode != "wal") {
        why = "the file system does not allow a write-ahead log";
        return SQLITE_CANTOPEN;
    }
    // Crash safety rests on the WAL: a killed process loses at most its uncommitted frame.
    // NORMAL does not sync every frame; Save() syncs.
    if ((rc = exec(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) {
        why = fmt::format("cannot set the sync mode: {}", sqlite3_errmsg(db));
        return rc;
    }
    if (fresh && (rc = exec(db, kSchema)) != SQLITE_OK) {
        why = fmt::format("cannot create the table: {}", sqlite3_errmsg(db));
        return rc;
    }
    return SQLITE_OK;
}

template <class Map>
Loaded openFile(const std::string& path, Map& out) {
    Loaded r;
    auto fail = [&](OpenOutcome o, std::string why) {
        r.outcome = o;
        r.reason = std::move(why);
        if (r.db) sqlite3_close_v2(r.db);
        r.db = nullptr;
        return r;
    };
    auto sqlFail = [&](int rc, const char* what) {
        std::string why = fmt::format("{}: {}", what, r.db ? sqlite3_errmsg(r.db) : sqlite3_errstr(rc));
        return fail(isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed, why);
    };

    int rc = sqlite3_open_v2(path.c_str(), &r.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return sqlFail(rc, "cannot open");
    sqlite3_extended_result_codes(r.db, 1);
    // One process holds the store (the lock file sees to that), so SQLite may keep its
    // lock and the WAL index in process memory: cheaper commits, no -shm file.
    if ((rc = exec(r.db, "PRAGMA locking_mode=EXCLUSIVE")) != SQLITE_OK) return sqlFail(rc, "cannot lock");
    // Everything is checked before anything is written, so a file moved aside keeps
    // the bytes it had.
    bool fresh = false;
    {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(r.db, "PRAGMA integrity_check", -1, &st, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot read");
        std::string first;
        int rows = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (rows++ == 0 && sqlite3_column_text(st, 0))
                first = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return sqlFail(rc, "integrity check failed");
        if (rows != 1 || first != "ok") return fail(OpenOutcome::Damaged, "integrity check: " + first);
    }
    {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(r.db, "SELECT count(*), sum(name = 'prefs' AND type = 'table') FROM sqlite_master",
                                -1, &st, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot read the schema");
        rc = sqlite3_step(st);
        int objects = sqlite3_column_int(st, 0);
        int prefs = sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) return sqlFail(rc, "cannot read the schema");
        fresh = objects == 0;
        if (fresh) {
            // A new or empty file: the table is made once the log mode is set.
        } else if (prefs == 0) {
            return fail(OpenOutcome::Damaged, "no prefs table");
        } else {
            std::string why;
            if (!schemaMatches(r.db, why)) return fail(OpenOutcome::Damaged, why);
        }
    }
    if (!fresh) {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(r.db, "SELECT key, type, value, typeof(value) FROM prefs", -1, &st, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot read the keys");
        Map values;
        std::string bad;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            auto text = [&](int i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, i)))
                         : std::string();
            };
            std::string key = text(0), type = text(1), storage = text(3);
            PrefValue v;
            if (type == "int" && storage == "integer") {
                sqlite3_int64 x = sqlite3_column_int64(st, 2);
                if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) {
                    bad = fmt::format("key \"{}\" holds {} which is not a 32-bit integer", key, x);
                    break;
                }
                v = PrefValue::ofInt(static_cast<int32_t>(x));
            } else if (type == "float" && (storage == "real" || storage == "integer")) {
                v = PrefValue::ofFloat(static_cast<float>(sqlite3_column_double(st, 2)));
            } else if (type == "text" && storage == "text") {
                v = PrefValue::ofText(text(2));
            } else {
                bad = fmt::format("key \"{}\" of type \"{}\" holds a value of type {}: {}", key, type, storage,
                                  storage == "blob" ? fmt::format("{} bytes", sqlite3_column_bytes(st, 2)) : text(2));
                break;
            }
            values[key] = std::move(v);
        }
        sqlite3_finalize(st);
        if (!bad.empty()) return fail(OpenOutcome::Damaged, bad);
        if (rc != SQLITE_DONE) return sqlFail(rc, "cannot read the keys");
        out = std::move(values);
    }
    if (!fresh) {
        // The columns match, but a table with other constraints (or a trigger) would
        // refuse or undo every commit: nothing would be saved again. So each kind of
        // value is written once and the whole transaction rolled back: the table's checks
        // run on the insert, and nothing reaches the file or its log (releasing the
        // savepoint after undoing it committed the untouched pages, with a sync: three
        // waits on the disk at every start, for a new log file, its folder and the commit).
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(r.db, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'", -1, &st, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot read the schema");
        rc = sqlite3_step(st);
        const int triggers = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) return sqlFail(rc, "cannot read the schema");
        if (triggers > 0) return fail(OpenOutcome::Damaged, "the file holds triggers");
        if ((rc = exec(r.db, "BEGIN")) != SQLITE_OK) return sqlFail(rc, "cannot write");
        rc = exec(r.db,
                  "INSERT OR REPLACE INTO prefs(key, type, value) VALUES"
                  "('kestrel.probe.int', 'int', 1), ('kestrel.probe.float', 'float', 0.5), "
                  "('kestrel.probe.text', 'text', 'text')");
        const std::string why = rc == SQLITE_OK ? "" : sqlite3_errmsg(r.db);
        // Undoing the probe can fail too: the transaction must end here all the same, or
        // no later commit could begin.
        const int undone = exec(r.db, "ROLLBACK");
        if ((undone != SQLITE_OK || !sqlite3_get_autocommit(r.db)) &&
            !endTransaction(r.db))
            return sqlFail(SQLITE_ERROR, "cannot end the write check");
        if (rc != SQLITE_OK && isDamageCode(rc))
            return fail(OpenOutcome::Damaged, "the prefs table refuses the store's values: " + why);
        // A full disk or a failing write is not the file's fault: the keys are read, and
        // what the game changes stays pending until a commit goes through.
        if (rc != SQLITE_OK) Log::error(fmt::format("Cannot write the store \"{}\" now ({}): changes are kept until it can", path, why));
    }
    std::string why;
    rc = setUp(r.db, fresh, why);
    if (rc != SQLITE_OK && fresh && isNoRoomCode(rc)) {
        // A phone that is full on the first start still plays: the store is set up by the
        // first commit that finds room, and until then every change stays pending.
        Log::error(fmt::format("Cannot write the store \"{}\" now ({}): changes are kept until it can", path, why));
        endTransaction(r.db);
        r.tableMissing = true;
    } else if (rc != SQLITE_OK) {
        return fail(isDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed, why);
    }
    return r;
}

// SQLite would create the file 0644, and gives its write-ahead log the file's mode: a
// store the game makes is made here first, user-only. A file already there keeps its
// mode and owner (it is not the game's to change); it must be a regular file, not a
// device or a pipe. Done before SQLite holds any lock on it, so closing this
// descriptor drops none.
bool makeUserOnly(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) return true;
        error = fmt::format("Store path \"{}\" is not a regular file", path);
        return false;
    }
    if (int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    return true;
}

// The store folder refused a write: say so plainly (SQLite says "disk I/O error" or
// "attempt to write a readonly database").
std::string plainReason(const std::string& path, const std::string& reason) {
    const fs::path parent = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return reason + " (the store file is read-only)";
    if (::access(parent.c_str(), W_OK) != 0) return reason + " (the store folder is read-only)";
    return reason;
}

// Keys kept as one type but stored as another: logged, and read as the int they hold
// where there is one.
template <class Map>
void checkTypedKeys(const std::string& path, Map& values) {
    for (const auto& [key, want] : typedKeys()) {
        auto it = values.find(key);
        if (it == values.end() || it->second.type == want) continue;
        PrefValue& v = it->second;
        std::optional<int32_t> whole;
        if (want == PrefType::Int && v.type == PrefType::Float && std::isfinite(v.f) && std::trunc(v.f) == v.f &&
            v.f >= -2147483648.0f && v.f < 2147483648.0f)
            whole = static_cast<int32_t>(v.f);
        if (want == PrefType::Int && v.type == PrefType::Text) {
            int32_t n = 0;
            auto [end, ec] = std::from_chars(v.s.data(), v.s.data() + v.s.size(), n);
            if (ec == std::errc() && end == v.s.data() + v.s.size() && !v.s.empty()) whole = n;
        }
        const std::string held = fmt::format("{} {}", prefTypeName(v.type), prefValueText(v));
        if (whole) {
            Log::error(fmt::format("Store \"{}\": key \"{}\" holds the {} where an {} is kept; read as {}", path, key,
                                   held, prefTypeName(want), *whole));
            v = PrefValue::ofInt(*whole);
        } else {
            Log::error(fmt::format("Store \"{}\": key \"{}\" holds the {} where an {} is kept; it reads as the "
                                   "default until the game writes it",
                                   path, key, held, prefTypeName(want)));
        }
    }
}

// "<path>.corrupt-<n>" with the first n not taken, starting at 1.
std::string asideName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string p = fmt::format("{}.corrupt-{}", path, n);
        std::error_code ec;
        if (!fs::exists(p, ec) && !fs::exists(p + "-wal", ec)) return p;
    }
}

}  // namespace

const char* prefTypeName(PrefType t) {
    switch (t) {
        case PrefType::Int: return "int";
        case PrefType::Float: return "float";
        case PrefType::Text: return "text";
    }
    return "int";
}

std::optional<PrefType> prefTypeFromName(std::string_view name) {
    if (name == "int") return PrefType::Int;
    if (name == "float") return PrefType::Float;
    if (name == "text") return PrefType::Text;
    return std::nullopt;
}

std::string prefValueText(const PrefValue& v) {
    switch (v.type) {
        case PrefType::Int: return std::to_string(v.i);
        case PrefType::Float: return fmt::format("{:.9g}", v.f);
        case PrefType::Text: return v.s;
    }
    return {};
}

PrefStore::PrefStore() : previous_(g_current) { g_current = this; }

PrefStore::~PrefStore() {
    if (db_ && pending()) commit(true);
    finalize();
    if (db_) sqlite3_close_v2(db_);
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the flock
    if (g_current == this) g_current = previous_;
}

PrefStore& PrefStore::get() {
    if (g_current) return *g_current;
    // No store is open (a test, a tool): keys live in memory for the process. This one
    // is made after g_current was read, so it does not take the slot.
    static PrefStore* memory = [] {
        PrefStore* s = new PrefStore();
        g_current = s->previous_;
        s->previous_ = nullptr;
        return s;
    }();
    return *memory;
}

std::string PrefStore::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return (fs::path(xdg) / "kestrel" / "prefs.sqlite").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "kestrel" / "prefs.sqlite").string();
    return {};
}

std::unique_ptr<PrefStore> PrefStore::open(const std::string& path, std::string& error, bool moveAside) {
    if (path.empty()) {
        error = "no store path (set XDG_DATA_HOME or HOME, or give --store PATH)";
        return nullptr;
    }
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        // The folder the store makes is the user's own (0700): the store holds the
        // player's progress and the log beside it names their actions.
        const bool made = !fs::exists(parent, ec);
        fs::create_directories(parent, ec);
        if (!ec && made) fs::permissions(parent, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec) {
            error = fmt::format("Cannot create the store folder \"{}\": {}", parent.string(), ec.message());
            return nullptr;
        }
    }
    if (fs::is_directory(path, ec)) {
        error = fmt::format("Store path \"{}\" is a folder", path);
        return nullptr;
    }

    // flock on a file of its own: closing any descriptor of the database itself would
    // drop SQLite's POSIX locks. The kernel releases it when the process dies.
    const std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = fmt::format("Cannot open the store lock \"{}\": {}", lockPath, std::strerror(errno));
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        error = e == EWOULDBLOCK ? fmt::format("Store \"{}\" is in use by another Kestrel process", path)
                                 : fmt::format("Cannot lock the store \"{}\": {}", path, std::strerror(e));
        return nullptr;
    }

    std::unique_ptr<PrefStore> store(new PrefStore());
    store->path_ = path;
    store->lockFd_ = fd;
    if (!makeUserOnly(path, error)) return nullptr;
    Loaded l = openFile(path, store->values_);
    if (l.outcome == OpenOutcome::Damaged && !moveAside) {
        error = fmt::format("Store \"{}\" is damaged ({}); it is left as it is (the game moves it aside when it starts)",
                            path, l.reason);
        return nullptr;
    }
    if (l.outcome == OpenOutcome::Damaged) {
        const std::string aside = asideName(path);
        fs::rename(path, aside, ec);
        if (ec) {
            error = fmt::format("Store \"{}\" is damaged ({}) and cannot be moved aside: {}", path, l.reason,
                                ec.message());
            return nullptr;
        }
        std::error_code ignore;
        if (fs::exists(path + "-wal", ignore)) fs::rename(path + "-wal", aside + "-wal", ignore);
        fs::remove(path + "-shm", ignore);
        Log::error(fmt::format("Store \"{}\" is damaged ({}); moved it to \"{}\" and started with defaults", path,
                               l.reason, aside));
        store->values_.clear();
        if (!makeUserOnly(path, error)) return nullptr;
        l = openFile(path, store->values_);
    }
    if (l.outcome != OpenOutcome::Ok) {
        error = fmt::format("Cannot use the store \"{}\": {}", path, plainReason(path, l.reason));
        return nullptr;
    }
    checkTypedKeys(path, store->values_);
    store->db_ = l.db;
    store->tableMissing_ = l.tableMissing;
    store->failing_ = l.tableMissing;  // the outage is logged: its end is, once
    if (!store->tableMissing_ && !store->prepare(error)) return nullptr;
    return store;
}

bool PrefStore::prepare(std::string& error) {
    const char* sql[] = {"INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)",
                         "DELETE FROM prefs WHERE key = ?1", "DELETE FROM prefs"};
    sqlite3_stmt** out[] = {&upsert_, &erase_, &eraseAll_};
    for (int i = 0; i < 3; ++i) {
        if (sqlite3_prepare_v3(db_, sql[i], -1, SQLITE_PREPARE_PERSISTENT, out[i], nullptr) != SQLITE_OK) {
            error = fmt::format("Cannot use the store \"{}\": {}", path_, sqlite3_errmsg(db_));
            return false;
        }
    }
    return true;
}

void PrefStore::finalize() {
    for (sqlite3_stmt** s : {&upsert_, &erase_, &eraseAll_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

const PrefValue* PrefStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// A key read as another type than it was written reads as the default: the game never
// does it, and a tool that did should not see a converted value.
int32_t PrefStore::getInt(std::string_view key, int32_t d) const {
    const PrefValue* v = find(key);
    return v && v->type == PrefType::Int ? v->i : d;
}

float PrefStore::getFloat(std::string_view key, float d) const {
    const PrefValue* v = find(key);
    return v && v->type == PrefType::Float ? v->f : d;
}

std::string PrefStore::getString(std::string_view key, std::string_view d) const {
    const PrefValue* v = find(key);
    return v && v->type == PrefType::Text ? v->s : std::string(d);
}

bool PrefStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::markDirty(std::string_view key) {
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PrefStore::set(std::string_view key, PrefValue value) {
    // SQLite keeps a NaN as NULL, which the value column refuses: the frame's whole
    // commit would fail, and every one after it, so nothing would be saved again.
    if (value.type == PrefType::Float && std::isnan(value.f)) {
        Log::error(fmt::format("Store key \"{}\": a float that is not a number; stored 0 instead", key));
        value.f = 0.0f;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    markDirty(key);
}

void PrefStore::setInt(std::string_view key, int32_t v) { set(key, PrefValue::ofInt(v)); }
void PrefStore::setFloat(std::string_view key, float v) { set(key, PrefValue::ofFloat(v)); }
void PrefStore::setString(std::string_view key, std::string_view v) { set(key, PrefValue::ofText(std::string(v))); }

void PrefStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    markDirty(key);
}

void PrefStore::deleteAll() {
    values_.clear();
    dirty_.clear();
    cleared_ = true;
}

std::vector<std::pair<std::string, PrefValue>> PrefStore::entries() const {
    std::vector<std::pair<std::string, PrefValue>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void PrefStore::logCommitsOf(std::string_view key) {
    if (!logsCommitsOf(key)) tracedKeys().emplace_back(key);
}

void PrefStore::keepsType(std::string_view key, PrefType type) {
    auto& keys = typedKeys();
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
    if (it == keys.end()) keys.emplace_back(std::string(key), type);
    else it->second = type;
}

bool PrefStore::logsCommitsOf(std::string_view key) {
    const auto& keys = tracedKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void PrefStore::endFrame() { commit(false); }

bool PrefStore::save() { return commit(true); }

bool PrefStore::commit(bool durable) {
    if (!db_) {
        dirty_.clear();
        cleared_ = false;
        return true;
    }
    if (!pending()) return true;
    if (held_) return false;
    // Logged before the transaction starts: a process killed after this line holds
    // either this value or the one logged before it, never a third.
    bool logged = false;
    for (const std::string& key : tracedKeys()) {
        if (!cleared_ && dirty_.find(key) == dirty_.end()) continue;
        const PrefValue* v = find(key);
        Log::info(v ? fmt::format("Store commit: \"{}\" = {}", key, prefValueText(*v))
                    : fmt::format("Store commit: \"{}\" deleted", key));
        logged = true;
    }
    // On disk before the transaction: otherwise a kill after it leaves a value no line names.
    if (logged) Log::flush();
    std::string failure;
    auto check = [&](int rc, sqlite3_stmt* st) {
        if (st) sqlite3_reset(st);
        if (rc != SQLITE_OK && rc != SQLITE_DONE && failure.empty()) failure = sqlite3_errmsg(db_);
        return failure.empty();
    };
    // A transaction left open (a failed commit SQLite kept active) would make every
    // later BEGIN fail: nothing would be saved again.
    if (!endTransaction(db_)) check(SQLITE_ERROR, nullptr);
    if (tableMissing_ && failure.empty()) {
        std::string why;
        if (setUp(db_, /*fresh=*/true, why) != SQLITE_OK) {
            endTransaction(db_);
            failure = why;
        } else {
            finalize();
            if (prepare(why)) tableMissing_ = false;
            else failure = why;
        }
    }
    if (durable && failure.empty()) check(exec(db_, "PRAGMA synchronous=FULL"), nullptr);
    if (failure.empty() && check(exec(db_, "BEGIN IMMEDIATE"), nullptr)) {
        if (cleared_) check(sqlite3_step(eraseAll_), eraseAll_);
        for (const std::string& key : dirty_) {
            if (!failure.empty()) break;
            auto it = values_.find(key);
            if (it == values_.end()) {
                sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                check(sqlite3_step(erase_), erase_);
                continue;
            }
            const PrefValue& v = it->second;
            sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(upsert_, 2, prefTypeName(v.type), -1, SQLITE_STATIC);
            switch (v.type) {
                case PrefType::Int: sqlite3_bind_int(upsert_, 3, v.i); break;
                case PrefType::Float: sqlite3_bind_double(upsert_, 3, static_cast<double>(v.f)); break;
                case PrefType::Text:
                    sqlite3_bind_text(upsert_, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC);
                    break;
            }
            check(sqlite3_step(upsert_), upsert_);
        }
        if (failure.empty()) check(exec(db_, "COMMIT"), nullptr);
        if (!failure.empty()) endTransaction(db_);
    }
    if (upsert_) sqlite3_clear_bindings(upsert_);
    if (erase_) sqlite3_clear_bindings(erase_);
    if (durable && exec(db_, "PRAGMA synchronous=NORMAL") != SQLITE_OK && failure.empty())
        Log::error(fmt::format("Store \"{}\": cannot set the sync mode back: {}", path_, sqlite3_errmsg(db_)));
    if (!failure.empty()) {
        // Keep the changes for the next frame; one line per outage, not sixty a second.
        if (!failing_) Log::error(fmt::format("Cannot write the store \"{}\": {}", path_, plainReason(path_, failure)));
        failing_ = true;
        return false;
    }
    if (failing_) Log::info(fmt::format("Store \"{}\" written again", path_));
    failing_ = false;
    dirty_.clear();
    cleared_ = false;
    ++commits_;
    platform::storeCommitted();
    return true;
}

}  // namespace kestrel
