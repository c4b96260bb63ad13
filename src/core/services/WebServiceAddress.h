#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace kelvo::WebServiceAddress {

// Web services are settings with defaults. Only https is accepted, except plain or secure
// http to a loopback host (127.0.0.0/8, ::1, localhost), which tests serve from.
bool isAcceptable(const QUrl &url);

// The base address stored under the key in the app's settings, else the default; nothing when
// the address in effect is not acceptable (it is never silently replaced).
std::optional<QUrl> base(const QString &key, const QString &defaultAddress);

// The base address with the path appended to its own path.
QUrl withPath(const QUrl &base, const QString &path);

} // namespace kelvo::WebServiceAddress
