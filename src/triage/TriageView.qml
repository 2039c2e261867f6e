import QtQuick
import Varnholt.Core

// The sorting screen of one source. A placeholder until the triage screen replaces it.
Item {
    required property TriageModel triageModel
}
