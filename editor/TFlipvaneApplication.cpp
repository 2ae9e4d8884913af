/*
 * Dispatches each event as QApplication does, passing any exception thrown during delivery to
 * HandleException.
 */
#include "editor/TFlipvaneApplication.h"

TFlipvaneApplication::TFlipvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TFlipvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        // The failed event counts as unhandled.
        return false;
    }
}
