// Feeds arbitrary bytes to the finder of a movie's header dates as a movie file, and plans a moment
// into what it found: the plan is what a change writes into the movie, so it must stay inside the
// file and never change a byte's count.
#include "movie_file.h"
#include "platform/media/movie_header_dates.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int descriptor = movieFileHolding(data, size);
    using namespace dalvane::media;
    const HeaderDates found = findHeaderDates(descriptor, qint64(size));
    // A refused movie has nothing to write into.
    if (found.refusal != HeaderRefusal::None && (!found.fields.empty() || !found.texts.empty())) {
        std::abort();
    }
    static const QDateTime moment(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
    const HeaderPlan plan = planHeaderDates(found, moment);
    for (const BytePatch& patch : plan.patches) {
        // In place: the same count of bytes, inside the file, where the file holds the old ones.
        if (patch.before.size() != patch.after.size() || patch.offset < 0 ||
            patch.offset + patch.before.size() > qint64(size) ||
            std::memcmp(data + patch.offset, patch.before.constData(),
                        std::size_t(patch.before.size())) != 0) {
            std::abort();
        }
    }
    return 0;
}
