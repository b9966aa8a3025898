#pragma once

#include "platform/files/file_errors.h"

#include <QString>

namespace dalvane::files {

// ntfs-3g's view of the NTFS creation time: read and written there, and asked for to tell whether
// a volume can store one.
inline constexpr const char* ntfsCreationTime = "system.ntfs_crtime";

// The name a user knows a file system by, from the type number statfs() reports for it; empty when
// the number is not one of the common ones.
QString fileSystemName(unsigned long statfsType);

// The failure for a file system that keeps only the moment a file was made, naming it.
FileError unsupportedFileSystemFailure(unsigned long statfsType);

} // namespace dalvane::files
