#include "engine/app_host.h"

#include <QUrl>
#include <QtGlobal>

// A UI library in place of the real one, so that the host's own tests neither wait for nor depend
// on the real screen: its entry hands a plain root to the engine's view like the real entry does.
extern "C" Q_DECL_EXPORT void dalvane_app_main() { // NOLINT(readability-identifier-naming)
    dalvane::engine::runApp(QUrl(QStringLiteral("qrc:/stand_in/StandInRoot.qml")));
}
