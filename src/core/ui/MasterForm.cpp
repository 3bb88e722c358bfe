#include "core/ui/MasterForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

TMasterForm::TMasterForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    // The dialogs are laid out for Tahoma; where it is missing a metric-alike sans stands in.
    QFont f = font();
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    setFont(f);
}

TMasterForm::~TMasterForm() = default;

QWidget* TMasterForm::Body()
{
    if (!body_) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        scrollArea_ = new QScrollArea(this);
        scrollArea_->setFrameShape(QFrame::NoFrame);
        scrollArea_->setWidgetResizable(true);
        body_ = new QWidget;
        scrollArea_->setWidget(body_);
        outer->addWidget(scrollArea_);
        SetAutoScroll(autoScroll_);
    }
    return body_;
}

void TMasterForm::SetAutoScroll(bool on)
{
    autoScroll_ = on;
    if (scrollArea_) {
        const auto policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        scrollArea_->setHorizontalScrollBarPolicy(policy);
        scrollArea_->setVerticalScrollBarPolicy(policy);
    }
}

void TMasterForm::fitToScreen()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize avail = screen->availableGeometry().size();
    QSize want;
    if (testAttribute(Qt::WA_Resized))
        want = size();
    else if (body_)
        want = body_->sizeHint().expandedTo(body_->minimumSizeHint()); // the whole content, when it fits
    else
        want = sizeHint();
    if (!want.isValid())
        return;
    // A form larger than the screen is shown at the screen's size; its Body scrolls.
    resize(want.boundedTo(avail));
}

int TMasterForm::ShowModal()
{
    SetAutoScroll(true);
    fitToScreen();
    return exec();
}

void TMasterForm::reject()
{
    done(mrCancel);
}
