/*
 * Turns the JSON of the main interface file into a MainInterface, checking everything before any
 * of it is used. load() reads the bytes and fromJson() walks the tree from the root through the
 * application, delegate and window objects, with one helper for each kind of value. The first
 * problem throws an InterfaceError that says where it is, such as window.frame.width, so a caller
 * gets either a complete result or none. applicationMain() catches that error and reports it as a
 * failed start.
 */
#include "kit/main_interface.h"

#include "kit/interface_error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <cmath>
#include <limits>

namespace dalvane::kit {

namespace {

// Gives every complaint about the content the same beginning. It never returns, so the checks that
// call it can go on to use the value they have just tested.
[[noreturn]] void fail(const QString& what) {
    throw InterfaceError(QStringLiteral("the main interface file is invalid: %1").arg(what));
}

// Stops a misspelt optional key from being ignored: with "minsize" for "minSize", the window would
// otherwise lose its minimum size without a word. `where` is only used for the message.
void refuseUnknownKeys(const QJsonObject& object, const QString& where, const QStringList& known) {
    for (const QString& key : object.keys()) {
        if (!known.contains(key)) {
            fail(QStringLiteral("%1 has the unknown key \"%2\"").arg(where, key));
        }
    }
}

// A missing key yields an undefined value, which is no object, so it fails like a value of the
// wrong type. Callers with an optional object test contains() first.
QJsonObject objectAt(const QJsonObject& parent, const QString& key, const QString& where) {
    const QJsonValue value = parent.value(key);
    if (!value.isObject()) {
        fail(QStringLiteral("%1 must be an object").arg(where));
    }
    return value.toObject();
}

QString textAt(const QJsonObject& parent, const QString& key, const QString& where, bool required) {
    const QJsonValue value = parent.value(key);
    // Only an absent key counts as not set. An optional key that is present but empty, null or a
    // number still fails below, so an empty result always means that the file left the key out.
    if (value.isUndefined() && !required) {
        return {};
    }
    if (!value.isString() || value.toString().isEmpty()) {
        fail(QStringLiteral("%1 must be a text that is not empty").arg(where));
    }
    return value.toString();
}

int wholeNumberAt(const QJsonObject& parent, const QString& key, const QString& where,
                  int minimum) {
    const QJsonValue value = parent.value(key);
    // JSON numbers are read as doubles: 640 and 640.0 pass, 640.5 fails because truncation changes
    // it, and 3000000000 fails because it is beyond int. The range has to be tested before the
    // cast, since converting a double that does not fit into int is undefined behaviour.
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!value.isDouble() || std::trunc(number) != number || number < minimum ||
        number > std::numeric_limits<int>::max()) {
        fail(QStringLiteral("%1 must be a whole number of at least %2").arg(where).arg(minimum));
    }
    return static_cast<int>(number);
}

QRect frameAt(const QJsonObject& window) {
    const QJsonObject frame =
        objectAt(window, QStringLiteral("frame"), QStringLiteral("window.frame"));
    refuseUnknownKeys(frame, QStringLiteral("window.frame"),
                      {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                       QStringLiteral("height")});
    // Positions may be negative, as on a screen to the left of the primary one, so x and y get a
    // far lower bound than the sizes, which start at 1.
    constexpr int farOffScreen = -1'000'000;
    return {
        wholeNumberAt(frame, QStringLiteral("x"), QStringLiteral("window.frame.x"), farOffScreen),
        wholeNumberAt(frame, QStringLiteral("y"), QStringLiteral("window.frame.y"), farOffScreen),
        wholeNumberAt(frame, QStringLiteral("width"), QStringLiteral("window.frame.width"), 1),
        wholeNumberAt(frame, QStringLiteral("height"), QStringLiteral("window.frame.height"), 1)};
}

// The smallest size the user may make the window; empty when the file sets none.
QSize minSizeAt(const QJsonObject& window) {
    // Leaving out minSize is fine, but once it is there both numbers are required: a width without
    // a height fails.
    if (!window.contains(QStringLiteral("minSize"))) {
        return {};
    }
    const QJsonObject size =
        objectAt(window, QStringLiteral("minSize"), QStringLiteral("window.minSize"));
    refuseUnknownKeys(size, QStringLiteral("window.minSize"),
                      {QStringLiteral("width"), QStringLiteral("height")});
    return {
        wholeNumberAt(size, QStringLiteral("width"), QStringLiteral("window.minSize.width"), 1),
        wholeNumberAt(size, QStringLiteral("height"), QStringLiteral("window.minSize.height"), 1)};
}

StyleMask styleAt(const QJsonObject& window) {
    const QJsonValue value = window.value(QStringLiteral("style"));
    if (!value.isArray()) {
        fail(QStringLiteral("window.style must be a list of style names"));
    }
    // Starts without flags, so an empty list is valid and gives a window with none of the four.
    // Order and repeats do not matter, because each name only sets its own flag.
    StyleMask style;
    const QJsonArray names = value.toArray();
    for (const QJsonValue entry : names) {
        // An entry that is no text becomes an empty string here, matches none of the names and
        // ends in the last branch, which words the message for it differently.
        const QString name = entry.toString();
        if (name == QLatin1String("titled")) {
            style |= StyleMaskFlag::Titled;
        } else if (name == QLatin1String("closable")) {
            style |= StyleMaskFlag::Closable;
        } else if (name == QLatin1String("miniaturizable")) {
            style |= StyleMaskFlag::Miniaturizable;
        } else if (name == QLatin1String("resizable")) {
            style |= StyleMaskFlag::Resizable;
        } else {
            fail(QStringLiteral("window.style holds \"%1\", which is none of titled, closable, "
                                "miniaturizable and resizable")
                     .arg(entry.isString() ? name : QStringLiteral("a value that is no text")));
        }
    }
    return style;
}

} // namespace

