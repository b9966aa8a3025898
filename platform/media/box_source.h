#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

class QIODevice;

namespace dalvane::media {

// A four-character code as stored in a box header: big-endian in a 32-bit word.
constexpr quint32 fourCc(const char (&code)[5]) {
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) |
           (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
}

struct Box {
    quint32 type = 0;
    qint64 payloadBegin = 0;
    qint64 end = 0;

    qint64 payloadSize() const { return end - payloadBegin; }
};

// What a box may do when its size runs past the end of its parent.
enum class Overrun {
    // A top-level box of a truncated file: keep what the file holds.
    CutAtParentEnd,
    // Anywhere inside a box: the parent's size or the child's is wrong.
    Fault,
};

struct ReadLimits {
    // Headers parsed, top level included, before reading stops.
    int maxBoxes = 20000;
    // Payload bytes held in memory over the whole read.
    qint64 maxKeptBytes = qint64(1) << 20;
    // The same for the other dates a movie carries, counted apart: however many telemetry tracks
    // or XMP packets it holds, they never take the metadata's share.
    int maxEvidenceBoxes = 20000;
    qint64 maxEvidenceKeptBytes = qint64(1) << 20;
};

// What stopped a read.
enum class ReadFault {
    None,
    // A box does not fit its parent, or its fields do not fit the box.
    Malformed,
    // A safety limit on boxes or bytes.
    LimitReached,
    // The system failed a read, or the file is shorter than it was.
    ReadFailed,
};

// The movie seen as boxes, reading only what is asked for. Once a box is malformed, a read
// fails or a limit is reached, it is faulted: every later read fails, so each parser stops
// where it is and keeps what it has.
//
// The file is read a block at a time: one read usually covers the top-level headers of a small
// movie, or a moov box's headers and metadata, where a read per header would cost a system call
// each.
class BoxSource {
public:
    // While one lives, the source reads for one source of evidence: against the evidence's own
    // limits, and a fault stops that source alone. Once it ends, the metadata's read goes on as
    // it was before, faults, truncation and read errors included. They nest: a fault inside an
    // inner one leaves the outer one reading.
    class EvidenceRead {
    public:
        explicit EvidenceRead(BoxSource& source);
        ~EvidenceRead();
        EvidenceRead(const EvidenceRead&) = delete;
        EvidenceRead& operator=(const EvidenceRead&) = delete;

        // What has stopped this source so far.
        ReadFault fault() const { return m_source.m_fault; }

    private:
        struct Outer {
            bool forEvidence;
            ReadFault fault;
            bool truncated;
            int readErrorCode;
        };
        BoxSource& m_source;
        Outer m_outer;
    };

    explicit BoxSource(QIODevice& device, ReadLimits limits = {});
    // Reads with pread, leaving the descriptor's offset alone; `size` is the file's size.
    BoxSource(int descriptor, qint64 size, ReadLimits limits = {});

    qint64 size() const { return m_size; }
    // Bytes the parsers took: box headers and metadata boxes, never media data (the block read
    // around them is not counted).
    qint64 bytesRead() const { return m_bytesRead; }
    bool faulted() const { return m_fault != ReadFault::None; }
    // The system's error code of a read that failed, 0 when none did.
    int readErrorCode() const { return m_readErrorCode; }
    // A box was cut at the end of the file: the file is shorter than its boxes say.
    bool truncated() const { return m_truncated; }
    // Which safety limit, if any, stopped the read.
    bool boxLimitReached() const { return m_boxLimitReached; }
    bool byteLimitReached() const { return m_byteLimitReached; }
    const ReadLimits& limits() const { return m_limits; }

    // The box whose header starts at `offset`, lying within [offset, parentEnd).
    std::optional<Box> box(qint64 offset, qint64 parentEnd, Overrun overrun);
    // `length` bytes from `offset`, counted against the kept-bytes limit.
    std::optional<QByteArray> bytes(qint64 offset, qint64 length);

private:
    // What a read has taken so far of what its limits allow.
    struct Tally {
        int boxesSeen = 0;
        qint64 keptBytes = 0;
    };

    bool readInto(qint64 offset, char* target, qint64 length);
    bool fillBlock(qint64 offset, qint64 length);
    void fault(ReadFault why = ReadFault::Malformed) {
        if (m_fault == ReadFault::None) {
            m_fault = why;
        }
    }
    Tally& tally() { return m_forEvidence ? m_evidenceTally : m_metadataTally; }
    int maxBoxes() const { return m_forEvidence ? m_limits.maxEvidenceBoxes : m_limits.maxBoxes; }
    qint64 maxKeptBytes() const {
        return m_forEvidence ? m_limits.maxEvidenceKeptBytes : m_limits.maxKeptBytes;
    }

    // One of the two is set.
    QIODevice* m_device = nullptr;
    int m_descriptor = -1;
    ReadLimits m_limits;
    QByteArray m_block;
    qint64 m_blockBegin = 0;
    qint64 m_size = 0;
    qint64 m_bytesRead = 0;
    Tally m_metadataTally;
    Tally m_evidenceTally;
    bool m_forEvidence = false;
    ReadFault m_fault = ReadFault::None;
    bool m_truncated = false;
    bool m_boxLimitReached = false;
    bool m_byteLimitReached = false;
    int m_readErrorCode = 0;
};

// The boxes in [begin, end), one after another. Fewer than eight bytes left over is padding
// (QuickTime ends some user data lists with a 32-bit zero), not a fault.
class BoxChildren {
public:
    BoxChildren(BoxSource& source, qint64 begin, qint64 end, Overrun overrun = Overrun::Fault);
    BoxChildren(BoxSource& source, const Box& parent);

    std::optional<Box> next();

private:
    BoxSource& m_source;
    qint64 m_position;
    qint64 m_end;
    Overrun m_overrun;
};

} // namespace dalvane::media
