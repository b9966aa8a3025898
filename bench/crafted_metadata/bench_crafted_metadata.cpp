// Reads movies whose metadata is made to cost as much as possible within the reader's limits:
// a 1 MiB `moov/udta/©day` of 4-byte strings (262 000 strings of one character), the same
// megabyte as keyed items of one `data` atom each, and one value of a megabyte. Each must be read
// in milliseconds and with little memory; run it under `/usr/bin/time -v` for the peak.
//
//   bench_crafted_metadata [benchmark options]

#include "platform/media/movie_metadata_reader.h"
#include "tests/support/box_builder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace dalvane::media::box_builder;

constexpr qsizetype megabyte = qsizetype(1) << 20;

// Just under the kept-bytes limit of user data strings of one character each.
QByteArray userDataStrings() {
    QByteArray strings;
    const QByteArray one = be16(1) + be16(0) + "7";
    while (strings.size() + one.size() <= megabyte - 8) {
        strings += one;
    }
    return movie({box("udta", box("\251day", strings))});
}

// Keyed items of one short text each, as many as fit under the box limit.
QByteArray keyedItems() {
    const QByteArray key = "com.apple.quicktime.creationdate";
    const QByteArray keys =
        box("keys", be32(0) + be32(1) + be32(quint32(8 + key.size())) + "mdta" + key);
    const QByteArray hdlr = box("hdlr", be32(0) + be32(0) + "mdta" + QByteArray(12, '\0'));
    const QByteArray item = box(QByteArrayView("\0\0\0\1", 4),
                                box("data", be32(1) + be32(0) + "2024-05-01T09:30:00+09:00"));
    return movie({box("meta", be32(0) + hdlr + keys + box("ilst", item.repeated(9000)))});
}

QByteArray longValueMovie() {
    return movie({box(
        "udta",
        box("\251cmt", be16(quint16(0xffff)) + be16(0) + QByteArray(0xffff, 'x')).repeated(15))});
}

void readMetadata(benchmark::State& state, const QString& path) {
    std::size_t items = 0;
    std::size_t limits = 0;
    for (auto _ : state) {
        const dalvane::media::MovieMetadata metadata = dalvane::media::readMovieMetadata(path);
        items = 0;
        for (const auto& format : metadata.formats) {
            items += format.items.size();
        }
        limits = metadata.limitsReached.size();
        benchmark::DoNotOptimize(metadata.formats.data());
    }
    state.counters["items"] = double(items);
    state.counters["limits_reached"] = double(limits);
    state.counters["file_size"] = double(QFile(path).size());
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const QTemporaryDir dir;
    const QString strings = dir.filePath(QStringLiteral("udta_day_strings.mov"));
    const QString keyed = dir.filePath(QStringLiteral("keyed_items.mov"));
    const QString longValues = dir.filePath(QStringLiteral("long_values.mov"));
    if (!dir.isValid() || !write(strings, userDataStrings()) || !write(keyed, keyedItems()) ||
        !write(longValues, longValueMovie())) {
        std::fprintf(stderr, "cannot make the movies in %s\n", qPrintable(dir.path()));
        return 1;
    }
    benchmark::RegisterBenchmark("readMovieMetadata/1MiB_udta_day_of_4_byte_strings", readMetadata,
                                 strings)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("readMovieMetadata/9000_keyed_items", readMetadata, keyed)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("readMovieMetadata/15_values_of_64KiB", readMetadata, longValues)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
