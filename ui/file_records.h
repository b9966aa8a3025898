#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace dalvane::ui {

// The record's own answers for the screen, so that QML reads a record map by the same rules as
// the controller and the command line instead of restating them.
class FileRecords : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileRecords(QObject* parent = nullptr);

    // Only the boolean true marks a movie changeable.
    Q_INVOKABLE static bool changeable(const QVariantMap& record);
    // The recording's date and time followed by its offset; empty without a recording date.
    Q_INVOKABLE static QString recordingText(const QVariantMap& record);
    // What a user must know about where the recording date came from; empty when nothing.
    Q_INVOKABLE static QString recordingSourceNote(const QVariantMap& record);
};

} // namespace dalvane::ui
