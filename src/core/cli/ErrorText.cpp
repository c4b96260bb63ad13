/*
 * Turns a stored exception into display text by rethrowing it and letting the first matching
 * handler supply the wording.
 */
#include "core/cli/ErrorText.h"

#include "core/cli/CLIError.h"
#include "core/cli/LaunchError.h"

namespace kelvo {

QString errorText(const std::exception_ptr &failure)
{
    try {
        // The pointer must not be null: rethrowing an empty exception_ptr is undefined.
        std::rethrow_exception(failure);
    } catch (const CLIError &error) {
        return error.errorDescription();
    } catch (const LaunchError &error) {
        return error.errorDescription();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return CLIError::cancelled().errorDescription();
}

} // namespace kelvo
