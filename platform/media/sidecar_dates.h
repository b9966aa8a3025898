#pragma once

#include "platform/media/movie_metadata_reader.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace dalvane::files {
class FolderListings;
} // namespace dalvane::files

namespace dalvane::media {

// The names Google Takeout gives the JSON sidecar of the file `fileName`, most likely first:
// "<name>.supplemental-metadata.json" and "<name>.json", the number of a copy moved behind the
// extension ("clip(1).mp4" has "clip.mp4(1).json"), and the whole name cut to 51 characters.
QStringList takeoutSidecarNames(const QString& fileName);

// The dates that files beside the movie at `moviePath` hold: Takeout's photoTakenTime and, for a
// Sony clip (C0001.MP4), the CreationDate of its NonRealTimeMeta sidecar (C0001M01.XML). Each
// file is opened without following links and read up to a bound; a missing, unreadable or
// malformed one adds nothing. With `folders`, a name is first looked up in the listing of the
// movie's folder, and only one that may be there is opened: for a reader of many movies.
std::vector<Evidence> readSidecarDates(const QString& moviePath,
                                       files::FolderListings* folders = nullptr);

} // namespace dalvane::media
