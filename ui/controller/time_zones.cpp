#include "ui/controller/time_zones.h"

#include "core/date_time.h"

#include <QTimeZone>
#include <algorithm>

namespace dalvane::ui {

namespace {

// A place: "Area/City" as the database names it, not an alias such as "EST5EDT" or "Etc/GMT+5"
// (whose sign is the reverse of what people expect).
bool isPlace(const QByteArray& id) {
    return id.contains('/') && !id.startsWith("Etc/") && !id.startsWith("SystemV/");
}

} // namespace

TimeZones::TimeZones(const QDateTime& at)
    : m_at(at) {
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        if (isPlace(id)) {
            m_ids << id;
        }
    }
    std::ranges::sort(m_ids);
    m_ids.prepend(QByteArrayLiteral("UTC"));
    for (const QByteArray& id : std::as_const(m_ids)) {
        QString place = QString::fromLatin1(id);
        place.replace(u'_', u' ');
        m_labels << QStringLiteral("%1 (%2)").arg(
            place, core::utcOffsetText(QTimeZone(id).offsetFromUtc(m_at)));
    }
}

int TimeZones::systemIndex() const {
    const qsizetype index = m_ids.indexOf(QTimeZone::systemTimeZoneId());
    return static_cast<int>(std::max<qsizetype>(index, 0));
}

int TimeZones::offsetMinutes(int index) const {
    if (index < 0 || index >= m_ids.size()) {
        return 0;
    }
    return QTimeZone(m_ids.at(index)).offsetFromUtc(m_at) / 60;
}

} // namespace dalvane::ui
