/*
 * Builds and drives the progress window: a tool window with a caption, the source's name, an
 * optional detail line, a bar and a Cancel button, made once through ProgressWindow and held in
 * ProgressForm. TProgressRun fills in the bar and labels for one run and shows the window. Each
 * Step sets the bar and lets pending events run, so a Cancel press reaches Button1Click, then
 * reports the cancelled flag. Showing the window clears the flag and centres it on its owner, and
 * the run's destructor hides it again.
 */
#include "tools/ProgressFormUnit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TProgressForm> ProgressForm;

namespace {

// The smallest client size; FitToContents only ever grows the window past it.
constexpr int ClientWidth = 256;
constexpr int ClientHeight = 104;
const char* const ImportingFramesText = "Importing frames from file";

std::string WithoutFolder(const std::string& name)
{
    // Both separators count, so "dir\\a.gif" and "dir/a.gif" both give "a.gif"; a name without one
    // comes back whole.
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

// A tool window above the main window: it must stay in sight while the main window takes the
// frames, and it belongs to no task bar entry of its own.
TProgressForm::TProgressForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      owner_(owner)
{
    setObjectName("ProgressForm");
    setWindowTitle("Progress");

    Label1 = new QLabel(ImportingFramesText, this);
    Label1->setObjectName("Label1");
    FileLabel = new QLabel(this);
    FileLabel->setObjectName("FileLabel");
    DetailLabel = new QLabel(this);
    DetailLabel->setObjectName("DetailLabel");
    // Hidden until ShowDetail gets text, so an empty detail line takes no room in the layout.
    DetailLabel->hide();
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setMinimum(0);
    Progress->setTextVisible(false);
    Button1 = new QPushButton("Cancel", this);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Label1);
    layout->addWidget(FileLabel);
    layout->addWidget(DetailLabel);
    layout->addWidget(Progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Fixed size from the start, taken only after every widget is in the layout, so the user
    // cannot resize the window.
    FitToContents();
}

// The designed size, unless a larger desktop font or a long detail needs more room.
void TProgressForm::FitToContents()
{
    const QSize hint = sizeHint();
    // For example, a hint of 300 x 90 gives a window of 300 x 104.
    setFixedSize(std::max(ClientWidth, hint.width()), std::max(ClientHeight, hint.height()));
}

void TProgressForm::ShowDetail(const QString& text)
{
    // Repeating the same text returns early, skipping the relayout and re-centring.
    if (DetailLabel->text() == text) {
        return;
    }
    DetailLabel->setText(text);
    DetailLabel->setVisible(!text.isEmpty());
    // Makes the layout take in the new label now, so the sizeHint read by FitToContents already
    // counts it.
    layout()->activate();
    FitToContents();
    // A hidden window is centred by showEvent when it next appears.
    if (isVisible()) {
        CenterOnOwner();
    }
}

void TProgressForm::FormShow()
{
    // Cleared on every show, so a Cancel from an earlier run never stops the next one.
    cancelled_ = false;
    CenterOnOwner();
}

void TProgressForm::Button1Click()
{
    cancelled_ = true;
}

void TProgressForm::showEvent(QShowEvent* event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TProgressForm::CenterOnOwner()
{
    // With no owner, or an owner already destroyed (the QPointer is then null), the window stays
    // where it is.
    if (owner_.isNull()) {
        return;
    }
    const QRect area = owner_->frameGeometry();
    // For an owner frame centred at (600, 400), a 256 x 104 window moves its top-left corner to
    // (472, 348).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

TProgressForm& ProgressWindow(QWidget* owner)
{
    // Also makes a new window when the old one has been destroyed; owner is only used when a
    // window is made.
    if (ProgressForm.isNull()) {
        ProgressForm = new TProgressForm(owner);
    }
    return *ProgressForm;
}

// ---- One run ----

TProgressRun::TProgressRun(QWidget* owner, int count, const std::string& label)
    : form_(&ProgressWindow(owner))
{
    // The window also serves the editor's other long commands, which name their own work.
    form_->Label1->setText(ImportingFramesText);
    form_->Progress->setMaximum(count);
    form_->Progress->setValue(0);
    form_->FileLabel->setText(QString::fromStdString(WithoutFolder(label)));
    // Showing runs showEvent and so FormShow, which clears the flag and centres the window.
    form_->show();
}

TProgressRun::~TProgressRun()
{
    // The window may be destroyed during the run, with its owner for instance.
    if (!form_.isNull()) {
        form_->hide();
    }
}

bool TProgressRun::Step(int step)
{
    if (form_.isNull()) {
        return false;
    }
    form_->Progress->setValue(step);
    // Events handled here can also destroy the window, hence the second null check below.
    QCoreApplication::processEvents();
    return !form_.isNull() && form_->Cancelled();
}
