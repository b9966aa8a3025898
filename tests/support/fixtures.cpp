/*
 * Prefixes a fixture's name with the directory compiled in as DALVANE_FIXTURES_DIR.
 */
#include "tests/support/fixtures.h"

namespace dalvane::testing {

QString fixture(const QString& name) {
    return QStringLiteral(DALVANE_FIXTURES_DIR "/") + name;
}

} // namespace dalvane::testing
