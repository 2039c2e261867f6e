#pragma once

#include <QCollator>

// Names in the order a file manager shows them: ignoring case, numbers by value ("Disk 2" before
// "Disk 10"). The C locale's collator ignores numeric mode, so English stands in for it.
inline QCollator fileManagerCollator()
{
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
