#include "state/observable_ordered_map.h"

namespace dalvane::state {

ObservableOrderedMap::ObservableOrderedMap(QObject* parent)
    : QAbstractListModel(parent) {}

void ObservableOrderedMap::store(const QString& key, const QVariantMap& value) {
    const auto found = m_rowOf.constFind(key);
    if (found != m_rowOf.cend()) {
        const qsizetype row = *found;
        m_entries[row].value = value;
        const QModelIndex changedIndex = index(static_cast<int>(row));
        emit dataChanged(changedIndex, changedIndex, {RecordRole});
    } else {
        const auto row = static_cast<int>(m_entries.size());
        beginInsertRows({}, row, row);
        m_entries.append({key, value});
        m_rowOf.insert(key, row);
        endInsertRows();
    }
    emit changed();
}

void ObservableOrderedMap::remove(const QString& key) {
    const auto found = m_rowOf.constFind(key);
    if (found != m_rowOf.cend()) {
        const qsizetype row = *found;
        beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
        m_entries.removeAt(row);
        m_rowOf.remove(key);
        reindexFrom(row);
        endRemoveRows();
    }
    emit changed();
}

QVariantMap ObservableOrderedMap::value(const QString& key) const {
    const auto found = m_rowOf.constFind(key);
    return found == m_rowOf.cend() ? QVariantMap{} : m_entries.at(*found).value;
}

bool ObservableOrderedMap::contains(const QString& key) const {
    return m_rowOf.contains(key);
}

QStringList ObservableOrderedMap::keys() const {
    QStringList result;
    result.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        result.append(entry.key);
    }
    return result;
}

QString ObservableOrderedMap::keyAt(int index) const {
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).key : QString{};
}

QVariantMap ObservableOrderedMap::valueAt(int index) const {
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).value : QVariantMap{};
}

int ObservableOrderedMap::count() const {
    return static_cast<int>(m_entries.size());
}

qsizetype ObservableOrderedMap::size() const {
    return m_entries.size();
}

int ObservableOrderedMap::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ObservableOrderedMap::data(const QModelIndex& index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    if (!index.isValid() || index.row() >= m_entries.size()) {
        return {};
    }
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case PathRole:
        return entry.key;
    case RecordRole:
        return entry.value;
    case FileNameRole:
        return fileNameOf(entry.key);
    default:
        return {};
    }
}

QHash<int, QByteArray> ObservableOrderedMap::roleNames() const {
    return {
        {PathRole, QByteArrayLiteral("path")},
        {RecordRole, QByteArrayLiteral("record")},
        {FileNameRole, QByteArrayLiteral("fileName")},
    };
}

QString ObservableOrderedMap::fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

void ObservableOrderedMap::reindexFrom(qsizetype row) {
    for (qsizetype i = row; i < m_entries.size(); ++i) {
        m_rowOf[m_entries.at(i).key] = i;
    }
}

} // namespace dalvane::state
