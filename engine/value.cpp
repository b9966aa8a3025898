/*
 * Looks up map entries and turns values into text or into QVariants and back. Text and QVariant
 * output both visit the stored alternative, and lists and maps call the same method again on their
 * elements, so recursion goes as deep as the value is nested. The QVariant form borrows the text
 * form for map keys, since a QVariantMap takes only string keys. A map with other keys, or with an
 * order of its own, therefore doesn't survive the trip there and back unchanged.
 */
#include "engine/value.h"

#include <QVariantList>
#include <QVariantMap>
#include <type_traits>

namespace dalvane::engine {

// An empty map passes, as it has no key that could fail the test.
bool Value::isStringKeyedMap() const {
    if (!isMap()) {
        return false;
    }
    const auto& map = toMap();
    return std::all_of(map.begin(), map.end(),
                       [](const auto& entry) { return entry.first.isString(); });
}

// Scans from the front, so the first of several equal keys wins and the cost grows with the map.
// The pointer leads into this value's own storage and must not outlive it or a change to it.
const Value* Value::find(QAnyStringView key) const {
    if (!isMap()) {
        return nullptr;
    }
    // Latin-1 and UTF-16 keys are as long as the texts they equal: most keys of a map are told
    // apart by their lengths, without a call into Qt.
    const bool sizeTells =
        key.visit([](auto view) { return !std::is_same_v<decltype(view), QUtf8StringView>; });
    for (const auto& [entryKey, entryValue] : toMap()) {
        // A UTF-8 key counts bytes while the stored text counts UTF-16 units: "é" is 2 against 1,
        // so comparing lengths there would miss a real match.
        if (entryKey.isString() && (!sizeTells || entryKey.toString().size() == key.size()) &&
            QAnyStringView::equal(entryKey.toString(), key)) {
            return &entryValue;
        }
    }
    return nullptr;
}

QString Value::toText() const {
    struct Visitor {
        QString operator()(std::monostate) const { return QStringLiteral("null"); }
        QString operator()(bool value) const {
            return value ? QStringLiteral("true") : QStringLiteral("false");
        }
        QString operator()(std::int64_t value) const { return QString::number(value); }
        // Six significant digits by default: 0.12345678 shows as 0.123457.
        QString operator()(double value) const { return QString::number(value); }
        QString operator()(const QString& value) const { return value; }
        QString operator()(const QByteArray& value) const {
            return QStringLiteral("<%1 bytes>").arg(value.size());
        }
        QString operator()(const ValueList& list) const {
            QStringList parts;
            for (const auto& item : list) {
                parts << item.toText();
            }
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        QString operator()(const ValueMap& map) const {
            QStringList parts;
            for (const auto& [key, value] : map) {
                parts << key.toText() + QStringLiteral(": ") + value.toText();
            }
            return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
    };
    return std::visit(Visitor{}, m_storage);
}

QVariant Value::toVariant() const {
    struct Visitor {
        // A variant holding nullptr reaches QML as null; an invalid one would arrive as undefined.
        QVariant operator()(std::monostate) const { return QVariant::fromValue(nullptr); }
        QVariant operator()(bool value) const { return value; }
        QVariant operator()(std::int64_t value) const { return QVariant::fromValue<qint64>(value); }
        QVariant operator()(double value) const { return value; }
        QVariant operator()(const QString& value) const { return value; }
        QVariant operator()(const QByteArray& value) const { return value; }
        QVariant operator()(const ValueList& list) const {
            QVariantList out;
            out.reserve(static_cast<qsizetype>(list.size()));
            for (const auto& item : list) {
                out << item.toVariant();
            }
            return out;
        }
        QVariant operator()(const ValueMap& map) const {
            QVariantMap out;
            for (const auto& [key, value] : map) {
                // Keys with the same text collide, and the later entry replaces the earlier: the
                // integer 1 and the string "1" end up as one.
                out.insert(key.toText(), value.toVariant());
            }
            return out;
        }
    };
    return std::visit(Visitor{}, m_storage);
}

Value Value::fromVariant(const QVariant& variant) {
    if (!variant.isValid() || variant.isNull()) {
        return {};
    }
    // Integer types all widen to 64 bits and float to double, so the original width is lost.
    switch (variant.typeId()) {
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return std::int64_t{variant.toLongLong()};
    case QMetaType::Double:
    case QMetaType::Float:
        return variant.toDouble();
    case QMetaType::QByteArray:
        return variant.toByteArray();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        ValueList list;
        for (const auto& item : variant.toList()) {
            list.push_back(fromVariant(item));
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        ValueMap map;
        const auto source = variant.toMap();
        // Walks in sorted key order, which becomes the insertion order of the new map.
        for (auto it = source.begin(); it != source.end(); ++it) {
            map.emplace_back(it.key(), fromVariant(it.value()));
        }
        return map;
    }
    // Types without a case of their own, such as a URL, travel as their string form.
    default:
        return variant.toString();
    }
}

} // namespace dalvane::engine
