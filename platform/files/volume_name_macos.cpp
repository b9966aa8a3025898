#include "platform/files/regular_file.h"
#include "platform/files/volume_name.h"

#include <sys/mount.h>

namespace dalvane::files {

// The device or share the volume was mounted from.
QString volumeName(const RegularFile& file) {
    struct statfs volume {};
    if (fstatfs(file.descriptor(), &volume) != 0) {
        return {};
    }
    return QStringLiteral("source:") + QString::fromUtf8(volume.f_mntfromname);
}

} // namespace dalvane::files
