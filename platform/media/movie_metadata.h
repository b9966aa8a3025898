#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// What a read of a movie's metadata finds, apart from how it is read
// (movie_metadata_reader.h), so that the parts of the reader can share it.
namespace dalvane::media {

// Identifiers of the metadata formats, named as the media frameworks of the platforms that
// play QuickTime movies name them.
namespace formats {
// Keyed QuickTime metadata: `meta` with handler `mdta` (`keys` + `ilst`), in `moov` or `moov/udta`.
inline constexpr QLatin1String quickTimeMetadata{"com.apple.quicktime.mdta"};
// iTunes-style item list: `moov/udta/meta` with handler `mdir`.
inline constexpr QLatin1String iTunes{"com.apple.itunes"};
// QuickTime user data: the children of `moov/udta` such as ©day.
inline constexpr QLatin1String quickTimeUserData{"com.apple.quicktime.udta"};
// ISO and 3GPP user data boxes in `moov/udta` such as `titl`, `cprt` or `loci`.
inline constexpr QLatin1String isoUserData{"org.mp4ra"};
} // namespace formats

struct MetadataItem {
    // Format-independent key such as "creationDate".
    std::optional<QString> commonKey;
    // Format-specific key: a QuickTime metadata key exactly as the `keys` box holds it
    // ("com.apple.quicktime.creationdate"), or a key space, "/" and a four-character code with
    // bytes outside printable ASCII percent-encoded ("udta/%A9day", "itsk/%A9nam", "uiso/cprt").
    // iTunes long-form items (`----`) are "itlk/" followed by their `mean`, "." and `name`.
    std::optional<QString> identifier;
    // Text as UTF-8, numbers in decimal, other data as a short description ("<12 bytes>").
    // Absent when the item carries no data.
    std::optional<QString> value;

    friend bool operator==(const MetadataItem&, const MetadataItem&) = default;
};

struct MetadataFormat {
    QString identifier;
    // In file order.
    std::vector<MetadataItem> items;

    friend bool operator==(const MetadataFormat&, const MetadataFormat&) = default;
};

// A date, or what tells how to read one, that a movie carries beside its recording value: read
// only when asked, for the user who lets other dates stand in when the metadata names none.
struct Evidence {
    enum class Kind {
        // The movie's length in seconds, decimal: a header stamped at the end of a recording is
        // that long after its start.
        MovieDuration,
        // The movie header's modification time in the internet form in UTC, only when it differs
        // from its creation time: a header whose creation time was rewritten since the camera
        // wrote both (one put in UTC by this program, whose header the camera kept in local
        // time).
        MovieHeaderModified,
        // XMP properties, as the packet writes them.
        XmpCreateDate,
        XmpPhotoshopDateCreated,
        XmpExifDateTimeOriginal,
        // GoPro's global settings (`udta/GPMF`, TZON): the camera's offset from UTC in minutes.
        GoProTimeZone,
        // The GPS time of a GoPro telemetry track's first steady fix: GPSU as written
        // ("yymmddhhmmss.sss"), or GPS9 as an internet date-time in UTC; unread, with why, when
        // the track carries GPS times but none from a steady fix.
        GpsTime,
        // Sony's NonRealTimeMeta XML: the CreationDate value, with its offset.
        SonyCreationDate,
        // Sony's zone tag (TimeZone in the `MTDT` box of the movie's `uuid` box "USMT"): the
        // camera's offset from UTC as "+hh:mm". It does not say whether the header is UTC or
        // the camera's local time.
        SonyTimeZone,
        // Google Takeout's sidecar: photoTakenTime.timestamp, seconds since 1970 in UTC.
        TakeoutTakenTime,
        // An XMP packet, named only when it could not be read.
        XmpPacket,
    };
    Kind kind;
    // As found; for a source that could not be read, why not, in a user's words.
    QString text;
    // The source is there but could not be read, so it adds no date: its boxes are malformed, it
    // lies past the limits on what the other dates may take, or the file failed to read there.
    bool unread = false;

    friend bool operator==(const Evidence&, const Evidence&) = default;
};

struct ReadOptions {
    // Also read what the other dates need (`Evidence`): the XMP and GoPro boxes, top-level
    // boxes after `moov`, the user media box in `moov`, the first payloads of a telemetry track.
    // Costs a read or two per movie, a few more for a GoPro's.
    bool collectEvidence = false;
};

struct MovieMetadata {
    // Only formats with at least one item, in the order of the constants in `formats`.
    std::vector<MetadataFormat> formats;
    // The movie header's (`mvhd`) creation time in UTC, placeholders such as zero (1904-01-01)
    // included; absent without a readable header.
    std::optional<QDateTime> movieHeaderCreationTime;
    // In file order; empty unless asked for.
    std::vector<Evidence> evidence;
    // Bytes actually read from the device: box headers and metadata boxes, never media data.
    qint64 bytesRead = 0;
    // The file ends inside a box, a box is malformed or a safety limit was reached; `formats`
    // holds every whole item read before that point.
    bool stoppedEarly = false;
    // One sentence for each safety limit the movie reached, so that a movie whose recording date
    // lies past a limit is not taken for one without a recording date.
    std::vector<QString> limitsReached;
    // Whether the file holds a movie box (`moov`) at its top level: a file without one is no
    // QuickTime or MP4 movie, whatever its name says.
    bool isMovie = false;
    // The system's error code of a read of the file that failed (a disk or a share that opens
    // files and then fails their reads), 0 when none did.
    int readErrorCode = 0;
};

} // namespace dalvane::media
