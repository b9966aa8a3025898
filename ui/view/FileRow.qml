import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dalvane

// One selected movie on a raised card: its name and folder, its dates once each in this computer's
// time zone, what can or did happen to it, and a button that takes it out of the selection. A
// movie whose dates a change leaves alone is drawn on grey, yet its button still works and its
// status stays readable. The row itself does nothing when clicked.
//
// From the keyboard a row is reached through its button, which the list leads Tab, the arrows
// and Delete through in the rows' order (see MainView).
Pane {
    id: row

    // The roles of the selection's model, as they are documented with it.
    required property string path
    required property string fileName
    required property string folder
    required property string createdText
    required property string recordingText
    required property string modifiedText
    required property bool changeable
    required property int status
    required property string statusText
    required property string statusDetail
    required property bool assumed
    required property string recordingSourceNote
    required property string evidenceText
    required property list<string> candidates
    required property int chosenCandidate
    // Whether another selected movie has the same name: its folder then tells them apart.
    property bool nameShared: false
    readonly property string spokenName: nameShared && folder !== ""
                                         ? fileName + " in " + folder : fileName
    // Whether the row's button has the keyboard, and shows it.
    readonly property bool buttonHasFocus: deleteButton.activeFocus || chooser.activeFocus
                                           || sourceNote.evidenceButton.activeFocus
    readonly property bool buttonShowsFocus: deleteButton.visualFocus || chooser.visualFocus
                                             || sourceNote.evidenceButton.visualFocus
    // Dates that disagree, or several dates: the user may take one.
    readonly property bool offersCandidates: candidates.length > 1
                                             || (status === MovieStatus.Conflict
                                                 && candidates.length > 0)

    // A row left alone is told by its background and its status, never by fainter text: every
    // colour here reads at 4.5:1 or better on both backgrounds (see Theme).
    readonly property color titleColor: Theme.text
    readonly property color subtitleColor: Theme.secondaryText
    readonly property color statusColor: {
        switch (status) {
        case MovieStatus.WouldChange:
        case MovieStatus.Changed:
        case MovieStatus.Restored:
            return Theme.success;
        case MovieStatus.Failed:
        case MovieStatus.NotRestored:
            return Theme.failure;
        case MovieStatus.CannotStore:
        case MovieStatus.Conflict:
            return Theme.warning;
        }
        return Theme.secondaryText;
    }
    readonly property string statusIcon: {
        switch (status) {
        case MovieStatus.WouldChange:
        case MovieStatus.Changed:
        case MovieStatus.Restored:
        case MovieStatus.AlreadyMatches:
            return "check_circle";
        case MovieStatus.Failed:
        case MovieStatus.NotRestored:
            return "error";
        case MovieStatus.CannotStore:
            return "block";
        case MovieStatus.Conflict:
            return "error";
        }
        return "info";
    }

    signal removeRequested(string path)
    // Tab past the row's last button (forward), or Backtab before its first.
    signal leaveRequested(bool forward)
    // The down arrow (forward) or the up arrow on one of the row's buttons: to the next row's, or
    // the one before; never out of the list.
    signal stepRequested(bool forward)

    function focusRemoveButton(reason) {
        deleteButton.forceActiveFocus(reason);
    }

    objectName: "fileRow"
    Accessible.name: spokenName
    Accessible.description: statusText + (statusDetail !== "" ? ": " + statusDetail : "")
    topPadding: 4
    bottomPadding: 6
    leftPadding: 12
    rightPadding: 4
    Material.elevation: 2
    Material.background: changeable ? Theme.row : Theme.rowLeftAlone

    // The row whose button has the keyboard is seen as a whole.
    FocusFrame {
        objectName: "rowFocusFrame"
        parent: row.background
        anchors.fill: parent
        anchors.margins: 0
        shown: row.buttonShowsFocus
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 2

        RowLayout {
            objectName: "rowContent"
            Layout.fillWidth: true
            spacing: 12

            MaterialIcon {
                objectName: "movieIcon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                name: "movie"
                color: Theme.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    Label {
                        id: fileNameText

                        objectName: "fileNameText"
                        // Never wider than the whole name, so that the mark follows it; narrower,
                        // cut in the middle, when the row has less room.
                        Layout.fillWidth: true
                        Layout.maximumWidth: Math.ceil(nameMetrics.advanceWidth) + 1
                        text: row.fileName
                        elide: Text.ElideMiddle
                        font.bold: true
                        color: row.titleColor
                        ToolTip.text: row.path
                        ToolTip.visible: nameHover.hovered
                        ToolTip.delay: 500

                        HoverHandler {
                            id: nameHover
                        }
                        TextMetrics {
                            id: nameMetrics

                            font: fileNameText.font
                            text: row.fileName
                        }
                    }
                    MaterialIcon {
                        visible: row.changeable
                        name: "check_circle"
                        size: 16
                        color: Theme.success
                    }
                    Label {
                        objectName: "canChangeText"
                        visible: row.changeable
                        text: "Can Change"
                        font.bold: true
                        color: Theme.success
                    }
                    // A date decided on an assumption is a guess: said beside the status, in
                    // another colour, whether it will be written or was.
                    Label {
                        objectName: "assumedText"
                        visible: row.assumed && (row.changeable
                                                 || row.status === MovieStatus.Changed)
                        text: "Assumed"
                        font.bold: true
                        color: Theme.warning
                        Accessible.name: text
                        Accessible.description: "The recording date rests on an assumption; "
                                                + "check it before you change the movie."
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                Label {
                    objectName: "folderText"
                    Layout.fillWidth: true
                    visible: row.folder !== ""
                    text: row.folder
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: row.subtitleColor
                }
                // The fixed slots line up the dates of all rows; a narrow window wraps each date
                // that does not fit under the one before instead of running under the button.
                Flow {
                    Layout.fillWidth: true

                    Label {
                        objectName: "createdText"
                        // Wider for a date as shown over the network share, which says so; only
                        // as wide as it needs where the slot would push the recording date onto a
                        // line of its own.
                        readonly property int slot:
                            parent.width >= 300 + recordingLabel.implicitWidth ? 300
                                                                               : implicitWidth + 24

                        width: Math.min(Math.max(slot, implicitWidth), parent.width)
                        elide: Text.ElideRight
                        text: "Created: " + row.createdText
                        color: row.subtitleColor
                    }
                    Label {
                        id: recordingLabel

                        objectName: "recordingText"
                        width: Math.min(modifiedLabel.visible ? Math.max(300, implicitWidth)
                                                              : implicitWidth, parent.width)
                        elide: Text.ElideRight
                        text: "Recording: " + row.recordingText
                        color: row.subtitleColor
                    }
                    Label {
                        id: modifiedLabel

                        objectName: "modifiedText"
                        width: Math.min(implicitWidth, parent.width)
                        visible: row.modifiedText !== ""
                        elide: Text.ElideRight
                        text: "Modified: " + row.modifiedText
                        color: row.subtitleColor
                    }
                }
                RecordingSourceNote {
                    id: sourceNote

                    Layout.fillWidth: true
                    note: row.recordingSourceNote
                    evidence: row.evidenceText
                    onLeaveRequested: forward => {
                        if (!forward)
                            deleteButton.forceActiveFocus(Qt.BacktabFocusReason);
                        else if (row.offersCandidates)
                            chooser.forceActiveFocus(Qt.TabFocusReason);
                        else
                            row.leaveRequested(true);
                    }
                    onStepRequested: forward => row.stepRequested(forward)
                }
                CandidateChooser {
                    id: chooser

                    visible: row.offersCandidates
                    path: row.path
                    candidates: row.candidates
                    chosenCandidate: row.chosenCandidate
                    spokenName: row.spokenName
                    Keys.onTabPressed: row.leaveRequested(true)
                    Keys.onDownPressed: row.stepRequested(true)
                    Keys.onBacktabPressed: {
                        if (sourceNote.evidenceButton.visible)
                            sourceNote.evidenceButton.forceActiveFocus(Qt.BacktabFocusReason);
                        else
                            deleteButton.forceActiveFocus(Qt.BacktabFocusReason);
                    }
                    Keys.onUpPressed: row.stepRequested(false)
                }
            }
            ToolButton {
                id: deleteButton

                objectName: "deleteButton"
                Layout.alignment: Qt.AlignTop
                focusPolicy: Qt.StrongFocus
                // The list leads Tab from row to row in their order; see MainView.
                activeFocusOnTab: false
                Accessible.name: "Remove " + row.spokenName
                Accessible.description: row.statusText
                contentItem: MaterialIcon {
                    name: "delete"
                    color: Theme.failure
                }
                onClicked: row.removeRequested(row.path)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onDeletePressed: clicked()
                // On to the row's dates found and its date chooser where it has them, in the order
                // they are read (the chooser stands under the dates), then to the next row.
                Keys.onTabPressed: {
                    if (sourceNote.evidenceButton.visible)
                        sourceNote.evidenceButton.forceActiveFocus(Qt.TabFocusReason);
                    else if (row.offersCandidates)
                        chooser.forceActiveFocus(Qt.TabFocusReason);
                    else
                        row.leaveRequested(true);
                }
                Keys.onDownPressed: row.stepRequested(true)
                Keys.onBacktabPressed: row.leaveRequested(false)
                Keys.onUpPressed: row.stepRequested(false)

                FocusFrame {
                    anchors.fill: parent
                    shown: parent.visualFocus
                }
            }
        }
        // Kept at full strength on grey rows too: it is what the user needs to read.
        RowLayout {
            objectName: "statusLine"
            Layout.fillWidth: true
            Layout.leftMargin: 36
            spacing: 6
            // "Can Change" stands in the title already; the line then only says what will be.
            readonly property bool sayStatus: row.status !== MovieStatus.WouldChange

            MaterialIcon {
                Layout.alignment: Qt.AlignTop
                visible: parent.sayStatus
                name: row.statusIcon
                size: 16
                color: row.statusColor
            }
            Label {
                objectName: "statusText"
                Layout.alignment: Qt.AlignTop
                visible: parent.sayStatus
                text: row.statusText
                font.bold: true
                color: row.statusColor
            }
            Label {
                objectName: "statusDetailText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: row.statusDetail
                wrapMode: Text.Wrap
                color: row.statusColor
            }
        }
    }
}
