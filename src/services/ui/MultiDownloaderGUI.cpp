/*
 * Polls a running download from the GUI thread and paints its state. A timer started in the
 * constructor drives tick, which reads the downloader's counters and keeps its own byte marks and
 * clock to work out the rate. Cancel, Escape, the close box and the end of the run all meet in
 * closeEvent, which decides whether the window may go. An accepted close deletes the window, and
 * its destructor disposes of the downloader.
 */
#include "services/ui/MultiDownloaderGUI.h"

#include "core/VornMessage.h"
#include "services/MultiDownloader.h"
#include "services/UpdateUtils.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TMultiDownloaderGUI::TMultiDownloaderGUI(tMultiDownloader* Downloader, QWidget* Parent)
    : QDialog(Parent), downloader_(Downloader) {
    setObjectName(QStringLiteral("MultiDownloaderGUI"));
    setWindowTitle(Downloader->Caption());
    // An accepted close deletes the window, so the factory below can create it with new and keep
    // no pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBox1->setEnabled(false);
    ListBox1->addItems(Downloader->GroupTitles());
    layout->addWidget(ListBox1);
    Label1 = new QLabel(QStringLiteral("Connecting"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 makes Qt show a busy bar until tick sets a real maximum.
    ProgressBar1->setRange(0, 0);
    layout->addWidget(ProgressBar1);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Size"), this), 0, 0);
    SizeReceivedLbl = new QLabel(this);
    SizeReceivedLbl->setObjectName(QStringLiteral("SizeReceivedLbl"));
    SizeTotalLbl = new QLabel(this);
    SizeTotalLbl->setObjectName(QStringLiteral("SizeTotalLbl"));
    grid->addWidget(SizeReceivedLbl, 0, 1);
    grid->addWidget(SizeTotalLbl, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Transfer"), this), 1, 0);
    TransferLbl = new QLabel(this);
    TransferLbl->setObjectName(QStringLiteral("TransferLbl"));
    grid->addWidget(TransferLbl, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ETA"), this), 1, 2);
    ETALbl = new QLabel(this);
    ETALbl->setObjectName(QStringLiteral("ETALbl"));
    grid->addWidget(ETALbl, 1, 3);
    layout->addLayout(grid);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TMultiDownloaderGUI::tick);
    // The run's end closes the window (queued: the signal comes from the download thread).
    connect(Downloader, &tMultiDownloader::runEnded, this, [this] {
        // Set before close: the thread may still count as running when this arrives, and
        // closeEvent would then ask about cancelling a run that is already over.
        runEnded_ = true;
        close();
    }, Qt::QueuedConnection);
    lastUpdate_.start();
    Timer1->start();
}

// Cancel comes before wait, or the GUI thread would block until the download finished by itself.
// The delete comes last, since a thread object must not be destroyed while its thread runs.
TMultiDownloaderGUI::~TMultiDownloaderGUI() {
    if (downloader_) {
        downloader_->Cancel();
        downloader_->wait();
        delete downloader_;
    }
}

void TMultiDownloaderGUI::tick() {
    tMultiDownloader* d = downloader_;
    const int group = d->CurrentGroup();
    for (int i = 0; i < ListBox1->count(); ++i)
        ListBox1->item(i)->setSelected(i == group);
    Label1->setText(d->HeadersReceived() ? QStringLiteral("Downloading file %1 of %2").arg(d->FileNumber()).arg(d->TotalFiles())
                                         : QStringLiteral("Connecting"));
    Label2->setText(QStringLiteral("File: ") + d->CurrentFileName());
    const int64_t max = d->ContentLength();
    const int64_t bytes = d->BytesReceived();
    // Without the reset, a mark of 5000000 and a new count of 20000 would give a negative rate.
    if (bytes < lastBytes_)
        lastBytes_ = 0; // a new file
    ProgressBar1->setRange(0, static_cast<int>(std::min<int64_t>(max, INT32_MAX)));
    ProgressBar1->setValue(static_cast<int>(std::min<int64_t>(bytes, INT32_MAX)));
    const double seconds = lastUpdate_.elapsed() / 1000.0;
    // Refreshes at most about twice a second, except that a finished file shows at once. 300000
    // more bytes after 0.6 s give 500000 B/s, and 1000000 bytes left then give 2 s. While no bytes
    // arrive the clock runs on, so the next rate is averaged over the stall too.
    if (bytes != shownBytes_ && (seconds > 0.5 || (bytes >= max && seconds > 0))) {
        const double rate = (bytes - lastBytes_) / seconds;
        TransferLbl->setText(FormatWithUnit(SizeUnits, rate) + QStringLiteral("B/s"));
        ETALbl->setText(rate > 0 ? FormatWithUnit(TimeUnits, (max - bytes) / rate) : QString());
        int index = 0;
        QString total;
        // The unit index found for the total is handed to the second call, so that both sizes are
        // shown in the same unit.
        FormatWithUnitIndex(SizeUnits, -1, static_cast<double>(max), index, total);
        int unused = 0;
        QString received;
        FormatWithUnitIndex(SizeUnits, index, static_cast<double>(bytes), unused, received);
        SizeReceivedLbl->setText(received + QStringLiteral("B"));
        SizeTotalLbl->setText(QStringLiteral("of ") + total + QStringLiteral("B"));
        lastBytes_ = bytes;
        shownBytes_ = bytes;
        lastUpdate_.restart();
    }
}

bool TMultiDownloaderGUI::askCancel() {
    // Asked while the download goes on; Yes ends it.
    return VornMessageBox(QStringLiteral("Cancel operation?"), QStringLiteral("Cancel Operation"),
                          MB_YESNO | MB_ICONERROR) == IDYES;
}

// Escape calls reject, which in QDialog hides the window without a close event. Going through
// close gives it the same question as the Cancel button.
void TMultiDownloaderGUI::reject() { close(); }

void TMultiDownloaderGUI::closeEvent(QCloseEvent* Event) {
    if (!runEnded_ && downloader_->isRunning()) {
        // The display stands still while the question is open; the timer starts again if the user
        // goes on. A run that has not connected yet is cancelled without asking.
        Timer1->stop();
        if (downloader_->Connected() && !askCancel()) {
            Timer1->start();
            Event->ignore();
            return;
        }
        downloader_->Cancel();
    }
    Event->accept();
}

void InstallDownloaderWindow(QWidget* Parent) {
    // Guarded, because the factory may run after the parent is gone; the window then simply has no
    // parent.
    QPointer<QWidget> parent = Parent;
    tMultiDownloader::SetWindowFactory([parent](tMultiDownloader* d) {
        auto* window = new TMultiDownloaderGUI(d, parent);
        window->show();
    });
}
