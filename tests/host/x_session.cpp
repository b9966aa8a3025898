#include "tests/host/x_session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <cstring>
#include <xcb/xcb.h>

namespace dalvane::testing {

namespace {

constexpr int serverStartMs = 20'000;
constexpr int toolTimeoutMs = 20'000;
constexpr int pollMs = 100;

QString missingTool(const QStringList& tools) {
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            return tool;
        }
    }
    return {};
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb hands out malloc'd replies
    return atom;
}

// The 32-bit values of `window`'s property `name`; empty when it has none.
QList<quint32> cardinals(xcb_connection_t* connection, xcb_window_t window, const char* name) {
    QList<quint32> values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, internAtom(connection, name),
                                                XCB_ATOM_ANY, 0, 1024),
                               nullptr);
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i) {
            values << data[i];
        }
    }
    std::free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb hands out malloc'd replies
    return values;
}

QString windowTitle(xcb_connection_t* connection, xcb_window_t window) {
    QString title;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, internAtom(connection, "_NET_WM_NAME"),
                         internAtom(connection, "UTF8_STRING"), 0, 1024),
        nullptr);
    if (reply != nullptr && reply->format == 8) {
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
    }
    std::free(reply); // NOLINT(cppcoreguidelines-no-malloc): xcb hands out malloc'd replies
    return title;
}

xcb_window_t rootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

} // namespace

XSession::XSession(QSize screen) {
    if (const QString tool = missingTool(
            {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")});
        !tool.isEmpty()) {
        m_skipReason = QStringLiteral("%1 is not installed (Debian packages xvfb, xdotool and "
                                      "imagemagick)")
                           .arg(tool);
        return;
    }
    if (!m_home.isValid()) {
        m_skipReason = QStringLiteral("cannot make a temporary home folder");
        return;
    }
    // The server picks a free display itself and writes its number once it accepts clients.
    m_server = std::make_unique<QProcess>();
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QDeadlineTimer deadline(serverStartMs);
    QByteArray number;
    while (!number.contains('\n') && !deadline.hasExpired() &&
           m_server->state() != QProcess::NotRunning) {
        m_server->waitForReadyRead(pollMs);
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_skipReason = QStringLiteral("Xvfb did not start: %1")
                           .arg(QString::fromLocal8Bit(m_server->readAllStandardError()));
        return;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    QDir(m_home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

XSession::~XSession() {
    if (m_windowManager && m_windowManager->state() != QProcess::NotRunning) {
        m_windowManager->terminate();
        if (!m_windowManager->waitForFinished(toolTimeoutMs)) {
            m_windowManager->kill();
            m_windowManager->waitForFinished();
        }
    }
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(toolTimeoutMs)) {
            m_server->kill();
            m_server->waitForFinished();
        }
    }
}

QProcessEnvironment XSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORMTHEME"),
          QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("DESKTOP_SESSION"),
          QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"),
          QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
          QStringLiteral("XAUTHORITY"), QStringLiteral("LD_LIBRARY_PATH")}) {
        environment.remove(name);
    }
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       m_home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dalvane.*.debug=true"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

QString XSession::xdotool(const QStringList& arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(toolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

std::optional<XSession::WindowId> XSession::waitForWindow(const QString& title,
                                                          int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        // Depth 1: the root's children, which are the top-level windows on a server without a
        // window manager; windows inside them may carry the same title.
        const QString found =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--maxdepth"), QStringLiteral("1"), QStringLiteral("--name"),
                     QStringLiteral("^%1$").arg(title)});
        bool isNumber = false;
        const WindowId window = found.section(u'\n', 0, 0).toUInt(&isNumber);
        if (isNumber) {
            return window;
        }
        QThread::msleep(pollMs);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<XSession::WindowId> XSession::waitForFocusOtherThan(WindowId other,
                                                                  int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        bool isNumber = false;
        const WindowId focused =
            xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).toUInt(&isNumber);
        if (isNumber) {
            const std::optional<WindowId> topLevel = topLevelOf(focused);
            if (topLevel.has_value() && *topLevel != other) {
                return topLevel;
            }
        }
        QThread::msleep(pollMs);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

QRect XSession::geometry(WindowId window) const {
    // --shell prints WINDOW=, X=, Y=, WIDTH=, HEIGHT= lines.
    const QStringList lines = xdotool({QStringLiteral("getwindowgeometry"),
                                       QStringLiteral("--shell"), QString::number(window)})
                                  .split(u'\n');
    auto value = [&lines](QStringView name) {
        for (const QString& line : lines) {
            if (line.startsWith(name) && line.mid(name.size()).startsWith(u'=')) {
                return line.section(u'=', 1).toInt();
            }
        }
        return -1;
    };
    return {value(u"X"), value(u"Y"), value(u"WIDTH"), value(u"HEIGHT")};
}

void XSession::click(QPoint position) const {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(position.x()),
             QString::number(position.y()), QStringLiteral("click"), QStringLiteral("1")});
    // Out of the way again, so that no hover highlight changes what the screen shows next.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("0"),
             QStringLiteral("0")});
}

