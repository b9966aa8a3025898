#include "platform/media/sidecar_dates.h"

#include "platform/files/folder_listings.h"
#include "platform/files/native_path.h"
#include "platform/files/safe_open.h"
#include "platform/media/embedded_dates.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::media {

namespace {

// A sidecar is a few kilobytes; anything much larger is not one.
constexpr qint64 largestSidecar = qint64{1} << 20;
// Takeout keeps its sidecars' names to this many characters, ".json" included.
constexpr qsizetype longestTakeoutName = 51;
constexpr QLatin1String jsonSuffix{".json"};

// The whole of a small regular file, or nothing.
std::optional<QByteArray> readSmallFile(const QString& path) {
    const std::optional<QByteArray> native = files::nativePath(path);
    const int descriptor = native ? files::openNoFollow(native->constData()) : -1;
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::optional<QByteArray> content;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size <= largestSidecar) {
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got =
                ::read(descriptor, bytes.data() + done, size_t(bytes.size() - done));
            if (got <= 0) {
                break;
            }
            done += got;
        }
        if (done == bytes.size()) {
            content = std::move(bytes);
        }
    }
    ::close(descriptor);
    return content;
}

// A name Takeout may give a sidecar, and whether it was cut short.
struct SidecarName {
    QString name;
    bool cut = false;
};

// A copy's number before the extension, "clip(1).mp4" as "clip", "(1)" and ".mp4": the split of the
// pattern ^(.*)(\(\d+\))(\.[^.]*)$, whose `.` takes anything but a line feed, found by hand. As
// with the pattern, a name with half a surrogate pair has none.
struct CopyNumber {
    QStringView name;
    QStringView number;
    QStringView extension;
};

std::optional<CopyNumber> copyNumberOf(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 3 || fileName[dot - 1] != u')') {
        return std::nullopt;
    }
    qsizetype open = dot - 2;
    while (open >= 0 && fileName[open] >= u'0' && fileName[open] <= u'9') {
        --open;
    }
    if (open < 0 || open == dot - 2 || fileName[open] != u'(' ||
        fileName.first(open).contains(u'\n') || !fileName.isValidUtf16()) {
        return std::nullopt;
    }
    return CopyNumber{fileName.first(open), fileName.sliced(open, dot - open),
                      fileName.sliced(dot)};
}

std::vector<SidecarName> sidecarNames(const QString& fileName) {
    QStringView name = fileName;
    QString uploaded;
    QStringView number;
    if (const std::optional<CopyNumber> copy = copyNumberOf(fileName)) {
        uploaded = copy->name.toString();
        uploaded += copy->extension;
        name = uploaded;
        number = copy->number;
    }
    // Each name is the stem cut to the room left (all of it when no room is left at all, as
    // QString::left() takes it), the copy's number and ".json", made at once.
    constexpr QLatin1String supplemental{".supplemental-metadata"};
    const qsizetype room = longestTakeoutName - jsonSuffix.size() - number.size();
    std::vector<SidecarName> names;
    for (const QLatin1String stemEnd : {supplemental, QLatin1String()}) {
        const qsizetype stemSize = name.size() + stemEnd.size();
        const qsizetype kept = room < 0 ? stemSize : std::min(stemSize, room);
        QString candidate;
        candidate.reserve(kept + number.size() + jsonSuffix.size());
        candidate.append(name.first(std::min(kept, name.size())));
        candidate.append(stemEnd.first(std::max(kept - name.size(), qsizetype{0})));
        candidate.append(number);
        candidate.append(jsonSuffix);
        if (std::none_of(names.begin(), names.end(), [&candidate](const SidecarName& other) {
                return other.name == candidate;
            })) {
            names.push_back({std::move(candidate), stemSize > room});
        }
    }
    return names;
}

// The movie's name as Takeout's `title` writes it: the name uploaded, without a copy's number.
bool namesThisMovie(const QString& title, const QString& fileName) {
    const std::optional<CopyNumber> copy = copyNumberOf(fileName);
    return title == fileName ||
           (copy && title.size() == copy->name.size() + copy->extension.size() &&
            title.startsWith(copy->name) && title.endsWith(copy->extension));
}

