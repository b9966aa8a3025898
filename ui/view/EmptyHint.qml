import QtQuick
import QtQuick.Controls.Material
import Dalvane

// What an empty window tells a newcomer: how movies get in, and which disks of this computer can
// take a creation date at all.
Label {
    required property int maxFiles

    readonly property string disks: Qt.platform.os === "osx"
                                    ? "Creation dates can be set on Mac disks (APFS, HFS+)."
                                    : "Creation dates can be set on NTFS disks (through ntfs-3g) and on "
                                      + "SMB shares; on other Linux disks they can only be read."

    objectName: "emptyHint"
    // The dialog picks movies only; folders come in by dropping them here.
    text: "Pick up to " + maxFiles + " movies with Select Movies (Ctrl+O), or drop movies or "
          + "folders of movies here.\n" + disks
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    color: Theme.secondaryText
}
