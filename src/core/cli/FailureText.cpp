/*
 * Rethrows a stored exception and takes its text from the first matching handler, going through
 * Qt's pool wrapper to the exception inside it.
 */
#include "core/cli/FailureText.h"

#include "core/cli/CLIError.h"
#include "core/cli/EngineSessionError.h"
#include "core/cli/LaunchError.h"
#include "core/models/JsonError.h"
#include "platform/FileSystem.h"

#include <QUnhandledException>

namespace kelvo {

QString describeFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        // Qt's wrapper for an exception of another kind thrown on a pool thread.
        if (wrapped.exception()) {
            // Recursion lets the inner exception pass through the same handlers; a wrapper that
            // holds nothing falls through to the cancelled text below.
            return describeFailure(wrapped.exception());
        }
    } catch (const CLIError &error) {
        return error.errorDescription();
    } catch (const LaunchError &error) {
        return error.errorDescription();
    } catch (const EngineSessionError &error) {
        return error.errorDescription();
    } catch (const JsonError &error) {
        return error.description();
    } catch (const FileSystemError &error) {
        return error.message();
    } catch (const std::exception &error) {
        // Must come after the specific handlers: the launch and session errors also derive from
        // std::exception and would be caught here first.
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return CLIError::cancelled().errorDescription();
}

} // namespace kelvo
