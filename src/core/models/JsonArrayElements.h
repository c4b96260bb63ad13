#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <functional>

namespace kelvo::JsonArrayElements {

// Reads a document that must be one JSON array of objects, one element at a time, so a large
// array (a catalogue of many megabytes) never stands in memory as a whole tree beside its text.
// Calls visit with each object and its index, in order. The rules are the strict reader's
// (JsonReader::parseArray with decodeList): the whole text must be valid JSON, and an element
// that is not an object or that the visitor refuses throws JsonError, which fails the document.
void forEachObject(const QByteArray &bytes,
                   const std::function<void(const QJsonObject &object, qsizetype index)> &visit);

} // namespace kelvo::JsonArrayElements
