#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace dalvane::state {

// A string-keyed map that remembers insertion order and tells every observer about every store and
// removal, even one that leaves the contents as they were: screens rebuild on each notification
// instead of comparing values.
//
// This is the part observers see, the keys in their order and the notifications; the values and the
// roles a view reads from them belong to ObservableOrderedMapOf below. As a list model each key is
// one row, in insertion order.
class ObservableOrderedMap : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    Q_INVOKABLE void remove(const QString& key);

    Q_INVOKABLE bool contains(const QString& key) const;
    Q_INVOKABLE QStringList keys() const;
    // Empty when the row is out of range.
    Q_INVOKABLE QString keyAt(int index) const;
    int count() const;
    qsizetype size() const;

    int rowCount(const QModelIndex& parent = {}) const override;

signals:
    // Emitted after every store and remove(), once the model signals have gone out.
    void changed();

protected:
    explicit ObservableOrderedMap(QObject* parent);

    // The row of the key, or -1 when it is absent.
    qsizetype rowOf(const QString& key) const;
    // A store of a new key: between these two the subclass appends the key's value.
    void beginAppend(const QString& key);
    void endAppend();
    // A store that replaced the value in that row.
    void replaced(qsizetype row);

private:
    virtual void eraseValueAt(qsizetype row) = 0;

    QStringList m_keys;
    QHash<QString, qsizetype> m_rowOf;
};

// The map with values of one type, and the roles through which a view reads them. Roles is a type
// with
//   static QHash<int, QByteArray> names();
//   static QVariant data(const QString& key, const Value& value, int role);
// so that the map itself stays free of what its values mean.
template <typename Value, typename Roles>
class ObservableOrderedMapOf final : public ObservableOrderedMap {
public:
    explicit ObservableOrderedMapOf(QObject* parent = nullptr)
        : ObservableOrderedMap(parent) {}

    // Replaces the value in place when the key is present, appends it otherwise.
    void store(const QString& key, Value value) {
        const qsizetype row = rowOf(key);
        if (row >= 0) {
            m_values[row] = std::move(value);
            replaced(row);
        } else {
            beginAppend(key);
            m_values.append(std::move(value));
            endAppend();
        }
    }

    // A default value when the key is absent or the row out of range.
    Value value(const QString& key) const {
        const qsizetype row = rowOf(key);
        return row >= 0 ? m_values.at(row) : Value{};
    }
    Value valueAt(int row) const {
        return row >= 0 && row < m_values.size() ? m_values.at(row) : Value{};
    }

    QVariant data(const QModelIndex& index, int role) const override {
        Q_ASSERT(
            checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
        if (!index.isValid() || index.row() >= m_values.size()) {
            return {};
        }
        return Roles::data(keyAt(index.row()), m_values.at(index.row()), role);
    }

    QHash<int, QByteArray> roleNames() const override { return Roles::names(); }

private:
    void eraseValueAt(qsizetype row) override { m_values.removeAt(row); }

    QList<Value> m_values;
};

} // namespace dalvane::state
