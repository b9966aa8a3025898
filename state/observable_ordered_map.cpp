/*
 * Keeps a key list and a key-to-row hash in step, and wraps each change in the row signals a list
 * model owes its views. A store of a new key runs beginAppend(), the subclass's own append, then
 * endAppend(); a removal calls back into the subclass through eraseValueAt(). Both keep a value on
 * the same row as its key.
 */
#include "state/observable_ordered_map.h"

namespace dalvane::state {

ObservableOrderedMap::ObservableOrderedMap(QObject* parent)
    : QAbstractListModel(parent) {}

void ObservableOrderedMap::remove(const QString& key) {
    const qsizetype row = rowOf(key);
    if (row >= 0) {
        beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
        eraseValueAt(row);
        m_keys.removeAt(row);
        m_rowOf.remove(key);
        // Later rows move up by one: removing b from a, b, c leaves c at row 1, so its hash entry
        // drops from 2 to 1.
        for (qsizetype i = row; i < m_keys.size(); ++i) {
            m_rowOf[m_keys.at(i)] = i;
        }
        endRemoveRows();
    }
    // Removing an absent key sends this signal too, without row signals.
    emit changed();
}

bool ObservableOrderedMap::contains(const QString& key) const {
    return m_rowOf.contains(key);
}

QStringList ObservableOrderedMap::keys() const {
    return m_keys;
}

QString ObservableOrderedMap::keyAt(int index) const {
    return index >= 0 && index < m_keys.size() ? m_keys.at(index) : QString{};
}

int ObservableOrderedMap::count() const {
    return static_cast<int>(m_keys.size());
}

qsizetype ObservableOrderedMap::size() const {
    return m_keys.size();
}

int ObservableOrderedMap::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

qsizetype ObservableOrderedMap::rowOf(const QString& key) const {
    return m_rowOf.value(key, -1);
}

void ObservableOrderedMap::beginAppend(const QString& key) {
    const int row = count();
    beginInsertRows({}, row, row);
    m_keys.append(key);
    m_rowOf.insert(key, row);
}

void ObservableOrderedMap::endAppend() {
    endInsertRows();
    emit changed();
}

void ObservableOrderedMap::replaced(qsizetype row) {
    const QModelIndex changedIndex = index(static_cast<int>(row));
    // Every role is read from the value, so every role may have changed.
    emit dataChanged(changedIndex, changedIndex);
    emit changed();
}

} // namespace dalvane::state
