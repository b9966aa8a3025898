#pragma once

#include <QDateTime>
#include <optional>

namespace dalvane::media {

class BoxSource;
struct Box;

// The creation time of a movie header (`mvhd`), version 0 (32-bit fields) or 1 (64-bit fields):
// seconds since 1904-01-01 in UTC by the file format's definition, as an instant in UTC. Reads the
// version and that one field, nothing more. Nothing for another version, a payload too short to
// hold the field or a time after the year 9999; zero and other placeholders are returned as
// written, for the caller to judge.
std::optional<QDateTime> readMovieHeaderCreationTime(BoxSource& source, const Box& mvhd);
// The same for the modification time, the field after it.
std::optional<QDateTime> readMovieHeaderModificationTime(BoxSource& source, const Box& mvhd);

// The movie's length in seconds (duration over time scale), or nothing for a header without
// a time scale, too short, or of another version.
std::optional<double> readMovieHeaderDuration(BoxSource& source, const Box& mvhd);

} // namespace dalvane::media
