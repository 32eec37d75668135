#pragma once

#include "LogPositionIndex.h"
#include "LogQuery.h"
#include "LogRecentTimes.h"
#include "LogRecord.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The dl table: adding entries, counting and windowing them in any order, pruning and
// clearing. Not locked: the store calls it under its own lock, changes inside a transaction
// framed by beginChange()/endChange().
class ActivityLog
{
public:
    // Above this many entries changed at once, the position indexes are rebuilt rather than
    // updated entry by entry.
    static constexpr size_t MaxTrackedChanges = 1024;

    explicit ActivityLog(SqliteDatabase &db,
                         int64_t indexSpacing = LogPositionIndex::DefaultSpacing);
    ~ActivityLog();

    static void createSchema(SqliteDatabase &db);

    // Drops what the indexes know when another connection has changed the database.
    void syncWithDatabase();

    // The time before which no time range of the logs page reaches: recent times are kept
    // from it on. A new horizon drops them (they are built again).
    void setRecentHorizon(const std::string &horizon);
    const std::string &recentHorizon() const { return m_recent.horizon(); }
    bool areRecentTimesBuilt() const { return m_recent.isBuilt(); }
    void adoptRecentTimes(const LogRecentTimes &built) { m_recent.adopt(built); }

    // Counts every change and every drop of what the indexes know: an index built on
    // another connection fits only when the generation is the same before and after.
    int64_t generation() const { return m_generation; }
    bool isIndexBuilt(LogOrder::Kind kind) { return index(kind).isBuilt(); }
    void adoptIndex(LogOrder::Kind kind, LogPositionIndex &&built);
    int64_t indexSpacing() const { return m_indexSpacing; }

    void beginChange();
    // Applies the change to the position indexes once committed; forgets them otherwise.
    void endChange(bool committed);

    // Inserts a complete entry (device fields filled in); returns its id. Ids only ever
    // grow, also across a clear or a prune of the newest entries, so an id names one entry
    // for good (an export holds ids). bookInserts() must follow in the same change.
    int64_t insert(LogRecord record);
    // Books what the change's inserts added: their sizes and the last id given.
    void bookInserts();
    // Whether the prune settings have entries to remove. Reads only: it fits in any change,
    // however little room the disk has left.
    bool isPruneDue(uint32_t type, uint32_t value, std::time_t now,
                    const std::function<std::string(std::time_t)> &localTime);
    // Applies the prune settings: type 1 keeps the newest entries within value megabytes,
    // type 2 the entries of the last value days; 0 or a zero value keeps everything. Removes
    // at most maxEntries, the oldest first, so that no change holds the database for long;
    // true when more are still to go.
    bool prune(uint32_t type, uint32_t value, std::time_t now,
               const std::function<std::string(std::time_t)> &localTime, int64_t maxEntries);
    // Clears the log at once: every entry there is now is out of sight from this change on,
    // and removeCleared() takes them out of the table bit by bit. Until it is done, counts
    // and windows read the entries added since straight from the table (few, so quick), and
    // prune() leaves everything where it is.
    void clear();
    bool isClearing() const { return m_clearedThrough > 0; }
    // Removes up to maxEntries of the cleared entries; true when more are left.
    bool removeCleared(int64_t maxEntries);
    // The highest id a clear hides (0: none), as the connection sees it now.
    static int64_t clearedThrough(SqliteDatabase &db);
    // While a clear's entries are being removed: the ids of the entries added since, in the
    // filter's order (newest first with descending), from offset on, at most limit of them
    // (-1: all).
    static std::vector<int64_t> idsSinceClear(SqliteDatabase &db, int64_t clearedThrough,
                                              const LogFilter &filter, bool descending,
                                              int64_t offset = 0, int64_t limit = -1);

    // The device's descriptions changed: its entries are to follow. A device may have
    // a hundred thousand of them, so they follow afterwards, a few at a time (describe()),
    // as the upkeep's other steps do; the work left is kept in the database, so a stop
    // does not lose it.
    void describeLater(int64_t deviceId);
    struct Describing
    {
        int64_t deviceId = 0;
        int64_t after = 0; // its entries up to this id follow already
    };
    // A device whose entries are still to follow it.
    std::optional<Describing> nextDescribing();
    // Gives up to maxEntries of the device's entries after `after` the descriptions; true
    // when more are left. With none left (or the device gone: null descriptions) the device
    // is done.
    bool describe(const Describing &describing, const std::string *fallbackDescription,
                  const std::string *description, const std::string *userDescription,
                  int64_t maxEntries);

    int64_t count(const LogFilter &filter);
    std::vector<LogRecord> window(const LogFilter &filter, int64_t offset, int64_t limit);

    static int64_t recordSize(const LogRecord &record);
    // The entry with the id, as the connection sees it.
    static std::optional<LogRecord> record(SqliteDatabase &db, int64_t id);
    // How many times the log has been cleared, ever: an export that began before a clear
    // must not go on.
    static int64_t clearCount(SqliteDatabase &db);

    // What a walk of entries to remove reads of each: the ids (with nothing to keep up),
    // also their times (the time order's index only), or whole records.
    enum class Reading
    {
        Ids,
        Times,
        Records
    };

private:
    struct Pending
    {
        bool removed;
        LogRecord record;
    };

    LogPositionIndex &index(LogOrder::Kind kind);
    void invalidateAll();
    // The highest id the log has given, whether or not its entry is still there.
    int64_t highestId();
    // Books id as given, for good.
    void noteLastId(int64_t id);
    // Each removes up to maxEntries; true when more are still to go.
    bool removeOldest(int64_t bytesToFree, int64_t maxEntries);
    bool removeOlderThan(const std::string &cutoff, int64_t maxEntries);
    // Removes the entries (as the walk statement read them: the record's columns, then its
    // size) from the table and what the log books; with full, the walk read whole records.
    // The number removed; freedBytes gets their size.
    int64_t removeWalked(SqliteDatabase::Statement &walk, Reading reading, int64_t maxEntries,
                         int64_t bytesToFree, int64_t *freedBytes);
    // What a prune's walk reads of each entry: what the built indexes need.
    Reading prunedReading();
    void track(bool removed, LogRecord record);
    // Whether any order's index is built: only then are changes worth tracking.
    bool isTracking();
    void addBytes(int64_t delta);

    SqliteDatabase &m_db;
    int64_t m_indexSpacing;
    int64_t m_generation = 0;
    LogRecentTimes m_recent;
    std::vector<std::unique_ptr<LogPositionIndex>> m_indexes;
    int64_t m_dataVersion = -1;
    std::vector<Pending> m_pending;
    bool m_pendingOverflow = false;
    int64_t m_pendingBytes = 0;
    int64_t m_nextId = 0; // in a change: the id the next entry gets; 0 before the first
    int64_t m_clearedThrough = 0;
    // A prune of many steps is under way: the orders but the time order were dropped.
    bool m_largePrune = false;
};
