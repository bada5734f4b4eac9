// The data control: read-only queries with bound values on an SQLite file.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/controls/datacontrol.h"
#include "platform/runtime/vberror.h"
#include "tests/support/test_folder.h"

namespace {

// Runs a data control against a small SQLite file that the fixture builds before each test. A test
// hands setRecordSource a statement and the values for its question marks, calls Refresh to run
// it, and reads the outcome from recordset(). Errors come as kx::VbError from Refresh or from
// reading a field, and errorOf turns them into numbers to compare. The folder must start without
// titles.db, because CREATE TABLE T fails on a table that is already there.
class DataControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.exists());
        path = dir.filePath(QStringLiteral("titles.db"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // The rows are chosen for the tests: P0300 has one title under two makers, so DISTINCT has
        // something to merge, and P0420 has a NULL title.
        const char* sql =
            "CREATE TABLE T (Code TEXT, [Maker Code] TEXT, Title TEXT);"
            "INSERT INTO T VALUES ('P0300', 'B', 'Misfire'), ('P0300', 'C', 'Misfire'),"
            " ('P0171', 'B', 'Lean'), ('P0420', 'B', NULL);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        data.DatabaseName = path;
    }

    // Returns the number of the VbError that f raises, or 0 when f returns normally. Any other
    // exception passes through and fails the test.
    int errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const kx::VbError& e) {
            return e.number();
        }
        return 0;
    }

    const QDir dir{kxtest::testFolder("databases")};
    QString path;
    kx::DataControl data;
};

TEST_F(DataControlTest, CountsRecordsAndReadsTheFirstRecordByName) {
    data.setRecordSource(QStringLiteral("SELECT DISTINCT Title FROM T WHERE Code = ?"), {QStringLiteral("P0300")});
    data.Refresh();
    EXPECT_EQ(data.recordset().RecordCount(), 1);
    // The column is selected as Title and asked for as title: names match whatever their case.
    EXPECT_EQ(data.recordset().Fields(QStringLiteral("title")).toString(), "Misfire");

    data.setRecordSource(QStringLiteral("SELECT Title FROM T WHERE Code = ? AND [Maker Code] = ?"),
                         {QStringLiteral("P0300"), QStringLiteral("Z")});
    data.Refresh();
    EXPECT_EQ(data.recordset().RecordCount(), 0);
    // With no rows there is no current record, so even a column that the statement selects raises.
    EXPECT_EQ(errorOf([&] { data.recordset().Fields(QStringLiteral("Title")); }), kx::dataErrNoCurrentRecord);

    data.setRecordSource(QStringLiteral("SELECT Title FROM T WHERE Code = ?"), {QStringLiteral("P0420")});
    data.Refresh();
    EXPECT_EQ(data.recordset().RecordCount(), 1);
    // A NULL still counts as a record, but its field reads as an invalid QVariant, not as empty
    // text.
    EXPECT_FALSE(data.recordset().Fields(QStringLiteral("Title")).isValid());
    EXPECT_EQ(errorOf([&] { data.recordset().Fields(QStringLiteral("Nope")); }), kx::dataErrItemNotFound);
}

TEST_F(DataControlTest, TheSameQueryAgainReadsWithItsOwnValues) {
    // A query run again is the same statement with other values: nothing of
    // the run before (its values, its place in the rows, its failure) stays.
    const QString sql = QStringLiteral("SELECT Title FROM T WHERE Code = ? AND [Maker Code] = ?");
    struct Case {
        const char* code;
        const char* maker;
        int records;
        const char* title;
    };
    // P0171 with C finds nothing right after P0171 with B found Lean, so a row or value left over
    // from the run before would show.
    const Case cases[] = {{"P0300", "B", 1, "Misfire"}, {"P0171", "B", 1, "Lean"}, {"P0171", "C", 0, nullptr},
                          {"P0300", "C", 1, "Misfire"}};
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            data.setRecordSource(sql, {QString::fromUtf8(c.code), QString::fromUtf8(c.maker)});
            data.Refresh();
            // A wrong count ends the test here, since reading Title without a record would raise.
            ASSERT_EQ(data.recordset().RecordCount(), c.records) << c.code << c.maker;
            if (c.title) {
                EXPECT_EQ(data.recordset().Fields(QStringLiteral("Title")).toString(), c.title);
            }
            // One value for two question marks. SQLite by itself would run this, taking an unbound
            // parameter as NULL, so the control has to refuse it. The next case then runs the same
            // text straight after a failure.
            data.setRecordSource(sql, {QStringLiteral("P0300")});
            EXPECT_EQ(errorOf([&] { data.Refresh(); }), kx::dataErrQuery);  // a value missing
        }
    }
}

TEST_F(DataControlTest, BoundValuesCannotChangeTheStatement) {
    // Pasted into the text, the first value would match all four rows, the second would drop the
    // table and the third would leave a quote open. Bound, each is compared whole with Code and
    // equals none.
    for (const char* value : {"P0300' OR '1'='1", "'; DROP TABLE T; --", "P0300'"}) {
        data.setRecordSource(QStringLiteral("SELECT Title FROM T WHERE Code = ?"), {QString::fromUtf8(value)});
        data.Refresh();
        EXPECT_EQ(data.recordset().RecordCount(), 0) << value;
    }
    data.setRecordSource(QStringLiteral("SELECT count(*) AS n FROM T"));
    data.Refresh();
    EXPECT_EQ(data.recordset().Fields(QStringLiteral("n")).toInt(), 4);
}

TEST_F(DataControlTest, RefusesWhatItCannotRun) {
    // Each failure raises and leaves an empty recordset.
    struct Case {
        const char* sql;
        QVariantList params;
    };
    const Case cases[] = {
        {"SELECT Title FROM Missing", {}},
        {"SELECT Title FROM T WHERE Code = ?", {}},                     // a value missing
        {"DELETE FROM T", {}},                                          // writes
        {"SELECT Title FROM T; DELETE FROM T", {}},                     // two statements
        {"SELECT Title FROM T WHERE Code = 'P0300", {}},                // broken text
    };
    for (const Case& c : cases) {
        // A good query first fills the recordset with four rows, so the count of 0 below shows
        // that the failed Refresh emptied it.
        data.setRecordSource(QStringLiteral("SELECT Title FROM T"));
        data.Refresh();
        data.setRecordSource(QString::fromUtf8(c.sql), c.params);
        EXPECT_EQ(errorOf([&] { data.Refresh(); }), kx::dataErrQuery) << c.sql;
        EXPECT_EQ(data.recordset().RecordCount(), 0) << c.sql;
    }
    data.setRecordSource(QStringLiteral("SELECT count(*) AS n FROM T"));
    data.Refresh();
    EXPECT_EQ(data.recordset().Fields(QStringLiteral("n")).toInt(), 4);  // nothing was deleted

    // The folder exists and only the file is missing. A plain sqlite3_open would create it, so the
    // control must open without creating.
    data.DatabaseName = dir.filePath(QStringLiteral("absent.db"));
    EXPECT_EQ(errorOf([&] { data.Refresh(); }), kx::dataErrFileNotFound);
    EXPECT_FALSE(QFile::exists(data.DatabaseName));  // opening created nothing
}

}  // namespace
