/*
 * Walks a JSON array in its raw text and parses one element at a time. valueEnd only finds where
 * an element stops, by counting brackets outside strings; that slice then goes to
 * JsonReader::parseDocument for the real syntax check, and its object to the visitor. The walk
 * itself checks what lies between elements: commas, the closing bracket and the text after it.
 */
#include "core/models/JsonArrayElements.h"

#include "core/models/JsonError.h"
#include "core/models/JsonReader.h"

namespace kelvo::JsonArrayElements {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

[[noreturn]] void invalid(qsizetype offset)
{
    throw JsonError(
        QStringLiteral("The data is not valid JSON: unexpected text at offset %1.").arg(offset));
}

// The end of the value starting at `at`: a string, an object or array with everything inside,
// or a bare word or number. Its own syntax is checked by the parser afterwards.
qsizetype valueEnd(const QByteArray &bytes, qsizetype at)
{
    const qsizetype size = bytes.size();
    const char *data = bytes.constData();
    int depth = 0;
    bool inString = false;
    for (qsizetype i = at; i < size; ++i) {
        const char c = data[i];
        // Brackets and commas inside a string are plain text: the brace within {"a":"}"} must not
        // lower the depth.
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                if (depth == 0) {
                    return i + 1;
                }
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (depth == 0) {
                return i; // the end of the enclosing array: a bare value ends here
            }
            // Both kinds of closing bracket count alike here; a mismatched pair such as {] is left
            // for the parser to reject.
            if (--depth == 0) {
                return i + 1;
            }
            break;
        case ',':
            if (depth == 0) {
                return i;
            }
            break;
        default:
            if (depth == 0 && isSpace(c)) {
                return i;
            }
        }
    }
    // The text ran out inside the value. A bare value reaching the end is an error too, since the
    // array's closing bracket is still due.
    invalid(size);
}

qsizetype skipSpace(const QByteArray &bytes, qsizetype at)
{
    while (at < bytes.size() && isSpace(bytes.at(at))) {
        ++at;
    }
    return at;
}

} // namespace

void forEachObject(const QByteArray &bytes,
                   const std::function<void(const QJsonObject &object, qsizetype index)> &visit)
{
    qsizetype at = skipSpace(bytes, 0);
    if (at >= bytes.size() || bytes.at(at) != '[') {
        // Not an array at all: the whole-document reader words the error.
        JsonReader::parseArray(bytes);
        // Reached only if parseArray accepts the text after all; it stops the walk from starting
        // at something other than a bracket.
        invalid(at);
    }
    at = skipSpace(bytes, at + 1);
    qsizetype index = 0;
    if (at < bytes.size() && bytes.at(at) == ']') {
        at = skipSpace(bytes, at + 1);
        if (at != bytes.size()) {
            invalid(at);
        }
        return;
    }
    for (;;) {
        if (at >= bytes.size()) {
            invalid(at);
        }
        const qsizetype end = valueEnd(bytes, at);
        // Borrows the bytes without copying them, so the slice is valid only while `bytes` is.
        const QByteArray element = QByteArray::fromRawData(bytes.constData() + at, end - at);
        const QString place = QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        // Also catches an empty slice: in [{},] the second element starts at the closing bracket,
        // valueEnd returns that same position, and the error names “[1]”.
        if (!element.startsWith('{')) {
            throw JsonError(QStringLiteral("Expected an object at “%1”.").arg(place));
        }
        // Passing `at` makes a syntax error's offset count from the start of the whole text, not
        // of the element.
        const QJsonDocument document = JsonReader::parseDocument(element, at);
        if (!document.isObject()) {
            throw JsonError(QStringLiteral("Expected an object at “%1”.").arg(place));
        }
        // The visitor runs before the rest of the text has been checked, so it may already have
        // received objects when a later element makes the whole call throw.
        visit(document.object(), index);
        ++index;
        at = skipSpace(bytes, end);
        if (at >= bytes.size()) {
            invalid(at);
        }
        if (bytes.at(at) == ']') {
            at = skipSpace(bytes, at + 1);
            if (at != bytes.size()) {
                invalid(at);
            }
            return;
        }
        if (bytes.at(at) != ',') {
            invalid(at);
        }
        at = skipSpace(bytes, at + 1);
    }
}

} // namespace kelvo::JsonArrayElements
