import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Templates as T
import Dalvane

// "Adjust times…": when the camera's clock was wrong, every selected movie's recording date is
// moved by one shift before it is compared and written: a shift typed in, the difference between
// the zone the camera was set to and the one it was used in, or the difference between one movie's
// true time and its recording date (for the movies of its camera). The rows then show what each
// movie will get; removing the shift shows the movies' own dates again.
Dialog {
    id: dialog

    // Why the last Apply did nothing; empty when it did.
    property string problem: ""
    // What Apply would do, for the way chosen, before it is pressed.
    readonly property string preview: shiftChoice.checked
                                      ? MainViewController.shiftPreview(
                                            directionBox.currentIndex === 0, hoursBox.value,
                                            minutesBox.value, secondsBox.value)
                                      : zoneChoice.checked
                                        ? MainViewController.zoneShiftPreview(
                                              cameraZoneBox.currentIndex, trueZoneBox.currentIndex)
                                        : MainViewController.anchorShiftPreview(
                                              movieBox.currentValue ?? "", timeField.text)
    // The zone a time typed for the chosen movie is read in.
    readonly property string anchorZone: MainViewController.files.count > 0
                                         ? MainViewController.recordedZone(
                                               movieBox.currentValue ?? "") : ""

    // Takes the first zone whose place holds what was typed ("tokyo", "New York").
    function findZone(box: ComboBox) {
        const typed = box.editText.trim().toLowerCase();
        const names = MainViewController.zoneNames;
        for (let i = 0; i < names.length; ++i) {
            if (names[i].toLowerCase().includes(typed)) {
                box.currentIndex = i;
                break;
            }
        }
        box.editText = box.currentText;
    }

    // Scrolls the control that takes the keyboard into view in a window too low for all of it.
    function reveal(control: Item) {
        const flickable = scroll;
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
            MainViewController.setShiftBetweenZoneNames(cameraZoneBox.currentIndex,
                                                        trueZoneBox.currentIndex);
        } else {
            dialog.problem = MainViewController.anchorOn(movieBox.currentValue ?? "", timeField.text);
        }
        if (dialog.problem === "")
            dialog.close();
    }

    objectName: "adjustTimesDialog"
    // Over the whole window, and never larger: what does not fit scrolls. The overlay is there
    // only once the dialog is in a window.
    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(0, (parent.height - height) / 2) : 0
    width: parent ? Math.min(parent.width - 16, 560) : 560
    height: parent ? Math.min(implicitHeight, parent.height - 16) : implicitHeight
    Material.accent: Theme.accent
    Material.primary: Theme.accent
    modal: true
    focus: true
    title: "Adjust times"
    onAboutToShow: {
        dialog.problem = "";
        timeField.text = MainViewController.recordedLocalTime(movieBox.currentValue ?? "");
        if (movieBox.currentIndex < 0 && movieBox.count > 0)
            movieBox.currentIndex = 0;
        cameraZoneBox.currentIndex = MainViewController.systemZoneIndex;
        trueZoneBox.currentIndex = MainViewController.systemZoneIndex;
        scroll.contentY = 0;
        shiftChoice.forceActiveFocus(Qt.TabFocusReason);
    }

    // Scrolls, with the wheel too, in a window too low for all of it, with a scroll bar then.
    Flickable {
        id: scroll

        anchors.fill: parent
        implicitHeight: content.implicitHeight
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            objectName: "adjustScrollBar"
            policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: content

            // Room for the scroll bar at the right.
            width: scroll.width - 16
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
                    model: MainViewController.zoneNames
                    currentIndex: MainViewController.systemZoneIndex
                    // Type a place and press Enter: "tokyo", "New York".
                    editable: true
                    onAccepted: dialog.findZone(cameraZoneBox)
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
                    model: MainViewController.zoneNames
                    currentIndex: MainViewController.systemZoneIndex
                    editable: true
                    onAccepted: dialog.findZone(trueZoneBox)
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
                    Accessible.description: anchorZoneText.text
                    onAccepted: dialog.apply()
                }
            }
            Label {
                id: anchorZoneText

                objectName: "anchorZoneText"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                visible: anchorChoice.checked && dialog.anchorZone !== ""
                wrapMode: Text.Wrap
                font.pixelSize: 12
                text: "Type the time in " + dialog.anchorZone + ", the zone of its recording "
                      + "date, or add another offset, such as +02:00."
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
                color: Theme.failure
            }
        }
    }

    // Apply is handled here, not by a button box: a time that names no moment keeps the dialog
    // open with the reason.
    footer: Pane {
        background: null

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 4

            // Always in view: what Apply would do.
            Label {
                objectName: "shiftPreviewText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.bold: true
                text: dialog.preview
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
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
}
