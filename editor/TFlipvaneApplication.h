#pragma once

#include "platform/ui/RunGuarded.h"

#include <QApplication>

// The application object. Any exception that escapes a command, a timer or an event handler ends
// up in the application's error box instead of ending the program; an EAbort ends the command
// silently.
class TFlipvaneApplication : public QApplication {
    Q_OBJECT
public:
    TFlipvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
