// The batch both front ends run, against a scripted host: what it asks the host, in which order,
// and what it tells its observer.
#include "core/change_batch.h"
#include "core/metadata_service.h"
#include "core/planned_record.h"
#include "core/protocol.h"
#include "engine/engine.h"
#include "tests/support/run_task.h"

#include <QMutex>
#include <QtTest>

using namespace dalvane;
using dalvane::core::ChangeOutcome;
using dalvane::core::FileRecord;
using dalvane::core::MovieStatus;
using dalvane::core::RecordingDate;
using dalvane::core::verdictOf;
using dalvane::engine::Value;
using dalvane::engine::ValueList;
using dalvane::engine::ValueMap;
using dalvane::testing::runTask;

namespace {

const QString recorded = QStringLiteral("2024-05-01T09:30:00+09:00");
const QString recordedUtc = QStringLiteral("2024-05-01T00:30:00Z");
const QString createdLater = QStringLiteral("2024-06-01T00:00:00Z");

// A record as the service makes it for a movie whose creation date differs from its recording
// date, changeable or not.
FileRecord differing(bool changeable) {
    FileRecord record;
    record.recording = RecordingDate{
        QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC), QStringLiteral("2024-05-01T09:30:00"),
        QStringLiteral("+09:00"), QString(dalvane::core::RecordingDate::metadataSource)};
    record.created = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    record.createdStr = createdLater;
    record.canStoreCreationDate = changeable;
    record.fileIdentity = QStringLiteral("1:2:3:4");
    record.verdict = verdictOf(record, {}, QDateTime::currentDateTimeUtc());
    return record;
}

// What a read answers: the movie's recording date and the creation date `created`.
Value movie(const QString& created) {
    return ValueMap{
        {"metadata", ValueList{ValueMap{{"format", "com.apple.quicktime.mdta"},
                                        {"identifier", "com.apple.quicktime.creationdate"},
                                        {"value", recorded}}}},
        {"creationDateFs", created},
        {"canStoreCreationDate", true}};
}

// Writes down every call, in a line each.
class Transcript : public core::BatchObserver {
public:
    bool stopping() const override { return m_stopAfter >= 0 && m_changed >= m_stopAfter; }
    bool keeps(const QString& path) const override { return !m_keptOut.contains(path); }
    void passedOver(const QString& path, const FileRecord& /*record*/,
                    MovieStatus status) override {
        lines << QStringLiteral("passed over %1 %2").arg(path).arg(int(status));
    }
    void progress(int done, int total) override {
        lines << QStringLiteral("progress %1/%2").arg(done).arg(total);
    }
    void changed(const ChangeOutcome& outcome) override {
        ++m_changed;
        outcomes << outcome;
        lines << QStringLiteral("changed %1").arg(outcome.path);
    }

    QStringList lines;
    QList<ChangeOutcome> outcomes;
    QStringList m_keptOut;
    int m_stopAfter = -1;

private:
    int m_changed = 0;
};

QString passedOver(const QString& path, MovieStatus status) {
    return QStringLiteral("passed over %1 %2").arg(path).arg(int(status));
}

} // namespace

class TestChangeBatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_engine = std::make_unique<engine::Engine>();
        engine::MethodChannel(core::protocol::channelName, m_engine->messenger())
            .setMethodCallHandler(
                [this](const engine::MethodCall& call, const engine::MethodResult& result) {
                    const QMutexLocker lock(&m_mutex);
                    m_calls << call;
                    if (call.method == u"changeFileCreationDate" && m_refuse) {
                        result.error("ERROR", "Failed to change creation date",
                                     QStringLiteral("The volume is read-only."));
                    } else {
                        result.success(movie(m_createdAfter));
                    }
                });
        m_service = std::make_unique<core::MetadataService>(m_engine->messenger());
    }

    void init() {
        const QMutexLocker lock(&m_mutex);
        m_calls.clear();
        m_refuse = false;
        m_createdAfter = recordedUtc;
    }

    // Each changeable movie is changed and read again before the next one is touched, in the
    // records' order, with the others passed over where they stand; all in one batch, whose plan
    // the host is given before the first change and whose end after the last.
    void changesEachInTurn() {
        Transcript transcript;
        const core::BatchResult result = run(transcript);
        QCOMPARE(transcript.lines, (QStringList{"progress 0/2", "changed /a.mov",
                                                passedOver("/b.mov", MovieStatus::CannotStore),
                                                passedOver("/c.mov", MovieStatus::NoRecordingDate),
                                                "progress 1/2", "changed /d.mov", "progress 2/2"}));
        QCOMPARE(result.planned, 2);
        QVERIFY(result.wroteAny);
        const QMutexLocker lock(&m_mutex);
        QCOMPARE(methods(),
                 (QStringList{"planChanges", "changeFileCreationDate", "getMovAllMetadata",
                              "changeFileCreationDate", "getMovAllMetadata", "finishChanges"}));
        const auto planned = [](const char* path) {
            return Value(ValueMap{
                {"filePath", path}, {"newDate", recorded}, {"expectedIdentity", "1:2:3:4"}});
        };
        QCOMPARE(m_calls[0].arguments,
                 Value(ValueMap{{"batchId", result.batchId},
                                {"changes", ValueList{planned("/a.mov"), planned("/d.mov")}}}));
        QCOMPARE(m_calls[1].arguments, Value(ValueMap{{"filePath", "/a.mov"},
                                                      {"newDate", recorded},
                                                      {"expectedIdentity", "1:2:3:4"},
                                                      {"batchId", result.batchId}}));
        QCOMPARE(*m_calls[3].arguments.find(u"batchId"), Value(result.batchId));
        QCOMPARE(m_calls[5].arguments,
                 Value(ValueMap{{"batchId", result.batchId}, {"changes", ValueList{}}}));
        for (const ChangeOutcome& outcome : std::as_const(transcript.outcomes)) {
            QCOMPARE(outcome.failure, ChangeOutcome::Failure::None);
            QCOMPARE(core::movieStatus(outcome.record), MovieStatus::Changed);
            QCOMPARE(outcome.record.createdStr, std::optional(recordedUtc));
        }
    }

    // A refused change leaves the record as the batch had it, with the host's reason for the user
    // and the failure's whole text for whoever shows it, whatever the read sent with the change
    // found; the batch goes on.
    void refusedChangeKeepsTheRecord() {
        {
            const QMutexLocker lock(&m_mutex);
            m_refuse = true;
        }
        Transcript transcript;
        const core::BatchResult result = run(transcript);
        QVERIFY(!result.wroteAny);
        QCOMPARE(transcript.outcomes.size(), 2);
        const ChangeOutcome& outcome = transcript.outcomes.first();
        QCOMPARE(outcome.failure, ChangeOutcome::Failure::Error);
        QCOMPARE(outcome.failureText,
                 QStringLiteral("Exception: Failed to change creation date: The volume is "
                                "read-only."));
        QCOMPARE(outcome.record.changeFailure, QStringLiteral("The volume is read-only."));
        QCOMPARE(core::movieStatus(outcome.record), MovieStatus::Failed);
        QCOMPARE(outcome.record.createdStr, std::optional(createdLater));
        QCOMPARE(outcome.record.recording->instant, differing(true).recording->instant);
    }

    // A change the host took whose movie still shows another date when read again failed.
    void dateThatDidNotHoldFails() {
        {
            const QMutexLocker lock(&m_mutex);
            m_createdAfter = createdLater;
        }
        Transcript transcript;
        const core::BatchResult result = run(transcript);
        QVERIFY(result.wroteAny);
        const ChangeOutcome& outcome = transcript.outcomes.first();
        QCOMPARE(outcome.failure, ChangeOutcome::Failure::StillDiffers);
        QVERIFY(outcome.written);
        QCOMPARE(core::movieStatus(outcome.record), MovieStatus::Failed);
        QVERIFY(!outcome.record.changeFailure.isEmpty());
    }

    // A movie taken out while the batch runs is left alone but counted; a stop ends the batch
    // before its next movie; a dry run asks the host nothing.
    void keptOutStoppedAndDryRun() {
        Transcript keptOut;
        keptOut.m_keptOut << "/a.mov";
        run(keptOut);
        QCOMPARE(keptOut.lines.first(), "progress 0/2");
        QCOMPARE(keptOut.lines.at(1), passedOver("/b.mov", MovieStatus::CannotStore));
        QCOMPARE(keptOut.outcomes.size(), 1);

        init();
        Transcript stopped;
        stopped.m_stopAfter = 1;
        run(stopped);
        QCOMPARE(stopped.lines, (QStringList{"progress 0/2", "changed /a.mov"}));
        {
            const QMutexLocker lock(&m_mutex);
            QCOMPARE(methods(), (QStringList{"planChanges", "changeFileCreationDate",
                                             "getMovAllMetadata", "finishChanges"}));
        }

        init();
        Transcript dryRun;
        const core::BatchResult result = run(dryRun, true);
        QCOMPARE(dryRun.lines, (QStringList{passedOver("/a.mov", MovieStatus::WouldChange),
                                            passedOver("/b.mov", MovieStatus::CannotStore),
                                            passedOver("/c.mov", MovieStatus::NoRecordingDate),
                                            passedOver("/d.mov", MovieStatus::WouldChange)}));
        QCOMPARE(result.planned, 2);
        const QMutexLocker lock(&m_mutex);
        QVERIFY(m_calls.isEmpty());
    }

    // A shifted plan sends the moved moment and tells the host the shift with the plan; the movie
    // read again is held against the moment written, so that it is changed, not still different.
    void shiftedBatch() {
        {
            const QMutexLocker lock(&m_mutex);
            m_createdAfter = QStringLiteral("2024-05-01T01:30:00Z");
        }
        const core::ClockShift shift{3600};
        const FileRecord planned =
            core::plannedRecord(differing(true), {shift, {}}, QDateTime::currentDateTimeUtc());
        Transcript transcript;
        const core::BatchResult result =
            runTask(core::changeBatch(*m_service, {{"/a.mov", planned}},
                                      core::BatchOptions{{}, false, {}, shift}, transcript));
        QCOMPARE(transcript.outcomes.size(), 1);
        const ChangeOutcome& outcome = transcript.outcomes.first();
        QCOMPARE(outcome.failure, ChangeOutcome::Failure::None);
        QCOMPARE(core::movieStatus(outcome.record), MovieStatus::Changed);
        QCOMPARE(outcome.record.verdict.recordingText(),
                 QStringLiteral("2024-05-01T10:30:00+09:00"));
        QCOMPARE(outcome.record.verdict.recordedText, recorded);
        // What a front end plans from again: the reading itself, untouched by the plan.
        QCOMPARE(outcome.record.readRecordingText(), recorded);
        const QMutexLocker lock(&m_mutex);
        QCOMPARE(
            m_calls[0].arguments,
            Value(ValueMap{{"batchId", result.batchId},
                           {"changes", ValueList{ValueMap{{"filePath", "/a.mov"},
                                                          {"newDate", "2024-05-01T10:30:00+09:00"},
                                                          {"expectedIdentity", "1:2:3:4"}}}},
                           {"shift", "+01:00:00"}}));
    }

private:
    // Called with the calls locked.
    QStringList methods() const {
        QStringList names;
        for (const engine::MethodCall& call : m_calls) {
            names << call.method;
        }
        return names;
    }

    core::BatchResult run(Transcript& transcript, bool dryRun = false) {
        const QList<std::pair<QString, FileRecord>> records{{"/a.mov", differing(true)},
                                                            {"/b.mov", differing(false)},
                                                            {"/c.mov", FileRecord()},
                                                            {"/d.mov", differing(true)}};
        return runTask(
            core::changeBatch(*m_service, records, core::BatchOptions{{}, dryRun}, transcript));
    }

    std::unique_ptr<engine::Engine> m_engine;
    std::unique_ptr<core::MetadataService> m_service;
    QMutex m_mutex;
    QList<engine::MethodCall> m_calls;
    bool m_refuse = false;
    QString m_createdAfter;
};

QTEST_GUILESS_MAIN(TestChangeBatch)
#include "tst_change_batch.moc"
