import QtQuick

// Takes the keyboard focus, as the real UI's controls do, and counts the keys that reach it.
Rectangle {
    property int keysReceived: 0

    objectName: "standInRoot"
    color: "#4CAF50"
    focus: true
    Keys.onPressed: keysReceived += 1
}
