#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace dalvane::files {

// The names one folder held when it was listed.
class FolderNames {
public:
    explicit FolderNames(QSet<QByteArray> folded);

    // Whether one of them is a name that a case-insensitive (and, as on macOS,
    // normalisation-insensitive) file system would take for `name`.
    bool holds(const QString& name) const;

    // A name's bytes in the one form that names such a file system takes for one another share.
    static QByteArray folded(QByteArrayView name);

private:
    QSet<QByteArray> m_folded;
};

// The names in the folders of the movies being read, listed once per folder and looked up in
// memory, so that the files a movie may have beside it are not each asked for by every name they
// may have: a name that is not there costs a walk of its whole path, and on FUSE or a network
// share a round trip. Shared by the reader threads.
//
// A listing stands for its folder only while the path leads to the folder listed and its times
// are those it had when listed (asked again, by path, for every movie: one call instead of an open
// per name), and for a few seconds at most, so that a file system that does not keep a folder's
// times leaves a listing out of date no longer than that. A folder changed a moment before it
// would be listed is not listed: another change within the same tick of the file system's clock
// could leave its times as they were.
class FolderListings {
public:
    // The names in `folder` ("" for the current folder) by a listing that stands for it now;
    // nothing where none does, and each entry is then to be asked for by its name.
    std::shared_ptr<const FolderNames> namesIn(const QString& folder);

    // What a folder's identity and times were when it was listed.
    struct FolderState {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;

        friend bool operator==(const FolderState&, const FolderState&) = default;
    };

private:
    struct Listing {
        QString folder;
        FolderState state;
        qint64 listedAtNs = 0;
        std::shared_ptr<const FolderNames> names;
    };

    QMutex m_mutex;
    // The last few folders listed, oldest first.
    std::vector<Listing> m_listings;
};

} // namespace dalvane::files
