/*
 * Drives the shared progress window for one long operation. The clock starts at construction, and
 * the first Report after ShowAfterMilliseconds shows the window modally. Later reports set the
 * bar, let events through at most every PumpMilliseconds and raise EAbort once Cancel is pressed.
 * The destructor hides the window and returns it to modeless with Cancel visible. TProgressWatch
 * puts a handler into a picture's OnProgress and restores the earlier one when it is destroyed.
 */
#include "tools/TOperationProgress.h"

#include "platform/Exceptions.h"
#include "tools/ProgressFormUnit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {
constexpr int FullBar = 100;
}  // namespace

TOperationProgress::TOperationProgress(QWidget* owner, const std::string& stage, const std::string& subject,
                                       bool cancellable)
    : owner_(owner), stage_(stage), subject_(subject), cancellable_(cancellable)
{
    started_.start();
    // A threshold of zero or less shows the window at once instead of waiting for a report.
    if (ShowAfterMilliseconds <= 0) {
        Show();
    }
}

TOperationProgress::~TOperationProgress()
{
    // form_ is a QPointer: it is null when the window never showed or was destroyed in the
    // meantime.
    if (form_.isNull()) {
        return;
    }
    form_->hide();
    form_->ShowDetail(QString());
    // The window is shared with the insertions, which show it without modality and with Cancel.
    form_->setWindowModality(Qt::NonModal);
    form_->Button1->setVisible(true);
}

void TOperationProgress::Show()
{
    shown_ = true;
    form_ = &ProgressWindow(owner_);
    form_->Label1->setText(QString::fromStdString(stage_));
    form_->FileLabel->setText(QFileInfo(QString::fromStdString(subject_)).fileName());
    form_->ShowDetail(QString::fromStdString(detail_));
    form_->Progress->setMaximum(FullBar);
    form_->Progress->setValue(0);
    form_->Button1->setVisible(cancellable_);
    // Modality only takes effect on a hidden window.
    form_->hide();
    form_->setWindowModality(Qt::ApplicationModal);
    form_->show();
    QCoreApplication::processEvents();
    pumped_.start();
}

void TOperationProgress::Report(int percent)
{
    if (!shown_ && started_.elapsed() >= ShowAfterMilliseconds) {
        Show();
    }
    if (form_.isNull()) {
        return;
    }
    // Out-of-range reports are clamped; for example, 130 shows a full bar.
    form_->Progress->setValue(std::clamp(percent, 0, FullBar));
    if (pumped_.elapsed() >= PumpMilliseconds) {
        QCoreApplication::processEvents();
        pumped_.start();
    }
    // processEvents may have destroyed the window, hence the second null check before Cancelled is
    // read.
    if (cancellable_ && !form_.isNull() && form_->Cancelled()) {
        throw EAbort();
    }
}

void TOperationProgress::Finish()
{
    if (form_.isNull()) {
        return;
    }
    QCoreApplication::processEvents();
    if (cancellable_ && !form_.isNull() && form_->Cancelled()) {
        throw EAbort();
    }
}

void TOperationProgress::Tell(const std::string& detail)
{
    detail_ = detail;
    if (!form_.isNull()) {
        form_->ShowDetail(QString::fromStdString(detail_));
    }
}

TProgressEvent TOperationProgress::Handler()
{
    return [this](TObject*, TProgressStage stage, uint8_t percentDone, bool, const TRect&, const std::string&) {
        // The end of a stage is no step of the work: Cancel is not taken there, where the work
        // may be tidying up after an error.
        if (stage != TProgressStage::psEnding) {
            Report(percentDone);
        }
    };
}

TProgressWatch::TProgressWatch(TGraphic& picture, TProgressEvent handler)
    : picture_(picture), previous_(std::move(picture.OnProgress))
{
    // The previous handler was already moved out in the initializer list, so the picture holds
    // only the new one until the destructor moves the old one back.
    picture_.OnProgress = std::move(handler);
}

TProgressWatch::~TProgressWatch()
{
    picture_.OnProgress = std::move(previous_);
}
