// The channel's messages: what one end sends is what the other reads, and arguments in a shape
// the host must not act on are refused.
#include "core/messages.h"
#include "engine/failure.h"

#include <QtTest>

using namespace dalvane;
using dalvane::engine::Value;
using dalvane::engine::ValueList;
using dalvane::engine::ValueMap;

// Needed for the columns of type Value in the data functions below.
Q_DECLARE_METATYPE(dalvane::engine::Value)

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void everyMessageReadsAsSent() {
        // The fields are filled by position, so their order in MovieReply matters here. The second
        // metadata entry leaves two fields unset, to check that they come back unset and not as
        // empty text.
        core::MovieReply reply{{{"com.apple.quicktime.mdta", std::nullopt,
                                 "com.apple.quicktime.creationdate", "2024-05-01T09:30:00+09:00"},
                                {"com.apple.quicktime.udta", "title", std::nullopt, std::nullopt}},
                               "2024-06-01T00:00:00Z",
                               "1904-01-01T00:00:00Z",
                               {"A limit."},
                               false,
                               "Read-only.",
                               "1:2:3:4",
                               "Input/output error"};
        reply.evidence = {{core::EvidenceKind::GpsTime, "240501073010.000"},
                          {core::EvidenceKind::MovieDuration, "12.500"}};
        QCOMPARE(core::MovieReply::fromValue(reply.toValue()), reply);
        // The trip is repeated with the flag set, because a field lost on the way can still
        // compare equal while it has its default value.
        reply.creationDateOverShare = true;
        QCOMPARE(core::MovieReply::fromValue(reply.toValue()), reply);
        // fromValue() of a request returns an optional, empty when the arguments are refused, so
        // the expected side is wrapped as well.
        for (const core::ReadRequest& read :
             {core::ReadRequest{"/a.mov"}, core::ReadRequest{"/a.mov", false, true},
              core::ReadRequest{"/a.mov", true, true}}) {
            QCOMPARE(core::ReadRequest::fromValue(read.toValue()), std::optional(read));
        }
        // A read without evidence is sent as it always was.
        QCOMPARE(core::ReadRequest{"/a.mov"}.toValue(), Value(ValueMap{{"filePath", "/a.mov"}}));
        QCOMPARE(core::MovieReply::fromValue(core::MovieReply{}.toValue()), core::MovieReply{});

        // A request with both optional fields set; the next one leaves both out.
        const core::ChangeRequest change{"/a.mov", "2024-05-01T09:30:00+09:00", "1:2:3:4",
                                         "20240501-093000-abcdef"};
        QCOMPARE(core::ChangeRequest::fromValue(change.toValue()), std::optional(change));
        // The test of refused arguments turns down a null identity and an empty batch id. Fields
        // that are unset therefore have to be absent from the map for this request to read back.
        const core::ChangeRequest bare{"/a.mov", "2024-05-01T09:30:00Z", {}, {}};
        QCOMPARE(core::ChangeRequest::fromValue(bare.toValue()), std::optional(bare));
        QCOMPARE(core::UndoRequest::fromValue(core::UndoRequest{"b1"}.toValue()),
                 std::optional(core::UndoRequest{"b1"}));

        // The second batch names "b1" in its last field and the third carries a clock shift. Its
        // value, -3617, is negative and no multiple of 60, so a lost sign or rounding would show.
        core::BatchList list{
            {{"b1", QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC), 3, 2, 1, true, {}},
             {"u1", QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC), 2, 2, 0, false, "b1"},
             {"s1",
              QDateTime(QDate(2024, 5, 3), QTime(0, 0), Qt::UTC),
              1,
              1,
              0,
              false,
              {},
              0,
              core::ClockShift{-3617}}},
            {"A damaged line."}};
        // Set by name on the third batch, so that the flag also travels as true.
        list.batches[2].needsUndo = true;
        QCOMPARE(core::BatchList::fromValue(list.toValue()), list);

        // A plan carries its batch's shift only when it has one; one that is no shift is refused.
        const core::ChangePlan shifted{"b1", {bare}, core::ClockShift{3600}};
        QCOMPARE(core::ChangePlan::fromValue(shifted.toValue()), std::optional(shifted));
        const core::ChangePlan plain{"b1", {bare}};
        QCOMPARE(core::ChangePlan::fromValue(plain.toValue()), std::optional(plain));
        // The round trip above could also pass if an unset shift were sent as null; this checks
        // that the key itself is absent.
        QVERIFY(!plain.toValue().find(u"shift"));
        ValueMap badShift{{"batchId", "b1"}, {"changes", ValueList{}}, {"shift", "an hour"}};
        // The plan is refused as a whole. Reading it without its shift would pass on something
        // other than what was sent.
        QCOMPARE(core::ChangePlan::fromValue(Value(badShift)), std::nullopt);

        using Result = core::UndoneFile::Result;
        // One file for each result used here, with and without a message, so that a mix-up between
        // results would show.
        const core::UndoReport report{"b1",
                                      "u1",
                                      {{"/a.mov", Result::Restored, {}},
                                       {"/b.mov", Result::Unchanged, "Already."},
                                       {"/c.mov", Result::Refused, "Replaced."},
                                       {"/d.mov", Result::Failed, "Read-only."}},
                                      {"A damaged line."}};
        QCOMPARE(core::UndoReport::fromValue(report.toValue()), report);
    }

    void changeArgumentsInAnotherShapeAreRefused_data() {
        QTest::addColumn<Value>("arguments");
        // Starts from a map that is valid by itself, so a refusal can only come from the added
        // key. The key is appended, so pass one that the map does not have yet.
        const auto with = [](const char* key, const Value& value) {
            ValueMap map{{"filePath", "/a.mov"}, {"newDate", "2024-05-01T09:30:00Z"}};
            map.emplace_back(key, value);
            return Value(map);
        };
        QTest::newRow("no map") << Value("/a.mov");
        QTest::newRow("no date") << Value(ValueMap{{"filePath", "/a.mov"}});
        // A number is not turned into the text "7".
        QTest::newRow("a path that is no text")
            << Value(ValueMap{{"filePath", 7}, {"newDate", "2024-05-01T09:30:00Z"}});
        // A key that is present with null is not the same as an absent key, which is accepted.
        QTest::newRow("an identity that is null") << with("expectedIdentity", Value());
        QTest::newRow("an identity that is no text") << with("expectedIdentity", 12);
        QTest::newRow("an empty batch id") << with("batchId", "");
        // Ids such as "b1" and "20240501-093000-abcdef" are accepted above; one with dots and a
        // slash, which could point to another folder if used in a path, is not.
        QTest::newRow("a batch id that is a path") << with("batchId", "../journal");
    }
    void changeArgumentsInAnotherShapeAreRefused() {
        QFETCH(Value, arguments);
        QCOMPARE(core::ChangeRequest::fromValue(arguments), std::nullopt);
    }

    // No arguments at all undo the newest batch; arguments that are no map undo nothing.
    void undoArguments() {
        QCOMPARE(core::UndoRequest::fromValue(Value()), std::optional(core::UndoRequest{}));
        QCOMPARE(core::UndoRequest::fromValue(Value(ValueMap{})),
                 std::optional(core::UndoRequest{}));
        // An empty list holds nothing either, but it must not pass for an empty map.
        QCOMPARE(core::UndoRequest::fromValue(Value(ValueList{})), std::nullopt);
        // An id of the wrong type must not be treated as no id, since that would undo the newest
        // batch instead of the one meant.
        QCOMPARE(core::UndoRequest::fromValue(Value(ValueMap{{"batchId", 3}})), std::nullopt);
    }

    void repliesInAnotherShapeFail_data() {
        QTest::addColumn<Value>("reply");
        QTest::newRow("no map") << Value("surprise");
        QTest::newRow("metadata that is no list") << Value(ValueMap{{"metadata", "nope"}});
        QTest::newRow("a creation date that is no text")
            << Value(ValueMap{{"metadata", ValueList{}}, {"creationDateFs", 5}});
        QTest::newRow("a header date that is no text")
            << Value(ValueMap{{"metadata", ValueList{}}, {"movieHeaderCreationDate", true}});
    }
    void repliesInAnotherShapeFail() {
        QFETCH(Value, reply);
        // A reply throws where a request gives an empty optional, and another type of exception
        // would fail the test as well.
        QVERIFY_THROWS_EXCEPTION(engine::Failure, core::MovieReply::fromValue(reply));
    }

    // What the service keeps of a part in a form it may not have: nothing, rather than a guess.
    void partsInAnotherFormAreLeftOut() {
        // Here the outer shape is right and only single parts are not, so the reply is read and
        // those parts are dropped, where a wrong type for the whole metadata field throws.
        const core::MovieReply reply = core::MovieReply::fromValue(Value(ValueMap{
            {"metadata", ValueList{"not a map", ValueMap{{"format", "f"}}}},
            {"canStoreCreationDate", "true"},
            {"fileIdentity", 7},
            {"limits", ValueList{"A limit.", 3}},
            {"evidence", ValueList{ValueMap{{"source", "gpsTime"}, {"text", 7}}, "not a map",
                                   ValueMap{{"source", "a kind not known here"}, {"text", "2"}},
                                   ValueMap{{"source", "movieDuration"}, {"text", "1.000"}}}}}));
        // The text is dropped, but the map that has only a format is kept.
        QCOMPARE(reply.metadata.size(), 1);
        // Three of the four entries go: one with a number as text, one that is no map and one of
        // an unknown kind. An unknown kind does not spoil the entries beside it.
        QCOMPARE(reply.evidence,
                 (QList<core::EvidenceEntry>{{core::EvidenceKind::MovieDuration, "1.000"}}));
        // The text "true" is not the boolean, so the answer is unknown rather than yes.
        QCOMPARE(reply.canStoreCreationDate, std::nullopt);
        QCOMPARE(reply.fileIdentity, std::nullopt);
        QCOMPARE(reply.limits, QStringList{"A limit."});
        // An empty map is no batch list and no undo report; taking it for one would look like a
        // history or an undo with nothing in it.
        QVERIFY_THROWS_EXCEPTION(engine::Failure, core::BatchList::fromValue(Value(ValueMap{})));
        QVERIFY_THROWS_EXCEPTION(engine::Failure, core::UndoReport::fromValue(Value(ValueMap{})));
    }
};

// Runs without a display, and the moc include below belongs to the Q_OBJECT class defined in this
// source.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
