#pragma once

#include <QString>

// Writes one line to standard output. The program prints only its "Varnholt: couldn't …" lines.
void printConsoleLine(const QString& line);
