/*
 * Lets the user choose between the default folder structure and a list of own data folders with
 * descriptions. The two combo boxes are parallel lists: row i of one belongs to row i of the
 * other, and their selections follow each other. Execute fills the controls from the paths file,
 * shows the form and, on OK, copies the choice back. Adding, deleting and describing folders
 * changes only the combo boxes until OK. The list is written to the file only when user-defined
 * paths are chosen.
 */
#include "app/ui/SetDir.h"

#include "app/RecorderFiles.h"
#include "app/ui/PathDesc.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/VornMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSetDirDlg::TSetDirDlg(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("SetDirDlg"));
    setWindowTitle(QStringLiteral("Path Definition"));
    auto* layout = new QVBoxLayout(this);

    auto* mode = new QGroupBox(QStringLiteral("Set path definition as:"), this);
    auto* modeLayout = new QHBoxLayout(mode);
    // Both radio buttons have the same group box as parent, which makes them exclude each other.
    DRbtn = new QRadioButton(QStringLiteral("Default path structure"), mode);
    DRbtn->setObjectName(QStringLiteral("DRbtn"));
    URbtn = new QRadioButton(QStringLiteral("User defined paths"), mode);
    URbtn->setObjectName(QStringLiteral("URbtn"));
    modeLayout->addWidget(DRbtn);
    modeLayout->addWidget(URbtn);
    layout->addWidget(mode);

    auto* def = new QGroupBox(QStringLiteral("Default path structure"), this);
    auto* defLayout = new QGridLayout(def);
    defLayout->addWidget(new QLabel(QStringLiteral("Type directory:"), def), 0, 0);
    lblDTPName = new QLabel(def);
    lblDTPName->setObjectName(QStringLiteral("lblDTPName"));
    defLayout->addWidget(lblDTPName, 0, 1);
    defLayout->addWidget(new QLabel(QStringLiteral("Data directory:"), def), 1, 0);
    lblDPName = new QLabel(def);
    lblDPName->setObjectName(QStringLiteral("lblDPName"));
    defLayout->addWidget(lblDPName, 1, 1);
    layout->addWidget(def);

    auto* user = new QGroupBox(QStringLiteral("User path definition"), this);
    auto* userLayout = new QGridLayout(user);
    userLayout->addWidget(new QLabel(QStringLiteral("Data directory"), user), 0, 0);
    Pedit = new QComboBox(user);
    Pedit->setObjectName(QStringLiteral("Pedit"));
    userLayout->addWidget(Pedit, 0, 1);
    userLayout->addWidget(new QLabel(QStringLiteral("Description"), user), 1, 0);
    PathLys = new QComboBox(user);
    PathLys->setObjectName(QStringLiteral("PathLys"));
    userLayout->addWidget(PathLys, 1, 1);
    BrowseDbtn = new QPushButton(QStringLiteral("Add data path"), user);
    BrowseDbtn->setObjectName(QStringLiteral("BrowseDbtn"));
    DeletePathbtn = new QPushButton(QStringLiteral("Delete datapath"), user);
    DeletePathbtn->setObjectName(QStringLiteral("DeletePathbtn"));
    EditDescBtn = new QPushButton(QStringLiteral("Edit description"), user);
    EditDescBtn->setObjectName(QStringLiteral("EditDescBtn"));
    auto* row = new QHBoxLayout;
    row->addWidget(BrowseDbtn);
    row->addWidget(DeletePathbtn);
    row->addWidget(EditDescBtn);
    userLayout->addLayout(row, 2, 0, 1, 2);
    CBUserDir = new QCheckBox(QStringLiteral("Create recorder directories"), user);
    CBUserDir->setObjectName(QStringLiteral("CBUserDir"));
    userLayout->addWidget(CBUserDir, 3, 0, 1, 2);
    layout->addWidget(user);

    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    OKbtn->setDefault(true);
    layout->addWidget(OKbtn, 0, Qt::AlignRight);

    connect(DRbtn, &QRadioButton::toggled, this, [this] { updateEnabling(); });
    connect(URbtn, &QRadioButton::toggled, this, [this] { updateEnabling(); });
    // Picking row 2 here sets PathLys to 2. Its own handler below then finds Pedit already at 2
    // and stops, so the two handlers don't keep calling each other.
    connect(Pedit, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (PathLys->currentIndex() != i)
            PathLys->setCurrentIndex(i);
    });
    connect(PathLys, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (Pedit->currentIndex() != i)
            Pedit->setCurrentIndex(i);
    });
    connect(BrowseDbtn, &QPushButton::clicked, this, [this] { addPath(); });
    connect(DeletePathbtn, &QPushButton::clicked, this, [this] { deletePath(); });
    connect(EditDescBtn, &QPushButton::clicked, this, [this] { editDescription(); });
    connect(OKbtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

// Enables the controls of the chosen mode and disables those of the other. A switch toggles both
// radio buttons, so this can run twice, and it reads only the current state of URbtn for that
// reason.
void TSetDirDlg::updateEnabling() {
    const bool user = URbtn->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Pedit, PathLys, BrowseDbtn, DeletePathbtn, EditDescBtn, CBUserDir})
        w->setEnabled(user);
    lblDTPName->setEnabled(!user);
    lblDPName->setEnabled(!user);
}

