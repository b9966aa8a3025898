// Reads the metadata of large movies made at start-up from two fixtures' boxes, each once with
// the moov before 500 MiB of media data and once with it after: a movie with a recording value,
// and an MP4 whose only time is its movie header's. The media data is a hole in a sparse file,
// so making the movies costs no disk space.
//
//   bench_movie_reader [--movie-dir=DIR] [benchmark options]
//
// With --movie-dir the movies are written to DIR and kept, for timing other tools on them.

#include "platform/media/movie_metadata_reader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr qint64 mediaDataSize = qint64(500) << 20;

struct SourceBoxes {
    QByteArray ftyp;
    QByteArray moov;
};

// The fixture's top-level boxes by type; it uses only 32-bit sizes.
std::optional<SourceBoxes> readSourceBoxes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    SourceBoxes boxes;
    qsizetype offset = 0;
    while (offset + 8 <= bytes.size()) {
        const auto size = qsizetype(qFromBigEndian<quint32>(bytes.constData() + offset));
        if (size < 8 || size > bytes.size() - offset) {
            return std::nullopt;
        }
        const QByteArray type = bytes.mid(offset + 4, 4);
        if (type == "ftyp") {
            boxes.ftyp = bytes.mid(offset, size);
        } else if (type == "moov") {
            boxes.moov = bytes.mid(offset, size);
        }
        offset += size;
    }
    if (boxes.ftyp.isEmpty() || boxes.moov.isEmpty()) {
        return std::nullopt;
    }
    return boxes;
}

// An mdat header with a 64-bit size, as writers use for media data over 4 GiB.
QByteArray mediaDataHeader() {
    QByteArray header(16, '\0');
    qToBigEndian<quint32>(1, header.data());
    std::memcpy(header.data() + 4, "mdat", 4);
    qToBigEndian<quint64>(quint64(16 + mediaDataSize), header.data() + 8);
    return header;
}

bool writeMovie(const QString& path, const SourceBoxes& boxes, bool moovFirst) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    bool written = file.write(boxes.ftyp) == boxes.ftyp.size();
    if (moovFirst) {
        written = written && file.write(boxes.moov) == boxes.moov.size();
    }
    written = written && file.write(mediaDataHeader()) == 16;
    // Skipping over the media data leaves a hole that reads as zeros.
    written = written && file.seek(file.pos() + mediaDataSize);
    if (!moovFirst) {
        written = written && file.write(boxes.moov) == boxes.moov.size();
    }
    return written && file.resize(file.pos());
}

void readMetadata(benchmark::State& state, const QString& path) {
    qint64 bytesRead = 0;
    for (auto _ : state) {
        const dalvane::media::MovieMetadata metadata = dalvane::media::readMovieMetadata(path);
        benchmark::DoNotOptimize(metadata.formats.data());
        bytesRead = metadata.bytesRead;
        if (metadata.formats.empty() && !metadata.movieHeaderCreationTime) {
            state.SkipWithError("the movie's metadata was not found");
            return;
        }
    }
    state.counters["bytes_read_per_movie"] = double(bytesRead);
    state.counters["file_size"] = double(QFile(path).size());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    QString movieDir;
    const QByteArray movieDirOption = "--movie-dir=";
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(movieDirOption)) {
            movieDir = QFile::decodeName(argv[i] + movieDirOption.size());
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int benchmarkArgc = int(arguments.size());
    benchmark::Initialize(&benchmarkArgc, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, arguments.data())) {
        return 1;
    }

    const QTemporaryDir temporaryDir;
    const QDir dir(movieDir.isEmpty() ? temporaryDir.path() : movieDir);
    const auto boxes = readSourceBoxes(QStringLiteral(DALVANE_BENCH_SOURCE_MOVIE));
    const auto headerOnlyBoxes = readSourceBoxes(QStringLiteral(DALVANE_BENCH_HEADER_ONLY_MOVIE));
    const QString moovFirst = dir.filePath(QStringLiteral("moov_first_500MiB.mov"));
    const QString moovLast = dir.filePath(QStringLiteral("moov_last_500MiB.mov"));
    const QString headerOnlyFirst =
        dir.filePath(QStringLiteral("header_only_moov_first_500MiB.mp4"));
    const QString headerOnlyLast = dir.filePath(QStringLiteral("header_only_moov_last_500MiB.mp4"));
    if (!boxes || !headerOnlyBoxes || !dir.exists() || !writeMovie(moovFirst, *boxes, true) ||
        !writeMovie(moovLast, *boxes, false) ||
        !writeMovie(headerOnlyFirst, *headerOnlyBoxes, true) ||
        !writeMovie(headerOnlyLast, *headerOnlyBoxes, false)) {
        std::fprintf(stderr, "cannot make the movies in %s\n", qPrintable(dir.path()));
        return 1;
    }

    benchmark::RegisterBenchmark("readMovieMetadata/moov_first_500MiB", readMetadata, moovFirst);
    benchmark::RegisterBenchmark("readMovieMetadata/moov_last_500MiB", readMetadata, moovLast);
    benchmark::RegisterBenchmark("readMovieMetadata/header_only_moov_first_500MiB", readMetadata,
                                 headerOnlyFirst);
    benchmark::RegisterBenchmark("readMovieMetadata/header_only_moov_last_500MiB", readMetadata,
                                 headerOnlyLast);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
