import QtQuick
import QtQuick.Controls.Material
import Dalvane

// Draws the shared notification queue at the foot of the area it is given, the file list: there
// it covers rows for a moment, never the window's own buttons, whatever the window's size. The
// queue decides what shows and for how long; this only follows its phase: slide up into view while
// entering, stay, slide down out of it while leaving. A swipe down ends a notification early once
// it is fully in view.
Item {
    id: overlay

    readonly property int margin: 8
    readonly property bool inView: TransientNotifications.phase === TransientNotifications.Entering
                                   || TransientNotifications.phase === TransientNotifications.Shown

    objectName: "notificationOverlay"
    // Out of view is below the area's foot.
    clip: true

    Pane {
        id: card

        objectName: "notificationCard"
        x: overlay.margin
        y: overlay.height + overlay.margin
        width: overlay.width - 2 * overlay.margin
        visible: TransientNotifications.phase !== TransientNotifications.Hidden
        Material.elevation: 6

        Column {
            width: parent.width
            spacing: 2

            Label {
                objectName: "notificationTitle"
                width: parent.width
                text: TransientNotifications.title
                font.bold: true
                elide: Text.ElideRight
            }
            // A long path must not push the reason out of sight: the message wraps, and only a
            // message longer than three lines is cut.
            Label {
                objectName: "notificationMessage"
                width: parent.width
                text: TransientNotifications.message
                font.weight: Font.Light
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }

        // On the card itself, not on its content, so that the whole card can be swiped.
        DragHandler {
            parent: card
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (!active && translation.y > card.height / 4)
                    TransientNotifications.dismiss();
            }
        }
    }

    states: State {
        name: "inView"
        when: overlay.inView
        PropertyChanges {
            target: card
            y: overlay.height - card.height - overlay.margin
        }
    }
    transitions: [
        Transition {
            to: "inView"
            NumberAnimation {
                property: "y"
                duration: TransientNotifications.enterDuration
                easing.type: Easing.OutCubic
            }
        },
        Transition {
            from: "inView"
            NumberAnimation {
                property: "y"
                duration: TransientNotifications.leaveDuration
                easing.type: Easing.InCubic
            }
        }
    ]
}