// Sony's clip names, "C0001.MP4" in any letter case: the clip's part, as the pattern
// ^(C\d{4})\.MP4$ (its `$` also before a last line feed) takes it.
std::optional<QStringView> sonyClipOf(QStringView fileName) {
    constexpr qsizetype clipLength = 5;
    const QStringView name = fileName.endsWith(u'\n') ? fileName.chopped(1) : fileName;
    const auto digit = [](QChar unit) { return unit >= u'0' && unit <= u'9'; };
    if (name.size() != clipLength + 4 || name.front().toLower() != u'c' ||
        !std::all_of(name.begin() + 1, name.begin() + clipLength, digit) ||
        name.sliced(clipLength).compare(u".mp4", Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return name.first(clipLength);
}

// Whether the sidecar `sidecar`, whose name was cut, can belong to no other file in the folder.
bool onlyThisMovieKeeps(const QString& folder, const QString& sidecar, const QString& fileName) {
    const QStringList others =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::none_of(others.begin(), others.end(), [&](const QString& other) {
        if (other == fileName || other.endsWith(jsonSuffix)) {
            return false;
        }
        const std::vector<SidecarName> names = sidecarNames(other);
        return std::any_of(names.begin(), names.end(),
                           [&sidecar](const SidecarName& name) { return name.name == sidecar; });
    });
}

std::optional<QString> takeoutTakenTime(const QJsonDocument& document) {
    const QJsonValue timestamp =
        document.object().value(u"photoTakenTime").toObject().value(u"timestamp");
    if (timestamp.isString()) {
        return timestamp.toString();
    }
    if (!timestamp.isDouble()) {
        return std::nullopt;
    }
    // A number no count of seconds can be (1e300) is passed on as written, to be found no date,
    // rather than turned into an integer it does not fit.
    constexpr double farthestSeconds = 1e15;
    const double seconds = timestamp.toDouble();
    return std::abs(seconds) < farthestSeconds ? QString::number(static_cast<qint64>(seconds))
                                               : QString::number(seconds);
}

} // namespace

QStringList takeoutSidecarNames(const QString& fileName) {
    QStringList names;
    for (const SidecarName& candidate : sidecarNames(fileName)) {
        names << candidate.name;
    }
    return names;
}

std::vector<Evidence> readSidecarDates(const QString& moviePath, files::FolderListings* folders) {
    std::vector<Evidence> found;
    const qsizetype slash = moviePath.lastIndexOf(u'/');
    const QString folder = moviePath.left(slash + 1);
    const QString fileName = moviePath.mid(slash + 1);
    // A name the folder was listed without is not opened; one that is there is opened as if no
    // listing had been asked, without following a link put in its place since.
    const std::shared_ptr<const files::FolderNames> listed =
        folders != nullptr ? folders->namesIn(folder) : nullptr;
    const auto mayBeThere = [&listed](const QString& name) {
        return listed == nullptr || listed->holds(name);
    };
    for (const SidecarName& name : sidecarNames(fileName)) {
        const auto json = mayBeThere(name.name) ? readSmallFile(folder + name.name) : std::nullopt;
        if (!json) {
            continue;
        }
        // A name cut short may be another movie's sidecar: "clip_part2.mp4" and "clip_part1.mp4"
        // can share one.
        const QJsonDocument document = QJsonDocument::fromJson(*json);
        const QJsonValue title = document.object().value(u"title");
        if (name.cut && (title.isString() ? !namesThisMovie(title.toString(), fileName)
                                          : !onlyThisMovieKeeps(folder, name.name, fileName))) {
            continue;
        }
        if (const auto time = takeoutTakenTime(document)) {
            found.push_back({Evidence::Kind::TakeoutTakenTime, *time});
            break;
        }
    }
    if (const std::optional<QStringView> clip = sonyClipOf(fileName)) {
        const QString xmlName = clip->toString() + QStringLiteral("M01.XML");
        const auto xml = mayBeThere(xmlName) ? readSmallFile(folder + xmlName) : std::nullopt;
        const auto date = xml ? sonyCreationDate(*xml) : std::nullopt;
        if (date) {
            found.push_back({Evidence::Kind::SonyCreationDate, *date});
        }
    }
    return found;
}

} // namespace dalvane::media
