/*
 * Walks a movie's nested boxes without loading the file whole: a header becomes an absolute
 * payload range, and payload bytes are copied out on request. Both paths go through one cached
 * block, refilled from a QIODevice or a descriptor when a range falls outside it. The first fault
 * sticks and fails later reads; one raised during an evidence read lasts until that read ends and
 * the outer state is restored.
 */
#include "platform/media/box_source.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace dalvane::media {

namespace {

constexpr qint64 compactHeaderSize = 8;
constexpr qint64 largeSizeFieldSize = 8;
constexpr qint64 uuidUserTypeSize = 16;
// Covers a small movie whole, or the start of a moov box up to its first large track, in one read;
// small enough that the media data read along with a header costs nothing that matters.
constexpr qint64 blockSize = qint64{16} * 1024;

} // namespace

BoxSource::BoxSource(QIODevice& device, ReadLimits limits)
    : m_device(&device)
    , m_limits(limits)
    , m_size(device.size()) {
    // An unusable source becomes an empty, faulted one, so later requests fail without touching
    // it. Filling a block needs seek, which a sequential device lacks.
    if (!device.isOpen() || !device.isReadable() || device.isSequential() || m_size < 0) {
        m_size = 0;
        fault();
    }
}

BoxSource::BoxSource(int descriptor, qint64 size, ReadLimits limits)
    : m_descriptor(descriptor)
    , m_limits(limits)
    , m_size(size) {
    if (descriptor < 0 || size < 0) {
        m_size = 0;
        fault();
    }
}

BoxSource::EvidenceRead::EvidenceRead(BoxSource& source)
    : m_source(source)
    , m_outer{source.m_forEvidence, source.m_fault, source.m_truncated, source.m_readErrorCode} {
    // The tallies are not saved or reset: evidence reads share one running count, so a later or
    // nested one gets no fresh allowance.
    m_source.m_forEvidence = true;
    m_source.m_fault = ReadFault::None;
}

BoxSource::EvidenceRead::~EvidenceRead() {
    m_source.m_forEvidence = m_outer.forEvidence;
    m_source.m_fault = m_outer.fault;
    m_source.m_truncated = m_outer.truncated;
    m_source.m_readErrorCode = m_outer.readErrorCode;
}

std::optional<Box> BoxSource::box(qint64 offset, qint64 parentEnd, Overrun overrun) {
    if (faulted()) {
        return std::nullopt;
    }
    // Counted before the check: with a limit of 20000, the 20001st header is refused unread.
    if (++tally().boxesSeen > maxBoxes()) {
        if (!m_forEvidence) {
            m_boxLimitReached = true;
        }
        fault(ReadFault::LimitReached);
        return std::nullopt;
    }
    if (offset < 0 || parentEnd > m_size || parentEnd - offset < compactHeaderSize) {
        fault();
        return std::nullopt;
    }
    std::array<char, compactHeaderSize> header{};
    if (!readInto(offset, header.data(), compactHeaderSize)) {
        return std::nullopt;
    }
    const quint32 compactSize = qFromBigEndian<quint32>(header.data());
    const quint32 type = qFromBigEndian<quint32>(header.data() + 4);
    const qint64 room = parentEnd - offset;

    qint64 headerSize = compactHeaderSize;
    quint64 declaredSize = compactSize;
    if (compactSize == 1) {
        headerSize += largeSizeFieldSize;
        std::array<char, largeSizeFieldSize> large{};
        if (room < headerSize ||
            !readInto(offset + compactHeaderSize, large.data(), large.size())) {
            // The first fault wins: if the read above has already recorded ReadFailed, this leaves
            // it in place.
            fault();
            return std::nullopt;
        }
        declaredSize = qFromBigEndian<quint64>(large.data());
    } else if (compactSize == 0) {
        declaredSize = quint64(room);
    }
    if (type == fourCc("uuid")) {
        headerSize += uuidUserTypeSize;
    }

    // The declared size includes the header, so a uuid box of 20 bytes, less than its 8 + 16, is
    // malformed. Without this check a box could end before its payload begins.
    if (declaredSize < quint64(headerSize)) {
        fault();
        return std::nullopt;
    }
    // A 64-bit size past the signed range would turn negative in the cast, so it is capped and
    // handled as an overrun.
    qint64 size = declaredSize > quint64(std::numeric_limits<qint64>::max())
                      ? std::numeric_limits<qint64>::max()
                      : qint64(declaredSize);
    // With 100 bytes of room and 500 declared, CutAtParentEnd gives a box ending at the parent's
    // end. A header that does not itself fit is a fault in either mode.
    if (size > room) {
        if (overrun == Overrun::Fault || room < headerSize) {
            fault();
            return std::nullopt;
        }
        size = room;
        m_truncated = true;
    }
    return Box{type, offset + headerSize, offset + size};
}

