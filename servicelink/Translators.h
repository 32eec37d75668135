#pragma once

#include <QString>

// Reinstalls Qt's own translator ("qt_" + language) and the application's translator
// (prefix + "_" + language), both from ":/resources/languages". A language without a file
// (English, the source language) leaves a translator empty. Main thread only.
void loadTranslators(const QString &language, const QString &prefix);
