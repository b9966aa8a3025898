// Matching re-encoded movies to their originals: the suffixes converters and editors add, and the
// outcomes of a match by name and length, over a real folder of originals.
#include "core/original_movies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using dalvane::core::matchOriginal;
using dalvane::core::namesBeforeConversion;
using dalvane::core::OriginalCandidate;
using dalvane::core::OriginalMatch;
using dalvane::core::OriginalMovies;
using Outcome = OriginalMatch::Outcome;

// These types are table columns, and addColumn and QFETCH need them known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(QList<OriginalCandidate>)
Q_DECLARE_METATYPE(OriginalMatch::Outcome)

namespace {

// The parent folder must exist already. The five bytes are no real movie, which is enough here
// because originals are counted and matched by name.
bool writeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("movie") == 5;
}

} // namespace

// Two table tests cover the separate steps with made-up names and paths: taking suffixes off a
// name, and choosing among candidates by length. The last test runs the lookup by name over real
// files in a temporary folder.
class OriginalMoviesTest : public QObject {
    Q_OBJECT

private slots:
    void suffixes_data() {
        QTest::addColumn<QString>("fileName");
        // The name the movie had before its last suffix was added, or the stem itself.
        QTest::addColumn<QString>("original");

        // The extension is dropped and the stem lowered, so IMG_0001.MOV and img_0001.mp4 come to
        // the same name.
        QTest::newRow("none") << "IMG_0001.MOV"
                              << "img_0001";
        QTest::newRow("dash counter") << "IMG_0001-1.mp4"
                                      << "img_0001";
        QTest::newRow("underscore counter") << "IMG_0001_1.mp4"
                                            << "img_0001";
        QTest::newRow("bracket counter") << "IMG_0001 (1).mp4"
                                         << "img_0001";
        QTest::newRow("two-digit counter") << "IMG_0001 (12).mp4"
                                           << "img_0001";
        // A long run of digits is part of the camera's name, not a counter; dropping it would make
        // all movies of one day look alike.
        QTest::newRow("camera number kept") << "VID_20240501_093000.mp4"
                                            << "vid_20240501_093000";
        // Four digits are kept as well, though _1 is dropped after the same underscore.
        QTest::newRow("four digits kept") << "GOPR_0001.mp4"
                                          << "gopr_0001";
        QTest::newRow("converted") << "IMG_0001-converted.mp4"
                                   << "img_0001";
        QTest::newRow("edit") << "IMG_0001_edit.mov"
                              << "img_0001";
        QTest::newRow("copy") << "IMG_0001 copy.mov"
                              << "img_0001";
        // The counter, the word and the spaced dash before it all have to go.
        QTest::newRow("windows copy") << "IMG_0001 - Copy (2).mov"
                                      << "img_0001";
        QTest::newRow("compressed") << "IMG_0001-compressed.mp4"
                                    << "img_0001";
        QTest::newRow("small") << "IMG_0001_small.mp4"
                               << "img_0001";
        QTest::newRow("codec") << "IMG_0001.hevc.mp4"
                               << "img_0001";
        // Suffixes of different kinds come off from the end: _small, then -converted, then the
        // bracket counter.
        QTest::newRow("several") << "IMG_0001 (1)-converted_small.mp4"
                                 << "img_0001";
        QTest::newRow("letter case") << "IMG_0001-CONVERTED.MP4"
                                     << "img_0001";
        // A suffix word counts only as a separate part at the end of the stem, not at the start of
        // a longer word.
        QTest::newRow("word inside a name kept") << "copyright.mp4"
                                                 << "copyright";
        // Taking the word off would leave an empty name, so the stem stays whole.
        QTest::newRow("suffix alone kept") << "copy.mp4"
                                           << "copy";
        QTest::newRow("no extension") << "clip_edit"
                                      << "clip";
    }

    void suffixes() {
        QFETCH(QString, fileName);
        QFETCH(QString, original);
        // The names run from the nearest to the barest, and a name without a suffix still gives
        // its own stem, so last() has an element to return.
        const QStringList names = namesBeforeConversion(fileName);
        QCOMPARE(names.last(), original);
    }

