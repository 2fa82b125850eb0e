/*
 * Tests the sqlite3x wrapper against a real database file in a temporary folder. Each fixture test
 * opens a connection, fills table t with three rows (row 'b' with NULL name and mass), and then
 * prepares, binds and runs SqlCommand objects and steps SqlReader objects over their rows,
 * checking values and the error texts thrown. Readers come from a command's open_reader and share
 * its statement: the tests show the statement is reset only once its last reader is released, so
 * the order of release calls matters. One test outside the fixture checks that a null connection
 * is refused.
 */
#include "core/database/sqlite3x.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testlib/expect_error.h"
#include "testlib/modification_database_files.h"

namespace sqlite3x {
namespace {

using quorvane::test::message_of;

class SqliteWrapperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The connection is opened read-write and the file created if needed; an ASSERT failure
        // here ends the test before its body runs.
        ASSERT_EQ(sqlite3_open_v2(folder_.file("wrapper.db").c_str(), &connection_,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        // Row 'b' holds NULL in both name and mass, so the reader's NULL handling can be checked
        // against rows that hold values.
        run("create table t (id text primary key, name text, mass real);"
            "insert into t values ('a', 'Acetyl', 42.04);"
            "insert into t values ('b', NULL, NULL);"
            "insert into t values ('c', 'Phospho', 79.98);");
    }
    // close on a connection that is already null does nothing and leaves it null, as the last test
    // of this file shows.
    void TearDown() override { close(connection_); }

    // Runs raw SQL through sqlite3_exec, outside the wrapper, so the fixture's setup does not
    // depend on the code under test; a failure carries SQLite's own message.
    void run(const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(connection_);
    }

    // All ids in ascending order, read through the wrapper; the tests compare this list to check
    // which inserts took effect.
    std::vector<std::string> ids() {
        SqlCommand select(connection_, "select id from t order by id;");
        std::vector<std::string> result;
        // read returns false after the last row, which ends the loop; the reader lives only for
        // the loop.
        for (SqlReader reader = select.open_reader(); reader.read();) {
            result.push_back(reader.get_text(0));
        }
        return result;
    }

    quorvane::test::TempFolder folder_;
    SqlConnection connection_ = nullptr;
};

TEST_F(SqliteWrapperTest, ReadsRowsColumnsAndNulls) {
    // With "b" bound to the one parameter, "id >= ?" selects rows 'b' and 'c', in that order.
    SqlCommand select(connection_, "select id, name, mass from t where id >= ? order by id;");
    select.bind_text(1, "b");
    SqlReader reader = select.open_reader();
    EXPECT_EQ(reader.column_count(), 3);
    EXPECT_EQ(reader.column_name(1), "name");
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.get_text(0), "b");
    // A NULL column reports is_null true and reads as "" through get_text and 0.0 through
    // get_double.
    EXPECT_TRUE(reader.is_null(1));
    EXPECT_EQ(reader.get_text(1), "");  // NULL reads as the empty text
    EXPECT_EQ(reader.get_double(2), 0.0);
    ASSERT_TRUE(reader.read());
    EXPECT_FALSE(reader.is_null(1));
    EXPECT_EQ(reader.get_text(1), "Phospho");
    // mass is stored as a real, so the comparison allows for floating-point rounding.
    EXPECT_DOUBLE_EQ(reader.get_double(2), 79.98);
    EXPECT_FALSE(reader.read());
    EXPECT_TRUE(reader.is_open());  // the end of the rows does not release the reader
}

TEST_F(SqliteWrapperTest, TextsTravelByteForByte) {
    // The explicit length keeps the embedded NUL byte inside the string; the quote and semicolons
    // would end or break a statement written into the SQL text.
    const std::string odd("a'b\0c; drop table t; --\xC3\xA9", 26);
    SqlCommand insert(connection_, "insert into t (id, name) values ('d', ?);");
    // Passed as a bound parameter, the quote, semicolon and comment marker are stored as data and
    // never run as SQL.
    insert.bind_text(1, odd);
    insert.execute();
    SqlCommand select(connection_, std::string("select name from t where id = 'd';"));
    SqlReader reader = select.open_reader();
    ASSERT_TRUE(reader.read());
    // Equality with the embedded NUL shows the text is bound and read back by its length, not cut
    // at the first zero byte.
    EXPECT_EQ(reader.get_text(0), odd);
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(SqliteWrapperTest, ColumnIndexesAreCheckedAgainstThePreparedCount) {
    SqlCommand select(connection_, "select id, name from t;");
    SqlReader reader = select.open_reader();
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.get_text(1), "Acetyl");
    // The query has two columns, so only indexes 0 and 1 are valid; 2 and -1 are refused with
    // std::out_of_range by every accessor.
    EXPECT_ERROR(reader.get_text(2), std::out_of_range, "index out of range");
    EXPECT_ERROR(reader.get_double(-1), std::out_of_range, "index out of range");
    EXPECT_ERROR(reader.is_null(2), std::out_of_range, "index out of range");
    EXPECT_ERROR(reader.column_name(2), std::out_of_range, "index out of range");
}

TEST_F(SqliteWrapperTest, ClosedReadersRefuseAndReleaseTwiceIsHarmless) {
    SqlCommand select(connection_, "select id from t;");
    SqlReader reader = select.open_reader();
    // A second release of the same reader is a no-op.
    reader.release();
    reader.release();
    EXPECT_FALSE(reader.is_open());
    EXPECT_ERROR(reader.read(), database_error, "reader is closed");
    EXPECT_ERROR(reader.get_text(0), database_error, "reader is closed");
    EXPECT_ERROR(reader.column_count(), database_error, "reader is closed");
    // A default-constructed reader behaves as a released one.
    SqlReader never_opened;
    EXPECT_ERROR(never_opened.read(), database_error, "reader is closed");
}

TEST_F(SqliteWrapperTest, FailedStepReportsSqliteTextAndLeavesCommandReusable) {
    SqlCommand insert(connection_, "insert into t (id, name) values (?, ?);");
    insert.bind_text(1, "a");
    insert.bind_text(2, "Duplicate");
    // The message is SQLite's own text for the constraint violation on the duplicate id 'a'.
    EXPECT_ERROR(insert.execute(), database_error, "UNIQUE constraint failed: t.id");
    // Only parameter 1 is bound again; parameter 2 keeps "Duplicate", and the insert succeeding
    // shows the failed step left the command ready to run again.
    insert.bind_text(1, "e");
    insert.execute();
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "c", "e"}));

    // The same through a reader: the failed step releases it.
    insert.bind_text(1, "e");
    // open_reader works on an insert too; its read performs the step, which fails on the duplicate
    // 'e' and releases the reader.
    SqlReader reader = insert.open_reader();
    EXPECT_ERROR(reader.read(), database_error, "UNIQUE constraint failed: t.id");
    EXPECT_FALSE(reader.is_open());
}

