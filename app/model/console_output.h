#pragma once

// The model's diagnostics: plain lines on standard output, without level or time.

#include <QString>

void printLine(const QString& line);
