#pragma once

#include "core/models/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/FuzzInput.h"

namespace kelvo::fuzz {

// A decoded record written back and read again gives the same document.
template <typename T> void expectRoundTrip(const T &record)
{
    const QJsonObject once = record.encode();
    const QByteArray text = QJsonDocument(once).toJson(QJsonDocument::Compact);
    const T again = JsonReader::decodeDocument<T>(text);
    KELVO_FUZZ_CHECK(again.encode() == once);
}

} // namespace kelvo::fuzz