// Asks for the folder first and its description second. Cancelling either one adds nothing, so the
// two lists can't get different lengths here.
void TSetDirDlg::addPath() {
    const QString selected = Pedit->currentText();
    // Without a selected folder on disk the chooser starts at the home folder.
    const QString start = !selected.isEmpty() && QFileInfo(selected).isDir() ? selected : QDir::homePath();
    const QString folder = FileDialogs().ChooseFolder(QStringLiteral("Select"), start);
    if (folder.isEmpty())
        return;
    QString description;
    if (!PLys().Execute(description))
        return;
    Pedit->addItem(folder);
    PathLys->addItem(description);
    // Selected only after both lists have the new row, so that the linked handler finds it in
    // PathLys too.
    Pedit->setCurrentIndex(Pedit->count() - 1);
}

void TSetDirDlg::deletePath() {
    // The last remaining folder can't be deleted, so a list that had an entry never becomes empty
    // here.
    if (Pedit->count() < 2)
        return;
    const int i = Pedit->currentIndex();
    Pedit->removeItem(i);
    PathLys->removeItem(i);
    // Selects the entry before the deleted one: deleting row 2 selects row 1, and deleting row 0
    // selects the new row 0.
    Pedit->setCurrentIndex(std::max(0, i - 1));
}

void TSetDirDlg::editDescription() {
    const int i = PathLys->currentIndex();
    if (i < 0)
        return;
    QString description;
    if (PLys().Execute(description))
        PathLys->setItemText(i, description);
}

// Loads the controls from Paths and the paths file, runs the form and copies the result back on
// OK. The lists are cleared first, since a second call on the same form would otherwise append to
// the earlier entries.
bool TSetDirDlg::Execute(TPathDefinition& Paths, const QString& PathsFile) {
    Pedit->clear();
    PathLys->clear();
    const TUserPathList list = ReadUserPaths(PathsFile, Paths.UserDataDir, Paths.UserPathIdentity);
    Pedit->addItems(list.Folders);
    PathLys->addItems(list.Descriptions);
    // Index and count are taken from the file's list before the form is shown, so they change in
    // Paths even when the user cancels.
    Paths.UserPathIndex = list.Index;
    Paths.UserPathCount = static_cast<int>(list.Folders.size());
    Pedit->setCurrentIndex(list.Index);
    PathLys->setCurrentIndex(list.Index);

    (Paths.UserDirectory ? URbtn : DRbtn)->setChecked(true);
    // The toggled signals come only when a button changes state. If the right one was already
    // checked, this call alone brings the controls into line.
    updateEnabling();
    CBUserDir->setChecked(Paths.UserSubDir);
    lblDTPName->setText(Paths.TypeDataDir);
    // Shows the pattern of a recorder folder, with nnnn in place of the number: directory "Data"
    // and prefix "V" read "Data/Vnnnn".
    lblDPName->setText(Paths.TypeDataDir + QStringLiteral("/") + Paths.RecorderPrefix + QStringLiteral("nnnn"));
    if (ShowModal() != mrOk)
        return false;

    Paths.UserDirectory = URbtn->isChecked();
    if (CurrentLogger)
        CurrentLogger->SetUserDirectory(Paths.UserDirectory); // logs a change
    // An empty combo box has index -1, which is stored as 0.
    Paths.UserPathIndex = std::max(0, Pedit->currentIndex());
    Paths.UserDataDir = Pedit->currentText();
    Paths.UserSubDir = CBUserDir->isChecked();
    Paths.TypeDataDir = Paths.TypeDir;
    if (!Paths.UserDirectory) {
        // With the default structure, a loaded recorder keeps its current DataPath, and only
        // without one does the path move to the type folder. The paths file isn't written in this
        // mode.
        if (!Paths.RecorderLoaded)
            Paths.DataPath = Paths.TypeDataDir;
        return true;
    }
    Paths.UserPathCount = Pedit->count();
    Paths.UserPathIdentity = PathLys->currentText();
    // For user-defined paths the data path follows the selection whether or not a recorder is
    // loaded.
    Paths.DataPath = Paths.UserDataDir;
    TUserPathList chosen;
    // Pairs folder and description by row, which relies on addPath and deletePath changing both
    // lists together.
    for (int i = 0; i < Pedit->count(); ++i) {
        chosen.Folders << Pedit->itemText(i);
        chosen.Descriptions << PathLys->itemText(i);
    }
    chosen.Index = Paths.UserPathIndex;
    QString error;
    // A failed write is logged and shown, but the result is still true: Paths already has the new
    // choice, which then applies without being in the file.
    if (!WriteUserPaths(PathsFile, chosen, Paths.UserDataDir, Paths.UserPathIdentity, &error)) {
        EventLog::Write(error);
        VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
    }
    return true;
}
