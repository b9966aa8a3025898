// Feeds arbitrary bytes to every decoder of the standard codec: each must either decode or throw
// CodecError (or, for answers, the failure the envelope carries), never crash or hang.
#include "engine/failure.h"
#include "engine/standard_codec.h"

#include <cstddef>
#include <cstdint>

using namespace dalvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        // Whatever decodes must encode into bytes that decode again.
        StandardCodec::decode(StandardCodec::encode(StandardCodec::decode(bytes)));
    } catch (const CodecError&) {
    }
    try {
        StandardCodec::decodeMethodCall(bytes);
    } catch (const CodecError&) {
    }
    try {
        StandardCodec::decodeEnvelope(bytes, QStringLiteral("m"), QStringLiteral("c"));
    } catch (const Failure&) {
    }
    return 0;
}