std::optional<QByteArray> BoxSource::bytes(qint64 offset, qint64 length) {
    if (faulted()) {
        return std::nullopt;
    }
    if (offset < 0 || length < 0 || length > m_size - offset) {
        fault();
        return std::nullopt;
    }
    // Comparing with what is left avoids overflowing a sum. The charge comes before the read, so a
    // failed read still uses up its share.
    if (length > maxKeptBytes() - tally().keptBytes) {
        if (!m_forEvidence) {
            m_byteLimitReached = true;
        }
        fault(ReadFault::LimitReached);
        return std::nullopt;
    }
    tally().keptBytes += length;
    QByteArray result(length, Qt::Uninitialized);
    if (!readInto(offset, result.data(), length)) {
        return std::nullopt;
    }
    return result;
}

// Callers ask only for bytes inside the file's size, so a block that comes back short means the
// file has shrunk or a read failed.
bool BoxSource::readInto(qint64 offset, char* target, qint64 length) {
    if (offset < m_blockBegin || offset + length > m_blockBegin + m_block.size()) {
        if (!fillBlock(offset, std::min(std::max(length, blockSize), m_size - offset))) {
            // A failed fill leaves the block at full size but partly written; emptied, it cannot
            // serve those bytes to an outer read that carries on after an evidence fault.
            m_block.clear();
            fault(ReadFault::ReadFailed);
            return false;
        }
    }
    std::memcpy(target, m_block.constData() + (offset - m_blockBegin), size_t(length));
    m_bytesRead += length;
    return true;
}

bool BoxSource::fillBlock(qint64 offset, qint64 length) {
    m_block.resize(length);
    m_blockBegin = offset;
    if (m_device != nullptr && !m_device->seek(offset)) {
        return false;
    }
    qint64 done = 0;
    while (done < length) {
        qint64 got = 0;
        if (m_device != nullptr) {
            got = m_device->read(m_block.data() + done, length - done);
        } else {
            got =
                ::pread(m_descriptor, m_block.data() + done, size_t(length - done), offset + done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                m_readErrorCode = errno;
            }
        }
        // Zero bytes before the block is full is a failure too, with no error code recorded.
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

BoxChildren::BoxChildren(BoxSource& source, qint64 begin, qint64 end, Overrun overrun)
    : m_source(source)
    , m_position(begin)
    , m_end(end)
    , m_overrun(overrun) {}

BoxChildren::BoxChildren(BoxSource& source, const Box& parent)
    : BoxChildren(source, parent.payloadBegin, parent.end) {}

// Empty both at the end of the range and on a fault; the source's faulted() tells them apart. A
// returned box spans at least its eight-byte header, so the position advances and the walk ends.
std::optional<Box> BoxChildren::next() {
    if (m_end - m_position < compactHeaderSize) {
        return std::nullopt;
    }
    auto child = m_source.box(m_position, m_end, m_overrun);
    if (child) {
        m_position = child->end;
    }
    return child;
}

} // namespace dalvane::media
