#include "tools/AboutFormUnit.h"

#include <QPushButton>

QPointer<TAboutForm> AboutForm;

namespace {
constexpr int AboutClientHeight = 231;
}

TAboutForm::TAboutForm(QWidget* parent)
    : TSplashForm(parent,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint,
                  AboutClientHeight)
{
    setObjectName("AboutForm");
    setWindowTitle("About");
    // Over the main window only: a help page opened meanwhile stays usable.
    setWindowModality(Qt::WindowModal);

    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(240, 200, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutForm& AboutBox(QWidget* owner)
{
    if (AboutForm.isNull()) {
        AboutForm = new TAboutForm(owner);
    }
    return *AboutForm;
}
