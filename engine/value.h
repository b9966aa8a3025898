#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace dalvane::engine {

class Value;
using ValueList = std::vector<Value>;
// Keys may be any value; insertion order is kept so that what the sender built is what the receiver
// walks.
using ValueMap = std::vector<std::pair<Value, Value>>;

// One value that can cross a channel.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, QString, QByteArray,
                                 ValueList, ValueMap>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value)
        : m_storage(value) {}
    Value(int value)
        : m_storage(std::int64_t{value}) {}
    Value(std::int64_t value)
        : m_storage(value) {}
    Value(double value)
        : m_storage(value) {}
    Value(QString value)
        : m_storage(std::move(value)) {}
    Value(const char* utf8)
        : m_storage(QString::fromUtf8(utf8)) {}
    Value(QByteArray value)
        : m_storage(std::move(value)) {}
    Value(ValueList value)
        : m_storage(std::move(value)) {}
    Value(ValueMap value)
        : m_storage(std::move(value)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_storage); }
    bool isBool() const { return std::holds_alternative<bool>(m_storage); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(m_storage); }
    bool isDouble() const { return std::holds_alternative<double>(m_storage); }
    bool isString() const { return std::holds_alternative<QString>(m_storage); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(m_storage); }
    bool isList() const { return std::holds_alternative<ValueList>(m_storage); }
    bool isMap() const { return std::holds_alternative<ValueMap>(m_storage); }
    // A map whose every key is a string: what the method arguments and replies of this product use.
    bool isStringKeyedMap() const;

    bool toBool() const { return std::get<bool>(m_storage); }
    std::int64_t toInt() const { return std::get<std::int64_t>(m_storage); }
    double toDouble() const { return std::get<double>(m_storage); }
    const QString& toString() const { return std::get<QString>(m_storage); }
    const QByteArray& toBytes() const { return std::get<QByteArray>(m_storage); }
    const ValueList& toList() const { return std::get<ValueList>(m_storage); }
    const ValueMap& toMap() const { return std::get<ValueMap>(m_storage); }

    // The value stored under the string key `key` of a map; nullptr when this is no map or has no
    // such key.
    const Value* find(QAnyStringView key) const;

    // Text form of any value, as a debug log or a key's text would show it.
    QString toText() const;

    // Conversions to and from what QML and the UI side read.
    QVariant toVariant() const;
    static Value fromVariant(const QVariant& variant);

    const Storage& storage() const { return m_storage; }

    friend bool operator==(const Value& a, const Value& b) { return a.m_storage == b.m_storage; }

private:
    Storage m_storage;
};

} // namespace dalvane::engine
