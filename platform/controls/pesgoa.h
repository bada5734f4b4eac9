// The graph control: a property model set, read and called by dispatch
// identifier, with or without indices, that keeps what was set and logs every
// operation in order (so tests can check what the program sent). Its
// renderer comes with the graph pages; until then the widget draws a plain
// frame with the title (identifier 9).
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

namespace kx {

// Identifiers start-up and the tab switch use.
enum : int {
    DISPID_PESGOA_Title = 9,
    DISPID_PESGOA_14 = 14,
    DISPID_PESGOA_17 = 17,
    DISPID_PESGOA_203 = 203,
    DISPID_PESGOA_209 = 209,
};

struct PesgoaOp {
    enum Kind { Set, Call } kind;
    int dispid;
    QVariantList indices;  // Set: the indices; Call: the arguments
    QVariant value;        // Set: the value
};

class PesgoaModel {
public:
    // Plain and indexed property put.
    void setProperty(int dispid, const QVariant& value);
    void setProperty(int dispid, const QVariantList& indices, const QVariant& value);
    // The value last put (QVariant() when never set).
    QVariant property(int dispid) const;
    QVariant property(int dispid, const QVariantList& indices) const;
    bool hasProperty(int dispid, const QVariantList& indices = {}) const;
    // Method call by identifier (recorded; no effect of its own yet).
    QVariant call(int dispid, const QVariantList& args = {});

    // Every put and call, in order.
    const std::vector<PesgoaOp>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // Forgets every property value (the log stays).
    void clearProperties() { values_.clear(); }

private:
    // Indices are kept as their text form ("0", "1,5").
    static QString key(const QVariantList& indices);
    std::map<std::pair<int, QString>, QVariant> values_;
    std::vector<PesgoaOp> log_;
};

class Pesgoa : public QWidget {
    Q_OBJECT
public:
    explicit Pesgoa(QWidget* parent = nullptr);

    PesgoaModel& model() { return model_; }
    const PesgoaModel& model() const { return model_; }

    // QObject's own named properties stay reachable.
    using QObject::property;
    using QObject::setProperty;
    void setProperty(int dispid, const QVariant& value);
    void setProperty(int dispid, const QVariantList& indices, const QVariant& value);
    QVariant property(int dispid) const { return model_.property(dispid); }
    QVariant property(int dispid, const QVariantList& indices) const {
        return model_.property(dispid, indices);
    }
    QVariant call(int dispid, const QVariantList& args = {});

    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PesgoaModel model_;
};

}  // namespace kx
