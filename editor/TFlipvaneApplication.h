#pragma once

#include <QApplication>

#include <exception>
#include <utility>

// The application object. Any exception that escapes a command, a timer or an event handler ends
// up in the application's error box instead of ending the program; an EAbort ends the command
// silently.
class TFlipvaneApplication : public QApplication {
    Q_OBJECT
public:
    TFlipvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception being handled (call from inside a catch block) the way the application does.
void HandleException(std::exception_ptr error) noexcept;

// Runs a command under the application's error handling: Qt signals and slots are not meant to
// carry exceptions, so every handler the window wires is run through this.
template <typename Command>
void RunGuarded(Command&& command) noexcept
{
    try {
        std::forward<Command>(command)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}
