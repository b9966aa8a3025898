#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace dalvane::ui {

// The record's own answers for the screen, and the words a row says about its movie, so that QML
// reads a record map by the same rules as the controller and the command line.
class FileRecords : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // What a row says first about its movie.
    enum class Status { NoRecordingDate, Same, CanChange, CannotStore, Changed, Failed };
    Q_ENUM(Status)

    explicit FileRecords(QObject* parent = nullptr);

    // Only the boolean true marks a movie changeable.
    Q_INVOKABLE static bool changeable(const QVariantMap& record);
    // The recording's date and time followed by its offset; empty without a recording date.
    Q_INVOKABLE static QString recordingText(const QVariantMap& record);

    Q_INVOKABLE static dalvane::ui::FileRecords::Status status(const QVariantMap& record);
    // The status in a word or two, and what follows from it in a sentence (empty when nothing
    // does): the date the creation date will get or got, or why it cannot or did not.
    Q_INVOKABLE static QString statusText(const QVariantMap& record);
    Q_INVOKABLE static QString statusDetail(const QVariantMap& record);
    // Both dates in this computer's time zone, for reading; empty when the record has neither.
    Q_INVOKABLE static QString localDates(const QVariantMap& record);

    // "1 May 2024, 09:30" in this computer's time zone.
    static QString localTime(const QDateTime& instant);
    // What a user must know about where the recording date came from; empty when nothing.
    Q_INVOKABLE static QString recordingSourceNote(const QVariantMap& record);
};

} // namespace dalvane::ui
