// The one folder search of both front ends, over a real folder with what people and programs leave
// in one: hidden companions, links, pipes, names that are not UTF-8, and folders swapped for links
// while the search runs.
#include "core/movie_search.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using dalvane::core::FoundMovie;
using dalvane::core::MovieSearch;
using dalvane::core::SearchResult;
using Depth = MovieSearch::Depth;

Q_DECLARE_METATYPE(MovieSearch::Depth)

namespace {

const QStringList extensions{"mov", "mp4"};

bool writeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("movie") == 5;
}

// Paths relative to `root`, so that a table can name them.
QStringList relative(const QString& root, const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) {
        names << QDir(root).relativeFilePath(path);
    }
    return names;
}

QStringList pathsOf(const SearchResult& result) {
    QStringList paths;
    for (const FoundMovie& movie : result.movies) {
        paths << movie.path;
    }
    return paths;
}

QStringList problemsOf(const SearchResult& result) {
    QStringList problems;
    for (const auto& problem : result.problems) {
        problems << problem.path + QStringLiteral(": ") + problem.reason;
    }
    return problems;
}

quint64 inodeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class TestMovieSearch : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath("searched");
        m_outside = m_dir.filePath("outside");
        QVERIFY(QDir().mkpath(m_root + "/sub/deeper") && QDir().mkpath(m_outside));
        for (const char* name : {"b.mov", "A.MP4", ".hidden.mov", "notes.txt", "sub/c.mov",
                                 "sub/deeper/d.mp4", "sub.mov"}) {
            QVERIFY(writeFile(m_root + u'/' + QLatin1String(name)));
        }
        QVERIFY(writeFile(m_outside + "/victim.mov"));
        QVERIFY(QFile::link(m_outside + "/victim.mov", m_root + "/link.mov"));
        QVERIFY(QFile::link(m_outside, m_root + "/linked"));
        QCOMPARE(::mkfifo(QFile::encodeName(m_root + "/pipe.mov").constData(), 0600), 0);
        m_badName = QFile::encodeName(m_root) + "/bad\xff.mov";
        // QFile cannot name it.
        const int bad = ::open(m_badName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(bad >= 0);
        ::close(bad);
    }

    void cleanup() {
        ::unlink(m_badName.constData());
        QVERIFY(QDir(m_dir.path()).removeRecursively());
    }

    void findsTheMoviesOfAFolder_data() {
        QTest::addColumn<Depth>("depth");
        QTest::addColumn<QStringList>("movies");

        QTest::newRow("with subfolders")
            << Depth::Subfolders << QStringList{"A.MP4",   "b.mov",     "pipe.mov",
                                                "sub.mov", "sub/c.mov", "sub/deeper/d.mp4"};
        QTest::newRow("the folder alone")
            << Depth::Folder << QStringList{"A.MP4", "b.mov", "pipe.mov", "sub.mov"};
    }

    // Hidden entries and other files stay out; a pipe with a movie's name is passed on for its
    // read to report; a link to a movie and a name that cannot be carried as text are reported,
    // a link to a folder passed over.
    void findsTheMoviesOfAFolder() {
        QFETCH(Depth, depth);
        QFETCH(QStringList, movies);

        const SearchResult result = MovieSearch(extensions, depth).find({m_root});

        QCOMPARE(relative(m_root, pathsOf(result)), movies);
        const QStringList problems = problemsOf(result);
        QCOMPARE(problems.size(), 2);
        QVERIFY2(problems[0].startsWith(m_root + "/bad") &&
                     problems[0].endsWith(".mov: the file name is not valid UTF-8 (the encoding "
                                          "of file names here); rename it to read it"),
                 qPrintable(problems[0]));
        QCOMPARE(problems[1], m_root + "/link.mov: a symbolic link, not followed in a searched "
                                       "folder; name it directly to read what it leads to");
        for (const FoundMovie& movie : result.movies) {
            QVERIFY(movie.file);
            QCOMPARE(movie.file->inode, inodeOf(movie.path));
        }
    }

    // A name's extension is told whatever its letter case, from the name's bytes when it is ASCII
    // and from its text otherwise; only what follows the last dot counts.
    void extensionsMatchWhateverTheLetterCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("lower case") << "clip.mov" << true;
        QTest::newRow("mixed case") << "clip.mOv" << true;
        QTest::newRow("dots before the extension") << "clip.2024.05.mp4" << true;
        QTest::newRow("another extension last") << "clip.mov.txt" << false;
        QTest::newRow("a dot at the end") << "clip." << false;
        QTest::newRow("no dot") << "mov" << false;
        QTest::newRow("an extension that only starts alike") << "clip.movie" << false;
        QTest::newRow("an extension that only ends alike") << "clip.amov" << false;
        QTest::newRow("a name past ASCII") << "Ünïcode 🎬.MOV" << true;
        QTest::newRow("an extension past ASCII, upper case") << "clip.MÖV" << true;
        QTest::newRow("an extension past ASCII, other letters") << "clip.mov\u0308" << false;
    }
    void extensionsMatchWhateverTheLetterCase() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        const QString folder = m_dir.filePath(QStringLiteral("names"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + u'/' + name));

        const SearchResult result =
            MovieSearch({"mov", "mp4", QStringLiteral("möv")}, Depth::Folder).find({folder});

        QCOMPARE(pathsOf(result), found ? QStringList{folder + u'/' + name} : QStringList());
        QCOMPARE(problemsOf(result), QStringList());
    }

    // Named directly, anything is taken as a movie, a link is followed and a folder is searched
    // through a link; each movie once, in the order named. A NUL never cuts a path short into a
    // folder's.
    void namedPathsAreTakenInOrderEachOnce() {
        const QString missing = m_root + "/missing.mov";
        const QString withNul = m_root + QChar(u'\0') + "x.mov";
        const SearchResult result =
            MovieSearch(extensions, Depth::Folder)
                .find({m_root + "/notes.txt", m_root + "/linked", missing, m_root + "/link.mov",
                       m_root + "/./notes.txt", withNul});

        QCOMPARE(pathsOf(result), (QStringList{m_root + "/notes.txt", m_root + "/linked/victim.mov",
                                               missing, m_root + "/link.mov", withNul}));
        QVERIFY(!result.movies[0].file);
        QVERIFY(result.movies[1].file);
        QVERIFY(!result.movies[2].file);
        QCOMPARE(problemsOf(result), QStringList());
    }

    // Between a folder's listing and its use, a subfolder and a movie are replaced by links to
    // movies outside: neither is followed, and nothing outside is found.
    void entriesSwappedForLinksAfterTheListingAreNotFollowed() {
        MovieSearch search(extensions, Depth::Subfolders);
        search.setListedHook([this](const QString& folder) {
            if (folder != m_root) {
                return;
            }
            QVERIFY(QDir().rename(m_root + "/sub", m_dir.filePath("moved")));
            QVERIFY(QFile::link(m_outside, m_root + "/sub"));
            QVERIFY(QFile::remove(m_root + "/b.mov"));
            QVERIFY(QFile::link(m_outside + "/victim.mov", m_root + "/b.mov"));
        });

        const SearchResult result = search.find({m_root});

        QCOMPARE(relative(m_root, pathsOf(result)), (QStringList{"A.MP4", "pipe.mov", "sub.mov"}));
        const QStringList problems = problemsOf(result);
        QVERIFY2(problems.contains(m_root + "/b.mov: a symbolic link, not followed in a searched "
                                            "folder; name it directly to read what it leads to"),
                 qPrintable(problems.join(u'\n')));
        QVERIFY2(std::any_of(problems.cbegin(), problems.cend(),
                             [this](const QString& problem) {
                                 return problem.startsWith(m_root +
                                                           "/sub: cannot search this folder: ");
                             }),
                 qPrintable(problems.join(u'\n')));
    }

    void tellsTheFileFoundFromAnother_data() {
        QTest::addColumn<bool>("foundInFolder");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("wasRead");

        QTest::newRow("the same device and inode") << true << "7:42:100:5" << true;
        QTest::newRow("another inode") << true << "7:43:100:5" << false;
        QTest::newRow("another device") << true << "8:42:100:5" << false;
        QTest::newRow("an inode that only starts alike") << true << "7:421:100:5" << false;
        QTest::newRow("no identity answered") << true << QString() << false;
        QTest::newRow("malformed") << true << "seven:42" << false;
        QTest::newRow("named directly: whatever its name leads to") << false << QString() << true;
    }

    void tellsTheFileFoundFromAnother() {
        QFETCH(bool, foundInFolder);
        QFETCH(QString, identity);
        QFETCH(bool, wasRead);

        FoundMovie movie{QStringLiteral("/m.mov"), std::nullopt};
        if (foundInFolder) {
            movie.file = FoundMovie::FileKey{7, 42};
        }
        const std::optional<QString> answered =
            identity.isNull() ? std::nullopt : std::optional<QString>(identity);
        QCOMPARE(movie.wasRead(answered), wasRead);
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_outside;
    QByteArray m_badName;
};

QTEST_GUILESS_MAIN(TestMovieSearch)
#include "tst_movie_search.moc"
