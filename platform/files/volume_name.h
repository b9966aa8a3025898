#pragma once

#include <QString>

namespace dalvane::files {

class RegularFile;

// What names the volume that holds an open file from one mount to the next, where the device
// number does not (FUSE and other anonymous devices get a new one at each mount): the file system's
// UUID where the system lists one ("uuid:…"), else the source it was mounted from ("source:…"),
// which for a disk image or a network share stays the same. Empty when neither can be found.
QString volumeName(const RegularFile& file);

} // namespace dalvane::files
