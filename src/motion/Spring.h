#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The one spring every animation of the program uses, described as the design does: a response
// (the period in seconds of the spring without damping) and a damping fraction (1 settles without
// overshoot, less overshoots and rings). Views animate with
//   NumberAnimation { duration: Spring.duration(0.35, 0.8); easing: Spring.easing(0.35, 0.8) }
class Spring : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Spring* create(QQmlEngine*, QJSEngine*);

    // Where a spring that starts at rest at 0 and pulls towards 1 is after `seconds`.
    static double position(double response, double damping, double seconds);
    // How long the spring takes until it stays within a thousandth of its target, in seconds.
    static double settlingTime(double response, double damping);

    // The spring's motion as an easing curve over its settling time (values may overshoot 1).
    Q_INVOKABLE static QEasingCurve easing(double response, double damping);
    // That settling time in milliseconds.
    Q_INVOKABLE static int duration(double response, double damping);
};
