/*
 * Turns the requests, plans and answers of the program into engine::Value maps and back, one
 * toValue() and fromValue() pair for each message. The two directions rely on the same key texts,
 * and a value left out on writing is one that reading fills with the same default. Requests are
 * read strictly: a wrong type makes the whole request nothing. Answers are read more gently: most
 * values of a wrong type are dropped or given a default, and engine::Failure is thrown only where
 * the answer, a main list or a date text has the wrong shape. The small lookup helpers at the top
 * carry these differences.
 */
#include "core/messages.h"

#include "core/batch.h"
#include "core/date_time.h"
#include "core/protocol.h"
#include "engine/failure.h"

#include <array>
#include <utility>

namespace dalvane::core {

namespace {

// The keys, made once: a key made from a Latin-1 constant costs an allocation each time, several
// per movie read.
struct Keys {
    // Of the arguments.
    QString filePath{QStringLiteral("filePath")};
    QString newDate{QStringLiteral("newDate")};
    QString expectedIdentity{QStringLiteral("expectedIdentity")};
    QString batchId{QStringLiteral("batchId")};
    QString changes{QStringLiteral("changes")};
    QString modificationTime{QStringLiteral("modificationTime")};
    QString setCreationDate{QStringLiteral("setCreationDate")};
    QString setModificationTime{QStringLiteral("setModificationTime")};
    QString movieHeader{QStringLiteral("movieHeader")};
    QString setMovieHeader{QStringLiteral("setMovieHeader")};
    QString needsUndo{QStringLiteral("needsUndo")};
    // Of a plan, and of a batch in the journal's answer: its shift's text form.
    QString shift{protocol::key::shift};
    // Of a movie's reply.
    QString metadata{QStringLiteral("metadata")};
    QString creationDateFs{QStringLiteral("creationDateFs")};
    QString creationDateOverShare{QStringLiteral("creationDateOverShare")};
    QString movieHeaderCreationDate{QStringLiteral("movieHeaderCreationDate")};
    QString limits{protocol::key::limits};
    QString canStoreCreationDate{protocol::key::canStoreCreationDate};
    QString cannotStoreReason{protocol::key::cannotStoreReason};
    QString fileIdentity{protocol::key::fileIdentity};
    QString unreadableReason{protocol::key::unreadableReason};
    QString notAMovie{QStringLiteral("notAMovie")};
    QString modificationDateFs{QStringLiteral("modificationDateFs")};
    QString canSetModificationTime{protocol::key::canSetModificationTime};
    QString cannotSetModificationTimeReason{QStringLiteral("cannotSetModificationTimeReason")};
    QString creationDateFailure{QStringLiteral("creationDateFailure")};
    QString modificationTimeFailure{QStringLiteral("modificationTimeFailure")};
    QString evidence{protocol::key::evidence};
    QString withEvidence{QStringLiteral("withEvidence")};
    QString source{QStringLiteral("source")};
    QString text{QStringLiteral("text")};
    QString unread{QStringLiteral("unread")};
    // Of the dates in a movie's header.
    QString headerDates{QStringLiteral("headerDates")};
    QString movieHeaderFailure{QStringLiteral("movieHeaderFailure")};
    QString times{QStringLiteral("times")};
    QString texts{QStringLiteral("texts")};
    QString box{QStringLiteral("box")};
    QString time{QStringLiteral("time")};
    QString moment{QStringLiteral("moment")};
    QString leftReason{QStringLiteral("leftReason")};
    QString cannotWriteReason{QStringLiteral("cannotWriteReason")};
    // Of a metadata entry.
    QString format{QStringLiteral("format")};
    QString commonKey{QStringLiteral("commonKey")};
    QString identifier{QStringLiteral("identifier")};
    QString value{QStringLiteral("value")};
    // Of the journal's answers; "batchId" and "filePath" as above.
    QString batches{QStringLiteral("batches")};
    QString warnings{QStringLiteral("warnings")};
    QString startedAt{QStringLiteral("startedAt")};
    QString fileCount{QStringLiteral("fileCount")};
    QString changedCount{QStringLiteral("changedCount")};
    QString interruptedCount{QStringLiteral("interruptedCount")};
    QString undone{QStringLiteral("undone")};
    QString undoneCount{QStringLiteral("undoneCount")};
    QString undoOf{QStringLiteral("undoOf")};
    QString undoBatchId{QStringLiteral("undoBatchId")};
    QString paths{QStringLiteral("paths")};
    QString files{QStringLiteral("files")};
    QString result{QStringLiteral("result")};
    QString reason{QStringLiteral("reason")};
};

// The static local is built at the first call, which C++ makes safe when several threads arrive
// together, and it is const afterwards. References to it can therefore be held through a whole
// conversion.
const Keys& keys() {
    static const Keys made;
    return made;
}

// What undo did with a file, as the answer names it.
struct ResultName {
    UndoneFile::Result result;
    QLatin1String name;
};
// Read in both directions, by UndoReport::toValue() and UndoReport::fromValue(). Failed must stay
// the last row, because toValue() takes the last name as its fallback for a result that has no
// row.
constexpr ResultName resultNames[] = {
    {UndoneFile::Result::Restored, QLatin1String("restored")},
    {UndoneFile::Result::Unchanged, QLatin1String("unchanged")},
    {UndoneFile::Result::Refused, QLatin1String("refused")},
    {UndoneFile::Result::Failed, QLatin1String("failed")},
};

// A value as text, as a QVariant holding it would give it.
QString textOfValue(const engine::Value& value) {
    // Text is returned directly; only other kinds take the way through QVariant, so that a number
    // in a metadata entry still becomes readable text.
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// The value under `key`; nullptr when it is absent or null.
const engine::Value* present(const engine::Value& map, const QString& key) {
    const engine::Value* value = map.find(key);
    return value == nullptr || value->isNull() ? nullptr : value;
}

// The most forgiving of the text lookups: a value of another kind is converted, where textIfText()
// drops it and requiredText() throws. MetadataEntry::fromValue() uses it, as a movie's metadata
// may hold numbers as well as texts.
std::optional<QString> anyText(const engine::Value& map, const QString& key) {
    const engine::Value* value = present(map, key);
    return value == nullptr ? std::nullopt : std::optional(textOfValue(*value));
}

// The text under `key` when there is one; nothing when there is something else.
std::optional<QString> textIfText(const engine::Value& map, const QString& key) {
    // A null value needs no check of its own here: it is not a string, so it gives nothing, just
    // as an absent key does.
    const engine::Value* value = map.find(key);
    return value != nullptr && value->isString() ? std::optional(value->toString()) : std::nullopt;
}

// The text under `key` when there is one; throws when there is something else.
std::optional<QString> requiredText(const engine::Value& map, const QString& key,
                                    const QString& wrongShape) {
    // Looking up through present() makes null count as absent, so only a real value of another
    // kind throws. The failure's message is `wrongShape` followed by that value as text, which is
    // why the callers' phrases end in a colon and a space.
    const engine::Value* value = present(map, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->isString()) {
        throw engine::Failure(wrongShape + value->toText());
    }
    return value->toString();
}

// An absent count and one that is not an integer both read as 0, so a caller cannot tell them from
// a true zero.
int countOf(const engine::Value& map, const QString& key) {
    const engine::Value* value = map.find(key);
    return value != nullptr && value->isInt() ? static_cast<int>(value->toInt()) : 0;
}

// Takes the pointer straight from find(), so an absent key gives an empty list. Items that are not
// texts are skipped and the rest keep their order: "a", 5, "b" gives "a", "b".
QStringList textList(const engine::Value* value) {
    QStringList texts;
    if (value != nullptr && value->isList()) {
        for (const engine::Value& item : value->toList()) {
            if (item.isString()) {
                texts << item.toString();
            }
        }
    }
    return texts;
}

// The counterpart of textList(): an empty list of texts gives an empty list value, so leaving the
// key out altogether is up to the caller, as MovieReply::toValue() does for its limits.
engine::ValueList valueList(const QStringList& texts) {
    engine::ValueList list;
    list.reserve(std::size_t(texts.size()));
    for (const QString& text : texts) {
        list.emplace_back(text);
    }
    return list;
}

// The list under `key`; throws, naming what was missing, when there is none.
const engine::ValueList& requiredList(const engine::Value& reply, const QString& key,
                                      const QString& missing) {
    // The list is returned by reference, not copied, so `reply` must outlive every use of the
    // result. Null is not a list and throws like an absent key; an empty list is accepted.
    const engine::Value* list = reply.find(key);
    if (list == nullptr || !list->isList()) {
        throw engine::Failure(missing + reply.toText());
    }
    return list->toList();
}

// An optional argument that must be a text when it is there: nothing when absent, and no value at
// all (the outer nothing) when it is something else.
std::optional<std::optional<QString>> optionalText(const engine::Value& arguments,
                                                   const QString& key) {
    // Uses find() and not present(), so an explicit null is refused as a wrong type instead of
    // passing for absent. The three outcomes are: no key gives an outer value holding nothing,
    // "abc" gives both levels, and 5 gives no outer value. Callers must test the outer level
    // before they look at the inner one.
    const engine::Value* value = arguments.find(key);
    if (value == nullptr) {
        return std::optional<QString>();
    }
    if (!value->isString()) {
        return std::nullopt;
    }
    return std::optional(value->toString());
}

// An optional flag: `absent` when it is not there, and no value at all when it is something else.
std::optional<bool> optionalFlag(const engine::Value& arguments, const QString& key, bool absent) {
    // As in optionalText(), an explicit null is refused and does not stand for `absent`. The
    // result must be tested for having a value before the flag itself is read, since a given false
    // is a good answer.
    const engine::Value* value = arguments.find(key);
    if (value == nullptr) {
        return absent;
    }
    return value->isBool() ? std::optional(value->toBool()) : std::nullopt;
}

// The flag under `key` when it is one; nothing when it is absent or something else.
std::optional<bool> flagIfFlag(const engine::Value& map, const QString& key) {
    // Differs from optionalFlag() in that a wrong type is not told apart from an absent key. That
    // suits answers, where such a value is simply ignored, but not requests, which have to be
    // refused.
    const engine::Value* value = map.find(key);
    return value != nullptr && value->isBool() ? std::optional(value->toBool()) : std::nullopt;
}

// An optional batch id: like optionalText, and it must have the form of one.
std::optional<std::optional<QString>> optionalBatchId(const engine::Value& arguments) {
    // The checks go from the outside in: the argument was acceptable, it was there, and only then
    // its form. An absent id therefore passes as an inner nothing, and a text that isBatchId()
    // rejects turns into no value at all, like an id that is not a text.
    auto batchId = optionalText(arguments, keys().batchId);
    if (batchId && *batchId && !isBatchId(**batchId)) {
        return std::nullopt;
    }
    return batchId;
}

// The `times` and `texts` lists are written even when empty, while the optional parts are left out
// when they hold nothing. headerDatesOf() turns each missing part back into an empty text or an
// invalid moment.
engine::Value headerDatesValue(const HeaderDates& dates) {
    const Keys& k = keys();
    engine::ValueList times;
    for (const HeaderDates::Time& time : dates.times) {
        times.push_back(
            engine::ValueMap{{k.box, time.box}, {k.time, formatInternetDateTime(time.time)}});
    }
    engine::ValueList texts;
    for (const HeaderDates::Text& text : dates.texts) {
        engine::ValueMap item{{k.identifier, text.identifier}, {k.text, text.text}};
        // An invalid moment is expressed by leaving out the key, so the other side never has to
        // parse a text that names no date.
        if (text.moment.isValid()) {
            item.emplace_back(k.moment, formatInternetDateTime(text.moment));
        }
        if (!text.leftReason.isEmpty()) {
            item.emplace_back(k.leftReason, text.leftReason);
        }
        texts.push_back(std::move(item));
    }
    engine::ValueMap value{{k.times, std::move(times)}, {k.texts, std::move(texts)}};
    if (!dates.cannotWriteReason.isEmpty()) {
        value.emplace_back(k.cannotWriteReason, dates.cannotWriteReason);
    }
    return value;
}

// Each time or text in no form it may have is left out.
HeaderDates headerDatesOf(const engine::Value& value) {
    const Keys& k = keys();
    HeaderDates dates;
    // Joins the two ways of having no moment: an absent text and one that does not parse in the
    // Internet form both become an invalid QDateTime. The callers then need to test isValid()
    // only.
    const auto instant = [](const std::optional<QString>& text) {
        return text ? parseDateTime(*text, DateTimeForm::Internet).value_or(QDateTime())
                    : QDateTime();
    };
    if (const engine::Value* times = value.find(k.times); times != nullptr && times->isList()) {
        for (const engine::Value& item : times->toList()) {
            const std::optional<QString> box =
                item.isMap() ? textIfText(item, k.box) : std::nullopt;
            const QDateTime time = item.isMap() ? instant(textIfText(item, k.time)) : QDateTime();
            // A time is useful only with both its box and a valid moment, so one bad entry is
            // dropped and the others are kept. This matters to HeaderDates::holds(), where an
            // invalid time in the list would make every answer false.
            if (box && time.isValid()) {
                dates.times.append({*box, time});
            }
        }
    }
    if (const engine::Value* texts = value.find(k.texts); texts != nullptr && texts->isList()) {
        for (const engine::Value& item : texts->toList()) {
            const std::optional<QString> identifier =
                item.isMap() ? textIfText(item, k.identifier) : std::nullopt;
            const std::optional<QString> text =
                item.isMap() ? textIfText(item, k.text) : std::nullopt;
            // Unlike a time, a text is kept without a valid moment, since its form may name none.
            // Only the identifier and the text itself are needed. Both are read from maps only, so
            // `item` is known to be a map in the two lookups that follow.
            if (identifier && text) {
                dates.texts.append({*identifier, *text, instant(textIfText(item, k.moment)),
                                    textIfText(item, k.leftReason).value_or(QString())});
            }
        }
    }
    dates.cannotWriteReason = textIfText(value, k.cannotWriteReason).value_or(QString());
    return dates;
}

} // namespace

// Only the format is written in every case. Each other part is left out when absent, so that an
// empty text and no text remain different after a round trip.
engine::Value MetadataEntry::toValue() const {
    const Keys& k = keys();
    engine::ValueMap entry{{k.format, format}};
    if (commonKey) {
        entry.emplace_back(k.commonKey, *commonKey);
    }
    if (identifier) {
        entry.emplace_back(k.identifier, *identifier);
    }
    if (value) {
        entry.emplace_back(k.value, *value);
    }
    return entry;
}

MetadataEntry MetadataEntry::fromValue(const engine::Value& map) {
    const Keys& k = keys();
    // The parts are given by position and must follow the order of MetadataEntry's members: the
    // last three have the same type, so a swap would still compile. A missing format becomes an
    // empty text, while the other three stay absent.
    return {anyText(map, k.format).value_or(QString()), anyText(map, k.commonKey),
            anyText(map, k.identifier), anyText(map, k.value)};
}

namespace {

// The size must equal the number of rows. A larger one would leave default pairs at the end with
// an empty name, which evidenceKindNamed() would match to an empty source; a smaller one does not
// compile. A new kind needs its row here to be written and read by name.
constexpr std::array<std::pair<EvidenceKind, QLatin1String>, 11> evidenceNames{{
    {EvidenceKind::MovieDuration, protocol::evidence::movieDuration},
    {EvidenceKind::MovieHeaderModified, protocol::evidence::movieHeaderModified},
    {EvidenceKind::XmpCreateDate, protocol::evidence::xmpCreateDate},
    {EvidenceKind::XmpDateCreated, protocol::evidence::xmpDateCreated},
    {EvidenceKind::XmpDateTimeOriginal, protocol::evidence::xmpDateTimeOriginal},
    {EvidenceKind::XmpPacket, protocol::evidence::xmpPacket},
    {EvidenceKind::GoProTimeZone, protocol::evidence::goProTimeZone},
    {EvidenceKind::GpsTime, protocol::evidence::gpsTime},
    {EvidenceKind::SonyCreationDate, protocol::evidence::sonyCreationDate},
    {EvidenceKind::SonyTimeZone, protocol::evidence::sonyTimeZone},
    {EvidenceKind::TakeoutTakenTime, protocol::evidence::takeoutTakenTime},
}};

} // namespace

// A kind without a row gives an empty name and no error, and MovieReply::toValue() would write
// that as the entry's source.
QLatin1String evidenceName(EvidenceKind kind) {
    for (const auto& [known, name] : evidenceNames) {
        if (known == kind) {
            return name;
        }
    }
    return {};
}

// The whole name must match, upper and lower case included. Nothing is returned for an unknown
// name, which lets MovieReply::fromValue() leave out that piece of evidence and keep the rest of
// the reply.
std::optional<EvidenceKind> evidenceKindNamed(QStringView name) {
    for (const auto& [kind, known] : evidenceNames) {
        if (name == known) {
            return kind;
        }
    }
    return std::nullopt;
}

engine::Value MovieReply::toValue() const {
    const Keys& k = keys();
    engine::ValueList entries;
    entries.reserve(std::size_t(metadata.size()));
    for (const MetadataEntry& entry : metadata) {
        entries.push_back(entry.toValue());
    }
    // The metadata and the creation date are the two parts written whatever they hold, even an
    // empty list or an empty text. Everything added below is left out when there is nothing to
    // say.
    engine::ValueMap reply{{k.metadata, std::move(entries)}, {k.creationDateFs, creationDateFs}};
    if (creationDateOverShare) {
        reply.emplace_back(k.creationDateOverShare, true);
    }
    if (movieHeaderCreationDate) {
        reply.emplace_back(k.movieHeaderCreationDate, *movieHeaderCreationDate);
    }
    if (!limits.isEmpty()) {
        reply.emplace_back(k.limits, valueList(limits));
    }
    // Tests whether there is an answer, not whether the answer is yes: false has to be written,
    // because a missing key means that the host did not say. The plain flags, such as
    // creationDateOverShare and notAMovie, are written only when true, since their absence reads
    // as false.
    if (canStoreCreationDate) {
        reply.emplace_back(k.canStoreCreationDate, *canStoreCreationDate);
    }
    if (cannotStoreReason) {
        reply.emplace_back(k.cannotStoreReason, *cannotStoreReason);
    }
    if (fileIdentity) {
        reply.emplace_back(k.fileIdentity, *fileIdentity);
    }
    if (notAMovie) {
        reply.emplace_back(k.notAMovie, true);
    }
    if (unreadableReason) {
        reply.emplace_back(k.unreadableReason, *unreadableReason);
    }
    // Captures `reply` by reference and appends to it, so each call adds its entry at that point.
    // A text that is present but empty is still written, which keeps it distinct from an absent
    // one.
    const auto addText = [&reply](const QString& key, const std::optional<QString>& text) {
        if (text) {
            reply.emplace_back(key, *text);
        }
    };
    addText(k.modificationDateFs, modificationDateFs);
    if (canSetModificationTime) {
        reply.emplace_back(k.canSetModificationTime, *canSetModificationTime);
    }
    addText(k.cannotSetModificationTimeReason, cannotSetModificationTimeReason);
    addText(k.creationDateFailure, creationDateFailure);
    addText(k.modificationTimeFailure, modificationTimeFailure);
    // No evidence and an empty list mean the same to fromValue(), so the key is left out when
    // there is nothing to list.
    if (!evidence.isEmpty()) {
        engine::ValueList found;
        found.reserve(std::size_t(evidence.size()));
        for (const EvidenceEntry& entry : evidence) {
            engine::ValueMap item{{k.source, QString(evidenceName(entry.kind))},
                                  {k.text, entry.text}};
            if (entry.unread) {
                item.emplace_back(k.unread, true);
            }
            found.push_back(std::move(item));
        }
        reply.emplace_back(k.evidence, std::move(found));
    }
    if (headerDates) {
        reply.emplace_back(k.headerDates, headerDatesValue(*headerDates));
    }
    addText(k.movieHeaderFailure, movieHeaderFailure);
    return reply;
}

MovieReply MovieReply::fromValue(const engine::Value& value) {
    const Keys& k = keys();
    MovieReply reply;
    // A null answer is accepted as a reply without any content and gives the default one. Anything
    // else that is not a map throws, with the value in the message.
    if (value.isNull()) {
        return reply;
    }
    if (!value.isMap()) {
        throw engine::Failure(QStringLiteral("The answer is not a map: ") + value.toText());
    }
    // Null metadata counts as absent, as present() treats both alike. A value that is not a list
    // throws, but inside a list an item that is not a map is merely skipped.
    if (const engine::Value* metadata = present(value, k.metadata)) {
        if (!metadata->isList()) {
            throw engine::Failure(QStringLiteral("The metadata is not a list: ") +
                                  metadata->toText());
        }
        reply.metadata.reserve(static_cast<qsizetype>(metadata->toList().size()));
        for (const engine::Value& item : metadata->toList()) {
            if (item.isMap()) {
                reply.metadata << MetadataEntry::fromValue(item);
            }
        }
    }
    // A date of the wrong type throws here, as it does for the movie header's date and the
    // modification time below. Dropped in silence, it would look like a file that has no such
    // date. An absent creation date becomes an empty text.
    reply.creationDateFs =
        requiredText(value, k.creationDateFs, QStringLiteral("The creation date is not a text: "))
            .value_or(QString());
    reply.creationDateOverShare = flagIfFlag(value, k.creationDateOverShare).value_or(false);
    reply.movieHeaderCreationDate =
        requiredText(value, k.movieHeaderCreationDate,
                     QStringLiteral("The movie header's date is not a text: "));
    reply.limits = textList(value.find(k.limits));
    // What the host says of the volume is kept only in the form it is meant to have.
    const engine::Value* canStore = value.find(k.canStoreCreationDate);
    if (canStore != nullptr && canStore->isBool()) {
        reply.canStoreCreationDate = canStore->toBool();
    }
    reply.cannotStoreReason = textIfText(value, k.cannotStoreReason);
    reply.fileIdentity = textIfText(value, k.fileIdentity);
    reply.unreadableReason = textIfText(value, k.unreadableReason);
    reply.notAMovie = flagIfFlag(value, k.notAMovie).value_or(false);
    // Stays optional, unlike the creation date above, so that a modification time answered as an
    // empty text can be told from one that was not in the answer at all.
    reply.modificationDateFs = requiredText(
        value, k.modificationDateFs, QStringLiteral("The modification time is not a text: "));
    reply.canSetModificationTime = flagIfFlag(value, k.canSetModificationTime);
    reply.cannotSetModificationTimeReason = textIfText(value, k.cannotSetModificationTimeReason);
    reply.creationDateFailure = textIfText(value, k.creationDateFailure);
    reply.modificationTimeFailure = textIfText(value, k.modificationTimeFailure);
    if (const engine::Value* evidence = value.find(k.evidence);
        evidence != nullptr && evidence->isList()) {
        reply.evidence.reserve(static_cast<qsizetype>(evidence->toList().size()));
        for (const engine::Value& item : evidence->toList()) {
            const std::optional<QString> source =
                item.isMap() ? textIfText(item, k.source) : std::nullopt;
            const std::optional<QString> text =
                item.isMap() ? textIfText(item, k.text) : std::nullopt;
            // A kind this side does not know says nothing it could weigh.
            const std::optional<EvidenceKind> kind =
                source ? evidenceKindNamed(*source) : std::nullopt;
            // Both parts must be usable for the entry to count. An entry without a text, or with a
            // source outside evidenceNames, is left out and the remaining ones are still read.
            if (kind && text) {
                reply.evidence << EvidenceEntry{*kind, *text,
                                                flagIfFlag(item, k.unread).value_or(false)};
            }
        }
    }
    if (const engine::Value* header = value.find(k.headerDates);
        header != nullptr && header->isMap()) {
        reply.headerDates = headerDatesOf(*header);
    }
    reply.movieHeaderFailure = textIfText(value, k.movieHeaderFailure);
    return reply;
}

// Each flag is written only when true, which matches the default of false in fromValue(). A plain
// read therefore sends the file path alone.
engine::Value ReadRequest::toValue() const {
    engine::ValueMap arguments{{keys().filePath, filePath}};
    if (modificationTime) {
        arguments.emplace_back(keys().modificationTime, true);
    }
    if (withEvidence) {
        arguments.emplace_back(keys().withEvidence, true);
    }
    if (movieHeader) {
        arguments.emplace_back(keys().movieHeader, true);
    }
    return arguments;
}

std::optional<ReadRequest> ReadRequest::fromValue(const engine::Value& arguments) {
    // Checked first, since the lookups below go by text keys. Keys that the request does not know
    // are not looked at and do not cause a refusal.
    if (!arguments.isStringKeyedMap()) {
        return std::nullopt;
    }
    const std::optional<QString> filePath = textIfText(arguments, keys().filePath);
    const std::optional<bool> modificationTime =
        optionalFlag(arguments, keys().modificationTime, false);
    const std::optional<bool> withEvidence = optionalFlag(arguments, keys().withEvidence, false);
    const std::optional<bool> movieHeader = optionalFlag(arguments, keys().movieHeader, false);
    // These tests ask whether each argument was readable, not whether a flag is set.
    // `withEvidence` given as false passes, but given as the text "true" it has no value here and
    // the whole request is refused.
    if (!filePath || !modificationTime || !withEvidence || !movieHeader) {
        return std::nullopt;
    }
    return ReadRequest{*filePath, *modificationTime, *withEvidence, *movieHeader};
}

engine::Value ChangeRequest::toValue() const {
    const Keys& k = keys();
    engine::ValueMap arguments{{k.filePath, filePath}, {k.newDate, newDate}};
    if (expectedIdentity) {
        arguments.emplace_back(k.expectedIdentity, *expectedIdentity);
    }
    if (batchId) {
        arguments.emplace_back(k.batchId, *batchId);
    }
    // Setting the creation date is the default, so this key is written only to turn it off, while
    // the two flags below are written only to turn their targets on. The defaults in fromValue()
    // must stay in step with this, or a left-out key would change what the request asks for.
    if (!setsCreationDate) {
        arguments.emplace_back(k.setCreationDate, false);
    }
    if (setsModificationTime) {
        arguments.emplace_back(k.setModificationTime, true);
    }
    if (setsMovieHeader) {
        arguments.emplace_back(k.setMovieHeader, true);
    }
    return arguments;
}

std::optional<ChangeRequest> ChangeRequest::fromValue(const engine::Value& arguments) {
    const Keys& k = keys();
    if (!arguments.isStringKeyedMap()) {
        return std::nullopt;
    }
    const std::optional<QString> filePath = textIfText(arguments, k.filePath);
    const std::optional<QString> newDate = textIfText(arguments, k.newDate);
    // An identity of the wrong type refuses the request. Were it dropped instead, the change would
    // go ahead without the check that it is still the same file.
    const auto expectedIdentity = optionalText(arguments, k.expectedIdentity);
    const auto batchId = optionalBatchId(arguments);
    const std::optional<bool> setsCreationDate = optionalFlag(arguments, k.setCreationDate, true);
    const std::optional<bool> setsModificationTime =
        optionalFlag(arguments, k.setModificationTime, false);
    const std::optional<bool> setsMovieHeader = optionalFlag(arguments, k.setMovieHeader, false);
    // The last condition demands at least one target. With setCreationDate false and neither other
    // flag given, the three are false, false and false, and the request is refused because it
    // would change nothing. With no flags at all they are true, false and false, and it passes.
    if (!filePath || !newDate || !expectedIdentity || !batchId || !setsCreationDate ||
        !setsModificationTime || !setsMovieHeader ||
        !(*setsCreationDate || *setsModificationTime || *setsMovieHeader)) {
        return std::nullopt;
    }
    // Each dereference removes the outer level only, so expectedIdentity and batchId arrive as
    // optionals that may still be empty.
    return ChangeRequest{*filePath,       *newDate,          *expectedIdentity,
                         *batchId,        *setsCreationDate, *setsModificationTime,
                         *setsMovieHeader};
}

engine::Value ChangePlan::toValue() const {
    engine::ValueList list;
    list.reserve(std::size_t(changes.size()));
    // Each change is written without a batch id of its own, because fromValue() refuses a plan in
    // which a change carries one. The id of the plan stands for all of them.
    for (const ChangeRequest& change : changes) {
        list.push_back(
            ChangeRequest{change.filePath, change.newDate, change.expectedIdentity, {}}.toValue());
    }
    engine::ValueMap arguments{{keys().batchId, batchId}, {keys().changes, std::move(list)}};
    if (shift) {
        arguments.emplace_back(keys().shift, shift->text());
    }
    return arguments;
}

std::optional<ChangePlan> ChangePlan::fromValue(const engine::Value& arguments) {
    if (!arguments.isStringKeyedMap()) {
        return std::nullopt;
    }
    const auto batchId = optionalBatchId(arguments);
    const engine::Value* list = arguments.find(keys().changes);
    // Here the batch id is required, although optionalBatchId() allows it to be absent: the second
    // test refuses an id that was not given. An empty list of changes is accepted.
    if (!batchId || !*batchId || list == nullptr || !list->isList()) {
        return std::nullopt;
    }
    ChangePlan plan{**batchId, {}, std::nullopt};
    // A plan without this key has no shift, but a key that is there must hold a text that
    // ClockShift::fromText() can read. Ignoring an unreadable shift would let a plan through that
    // says less than its sender meant.
    if (const engine::Value* shift = arguments.find(keys().shift)) {
        plan.shift = shift->isString() ? ClockShift::fromText(shift->toString()) : std::nullopt;
        if (!plan.shift) {
            return std::nullopt;
        }
    }
    for (const engine::Value& item : list->toList()) {
        std::optional<ChangeRequest> change = ChangeRequest::fromValue(item);
        // One unusable change refuses the whole plan, so that a caller never gets a plan with some
        // of its changes silently missing.
        if (!change || change->batchId) {
            return std::nullopt;
        }
        plan.changes.append(*std::move(change));
    }
    return plan;
}

engine::Value UndoRequest::toValue() const {
    engine::ValueMap arguments;
    if (batchId) {
        arguments.emplace_back(keys().batchId, *batchId);
    }
    return arguments;
}

std::optional<UndoRequest> UndoRequest::fromValue(const engine::Value& arguments) {
    // No arguments at all is a valid request and means the same as an empty map: an undo that
    // names no batch.
    if (arguments.isNull()) {
        return UndoRequest{};
    }
    if (!arguments.isStringKeyedMap()) {
        return std::nullopt;
    }
    const auto batchId = optionalBatchId(arguments);
    // The test is on the outer level only. An absent id gives a request without one, while an id
    // of the wrong type or form gives no request, so a mistyped id cannot pass for an undo that
    // names no batch.
    return batchId ? std::optional(UndoRequest{*batchId}) : std::nullopt;
}

engine::Value BatchList::toValue() const {
    const Keys& k = keys();
    engine::ValueList list;
    list.reserve(std::size_t(batches.size()));
    for (const BatchSummary& batch : batches) {
        // The counts and the two undo flags are written in every case, zero and false included.
        // The entries added afterwards depend on the batch, and the target flags follow the same
        // defaults as in ChangeRequest::toValue().
        engine::ValueMap entry{{k.batchId, batch.id},
                               {k.startedAt, formatInternetDateTime(batch.startedAt)},
                               {k.fileCount, batch.fileCount},
                               {k.changedCount, batch.changedCount},
                               {k.interruptedCount, batch.interruptedCount},
                               {k.undone, batch.undone},
                               {k.undoneCount, batch.undoneCount},
                               {k.needsUndo, batch.needsUndo}};
        if (!batch.undoOf.isEmpty()) {
            entry.emplace_back(k.undoOf, batch.undoOf);
        }
        if (batch.shift) {
            entry.emplace_back(k.shift, batch.shift->text());
        }
        entry.emplace_back(k.paths, valueList(batch.paths));
        if (!batch.setsCreationDate) {
            entry.emplace_back(k.setCreationDate, false);
        }
        if (batch.setsModificationTime) {
            entry.emplace_back(k.setModificationTime, true);
        }
        if (batch.setsMovieHeader) {
            entry.emplace_back(k.setMovieHeader, true);
        }
        list.emplace_back(std::move(entry));
    }
    return engine::ValueMap{{k.batches, std::move(list)}, {k.warnings, valueList(warnings)}};
}

BatchList BatchList::fromValue(const engine::Value& value) {
    const Keys& k = keys();
    BatchList list;
    // Only a missing list of batches throws. Within a batch, a missing or wrong value falls back
    // to an empty text, a zero, an invalid date or the flag's default, so one odd batch does not
    // hide the others.
    for (const engine::Value& batch :
         requiredList(value, k.batches, QStringLiteral("The answer holds no list of batches: "))) {
        const engine::Value* undone = batch.find(k.undone);
        // The values are given by position and must follow the order of BatchSummary's members.
        // Neighbouring counts share a type, as do the flags at the end, so two swapped lines would
        // compile and mix up their meanings.
        list.batches.append(BatchSummary{
            textIfText(batch, k.batchId).value_or(QString()),
            parseDateTime(textIfText(batch, k.startedAt).value_or(QString()),
                          DateTimeForm::Internet)
                .value_or(QDateTime()),
            countOf(batch, k.fileCount), countOf(batch, k.changedCount),
            countOf(batch, k.interruptedCount),
            undone != nullptr && undone->isBool() && undone->toBool(),
            textIfText(batch, k.undoOf).value_or(QString()), countOf(batch, k.undoneCount),
            ClockShift::fromText(textIfText(batch, k.shift).value_or(QString())),
            textList(batch.find(k.paths)),
            optionalFlag(batch, k.setCreationDate, true).value_or(true),
            optionalFlag(batch, k.setModificationTime, false).value_or(false),
            optionalFlag(batch, k.setMovieHeader, false).value_or(false),
            optionalFlag(batch, k.needsUndo, false).value_or(false)});
    }
    // Warnings are optional in the answer: without the key, or with something other than a list,
    // there are simply none.
    list.warnings = textList(value.find(k.warnings));
    return list;
}

engine::Value UndoReport::toValue() const {
    const Keys& k = keys();
    engine::ValueList list;
    list.reserve(std::size_t(files.size()));
    for (const UndoneFile& file : files) {
        // Starts from the name in the last row, "failed", and the loop replaces it when the result
        // has a row of its own. A result without a row is thus reported as a failure and not as a
        // success.
        QLatin1String name = resultNames[std::size(resultNames) - 1].name;
        for (const ResultName& known : resultNames) {
            if (known.result == file.result) {
                name = known.name;
            }
        }
        list.emplace_back(engine::ValueMap{
            {k.filePath, file.path}, {k.result, QString(name)}, {k.reason, file.reason}});
    }
    return engine::ValueMap{{k.batchId, batchId},
                            {k.undoBatchId, undoBatchId},
                            {k.files, std::move(list)},
                            {k.warnings, valueList(warnings)}};
}

UndoReport UndoReport::fromValue(const engine::Value& value) {
    const Keys& k = keys();
    // Fetched before the report is built, so an answer without a list of files throws at once and
    // no partial report is made.
    const engine::ValueList& files =
        requiredList(value, k.files, QStringLiteral("The answer holds no list of files: "));
    UndoReport report{textIfText(value, k.batchId).value_or(QString()),
                      textIfText(value, k.undoBatchId).value_or(QString()),
                      {},
                      textList(value.find(k.warnings))};
    for (const engine::Value& file : files) {
        const QString name = textIfText(file, k.result).value_or(QString());
        // The same fallback as in toValue(): a missing or unknown result name leaves Failed in
        // place, so a file is never counted as restored unless the answer says so by name. The
        // file's path and reason are kept either way.
        UndoneFile::Result result = UndoneFile::Result::Failed;
        for (const ResultName& known : resultNames) {
            if (known.name == name) {
                result = known.result;
            }
        }
        report.files.append(UndoneFile{textIfText(file, k.filePath).value_or(QString()), result,
                                       textIfText(file, k.reason).value_or(QString())});
    }
    return report;
}

} // namespace dalvane::core
