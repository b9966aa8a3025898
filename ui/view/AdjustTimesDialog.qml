import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dalvane

// "Adjust times…": when the camera's clock was wrong, every selected movie's recording date is
// moved by one shift before it is compared and written: a shift typed in, the difference between
// the zone the camera was set to and the one it was used in, or the difference between one movie's
// true time and its recording date (for the movies of its camera). The rows then show what each
// movie will get; removing the shift shows the movies' own dates again.
Dialog {
    id: dialog

    // Minutes east of UTC of the zones offered, every quarter hour from UTC−12:00 to UTC+14:00,
    // and their names.
    readonly property var zoneOffsets: {
        const offsets = [];
        for (let minutes = -12 * 60; minutes <= 14 * 60; minutes += 15)
            offsets.push(minutes);
        return offsets;
    }
    readonly property var zoneNames: zoneOffsets.map(minutes => dialog.zoneText(minutes))
    // Why the last Apply did nothing; empty when it did.
    property string problem: ""

    function zoneText(minutes: int): string {
        const length = Math.abs(minutes);
        const hours = Math.floor(length / 60);
        const rest = length % 60;
        return "UTC" + (minutes < 0 ? "−" : "+") + (hours < 10 ? "0" : "") + hours + ":"
                + (rest < 10 ? "0" : "") + rest;
    }

    // Scrolls the control that takes the keyboard into view in a window too low for all of it.
    function reveal(control: Item) {
        const flickable = scroll.contentItem as Flickable;
        if (flickable === null)
            return;
        const top = control.mapToItem(flickable.contentItem, 0, 0).y;
        if (top < flickable.contentY)
            flickable.contentY = top;
        else if (top + control.height > flickable.contentY + flickable.height)
            flickable.contentY = top + control.height - flickable.height;
    }

    function apply() {
        dialog.problem = "";
        if (shiftChoice.checked) {
            MainViewController.setShift(directionBox.currentIndex === 0, hoursBox.value,
                                        minutesBox.value, secondsBox.value);
        } else if (zoneChoice.checked) {
            MainViewController.setShiftBetweenZones(
                        dialog.zoneOffsets[cameraZoneBox.currentIndex],
                        dialog.zoneOffsets[trueZoneBox.currentIndex]);
        } else {
            dialog.problem = MainViewController.anchorOn(movieBox.currentValue ?? "", timeField.text);
        }
        if (dialog.problem === "")
            dialog.close();
    }

    objectName: "adjustTimesDialog"
    x: (parent.width - width) / 2
    y: Math.max(0, (parent.height - height) / 2)
    width: Math.min(parent.width - 32, 520)
    height: Math.min(implicitHeight, parent.height - 16)
    modal: true
    focus: true
    title: "Adjust times"
    onAboutToShow: {
        dialog.problem = "";
        timeField.text = MainViewController.recordedLocalTime(movieBox.currentValue ?? "");
        shiftChoice.forceActiveFocus(Qt.TabFocusReason);
    }

    // Scrolls in a window too low for all of it.
    ScrollView {
        id: scroll

        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 4

            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "When the camera's clock was wrong, move every recording date by the same "
                      + "amount before the creation dates are set."
            }
            RadioButton {
                id: shiftChoice

                objectName: "shiftChoice"
                checked: true
                text: "The camera's clock was off by"
                Accessible.name: text
            }
            // Wraps in a narrow window rather than running out of the dialog.
            Flow {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                spacing: 8
                enabled: shiftChoice.checked

                ComboBox {
                    id: directionBox

                    objectName: "directionBox"
                    model: ["+ (later)", "− (earlier)"]
                    Accessible.name: "Later or earlier"
                }
                Row {
                    spacing: 4

                    SpinBox {
                        id: hoursBox

                        objectName: "hoursBox"
                        from: 0
                        to: 999999
                        editable: true
                        Accessible.name: "Hours"
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "h"
                    }
                }
                Row {
                    spacing: 4

                    SpinBox {
                        id: minutesBox

                        objectName: "minutesBox"
                        from: 0
                        to: 59
                        editable: true
                        Accessible.name: "Minutes"
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "min"
                    }
                }
                Row {
                    spacing: 4

                    SpinBox {
                        id: secondsBox

                        objectName: "secondsBox"
                        from: 0
                        to: 59
                        editable: true
                        Accessible.name: "Seconds"
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "s"
                    }
                }
            }
            RadioButton {
                id: zoneChoice

                objectName: "zoneChoice"
                onActiveFocusChanged: if (activeFocus) dialog.reveal(zoneChoice)
                text: "The camera was set to another time zone"
                Accessible.name: text
            }
            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                columns: 2
                enabled: zoneChoice.checked

                Label {
                    text: "Camera set to"
                }
                ComboBox {
                    id: cameraZoneBox

                    objectName: "cameraZoneBox"
                    onActiveFocusChanged: if (activeFocus) dialog.reveal(cameraZoneBox)
                    Layout.fillWidth: true
                    model: dialog.zoneNames
                    currentIndex: dialog.zoneOffsets.indexOf(0)
                    Accessible.name: "Time zone the camera was set to"
                }
                Label {
                    text: "Recorded in"
                }
                ComboBox {
                    id: trueZoneBox

                    objectName: "trueZoneBox"
                    onActiveFocusChanged: if (activeFocus) dialog.reveal(trueZoneBox)
                    Layout.fillWidth: true
                    model: dialog.zoneNames
                    currentIndex: dialog.zoneOffsets.indexOf(0)
                    Accessible.name: "Time zone the movies were recorded in"
                }
            }
            RadioButton {
                id: anchorChoice

                objectName: "anchorChoice"
                onActiveFocusChanged: if (activeFocus) dialog.reveal(anchorChoice)
                text: "One movie's true time is known"
                Accessible.name: text
            }
            GridLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                columns: 2
                enabled: anchorChoice.checked

                Label {
                    text: "This movie"
                }
                ComboBox {
                    id: movieBox

                    objectName: "movieBox"
                    onActiveFocusChanged: if (activeFocus) dialog.reveal(movieBox)
                    Layout.fillWidth: true
                    model: MainViewController.files
                    textRole: "fileName"
                    valueRole: "path"
                    Accessible.name: "Movie whose true time is known"
                    onCurrentValueChanged: timeField.text = MainViewController.recordedLocalTime(
                                               currentValue)
                }
                Label {
                    text: "was recorded at"
                }
                TextField {
                    id: timeField

                    objectName: "anchorTimeField"
                    onActiveFocusChanged: if (activeFocus) dialog.reveal(timeField)
                    Layout.fillWidth: true
                    placeholderText: "YYYY-MM-DDTHH:MM:SS"
                    inputMethodHints: Qt.ImhNoPredictiveText
                    Accessible.name: "True local time of the movie"
                    onAccepted: dialog.apply()
                }
            }
            Label {
                objectName: "anchorScopeText"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                visible: anchorChoice.checked
                wrapMode: Text.Wrap
                font.pixelSize: 12
                text: MainViewController.files.count > 0
                      ? MainViewController.anchorScopeText(movieBox.currentValue ?? "") : ""
            }
            Label {
                objectName: "adjustProblemText"
                Layout.fillWidth: true
                visible: text !== ""
                wrapMode: Text.Wrap
                text: dialog.problem
                color: Material.color(Material.Red, Material.Shade900)
            }
        }
    }

    // Apply is handled here, not by a button box: a time that names no moment keeps the dialog
    // open with the reason.
    footer: Pane {
        background: null

        RowLayout {
            anchors.right: parent.right
            spacing: 8

            Button {
                objectName: "removeShiftButton"
                text: "Remove shift"
                flat: true
                visible: MainViewController.shiftText !== ""
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: {
                    MainViewController.clearShift();
                    dialog.close();
                }
            }
            Button {
                objectName: "cancelAdjustButton"
                text: "Cancel"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: dialog.close()
            }
            Button {
                objectName: "applyShiftButton"
                text: "Apply"
                flat: true
                highlighted: true
                font.capitalization: Font.MixedCase
                Accessible.name: text
                onClicked: dialog.apply()
            }
        }
    }
}
