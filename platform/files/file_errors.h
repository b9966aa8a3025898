#pragma once

#include "platform/files/file_identity.h"

#include <QString>

namespace dalvane::files {

// Why a write did not happen: the errno value and a sentence a user can read.
struct FileError {
    int code = 0;
    QString description;
};

// The failures a creation date or modification time write can end with, in the words the user will
// read.
FileError systemFailure(int code);
FileError unrepresentableDateFailure();
FileError noDateFileTimeFailure();
FileError notKeptFailure();
FileError modificationTimeNotKeptFailure();
FileError notRegularFileFailure();
// For a file whose user.DOSATTRIB is not in a form Dalvane knows: never written.
FileError unknownShareAttributeFailure();
FileError changedSinceReadFailure(const FileIdentity& expected, const FileIdentity& found);

} // namespace dalvane::files
