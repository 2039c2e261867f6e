import QtQuick
import Varnholt.Core

// The offload page. A placeholder until the offload page replaces it.
Item {
    required property OffloadModel offloadModel
}
