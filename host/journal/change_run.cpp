#include "host/journal/change_run.h"

#include "host/journal/new_intent.h"
#include "platform/files/creation_date.h"

#include <algorithm>
#include <sys/resource.h>

namespace dalvane::host::journal {

namespace {

constexpr qsizetype shortestRun = 16;
constexpr qsizetype longestRun = 4096;

// Half the files this process may hold open at once: the rest is left to the readers, the journal
// and whatever else the program opens meanwhile.
qsizetype runLength() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return longestRun;
    }
    return std::clamp(static_cast<qsizetype>(limit.rlim_cur / 2), shortestRun, longestRun);
}

} // namespace

ChangeRun::ChangeRun(const JournalFile& journal)
    : m_journal(journal)
    , m_runLength(runLength()) {}

ChangeRun::~ChangeRun() {
    finish();
}

void ChangeRun::plan(const QString& batchId, const QList<PlannedWrite>& writes) {
    finish();
    m_batchId = batchId;
    m_writes = writes;
    journalRunFrom(0);
}

std::optional<PinnedChange> ChangeRun::take(const QString& batchId, const PlannedWrite& write) {
    if (batchId != m_batchId) {
        return std::nullopt;
    }
    const auto matches = [&write](const PinnedChange& pinned) {
        return pinned.intent.path == write.path && pinned.intent.after == write.newTime &&
               (!write.expected || *write.expected == pinned.file.identity());
    };
    auto found = std::ranges::find_if(m_pinned, matches);
    if (found == m_pinned.end()) {
        // The batch has gone past this run: the next one begins with this write.
        const auto planned = std::find(m_writes.cbegin() + m_next, m_writes.cend(), write);
        if (planned == m_writes.cend()) {
            return std::nullopt;
        }
        journalRunFrom(planned - m_writes.cbegin());
        found = std::ranges::find_if(m_pinned, matches);
        if (found == m_pinned.end()) {
            return std::nullopt;
        }
    }
    PinnedChange change = std::move(*found);
    m_pinned.erase(found);
    return change;
}

void ChangeRun::settle(Outcome outcome) {
    m_settled.append(std::move(outcome));
}

void ChangeRun::finish() {
    m_settled += dropPinned();
    // Kept when they cannot be written: the next flush tries again, and until then the intents
    // alone say what undo needs.
    if (!m_journal.append(m_settled)) {
        m_settled.clear();
    }
    m_batchId.clear();
    m_writes.clear();
    m_next = 0;
}

void ChangeRun::journalRunFrom(qsizetype first) {
    QList<Record> records = m_settled + dropPinned();
    const qsizetype end = std::min(first + m_runLength, m_writes.size());
    std::deque<PinnedChange> pinned;
    for (qsizetype index = first; index < end; ++index) {
        const PlannedWrite& write = m_writes.at(index);
        auto opened = files::RegularFile::open(write.path, write.expected);
        if (auto* file = std::get_if<files::RegularFile>(&opened)) {
            Intent intent = newIntent(*file, write.path, files::readCreationTime(*file),
                                      write.newTime, ChangeOf{m_batchId, {}, {}});
            records.append(intent);
            pinned.push_back(PinnedChange{std::move(*file), std::move(intent)});
        }
    }
    m_next = end;
    if (m_journal.append(records)) {
        // Nothing of the run is on disk: its changes are made alone, and the outcomes kept so far
        // wait for the next flush.
        m_settled = records.mid(0, records.size() - static_cast<qsizetype>(pinned.size()));
        return;
    }
    m_settled.clear();
    m_pinned = std::move(pinned);
}

QList<Record> ChangeRun::dropPinned() {
    QList<Record> outcomes;
    for (const PinnedChange& pinned : std::as_const(m_pinned)) {
        outcomes.append(Outcome{pinned.intent.id, pinned.intent.batchId,
                                QDateTime::currentDateTimeUtc(), false, pinned.intent.before,
                                QString(), false});
    }
    m_pinned.clear();
    return outcomes;
}

} // namespace dalvane::host::journal
