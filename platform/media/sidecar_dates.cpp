#include "platform/media/sidecar_dates.h"

#include "platform/media/embedded_dates.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <fcntl.h>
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
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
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

std::optional<QString> takeoutTakenTime(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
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
    static const QRegularExpression copyNumber(QStringLiteral(R"(^(.*)(\(\d+\))(\.[^.]*)$)"));
    QString name = fileName;
    QString number;
    if (const QRegularExpressionMatch match = copyNumber.match(fileName); match.hasMatch()) {
        name = match.captured(1) + match.captured(3);
        number = match.captured(2);
    }
    QStringList names;
    for (const QString& stem : {name + QStringLiteral(".supplemental-metadata"), name}) {
        const qsizetype room = longestTakeoutName - jsonSuffix.size() - number.size();
        const QString candidate = stem.left(room) + number + jsonSuffix;
        if (!names.contains(candidate)) {
            names << candidate;
        }
    }
    return names;
}

std::vector<Evidence> readSidecarDates(const QString& moviePath) {
    std::vector<Evidence> found;
    const qsizetype slash = moviePath.lastIndexOf(u'/');
    const QString folder = moviePath.left(slash + 1);
    const QString fileName = moviePath.mid(slash + 1);
    for (const QString& name : takeoutSidecarNames(fileName)) {
        const auto json = readSmallFile(folder + name);
        const auto time = json ? takeoutTakenTime(*json) : std::nullopt;
        if (time) {
            found.push_back({Evidence::Kind::TakeoutTakenTime, *time});
            break;
        }
    }
    static const QRegularExpression sonyClip(QStringLiteral(R"(^(C\d{4})\.MP4$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch clip = sonyClip.match(fileName); clip.hasMatch()) {
        const auto xml = readSmallFile(folder + clip.captured(1) + QStringLiteral("M01.XML"));
        const auto date = xml ? sonyCreationDate(*xml) : std::nullopt;
        if (date) {
            found.push_back({Evidence::Kind::SonyCreationDate, *date});
        }
    }
    return found;
}

} // namespace dalvane::media
