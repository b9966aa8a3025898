#include "platform/files/page_cache.h"
#include "tests/support/fixtures.h"
#include "tests/support/page_cache.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using dalvane::testing::evictFromPageCache;
using dalvane::testing::fixture;

class TestPageCache : public QObject {
    Q_OBJECT

private slots:
    // The answer decides which reads go to a thread that waits for the disk: wrong one way, a
    // disk just plugged in is read one movie after another; wrong the other way, every movie pays
    // for a thread.
    void tellsAMovieOnTheDiskFromOneInMemory() {
        const QTemporaryDir dir;
        const QString path = dir.filePath("movie.mov");
        QVERIFY(QFile::copy(fixture("moov_last.mov"), path));
        if (!evictFromPageCache(path)) {
            QSKIP("the system kept the movie's pages in memory");
        }
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(descriptor >= 0);
        const qint64 size = QFileInfo(path).size();
        const std::optional<bool> before = dalvane::files::startIsInMemory(descriptor, size);
        if (!before) {
            ::close(descriptor);
            QSKIP("this kernel cannot tell what is in memory (cachestat needs Linux 6.5)");
        }
        char block[16 * 1024];
        QVERIFY(::pread(descriptor, block, sizeof block, 0) > 0);
        const std::optional<bool> after = dalvane::files::startIsInMemory(descriptor, size);
        const std::optional<bool> empty = dalvane::files::startIsInMemory(descriptor, 0);
        ::close(descriptor);

        QCOMPARE(before, std::optional(false));
        QCOMPARE(after, std::optional(true));
        QCOMPARE(empty, std::optional(true));
    }
};

QTEST_GUILESS_MAIN(TestPageCache)
#include "tst_page_cache.moc"
