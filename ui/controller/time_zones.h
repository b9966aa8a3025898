#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace dalvane::ui {

// The zones of the system's time-zone database by place ("Europe/Berlin"), for the zone pickers:
// sorted by name, each named with its offset at one moment (the movies' recording, as a rule), and
// the user's own among them.
class TimeZones {
public:
    // The offsets as they were at `at`: a zone with summer time has two.
    explicit TimeZones(const QDateTime& at);

    // "Europe/Berlin (UTC+02:00)", one per zone, in order.
    const QStringList& labels() const { return m_labels; }
    // The position of this computer's zone; of UTC when it is not among them.
    int systemIndex() const;
    // Minutes east of UTC of the zone at `index` at the moment the list was made; 0 out of range.
    int offsetMinutes(int index) const;

private:
    QDateTime m_at;
    QList<QByteArray> m_ids;
    QStringList m_labels;
};

} // namespace dalvane::ui
