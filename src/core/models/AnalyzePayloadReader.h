#pragma once

#include "core/models/AnalyzePayload.h"

#include <QByteArray>

#include <optional>

namespace kelvo {

// A quick reader for the engine's disk analysis, which can list a hundred thousand items: it
// reads the bytes in one pass instead of building a JSON document and looking each key up.
// It only takes plain, well-formed documents of the analysis's shape (ASCII or well-formed
// UTF-8 strings, whole numbers of up to 18 digits, each known key once) and gives nothing for
// anything else, errors included, so the caller reads those with JsonReader: the results and
// the error texts stay exactly JsonReader's.
namespace AnalyzePayloadReader {

std::optional<AnalyzePayload> read(const QByteArray &bytes);

} // namespace AnalyzePayloadReader
} // namespace kelvo
