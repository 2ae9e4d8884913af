#include "platform/ui/RunGuarded.h"

#include "platform/Exceptions.h"
#include "platform/ui/Dialogs.h"

void HandleException(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort&) {
            // A deliberate, silent end of a command.
        } catch (const std::exception& e) {
            ShowApplicationError(e.what());
        } catch (...) {
            ShowApplicationError("Unknown error");
        }
    } catch (...) {
        // Showing the error failed as well; there is nobody left to tell.
    }
}
