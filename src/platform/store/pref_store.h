#pragma once
// The player's persistent key-value store.
//
// Every key lives in memory, typed (32-bit int, 32-bit float, text); a key never
// written reads 0, 0.0 or "". Writes only touch memory and mark the key; the
// changed keys go to SQLite in one transaction at the end of every frame (the
// store is an engine Subsystem whose endFrame commits) and on Save(). SQLite
// runs in WAL mode, so a process killed at any moment leaves a file holding the
// keys of the last committed frame, never a torn one.
//
// File format (part of the product, see README): one table
//   prefs(key TEXT PRIMARY KEY NOT NULL,
//         type TEXT NOT NULL CHECK(type IN ('int','float','text')), value NOT NULL)
// A file that is not such a store is moved aside to "<name>.corrupt-<n>" and the
// game starts with defaults. One process at a time: a second one fails to open.
//
// Game code calls the class-wide forms (PrefStore::GetInt("score")); they go to
// the store opened last, or to a memory-only one when none is open (tests).

#include "platform/core/engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrel {

enum class PrefType { Int, Float, Text };

struct PrefValue {
    PrefType type = PrefType::Int;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;

    static PrefValue ofInt(int32_t v) { return {PrefType::Int, v, 0.0f, {}}; }
    static PrefValue ofFloat(float v) { return {PrefType::Float, 0, v, {}}; }
    static PrefValue ofText(std::string v) { return {PrefType::Text, 0, 0.0f, std::move(v)}; }
    bool operator==(const PrefValue&) const = default;
};

const char* prefTypeName(PrefType t);
std::optional<PrefType> prefTypeFromName(std::string_view name);
// The value as the store's tools print it: decimal int, float with up to 9 significant
// digits (round-trips a 32-bit float), text as is.
std::string prefValueText(const PrefValue& v);

class PrefStore : public Subsystem {
public:
    // A store with no file: keys live in memory only.
    PrefStore();
    ~PrefStore() override;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Opens (creating the file and its folder) the store at `path`. A file that is not
    // a valid store is moved aside with a logged error and the store starts empty.
    // Returns null with `error` set when the store cannot be used at all: another
    // process holds it, the folder cannot be made, the disk refuses the file.
    //
    // With `moveAside` off (the store tool) a damaged file is left as it is: open returns
    // null and `error` says what is wrong. Only the game replaces a player's store.
    static std::unique_ptr<PrefStore> open(const std::string& path, std::string& error, bool moveAside = true);
    // $XDG_DATA_HOME/kestrel/prefs.sqlite, else ~/.local/share/kestrel/prefs.sqlite;
    // empty when neither variable is set.
    static std::string defaultPath();

    // The store game code reaches: the last opened one still alive, else a memory-only one.
    static PrefStore& get();

    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    bool hasKey(std::string_view key) const;
    const PrefValue* find(std::string_view key) const;
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void set(std::string_view key, PrefValue value);
    void deleteKey(std::string_view key);
    // Erases every key; the erase reaches the file as one transaction with the next commit.
    void deleteAll();
    // Writes the changed keys now, in one transaction, synced to the disk. False (and an
    // error logged) when the file refused it; the changes stay pending for the next try.
    bool save();
    // While held, commits (each frame's and save()'s) write nothing and the changes stay
    // pending: the game holds them until its content is known to be sound, so a broken
    // file stops the start before anything it made reaches the player's store.
    void holdCommits(bool held) { held_ = held; }
    // Forgets every change not yet written (the start failed; the file keeps what it had).
    void discardPending() {
        dirty_.clear();
        cleared_ = false;
    }
    // Every key, sorted by key (store dump).
    std::vector<std::pair<std::string, PrefValue>> entries() const;
    size_t size() const { return values_.size(); }
    bool pending() const { return cleared_ || !dirty_.empty(); }
    const std::string& path() const { return path_; }
    // Writes committed to the file so far (tests and benchmarks).
    int64_t commitCount() const { return commits_; }

    // Keys whose every change is logged as the commit that writes it begins:
    // "Store commit: \"<key>\" = <value>" (or "deleted"). The wallet's audit trail;
    // it is how the crash tests know which balances the game reached. Class-wide,
    // for every store of the process; a key is added once however often asked.
    static void logCommitsOf(std::string_view key);
    static bool logsCommitsOf(std::string_view key);
    // Keys the game keeps as one type (the wallet's balances). A store opened after this
    // that holds such a key as another type logs an error naming it; a number or a text
    // holding a whole number in range is read as that int (a balance is never zeroed
    // for its type), anything else reads as the default. Class-wide, like logCommitsOf.
    static void keepsType(std::string_view key, PrefType type);

    // Engine hook: the end of every frame commits what changed.
    void endFrame() override;

    // Class-wide forms over get().
    static int GetInt(std::string_view key, int32_t defaultValue = 0) { return get().getInt(key, defaultValue); }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
        return get().getFloat(key, defaultValue);
    }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return get().getString(key, defaultValue);
    }
    static void SetInt(std::string_view key, int32_t value) { get().setInt(key, value); }
    static void SetFloat(std::string_view key, float value) { get().setFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { get().setString(key, value); }
    static bool HasKey(std::string_view key) { return get().hasKey(key); }
    static void DeleteKey(std::string_view key) { get().deleteKey(key); }
    static void DeleteAll() { get().deleteAll(); }
    static void Save() { get().save(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, PrefValue, Hash, std::equal_to<>>;

    bool commit(bool durable);
    bool prepare(std::string& error);
    void finalize();
    void markDirty(std::string_view key);

    Map values_;
    std::unordered_set<std::string, Hash, std::equal_to<>> dirty_;
    bool cleared_ = false;
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    int lockFd_ = -1;
    bool held_ = false;
    bool failing_ = false;  // the last commit failed: log again only once it recovers
    bool tableMissing_ = false;  // a new store on a full disk: the first commit with room makes it
    int64_t commits_ = 0;
    PrefStore* previous_ = nullptr;
};

}  // namespace kestrel
