import QtQuick
import QtQuick.Controls.Material
import Dalvane

// The application root: its title, one light Material look whatever the system's appearance, US
// English, the main screen, where movies can be dropped, and the notifications drawn over it.
Page {
    id: app

    objectName: "dalvaneApp"
    title: "Dalvane"
    padding: 0
    // Qt 6.4's lint knows no type for a locale, though Controls read this one.
    locale: Qt.locale("en_US") // qmllint disable type
    // There is no separate dark look: a dark system gets the same light theme.
    Material.theme: Material.Light
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    Binding {
        target: app.Window.window
        when: app.Window.window !== null
        property: "title"
        value: app.title
    }

    MainView {
        anchors.fill: parent
    }
    DropZone {
        anchors.fill: parent
    }
    NotificationOverlay {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }
}
