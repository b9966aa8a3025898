/*
 * Puts a verdict into words: the moment's text to send, and the reasons, joined into one text, why
 * dates cannot change.
 */
#include "core/movie_verdict.h"

namespace dalvane::core {

QString MovieVerdict::recordingText() const {
    return recording ? recording->text() : QString();
}

QString MovieVerdict::cannotChangeReason() const {
    QString reason = creationDate.whyNot.value_or(QString());
    // A reason equal to the creation date's is left out, so one shared cause is not told twice.
    if (modificationTime && !modificationTime->same && modificationTime->whyNot &&
        modificationTime->whyNot != creationDate.whyNot) {
        reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) +
                  QStringLiteral("The modification time cannot be changed either. ") +
                  *modificationTime->whyNot;
    }
    if (movieHeader && !movieHeader->same && movieHeader->whyNot) {
        reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) +
                  QStringLiteral("Cannot write into this movie: ") + *movieHeader->whyNot;
    }
    return reason;
}

} // namespace dalvane::core