MainInterface MainInterface::fromJson(const QByteArray& json) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset));
    }
    // A list such as [] is valid JSON as well, so parsing without an error does not yet mean that
    // there is an object to read.
    if (!document.isObject()) {
        fail(QStringLiteral("the whole file must be one object"));
    }
    const QJsonObject root = document.object();
    refuseUnknownKeys(
        root, QStringLiteral("the file"),
        {QStringLiteral("application"), QStringLiteral("delegate"), QStringLiteral("window")});

    MainInterface result;
    // The application object and both its texts are optional; applicationMain() skips whatever
    // stays empty. The delegate and window objects below are required.
    if (root.contains(QStringLiteral("application"))) {
        const QJsonObject application =
            objectAt(root, QStringLiteral("application"), QStringLiteral("application"));
        refuseUnknownKeys(application, QStringLiteral("application"),
                          {QStringLiteral("name"), QStringLiteral("desktopFileName")});
        result.applicationName =
            textAt(application, QStringLiteral("name"), QStringLiteral("application.name"), false);
        result.desktopFileName = textAt(application, QStringLiteral("desktopFileName"),
                                        QStringLiteral("application.desktopFileName"), false);
    }

    const QJsonObject delegate =
        objectAt(root, QStringLiteral("delegate"), QStringLiteral("delegate"));
    refuseUnknownKeys(delegate, QStringLiteral("delegate"), {QStringLiteral("class")});
    result.delegateClass =
        textAt(delegate, QStringLiteral("class"), QStringLiteral("delegate.class"), true);

    const QJsonObject window = objectAt(root, QStringLiteral("window"), QStringLiteral("window"));
    refuseUnknownKeys(window, QStringLiteral("window"),
                      {QStringLiteral("class"), QStringLiteral("title"), QStringLiteral("frame"),
                       QStringLiteral("minSize"), QStringLiteral("style"),
                       QStringLiteral("backing"), QStringLiteral("defer"),
                       QStringLiteral("outlet")});
    result.windowClass =
        textAt(window, QStringLiteral("class"), QStringLiteral("window.class"), true);
    result.windowTitle =
        textAt(window, QStringLiteral("title"), QStringLiteral("window.title"), true);
    result.windowFrame = frameAt(window);
    result.windowMinSize = minSizeAt(window);
    result.windowStyle = styleAt(window);
    // The one accepted value is checked and not stored, since it leaves nothing to choose; a file
    // without the key passes too.
    if (window.contains(QStringLiteral("backing")) &&
        window.value(QStringLiteral("backing")) != QJsonValue(QStringLiteral("buffered"))) {
        fail(QStringLiteral("window.backing must be \"buffered\""));
    }
    // Without the key, windowDefer keeps the value that a new MainInterface starts with.
    if (window.contains(QStringLiteral("defer"))) {
        const QJsonValue defer = window.value(QStringLiteral("defer"));
        if (!defer.isBool()) {
            fail(QStringLiteral("window.defer must be true or false"));
        }
        result.windowDefer = defer.toBool();
    }
    // When this is empty, applicationMain() connects no outlet. Whether the delegate has a
    // property of this name is only found out there, once the delegate exists.
    result.windowOutlet =
        textAt(window, QStringLiteral("outlet"), QStringLiteral("window.outlet"), false);
    return result;
}

// A file that cannot be opened is reported with its path and the reason, not as invalid content.
// Errors in the content come from fromJson(), which does not know the path.
MainInterface MainInterface::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw InterfaceError(QStringLiteral("cannot read the main interface file %1: %2")
                                 .arg(path, file.errorString()));
    }
    return fromJson(file.readAll());
}

} // namespace dalvane::kit
