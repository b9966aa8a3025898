#pragma once

#include <QLatin1String>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// The keys of the file record that the metadata service makes, as the application names them.
namespace dalvane::ui::record {

inline constexpr QLatin1String createdStr{"createdStr"};
inline constexpr QLatin1String recordingDateStr{"recordingDateStr"};
inline constexpr QLatin1String timezone{"timezone"};
inline constexpr QLatin1String isCreatedSame{"isCreatedSame"};
inline constexpr QLatin1String canChangeCreationDate{"canChangeCreationDate"};
// Present only when the host told them: the identity of the file read, to give back with a change
// so that no other file is written, and the safety limits the read reached (a list of texts).
inline constexpr QLatin1String fileIdentity{"fileIdentity"};
inline constexpr QLatin1String limits{"limits"};

// A flag counts only when it is the boolean true: a text "true" or a number from a record that
// went wrong must not start a change.
inline bool isSet(const QVariantMap& fileRecord, const QString& key) {
    const QVariant value = fileRecord.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace dalvane::ui::record
