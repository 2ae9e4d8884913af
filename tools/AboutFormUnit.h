#pragma once

#include "tools/SplashFormUnit.h"

#include <QPointer>

class QPushButton;

// The About box: the title window's content in a dialog with a caption bar and an "OK" button.
// It is shown modally from the "Help" menu, closes with "OK", Esc or a click on its background or
// text, and never by itself.
class TAboutForm : public TSplashForm {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QPushButton* Button1 = nullptr;  // "OK"
};

// The About box, made once at start-up and reused; empty until then.
extern QPointer<TAboutForm> AboutForm;

// The About box, made on first use when start-up has not made it (owned by owner).
TAboutForm& AboutBox(QWidget* owner);
