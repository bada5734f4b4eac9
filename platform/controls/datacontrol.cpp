/*
 * Runs one read-only SQLite query at a time and keeps its row count and first row. Refresh drops
 * the old result, opens the database if the path has changed, takes the prepared statement for the
 * query text from the cache or prepares it, binds the parameters and steps through the rows. The
 * new result replaces the empty one only after the last row has been read, so any error on the way
 * leaves an empty recordset. Statements belong to the open database and go with it.
 */
#include "platform/controls/datacontrol.h"

#include <sqlite3.h>

#include <map>

#include "platform/runtime/vberror.h"

namespace kx {

QVariant Recordset::Fields(const QString& name) const {
    if (count_ == 0 || first_.isEmpty()) raise(dataErrNoCurrentRecord, QStringLiteral("No current record."));
    // The first match wins: with two columns both named "id", the second can be reached only
    // through an alias in the query.
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return first_[i];
    raise(dataErrItemNotFound, QStringLiteral("Item not found in this collection."));
}

// The open database: kept between queries on the same file, with each
// query's prepared statement (the same few queries run over and over, one
// for each trouble code shown: parsing them again each time cost more than
// running them).
struct DataControl::Db {
    sqlite3* handle = nullptr;
    QString path;
    std::map<QByteArray, sqlite3_stmt*> statements;
    ~Db() {
        // The statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        for (auto& [sql, s] : statements) sqlite3_finalize(s);
        if (handle) sqlite3_close(handle);
    }
};

namespace {

// The statements kept for one database at most: a program runs a handful
// of queries; past this many the kept ones are dropped.
constexpr size_t kKeptStatements = 32;

// Closes a statement on every way out.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() {
        if (s) sqlite3_finalize(s);
    }
};

// A kept statement in use: reset, its parameters cleared, on every way out.
struct InUse {
    sqlite3_stmt* s;
    ~InUse() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

[[noreturn]] void queryError(sqlite3* db, const QString& what) {
    QString text = what;
    // sqlite3_errmsg describes the latest call on the connection, so this must run before any
    // other SQLite call, including the reset during unwinding.
    if (db) text += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
    raise(dataErrQuery, text);
}

QVariant columnValue(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(s, i));
        case SQLITE_NULL: return QVariant();
        case SQLITE_BLOB: {
            // The pointer is valid only until the next step or reset, so the bytes are copied into
            // the result.
            const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
            return QVariant(QByteArray(p, sqlite3_column_bytes(s, i)));
        }
        default: {
            // The text is fetched before its length, since fetching may convert the value and so
            // change the byte count.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(s, i)));
        }
    }
}

void bindValue(sqlite3* db, sqlite3_stmt* s, int index, const QVariant& v) {
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(s, index);
    } else {
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(s, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(s, index, v.toDouble());
                break;
            default: {
                const QByteArray utf8 = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone before the
                // statement is stepped.
                rc = sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        }
    }
    if (rc != SQLITE_OK) queryError(db, QStringLiteral("Cannot bind parameter %1").arg(index));
}

}  // namespace

DataControl::DataControl() = default;
// Defined here, where Db is a complete type, because unique_ptr needs that to delete it.
DataControl::~DataControl() = default;

// Only stores the values; the recordset keeps the previous result until Refresh. Leaving out the
// parameters clears the earlier ones.
void DataControl::setRecordSource(const QString& sql, const QVariantList& parameters) {
    RecordSource = sql;
    Parameters = parameters;
}

void DataControl::Refresh() {
    recordset_ = Recordset();
    if (!db_ || db_->path != DatabaseName) {
        // The old database goes before the new one is tried, so a failed open leaves db_ null and
        // the next Refresh tries again.
        db_.reset();
        auto db = std::make_unique<Db>();
        db->path = DatabaseName;
        const QByteArray path = DatabaseName.toUtf8();
        const int rc = sqlite3_open_v2(path.constData(), &db->handle, SQLITE_OPEN_READONLY, nullptr);
        // SQLite opens a temporary database for an empty path instead of failing, hence the
        // separate test. A failed open can still leave a handle, which the local Db closes.
        if (rc != SQLITE_OK || DatabaseName.isEmpty())
            raise(dataErrFileNotFound, QStringLiteral("Couldn't find file '%1'.").arg(DatabaseName));
        db_ = std::move(db);
    }
    sqlite3* db = db_->handle;

    const QByteArray sql = RecordSource.toUtf8();
    auto kept = db_->statements.find(sql);
    if (kept == db_->statements.end()) {
        Statement st;
        const char* tail = nullptr;
        // Empty or comment-only text prepares without an error but yields no statement, so the
        // pointer is tested too.
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st.s, &tail) != SQLITE_OK || !st.s) {
            // A file that is no database at all fails here too: drop the handle
            // so that a repaired file is opened afresh.
            QString msg = QString::fromUtf8(sqlite3_errmsg(db));
            db_.reset();
            raise(dataErrQuery, QStringLiteral("Cannot run the query: ") + msg);
        }
        // The tail is what follows the first statement: "SELECT 1; " passes, while "SELECT 1;
        // SELECT 2" is refused.
        if (tail && QByteArray(tail).trimmed().size() > 0)
            raise(dataErrQuery, QStringLiteral("Only one statement is allowed"));
        if (!sqlite3_stmt_readonly(st.s)) raise(dataErrQuery, QStringLiteral("The database is read-only"));
        // The 33rd distinct query text empties the whole cache and is then kept alone. No
        // statement is in use at this point.
        if (db_->statements.size() >= kKeptStatements) {
            for (auto& [text, s] : db_->statements) sqlite3_finalize(s);
            db_->statements.clear();
        }
        kept = db_->statements.emplace(sql, st.s).first;
        // The map owns the statement now; without this line st would finalize it on leaving the
        // block.
        st.s = nullptr;
    }
    const InUse st{kept->second};
    // SQLite treats an unbound placeholder as NULL, so a missing value would otherwise go
    // unnoticed.
    if (sqlite3_bind_parameter_count(st.s) != Parameters.size())
        raise(dataErrQuery, QStringLiteral("Expected %1 parameters, got %2")
                                .arg(sqlite3_bind_parameter_count(st.s))
                                .arg(Parameters.size()));
    // SQLite numbers parameters from 1, the list from 0.
    for (int i = 0; i < Parameters.size(); ++i) bindValue(db, st.s, i + 1, Parameters[i]);

    Recordset rs;
    const int cols = sqlite3_column_count(st.s);
    for (int i = 0; i < cols; ++i) rs.names_ << QString::fromUtf8(sqlite3_column_name(st.s, i));
    for (;;) {
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) queryError(db, QStringLiteral("Cannot run the query"));
        // Only the first row's values are copied; later rows are stepped through just to be
        // counted, so Refresh takes time in proportion to the whole result.
        if (rs.count_ == 0)
            for (int i = 0; i < cols; ++i) rs.first_ << columnValue(st.s, i);
        ++rs.count_;
    }
    recordset_ = std::move(rs);
}

}  // namespace kx
