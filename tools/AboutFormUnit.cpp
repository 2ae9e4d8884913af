#include "tools/AboutFormUnit.h"

#include <QLabel>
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

    // The licence the program is given under, by its SPDX name.
    auto* licence = new QLabel("Free software under the GNU General Public License, GPL-3.0-or-later", this);
    licence->setObjectName("LicenceLabel");
    licence->setWordWrap(true);
    licence->setGeometry(160, 150, 206, 40);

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
