#pragma once
// "Settings" (Settings > "Options"): how often to check for updates, the connection wizard at
// start-up, negative pressure set to zero. OK writes only the pages that were changed.
#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class Registry;

class TSettingsGUI : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsGUI(Registry& Settings, QWidget* Parent = nullptr);
    // Shows the pages as the settings stand; on OK applies the changed ones. The modal result.
    int ShowModal();

    QTabWidget* PageControl1;
    QWidget* UpdateSht;
    QWidget* Startup;
    QWidget* ConversionSht;
    QLabel* UpdateLastLbl;
    QRadioButton* UpdateManuallyRdo;
    QRadioButton* UpdateEveryXRdo;
    QRadioButton* UpdateAlwaysRdo;
    QSpinBox* UpdateEveryXSpn;
    QCheckBox* Startup_RunSimpleWizard;
    QCheckBox* ZeroPressureChk;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    bool PageChanged(int Page) const { return changed_.at(static_cast<std::size_t>(Page)); }

private:
    void showUpdatePage();
    void showStartupPage();
    void showConversionPage();
    void showPage(int Page);
    Registry& settings_;
    std::array<bool, 3> changed_{};
    bool loading_ = false;
};
