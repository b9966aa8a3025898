// Feeds arbitrary bytes to the user.DOSATTRIB decoder: it must decode or refuse, never crash, and a
// blob it decodes must be written again as the very same bytes, with a new create time as a blob
// that decodes to the same fields and that time.
#include "platform/files/dos_attributes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace dalvane::files;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<DosAttributes> decoded = decodeDosAttributes(bytes);
    if (!decoded) {
        return 0;
    }
    if (encodeDosAttributes(*decoded) != bytes) {
        std::abort();
    }
    const DosAttributes changed = decoded->withCreateTime(0x01da9baa234f5c00);
    if (decodeDosAttributes(encodeDosAttributes(changed)) != changed) {
        std::abort();
    }
    return 0;
}
