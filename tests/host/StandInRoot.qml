import QtQuick

Rectangle {
    objectName: "standInRoot"
    color: "#4CAF50"
}
