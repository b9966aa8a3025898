#pragma once

#include "engine/value.h"

#include <QByteArray>
#include <QString>

namespace dalvane::engine {

struct MethodCall {
    QString method;
    Value arguments;
};

// The wire format of channel values, method calls and their answers.
//
// A value is a one-byte tag followed by its payload; integers and doubles are 8 bytes
// little-endian; strings (UTF-8), byte arrays, lists and maps carry a size first (one byte below
// 254; 254 then two bytes; 255 then four bytes). An answer envelope starts with 0 (reply value
// follows) or 1 (code, message, details follow); an empty envelope is the not-implemented answer.
//
// Decoding never trusts a size: every length is checked against the bytes left before anything is
// allocated, nesting is limited, and every fault throws CodecError.
class StandardCodec {
public:
    static constexpr int maxNesting = 64;

    static QByteArray encode(const Value& value);
    static Value decode(const QByteArray& bytes);

    static QByteArray encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const QByteArray& bytes);

    static QByteArray encodeSuccess(const Value& reply);
    static QByteArray encodeError(const QString& code, const QString& message,
                                  const Value& details);
    static QByteArray encodeNotImplemented() { return {}; }

    // The reply value of a success envelope. Throws ChannelError for an error envelope,
    // MissingImplementationError (naming `method` and `channel`) for the not-implemented answer and
    // CodecError for malformed bytes.
    static Value decodeEnvelope(const QByteArray& bytes, const QString& method,
                                const QString& channel);
};

} // namespace dalvane::engine