TEST_F(SqliteWrapperTest, ExecuteRepeatsWithNewValues) {
    // Emptying the table first makes the ids list hold only what this test inserts.
    run("delete from t;");
    SqlCommand insert(connection_, "insert into t (id, mass) values (?, ?);");
    const std::vector<std::string> wanted{"x1", "x2", "x3"};
    for (const auto& id : wanted) {
        insert.bind_text(1, id);
        insert.bind_double(2, 1.5);
        insert.execute();
    }
    insert.bind_text(1, "x4");
    // bind_null replaces the earlier 1.5 for the last insert, so that row's mass is NULL.
    insert.bind_null(2);
    insert.execute();
    EXPECT_EQ(ids(), (std::vector<std::string>{"x1", "x2", "x3", "x4"}));
}

TEST_F(SqliteWrapperTest, ExecuteOnASelectRunsOnlyTheFirstStep) {
    int calls = 0;
    // Registers a one-argument SQL function that counts its calls in `calls`, passed to SQLite as
    // user data, and returns its argument unchanged.
    ASSERT_EQ(sqlite3_create_function(
                  connection_, "counted", 1, SQLITE_UTF8, &calls,
                  [](sqlite3_context* context, int, sqlite3_value** values) {
                      ++*static_cast<int*>(sqlite3_user_data(context));
                      sqlite3_result_value(context, values[0]);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    SqlCommand select(connection_, "select counted(id) from t order by id;");
    select.execute();
    // The query would call counted three times over all rows, one per row; one call shows execute
    // stepped only to the first row.
    EXPECT_EQ(calls, 1);
    // The statement was reset: a reader starts from the first row again.
    SqlReader reader = select.open_reader();
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.get_text(0), "a");
}

TEST_F(SqliteWrapperTest, StatementResetsOnlyWhenTheLastReaderGoes) {
    SqlCommand select(connection_, "select id from t order by id;");
    // Both readers step the one shared statement, so reading from either advances the same cursor.
    SqlReader first = select.open_reader();
    SqlReader second = select.open_reader();
    ASSERT_TRUE(first.read());
    first.release();
    // Releasing the first reader did not reset the statement, so the second one continues at row
    // 'b'.
    ASSERT_TRUE(second.read());
    EXPECT_EQ(second.get_text(0), "b");  // kept its position
    second.release();
    // With both readers released the statement has been reset, and a new reader starts at 'a'
    // again.
    SqlReader third = select.open_reader();
    ASSERT_TRUE(third.read());
    EXPECT_EQ(third.get_text(0), "a");
}

TEST_F(SqliteWrapperTest, PrepareAndBindFailuresCarrySqliteTexts) {
    // A statement that fails to prepare makes the constructor throw with SQLite's message.
    EXPECT_ERROR(SqlCommand(connection_, "selec id from t;"), database_error,
                 "near \"selec\": syntax error");
    EXPECT_ERROR(SqlCommand(connection_, "select id from missing;"), database_error,
                 "no such table: missing");
    SqlCommand select(connection_, "select id from t where id = ?;");
    // SQLite numbers parameters from 1; with one parameter, indexes 2 and 0 are both out of range.
    EXPECT_ERROR(select.bind_text(2, "a"), database_error, "column index out of range");
    EXPECT_ERROR(select.bind_double(0, 1.0), database_error, "column index out of range");
}

TEST_F(SqliteWrapperTest, TextWithoutStatementRunsNothing) {
    // Text holding only a comment prepares to no statement: execute does nothing, a reader has no
    // rows, and with zero parameters every bind index is out of range.
    SqlCommand blank(connection_, "  -- nothing here\n");
    blank.execute();
    SqlReader reader = blank.open_reader();
    EXPECT_FALSE(reader.read());
    EXPECT_ERROR(blank.bind_text(1, "a"), database_error, "column index out of range");
}

TEST(SqliteWrapper, ClosedConnectionsAreRefused) {
    SqlConnection none = nullptr;
    // A null connection is refused when a command is built and when the busy timeout is set.
    EXPECT_ERROR(SqlCommand(none, "select 1;"), database_error, "database is not open");
    EXPECT_ERROR(set_busy_timeout(none), database_error, "database is not open");
    close(none);  // nothing to close
    EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace sqlite3x