    void outcomes_data() {
        QTest::addColumn<std::optional<double>>("movieLength");
        QTest::addColumn<QList<OriginalCandidate>>("candidates");
        QTest::addColumn<Outcome>("outcome");
        // The path when an original is found, otherwise the full reason.
        QTest::addColumn<QString>("expected");

        const QList<OriginalCandidate> one{{"/o/IMG_0001.MOV", 30.0}};
        QTest::newRow("same length")
            << std::optional(30.0) << one << Outcome::Found << "/o/IMG_0001.MOV";
        // The limit itself still matches: exactly one second apart is accepted.
        QTest::newRow("a second apart")
            << std::optional(31.0) << one << Outcome::Found << "/o/IMG_0001.MOV";
        // Six seconds is over the one-second limit but exactly a percent of this movie's 600; a
        // percent of the original's 594 would be only 5.94.
        QTest::newRow("a percent apart")
            << std::optional(600.0) << QList<OriginalCandidate>{{"/o/LONG.mp4", 594.0}}
            << Outcome::Found << "/o/LONG.mp4";
        // At 1.5 seconds apart both limits are passed, as a percent of 31.5 is about 0.3.
        QTest::newRow("over a second and a percent")
            << std::optional(31.5) << one << Outcome::LengthDiffers
            << "the original IMG_0001.MOV is 30.0 s long, this movie 31.5 s";
        QTest::newRow("trimmed") << std::optional(12.0) << one << Outcome::LengthDiffers
                                 << "the original IMG_0001.MOV is 30.0 s long, this movie 12.0 s";
        // A length that cannot be compared never confirms a match, even with a single candidate.
        QTest::newRow("length unknown")
            << std::optional<double>() << one << Outcome::LengthDiffers
            << "the original IMG_0001.MOV is 30.0 s long, this movie of unknown length";
        QTest::newRow("none") << std::optional(30.0) << QList<OriginalCandidate>{}
                              << Outcome::NoneNamed << "no original named like it in /o, /p";
        // Both lie within a second of 30.0, so neither is picked, and the reason lists them by
        // file name without their folders.
        QTest::newRow("two match")
            << std::optional(30.0)
            << QList<OriginalCandidate>{{"/o/DUP.mov", 30.0}, {"/p/DUP.mp4", 30.2}}
            << Outcome::Several << "2 originals match: DUP.mov, DUP.mp4";
        // The length settles it: 8.0 is far off, which leaves one match, and the dropped candidate
        // is not mentioned.
        QTest::newRow("two named, one long enough")
            << std::optional(30.0)
            << QList<OriginalCandidate>{{"/o/DUP.mov", 8.0}, {"/p/DUP.mp4", 30.2}} << Outcome::Found
            << "/p/DUP.mp4";
    }

    void outcomes() {
        QFETCH(std::optional<double>, movieLength);
        QFETCH(QList<OriginalCandidate>, candidates);
        QFETCH(Outcome, outcome);
        QFETCH(QString, expected);
        const OriginalMatch match = matchOriginal(movieLength, candidates, QStringList{"/o", "/p"});
        QCOMPARE(match.outcome, outcome);
        QCOMPARE(outcome == Outcome::Found ? match.path : match.reason, expected);
        // Only one of the two is filled, so a caller cannot find a path beside a reason.
        QVERIFY(outcome == Outcome::Found ? match.reason.isEmpty() : match.path.isEmpty());
    }

    // The folders are searched with their subfolders; the nearest name wins, and a movie is never
    // its own original even when it lies among them.
    void namedLike() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir dir(root.path());
        QVERIFY(dir.mkpath("card/sub"));
        QVERIFY(writeFile(dir.filePath("card/sub/IMG_0001.MOV")));
        QVERIFY(writeFile(dir.filePath("card/IMG_0001 (1).mov")));
        QVERIFY(writeFile(dir.filePath("card/IMG_0001-converted.mp4")));
        QVERIFY(writeFile(dir.filePath("card/notes.txt")));
        const OriginalMovies originals({dir.filePath("card")}, {"mov", "mp4"});
        // The file in the subfolder counts and notes.txt does not, as its extension is not among
        // those given.
        QCOMPARE(originals.count(), 3);
        QVERIFY(originals.problems().isEmpty());

        // The movie asked about need not exist; only its name is used. Without _small it is
        // img_0001, which equals the stem in card/sub, while the two longer stems in card do not
        // match.
        QCOMPARE(originals.namedLike(dir.filePath("IMG_0001_small.mp4")),
                 QStringList{dir.filePath("card/sub/IMG_0001.MOV")});
        // Without -converted the name already has a match, so the search stops there and does not
        // go on to img_0001.
        QCOMPARE(originals.namedLike(dir.filePath("img_0001 (1)-converted.mp4")),
                 QStringList{dir.filePath("card/IMG_0001 (1).mov")});
        // This movie is itself in the folder. Its own file is passed over, and the next name,
        // img_0001, finds the one in card/sub.
        QCOMPARE(originals.namedLike(dir.filePath("card/IMG_0001-converted.mp4")),
                 QStringList{dir.filePath("card/sub/IMG_0001.MOV")});
        // The only file with this name is the movie itself, so nothing is left.
        QCOMPARE(originals.namedLike(dir.filePath("card/sub/IMG_0001.MOV")), QStringList());
        QCOMPARE(originals.namedLike(dir.filePath("IMG_0002.mp4")), QStringList());
        // A file notes.txt exists, but it was not taken as a movie and so cannot be an original.
        QCOMPARE(originals.namedLike(dir.filePath("notes.mp4")), QStringList());

        // A folder that is not there, or a movie named instead of a folder, is no folder of
        // originals: said so, and nothing in it is one.
        const OriginalMovies missing({dir.filePath("gone"), dir.filePath("card/sub/IMG_0001.MOV")},
                                     {"mov"});
        // One problem for each path given; the second is refused although the file exists and has
        // a movie's extension.
        QCOMPARE(missing.problems().size(), 2);
        QCOMPARE(missing.problems().first().reason, OriginalMovies::notAFolderReason());
        QCOMPARE(missing.count(), 0);
    }
};

QTEST_GUILESS_MAIN(OriginalMoviesTest)
#include "tst_original_movies.moc"
