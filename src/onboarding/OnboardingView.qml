import QtQuick

// The first-run page. A placeholder until onboarding replaces it.
Item { }
