#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace dalvane::state {

// A string-keyed map of records that remembers insertion order and tells every observer about
// every store and removal, even one that leaves the contents as they were: screens rebuild on
// each notification instead of comparing values.
//
// As a list model each key is one row, in insertion order, with these roles:
//   "path"     the key
//   "record"   the value (a QVariantMap)
//   "fileName" the text after the last "/" of the key, or the whole key when it has none
class ObservableOrderedMap : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        RecordRole,
        FileNameRole,
    };
    Q_ENUM(Role)

    explicit ObservableOrderedMap(QObject* parent = nullptr);

    // Replaces the value in place when the key is present, appends it otherwise.
    Q_INVOKABLE void store(const QString& key, const QVariantMap& value);
    Q_INVOKABLE void remove(const QString& key);

    // An empty map when the key is absent.
    Q_INVOKABLE QVariantMap value(const QString& key) const;
    Q_INVOKABLE bool contains(const QString& key) const;
    Q_INVOKABLE QStringList keys() const;
    Q_INVOKABLE QString keyAt(int index) const;
    Q_INVOKABLE QVariantMap valueAt(int index) const;
    int count() const;
    qsizetype size() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString fileNameOf(const QString& path);

signals:
    // Emitted after every store() and remove(), once the model signals have gone out.
    void changed();

private:
    struct Entry {
        QString key;
        QVariantMap value;
    };

    void reindexFrom(qsizetype row);

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_rowOf;
};

} // namespace dalvane::state
