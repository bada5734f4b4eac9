// The data control: read-only queries on an SQLite database file.
//
// As on a form: set DatabaseName and the query (RecordSource), then Refresh
// runs it; the result is the record count and the fields of the first
// record. The query text never carries values: every value is a "?"
// placeholder in RecordSource, bound from Parameters in order, so no text a
// caller passes can change the statement.
//
// The file is opened read-only; a statement that would write, or more than
// one statement, is refused. Refresh raises a run-time error (VbError) when
// the file cannot be opened or the query cannot run.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace kx {

// Error numbers of the data control.
enum : int {
    dataErrNoCurrentRecord = 3021,  // "No current record."
    dataErrFileNotFound = 3024,     // the database file cannot be opened
    dataErrQuery = 3061,            // the query cannot run
    dataErrItemNotFound = 3265,     // "Item not found in this collection."
};

// The result of the last Refresh.
class Recordset {
public:
    // Number of records the query found (0 when none).
    long RecordCount() const { return count_; }
    // Field of the first record by name (case-insensitive); a NULL value is
    // an invalid QVariant. No record raises 3021, an unknown name 3265.
    QVariant Fields(const QString& name) const;

private:
    friend class DataControl;
    long count_ = 0;
    QStringList names_;
    QVariantList first_;
};

class DataControl {
public:
    DataControl();
    ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    QString Connect = QStringLiteral("Access");  // kept for its name only
    QString DatabaseName;                        // path of the database file
    QString RecordSource;                        // one SELECT with "?" placeholders
    QVariantList Parameters;                     // values bound to the placeholders

    // Sets the query and its values in one step.
    void setRecordSource(const QString& sql, const QVariantList& parameters = {});

    // Runs the query; raises VbError on a file or query failure (the
    // recordset is then empty).
    void Refresh();

    const Recordset& recordset() const { return recordset_; }

private:
    struct Db;
    std::unique_ptr<Db> db_;
    Recordset recordset_;
};

}  // namespace kx
