/*
 * Builds runner and engine failures and words them for display. The factories store a kind, a
 * status and raw text; errorDescription() picks the sentence by kind and passes carried text
 * through EngineDisplay::message.
 */
#include "core/cli/CLIError.h"

#include "core/cli/EngineDisplay.h"

namespace kelvo {

CLIError::CLIError(Kind kind, qint64 status, const QString &text)
    : m_kind(kind), m_status(status), m_text(text)
{
    // Needs the three fields already set, as errorDescription() reads them. Keeping the bytes in
    // the object keeps the pointer from what() valid.
    m_what = errorDescription().toUtf8();
}

CLIError CLIError::nonZeroExit(qint64 status, const QString &output)
{
    return CLIError(Kind::NonZeroExit, status, output);
}

CLIError CLIError::parseFailed(const QString &text)
{
    return CLIError(Kind::ParseFailed, 0, text);
}

CLIError CLIError::adminRequired(const QString &message)
{
    return CLIError(Kind::AdminRequired, 0, message);
}

QString CLIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::NonZeroExit:
        // The status shows only when the child printed nothing: a silent exit with 2 reads "Kelvo
        // engine exited with code 2."
        if (m_text.isEmpty()) {
            return QStringLiteral("Kelvo engine exited with code ") + QString::number(m_status) +
                   QStringLiteral(".");
        }
        return EngineDisplay::message(m_text);
    case Kind::ParseFailed:
        return QStringLiteral("Could not parse Kelvo status data: ") + EngineDisplay::message(m_text);
    case Kind::AdminRequired:
        return EngineDisplay::message(m_text);
    case Kind::MoleNotFound:
        return QStringLiteral("Kelvo couldn’t find its engine. Open Settings to check the installation.");
    case Kind::TimedOut:
        return QStringLiteral("Kelvo engine took too long and was stopped.");
    case Kind::EmptyOutput:
        return QStringLiteral("Kelvo engine returned no output.");
    case Kind::Cancelled:
        return QStringLiteral("Cancelled.");
    }
    return QString();
}

} // namespace kelvo
