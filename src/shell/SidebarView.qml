import QtQuick
import QtQuick.Controls

// The main window's sidebar. A placeholder until the sidebar replaces it.
Pane { }
