import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dalvane

// The only screen: pick movies, see both dates of each, take movies out again, and set the
// creation dates. It keeps nothing itself; everything shown comes from the controller.
Item {
    id: view

    // The one controller the service container holds, so the selection survives a rebuild.
    readonly property MainViewController controller: MainViewController
    // The narrowest a switch is made beside the other, its text wrapped on a few lines. Where the
    // two do not fit whole, each gives up room in proportion to its text, so that both wrap alike.
    readonly property int minimumSwitchWidth: 140
    // Where notifications are drawn: over the file list, never over a button.
    readonly property Item notificationArea: fileList
    // Whether the change button had the keyboard when it was pressed: it is disabled while the
    // change runs, and the keyboard goes on from there once the change is done.
    property bool changeHadFocus: false
    // Whether Adjust times… was opened from the keyboard, which then shows where it is again.
    property bool adjustOpenedFromKeyboard: false

    objectName: "mainView"

    // Puts the keyboard on row `index`'s button, scrolled into view first: a row far down is
    // built only once it is in view.
    function focusRow(index, reason) {
        view.showRow(index);
        const row = fileList.itemAtIndex(index) as FileRow;
        if (row !== null)
            row.focusRemoveButton(reason);
    }

    function showRow(index) {
        // At the ends the list's margins are shown too.
        if (index === 0)
            fileList.positionViewAtBeginning();
        else if (index === fileList.count - 1)
            fileList.positionViewAtEnd();
        else
            fileList.positionViewAtIndex(index, ListView.Contain);
    }

    // A row taken out while its button has the keyboard hands the keyboard to the row that takes
    // its place, or to the select button when none is left.
    function removeWithFocus(index, path, reason) {
        view.controller.removeFile(path);
        if (fileList.count > 0)
            view.focusRow(Math.min(index, fileList.count - 1), reason);
        else
            selectButton.forceActiveFocus(reason);
    }

    // The application's keys hold wherever the keyboard is: the screen's window sits inside the
    // host's, and the system may give the keyboard to either (after a click on a switch, say).
    Shortcut {
        sequence: "Ctrl+O"
        context: Qt.ApplicationShortcut
        onActivated: view.controller.launchSelectFiles()
    }
    Shortcut {
        sequence: "Ctrl+Z"
        context: Qt.ApplicationShortcut
        enabled: view.controller.lastBatchId !== "" && !view.controller.busy
        onActivated: view.controller.launchUndoLastBatch()
    }
    // Closing asks first while a batch runs; the window's host decides. The keys are spelled out:
    // not every platform theme binds the standard Quit key.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        // In a low window the select button stands beside the counts (or the hint), not above
        // them: the file list keeps the height for its rows.
        GridLayout {
            id: header

            readonly property bool compact: view.height < 480

            Layout.fillWidth: true
            columns: compact ? 2 : 1
            columnSpacing: 12
            rowSpacing: 8

            Button {
                id: selectButton

                objectName: "selectButton"
                Layout.alignment: header.compact ? Qt.AlignVCenter : Qt.AlignHCenter
                text: "Select Movies"
                font.capitalization: Font.MixedCase
                highlighted: true
                Material.accent: Theme.button
                focusPolicy: Qt.StrongFocus
                activeFocusOnTab: true
                Accessible.name: text
                onClicked: view.controller.launchSelectFiles()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                // Into the list at its first row.
                Keys.onTabPressed: event => {
                    if (fileList.count > 0)
                        view.focusRow(0, Qt.TabFocusReason);
                    else
                        event.accepted = false;
                }

                FocusFrame {
                    anchors.fill: parent
                    shown: parent.visualFocus
                }
            }
            EmptyHint {
                Layout.fillWidth: true
                visible: view.controller.files.count === 0
                maxFiles: view.controller.maxFiles
            }
            SelectionSummary {
                objectName: "selectionSummary"
                Layout.fillWidth: true
                selectedCount: view.controller.files.count
                changeableCount: view.controller.changeableCount
                datesTitle: view.controller.datesTitle
            }
        }
        ListView {
            id: fileList

            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            topMargin: 4
            bottomMargin: 4
            model: view.controller.files
            // Tab leads through the rows' buttons in the rows' order (never the order their items
            // were made in), each scrolled into view: the select button leads into the list, each
            // row to the next, and the switch back into it from below.
            activeFocusOnTab: false
            keyNavigationEnabled: false
            // The row with the keyboard is scrolled into view by focusRow(); the list's own
            // current item would pull the view back to the first row.
            highlightFollowsCurrentItem: false
            delegate: FileRow {
                id: fileRow

                required property int index

                x: 4
                width: ListView.view.width - 8
                // Read again whenever the selection grows or shrinks.
                nameShared: MainViewController.files.count > 1
                            && MainViewController.sharesItsName(fileRow.path)
                onRemoveRequested: path => {
                    if (fileRow.buttonHasFocus)
                        view.removeWithFocus(fileRow.index, path,
                                             fileRow.buttonShowsFocus ? Qt.TabFocusReason
                                                                      : Qt.OtherFocusReason);
                    else
                        view.controller.removeFile(path);
                }
                // A row just made takes its full height once its texts are laid out: the row
                // with the keyboard is shown whole again then, once the list has taken the new
                // height into its own.
                onHeightChanged: () => {
                    if (fileRow.buttonHasFocus)
                        Qt.callLater(view.showRow, fileRow.index);
                }
                onStepRequested: forward => {
                    const next = fileRow.index + (forward ? 1 : -1);
                    if (next >= 0 && next < fileList.count)
                        view.focusRow(next, forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                }
                onLeaveRequested: forward => {
                    const next = fileRow.index + (forward ? 1 : -1);
                    if (next >= 0 && next < fileList.count)
                        view.focusRow(next, forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                    else if (forward)
                        headerSwitch.forceActiveFocus(Qt.TabFocusReason);
                    else
                        selectButton.forceActiveFocus(Qt.BacktabFocusReason);
                }
            }
            ScrollBar.vertical: ScrollBar {}
        }
        // The switches side by side, their texts wrapped where the window is narrow, so that the
        // file list keeps the height; two or one to a row only where even that leaves too little
        // room for the texts.
        GridLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width - 24
            columns: 3 * view.minimumSwitchWidth + 2 * columnSpacing <= view.width - 24
                     ? 3
                     : 2 * view.minimumSwitchWidth + columnSpacing <= view.width - 24 ? 2 : 1
            columnSpacing: 8
            rowSpacing: 0

            MovieHeaderSwitch {
                id: headerSwitch

                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.minimumWidth: Math.min(implicitWidth, view.minimumSwitchWidth)
                Layout.maximumWidth: implicitWidth
                controller: view.controller
                // Back into the list at its last row.
                Keys.onBacktabPressed: event => {
                    if (fileList.count > 0)
                        view.focusRow(fileList.count - 1, Qt.BacktabFocusReason);
                    else
                        event.accepted = false;
                }
            }
            ModificationTimeSwitch {
                id: timeSwitch

                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.minimumWidth: Math.min(implicitWidth, view.minimumSwitchWidth)
                Layout.maximumWidth: implicitWidth
                controller: view.controller
            }
            InMovieSwitch {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                Layout.minimumWidth: Math.min(implicitWidth, view.minimumSwitchWidth)
                Layout.maximumWidth: implicitWidth
                controller: view.controller
            }
        }
        // While a shift is set, what it does: the rows show what each movie gets.
        Label {
            objectName: "shiftSummary"
            Layout.fillWidth: true
            visible: view.controller.shiftText !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Times shifted by " + view.controller.shiftText + ". "
                  + view.controller.shiftScopeText
        }
        // Side by side, so that the list keeps the height in a low window; where the window is too
        // narrow for all of them, the originals go on a line of their own below.
        GridLayout {
            id: actions

            // Undo is there only after a change.
            readonly property int shown: undoButton.visible ? 4 : 3

            Layout.alignment: Qt.AlignHCenter
            columns: adjustButton.implicitWidth + changeButton.implicitWidth
                     + (undoButton.visible ? undoButton.implicitWidth + columnSpacing : 0)
                     + originalsButton.implicitWidth + 2 * columnSpacing
                     <= view.width - 24 ? shown : shown - 1
            columnSpacing: 8
            rowSpacing: 0

            Button {
                id: adjustButton

                objectName: "adjustTimesButton"
                text: "Adjust times…"
                font.capitalization: Font.MixedCase
                flat: true
                // A button's colour, not a label's.
                Material.foreground: Theme.accent
                enabled: view.controller.files.count > 0 && !view.controller.busy
                focusPolicy: Qt.StrongFocus
                activeFocusOnTab: true
                Accessible.name: text
                onClicked: {
                    view.adjustOpenedFromKeyboard = visualFocus;
                    adjustDialog.open();
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                FocusFrame {
                    anchors.fill: parent
                    shown: parent.visualFocus
                }
            }
            Button {
                id: changeButton

                objectName: "changeButton"
                // While a batch runs the button says how far it is and takes no second press.
                text: view.controller.busy
                      ? "Changing " + (view.controller.batchDone + 1) + " of "
                        + view.controller.batchTotal + "…"
                      : "Change " + view.controller.datesTitle
                font.capitalization: Font.MixedCase
                highlighted: true
                Material.accent: Theme.button
                enabled: view.controller.canChangeCreationDate && !view.controller.busy
                focusPolicy: Qt.StrongFocus
                activeFocusOnTab: true
                Accessible.name: text
                onClicked: {
                    view.changeHadFocus = activeFocus;
                    view.controller.launchChangeDates();
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                FocusFrame {
                    anchors.fill: parent
                    shown: parent.visualFocus
                }
            }
            // Beside the button that made the change, never where the pointer rests on it.
            UndoLastChangeButton {
                id: undoButton

                // Gone once its batch is put back, it would leave the keyboard nowhere: it goes on
                // to the change button, or to the select button while that cannot be pressed
                // (the batch still ending, or nothing to change).
                onVisibleChanged: {
                    const focused = view.Window.activeFocusItem;
                    if (!visible && (focused === null || focused === view.Window.contentItem
                                     || !(focused instanceof Control)))
                        (changeButton.enabled ? changeButton : selectButton).forceActiveFocus(
                                    Qt.TabFocusReason);
                }
            }
            TakeDatesFromOriginalsButton {
                id: originalsButton

                Layout.alignment: Qt.AlignHCenter
                Layout.columnSpan: actions.columns === actions.shown ? 1 : actions.columns
                controller: view.controller
            }
        }
    }
    // The keyboard stays on the screen after a change: on Undo, which the change brought, or on
    // the select button, once the change button is done for.
    Connections {
        target: view.controller

        function onBatchEnded() {
            const focused = view.Window.activeFocusItem;
            if (view.changeHadFocus || focused === null || !focused.enabled) {
                view.changeHadFocus = false;
                if (undoButton.visible)
                    undoButton.forceActiveFocus(Qt.TabFocusReason);
                else
                    selectButton.forceActiveFocus(Qt.TabFocusReason);
            }
        }
    }
    AdjustTimesDialog {
        id: adjustDialog

        // Back on the button that opened it, showing so where the keyboard opened it.
        onClosed: adjustButton.forceActiveFocus(view.adjustOpenedFromKeyboard ? Qt.TabFocusReason
                                                                              : Qt.OtherFocusReason)
    }
}
