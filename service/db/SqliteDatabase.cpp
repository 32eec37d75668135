/*
 * Wraps one SQLite connection for the service. The constructor opens the file with a busy timeout.
 * statement() prepares each SQL text once and hands out the cached Statement, reset and unbound.
 * Transaction brackets work between BEGIN and COMMIT and rolls back in its destructor when
 * commit() never ran. Every failing call becomes a SqliteError carrying SQLite's extended result
 * code. While a commit hook is set, it replaces SQLite's automatic checkpoint, so its owner calls
 * checkpoint() itself.
 */
#include "SqliteDatabase.h"

namespace {

// Prefers the connection's own message; without a connection only the result code's generic text
// is available.
[[noreturn]] void fail(sqlite3 *db, int rc, const std::string &context)
{
    std::string message = context + ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(message, rc);
}

} // namespace

SqliteDatabase::Statement::Statement(sqlite3 *db, const std::string &sql) : m_db(db)
{
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is long-lived, which matches the cache
    // that keeps it for the connection's life.
    const int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc, "prepare");
}

SqliteDatabase::Statement::~Statement()
{
    // Runs only for a fully constructed statement, since a failed prepare throws from the
    // constructor.
    sqlite3_finalize(m_stmt);
}

void SqliteDatabase::Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        fail(m_db, rc, "bind");
}

SqliteDatabase::Statement &SqliteDatabase::Statement::reset()
{
    // The result is ignored: sqlite3_reset repeats the last step's error, which step() has already
    // thrown.
    sqlite3_reset(m_stmt);
    // Without this, a parameter left unbound by the next use would keep a value from an earlier
    // use instead of reading as NULL.
    sqlite3_clear_bindings(m_stmt);
    return *this;
}

SqliteDatabase::Statement &SqliteDatabase::Statement::bind(int index, int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

SqliteDatabase::Statement &SqliteDatabase::Statement::bindText(int index, const std::string &value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before step().
    check(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

SqliteDatabase::Statement &SqliteDatabase::Statement::bindBlob(int index, const std::string &value)
{
    // A zero-length blob must still be a blob, not NULL.
    check(sqlite3_bind_blob64(m_stmt, index, value.empty() ? "" : value.data(), value.size(),
                              SQLITE_TRANSIENT));
    return *this;
}

bool SqliteDatabase::Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Leave the statement reusable: the error has been read by then.
    const std::string message = std::string("step: ") + sqlite3_errmsg(m_db);
    sqlite3_reset(m_stmt);
    throw SqliteError(message, rc);
}

void SqliteDatabase::Statement::run()
{
    // Any rows a query returns are stepped past and discarded; an error still throws from step().
    while (step()) {
    }
}

int64_t SqliteDatabase::Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string SqliteDatabase::Statement::text(int column) const
{
    std::string value;
    text(column, &value);
    return value;
}

int SqliteDatabase::Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

void SqliteDatabase::Statement::text(int column, std::string *value) const
{
    // Blob access keeps every byte, zero bytes included, whatever the column's type.
    const void *data = sqlite3_column_blob(m_stmt, column);
    // The size is read after the blob pointer, the order SQLite needs so the byte count matches
    // the returned data.
    const int size = sqlite3_column_bytes(m_stmt, column);
    // A NULL column and an empty value both give an empty string.
    if (!data || size <= 0)
        value->clear();
    else
        value->assign(static_cast<const char *>(data), static_cast<size_t>(size));
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase &db, Mode mode) : m_db(db)
{
    if (mode == WriteAtOnce) {
        sqlite3 *handle = m_db.handle();
        // With a zero timeout, a held write lock makes BEGIN IMMEDIATE fail with SQLITE_BUSY at
        // once; the timeout is restored on both paths so that later calls wait again.
        sqlite3_busy_timeout(handle, 0);
        try {
            m_db.statement("BEGIN IMMEDIATE").run();
        } catch (...) {
            sqlite3_busy_timeout(handle, BusyTimeoutMs);
            throw;
        }
        sqlite3_busy_timeout(handle, BusyTimeoutMs);
        return;
    }
    // Write takes the write lock at BEGIN, waiting up to the busy timeout; a plain BEGIN takes no
    // lock until its first read.
    m_db.statement(mode == Write ? "BEGIN IMMEDIATE" : "BEGIN").run();
    if (mode == Read) {
        // Take the snapshot now, so everything read in this transaction belongs to it.
        auto &first = m_db.statement("SELECT count(*) FROM sqlite_schema");
        first.step();
        first.reset();
    }
}

SqliteDatabase::Transaction::~Transaction()
{
    // Calls sqlite3_exec directly rather than statement(), so that nothing can throw out of the
    // destructor; the result is not checked.
    if (!m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDatabase::Transaction::commit()
{
    m_db.statement("COMMIT").run();
    // Set only after COMMIT succeeds: a failed commit throws, and the destructor then rolls back.
    m_done = true;
}

SqliteDatabase::SqliteDatabase(const std::string &path)
{
    const int rc =
        sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = std::string("cannot open ") + path + ": " +
                                    (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        // sqlite3_open_v2 can hand back a connection even when it fails; its message is read
        // first, then the connection is closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(message, rc);
    }
    // Extended codes keep the primary code in the low byte, which SqliteError::isBusy() masks out.
    sqlite3_extended_result_codes(m_db, 1);
    // The service and its companion command write the same file: wait for each other.
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
}

SqliteDatabase::~SqliteDatabase()
{
    // Statements are finalized first, because sqlite3_close refuses to close a connection that
    // still has unfinalized statements.
    m_cache.clear();
    sqlite3_close(m_db);
}

void SqliteDatabase::exec(const std::string &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The error text is allocated by SQLite and is freed once it has been copied into the
        // message.
        const std::string message = std::string("exec: ") + (error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(message, rc);
    }
}

SqliteDatabase::Statement &SqliteDatabase::statement(const std::string &sql)
{
    // Keyed by the exact SQL text, so each distinct text is prepared once; a failed prepare throws
    // before anything is added to the cache.
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.emplace(sql, std::make_unique<Statement>(m_db, sql)).first;
    // Two calls with the same text return the same object, so a second call resets whatever the
    // first caller was stepping through.
    return it->second->reset();
}

int64_t SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

void SqliteDatabase::setCommitHook(std::function<void(int64_t walFrames)> hook)
{
    m_commitHook = std::move(hook);
    // A WAL hook takes the place of SQLite's automatic checkpoint, and turning autocheckpoint back
    // on removes the hook in turn.
    if (m_commitHook)
        sqlite3_wal_hook(m_db, &SqliteDatabase::walHook, this);
    else
        sqlite3_wal_autocheckpoint(m_db, AutoCheckpointFrames);
}

int SqliteDatabase::walHook(void *self, sqlite3 *, const char *, int frames)
{
    // Returning SQLITE_OK keeps the commit a success; the hook runs inside SQLite's C callback,
    // where an exception must not pass.
    static_cast<SqliteDatabase *>(self)->m_commitHook(frames);
    return SQLITE_OK;
}

void SqliteDatabase::checkpoint()
{
    // PASSIVE copies only frames no reader still needs and never waits for a lock.
    const int rc =
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Busy: another connection is checkpointing right now.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        fail(m_db, rc, "checkpoint");
}
