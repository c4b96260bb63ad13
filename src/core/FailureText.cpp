/*
 * Turns a stored exception into display text by rethrowing it, so that the first matching handler
 * picks the wording. A Qt wrapper is opened by a recursive call on the exception it holds.
 */
#include "core/FailureText.h"

#include "core/cli/CLIError.h"
#include "core/cli/LaunchError.h"
#include "core/models/JsonError.h"
#include "core/services/AppUpdateInstaller.h"
#include "core/services/WebTransfer.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <QUnhandledException>

namespace kelvo {

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException &wrapped) {
        // An empty wrapper returns nothing here and falls through to the cancelled text at the
        // end.
        if (wrapped.exception()) {
            return failureText(wrapped.exception());
        }
    } catch (const CLIError &error) {
        return error.errorDescription();
    } catch (const AppUpdateInstaller::Failure &error) {
        return error.errorDescription();
    } catch (const LaunchError &error) {
        return error.errorDescription();
    } catch (const SystemError &error) {
        return error.errorDescription();
    } catch (const TransferError &error) {
        return error.errorDescription();
    } catch (const JsonError &error) {
        return error.description();
    } catch (const FileSystemError &error) {
        return error.message();
    } catch (const std::exception &error) {
        // Has to stay below the specific handlers: CLIError, for one, is also a std::exception and
        // would be caught here first.
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return CLIError::cancelled().errorDescription();
}

} // namespace kelvo
