#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

// A failed SQLite call. Transactions roll back when one passes through them, so a failure
// never leaves a change half-written.
class SqliteError : public std::runtime_error
{
public:
    SqliteError(const std::string &what, int code) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }
    // Another connection held the lock this call needed.
    bool isBusy() const { return (m_code & 0xff) == SQLITE_BUSY; }

private:
    int m_code;
};

// One SQLite connection with a cache of prepared statements. Values only ever reach SQL
// through bind(); statement texts are the store's own constants. Not thread-safe by itself:
// its owner serialises all use of it.
class SqliteDatabase
{
public:
    class Statement
    {
    public:
        Statement(sqlite3 *db, const std::string &sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        // Resets the statement and clears its bindings; returns *this for chaining.
        Statement &reset();

        Statement &bind(int index, int64_t value);
        Statement &bindText(int index, const std::string &value);
        Statement &bindBlob(int index, const std::string &value);

        // True while a row is available; false at the end.
        bool step();
        // Runs a statement that returns no rows.
        void run();

        int64_t int64(int column) const;
        std::string text(int column) const;
        // The same into an existing string, reusing its storage.
        void text(int column, std::string *value) const;
        int columnCount() const;

    private:
        void check(int rc) const;

        sqlite3 *m_db;
        sqlite3_stmt *m_stmt = nullptr;
    };

    // BEGIN IMMEDIATE (or, for reading, BEGIN) on construction; rolls back on destruction
    // unless commit() ran. WriteAtOnce is BEGIN IMMEDIATE without SQLite's busy wait: while
    // another connection writes, it throws the busy SqliteError at once, so that its caller
    // can wait for the database without holding what it holds.
    class Transaction
    {
    public:
        enum Mode
        {
            Write,
            Read,
            WriteAtOnce
        };
        explicit Transaction(SqliteDatabase &db, Mode mode = Write);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        SqliteDatabase &m_db;
        bool m_done = false;
    };

    // How long a call waits for another connection that holds the lock it needs.
    static constexpr int BusyTimeoutMs = 5000;

    // Opens (creating when needed) the database file. Throws SqliteError.
    explicit SqliteDatabase(const std::string &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void exec(const std::string &sql);

    // A prepared statement kept for the life of the connection, reset and unbound.
    Statement &statement(const std::string &sql);

    int64_t lastInsertRowId() const;
    int changes() const;

    // Called after each commit of this connection with the number of frames the write-ahead
    // log holds now, in place of SQLite's own checkpoint after a commit: whoever sets it sees
    // to the checkpoints (null: SQLite's own again). The hook must not throw.
    void setCommitHook(std::function<void(int64_t walFrames)> hook);
    // SQLite's own: a commit that leaves the write-ahead log this long checkpoints it.
    static constexpr int AutoCheckpointFrames = 1000;
    // Copies what it can of the write-ahead log into the database without waiting for
    // anyone, so that the log can start over. Throws SqliteError.
    void checkpoint();

    sqlite3 *handle() const { return m_db; }

private:
    static int walHook(void *self, sqlite3 *db, const char *name, int frames);

    sqlite3 *m_db = nullptr;
    std::map<std::string, std::unique_ptr<Statement>> m_cache;
    std::function<void(int64_t)> m_commitHook;
};
