#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace dalvane::cli {

// One flat JSON object on one line, encoded straight into UTF-8. Byte for byte what QJsonDocument
// writes in its compact form (keys in order, the same escapes), at a small part of its cost: a
// folder of thousands of movies is one line each.
class JsonLine {
public:
    JsonLine();

    // Absent texts and flags are written as null.
    void add(QLatin1String key, const std::optional<QString>& text);
    void add(QLatin1String key, std::optional<bool> flag);
    // `json` is a JSON value already written, such as an array of finished lines.
    void addJson(QLatin1String key, const QByteArray& json);

    // Empties the line for another object; the room it took stays for that one.
    void clear();

    // The object, its keys in ascending order as QJsonObject keeps them.
    QByteArray finished();
    // The same, added to the end of `out`.
    void appendTo(QByteArray& out);

private:
    // A member's value is its part of m_values: one buffer for the whole line.
    struct Member {
        QLatin1String key;
        qsizetype start;
        qsizetype length;
    };

    // Room for `most` more bytes after the values written, to write them through the pointer. The
    // buffer grows only when a longer line than any before needs it: cleared, it is used again.
    char* room(qsizetype most);
    // The member `key` whose value was written from the end of the values before up to `end`.
    void addMember(QLatin1String key, const char* end);

    // At least as many as a row with every key has, so that the list is made once.
    static constexpr std::size_t usualMembers = 24;

    std::vector<Member> m_members;
    std::vector<char> m_values;
    qsizetype m_used = 0;
    // The members' indices in key order, as the line last wrote them.
    std::vector<std::size_t> m_order;
};

} // namespace dalvane::cli