void XSession::type(const QString& text) const {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void XSession::key(const QString& keys) const {
    xdotool({QStringLiteral("key"), keys});
}

QImage XSession::screenshot() const {
    QProcess import;
    import.setProcessEnvironment(environment());
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(toolTimeoutMs)) {
        import.kill();
        import.waitForFinished();
        return {};
    }
    return QImage::fromData(import.readAllStandardOutput(), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

std::optional<XSession::WindowId> XSession::topLevelOf(WindowId window) const {
    xcb_connection_t* connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    std::optional<WindowId> topLevel;
    while (xcb_connection_has_error(connection) == 0) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (tree == nullptr) {
            break;
        }
        const bool isTopLevel = tree->parent == tree->root;
        const WindowId parent = tree->parent;
        std::free(tree); // NOLINT(cppcoreguidelines-no-malloc): xcb hands out malloc'd replies
        if (isTopLevel) {
            topLevel = window;
            break;
        }
        window = parent;
    }
    xcb_disconnect(connection);
    return topLevel;
}

bool XSession::closeWindow(WindowId window) const {
    xcb_connection_t* connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    const bool delivered = error == nullptr;
    std::free(error); // NOLINT(cppcoreguidelines-no-malloc): xcb hands out malloc'd errors
    xcb_disconnect(connection);
    return delivered;
}

QString XSession::startWindowManager() {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        return QStringLiteral("openbox is not installed (Debian package openbox)");
    }
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->start(QStringLiteral("openbox"), {});
    xcb_connection_t* connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    const QDeadlineTimer deadline(serverStartMs);
    bool managing = false;
    // A window manager says it runs by the root's _NET_SUPPORTING_WM_CHECK.
    while (xcb_connection_has_error(connection) == 0 && !deadline.hasExpired() &&
           m_windowManager->state() != QProcess::NotRunning) {
        if (!cardinals(connection, rootOf(connection), "_NET_SUPPORTING_WM_CHECK").isEmpty()) {
            managing = true;
            break;
        }
        QThread::msleep(pollMs);
    }
    xcb_disconnect(connection);
    return managing ? QString() : QStringLiteral("openbox did not start");
}

std::optional<XSession::WindowId> XSession::waitForFramedWindow(const QString& title,
                                                                int timeoutMs) const {
    xcb_connection_t* connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    std::optional<WindowId> found;
    const QDeadlineTimer deadline(timeoutMs);
    while (xcb_connection_has_error(connection) == 0 && !found && !deadline.hasExpired()) {
        for (const quint32 window : cardinals(connection, rootOf(connection), "_NET_CLIENT_LIST")) {
            if (windowTitle(connection, window) == title &&
                cardinals(connection, window, "_NET_FRAME_EXTENTS").size() == 4) {
                found = window;
                break;
            }
        }
        if (!found) {
            QThread::msleep(pollMs);
        }
    }
    xcb_disconnect(connection);
    return found;
}

QRect XSession::frameGeometry(WindowId window) const {
    xcb_connection_t* connection = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    QRect frame;
    if (xcb_connection_has_error(connection) == 0) {
        // Left, right, top, bottom.
        const QList<quint32> extents = cardinals(connection, window, "_NET_FRAME_EXTENTS");
        // The window's own area, translated to the screen: within its frame it sits at the frame's
        // offset, which xdotool would count twice.
        QRect client;
        xcb_get_geometry_reply_t* size =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, rootOf(connection), 0, 0),
            nullptr);
        if (size != nullptr && origin != nullptr) {
            client = QRect(origin->dst_x, origin->dst_y, size->width, size->height);
        }
        std::free(size);   // NOLINT(cppcoreguidelines-no-malloc): xcb hands out malloc'd replies
        std::free(origin); // NOLINT(cppcoreguidelines-no-malloc): xcb hands out malloc'd replies
        if (extents.size() == 4 && client.isValid()) {
            frame = client.marginsAdded(
                QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                         static_cast<int>(extents[1]), static_cast<int>(extents[3])));
        }
    }
    xcb_disconnect(connection);
    return frame;
}

} // namespace dalvane::testing
