#pragma once

#include <QRegularExpression>
#include <QString>
#include <QVariant>

namespace kelvo::EngineDisplay {

// A regular expression with the Unicode meaning of \w, \b, \s and \d, as the engine texts need.
QRegularExpression unicodeRegex(const QString &pattern,
                                QRegularExpression::PatternOptions extra = {});

// Terminal colour and cursor sequences (ESC "[" parameters letter) removed: done to engine text
// before it is parsed or shown. "?" parameters cover the cursor show and hide ("ESC[?25l")
// that current releases print. A text moved in is compacted in place.
QString stripEscapeCodes(QString text);

// Engine text made fit for display: escapes removed, the engine's install command,
// name and command word replaced by Kelvo's wording.
QString message(const QString &text);

// The first dotted version number in the text, or "Installed".
QString version(const QString &text);

// The app's own version: the given short version string when it is a text, else
// "Development". The no-argument form reads the running bundle's "CFBundleShortVersionString".
QString appVersion(const QVariant &shortVersion);
QString appVersion();

} // namespace kelvo::EngineDisplay
