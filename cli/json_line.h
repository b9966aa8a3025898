#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <optional>
#include <vector>

namespace dalvane::cli {

// One flat JSON object on one line, encoded straight into UTF-8. Byte for byte what QJsonDocument
// writes in its compact form (keys in order, the same escapes), at a small part of its cost: a
// folder of thousands of movies is one line each.
class JsonLine {
public:
    // Absent texts and flags are written as null.
    void add(QLatin1String key, const std::optional<QString>& text);
    void add(QLatin1String key, std::optional<bool> flag);
    // `json` is a JSON value already written, such as an array of finished lines.
    void addJson(QLatin1String key, const QByteArray& json);

    // The object, its keys in ascending order as QJsonObject keeps them.
    QByteArray finished();

private:
    // A member's value is its part of m_values: one buffer for the whole line.
    struct Member {
        QLatin1String key;
        qsizetype start;
        qsizetype length;
    };

    std::vector<Member> m_members;
    QByteArray m_values;
};

} // namespace dalvane::cli
