#pragma once

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QString>
#include <cstdlib>

// What screen tests look for in a Qt Quick scene and in what it drew.
namespace dalvane::testing {

// The first item of that name under `parent`, nearest levels first; nullptr when there is none.
inline QQuickItem* findItem(QQuickItem* parent, const QString& objectName) {
    if (parent == nullptr) {
        return nullptr;
    }
    const QList<QQuickItem*> children = parent->childItems();
    for (QQuickItem* item : children) {
        if (item->objectName() == objectName) {
            return item;
        }
    }
    for (QQuickItem* item : children) {
        if (QQuickItem* found = findItem(item, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// How far apart two colours are: the sum of the differences of their channels.
inline int colourDistance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

} // namespace dalvane::testing
