#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

// The keys of the file record that the metadata service makes, as the application names them.
namespace dalvane::cli::record {

inline const QString createdStr = QStringLiteral("createdStr");
inline const QString recordingDateStr = QStringLiteral("recordingDateStr");
inline const QString timezone = QStringLiteral("timezone");
inline const QString isCreatedSame = QStringLiteral("isCreatedSame");
inline const QString canChangeCreationDate = QStringLiteral("canChangeCreationDate");

// A flag counts only when it is the boolean true, as everywhere in the application: a text "true"
// or a number from a record that went wrong must not start a change.
inline bool isSet(const QVariantMap& fileRecord, const QString& key) {
    const QVariant value = fileRecord.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace dalvane::cli::record
