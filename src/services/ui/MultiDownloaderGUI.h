#pragma once
// The downloader's progress window: groups, state and file lines, bytes, rate and time left, and
// Cancel. It owns its downloader: closing it ends the run and waits for the thread.
#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class tMultiDownloader;

class TMultiDownloaderGUI : public QDialog {
    Q_OBJECT
public:
    TMultiDownloaderGUI(tMultiDownloader* Downloader, QWidget* Parent = nullptr);
    ~TMultiDownloaderGUI() override;

    QListWidget* ListBox1;
    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QLabel* SizeReceivedLbl;
    QLabel* SizeTotalLbl;
    QLabel* TransferLbl;
    QLabel* ETALbl;
    QPushButton* Button1;
    QTimer* Timer1;

    tMultiDownloader* Downloader() const { return downloader_; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void tick();
    bool askCancel();
    tMultiDownloader* downloader_;
    bool runEnded_ = false;
    QElapsedTimer lastUpdate_;
    int64_t lastBytes_ = 0;
    int64_t shownBytes_ = -1;
};

// Makes every downloader show this window over Parent.
void InstallDownloaderWindow(QWidget* Parent);
