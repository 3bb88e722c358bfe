// The View menu's file views of the main window (online files, register dumps, text files,
// numbered copies, sound data), the help files and the status bar's battery timer. The rules
// and the file names come from ViewCommands; this file puts them on the menus.
#include "app/DataFileReader.h"
#include "app/MenuInputs.h"
#include "app/RecorderFiles.h"
#include "app/ViewCommands.h"
#include "app/ui/Main.h"
#include "app/ui/SelectPreviousDat.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariables.h"
#include "core/ImageBytes.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "core/ui/ShellOpenFile.h"
#include "link/Com4.h"
#include "live/ui/OnlineWindow.h"
#include "operations/Connect.h"
#include "recorder/RegisterDumps.h"
#include "sequence/EstimateReport.h"
#include "sequence/StartReports.h"
#include "recorder/Recorder.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

// With no current logger the name is empty, and callers pass that on to the file filter and the
// register file name.
QString recorderName() {
    return CurrentLogger ? CurrentLogger->RecorderName : QString();
}
bool userDirectory() {
    return CurrentLogger && CurrentLogger->UserDirectory();
}

// The tag is the key of a kind: it selects the file extension, the search pattern for numbered
// copies and, in showPreviousCopy, the files offered. Changing a tag here therefore changes which
// files the submenu opens.
struct TMeasurementKind {
    int Tag;
    const char* Menu; // object name of the kind's submenu
    const char* Caption;
};

// The Measurement Data kinds by tag; each has "Current" and (but 14 and 15) "Previous".
const TMeasurementKind MeasurementKinds[] = {
    {1, "CIT1", "Conversion Information (CIT)"},
    {2, "DAB1", "Decimal (Binary) data (DAB)"},
    {3, "DAT1", "Data file (DAT)"},
    {4, "TSD1", "Time Synchronous Data (TSD)"},
    {5, "ROC1", "Rate Of Change (ROC)"},
    {6, "ViewTNRFile", "Tilt Normalized-Real (TNR)"},
    {7, "ViewMNRfile", "Magnetic Normalized-Relative data (MNR)"},
    {8, "ViewMHNfile", "Magnetic Horizontal Normalized  (MHN)"},
    {9, "Acceleration1", "Acceleration (ACC)"},
    {10, "Magnetic1", "Magnetic (MAG)"},
    {11, "PressCorr1", "Pressure bin Temp. Corr. (BPD)"},
    {12, "CondCorr1", "Conductivity bin Temp. Corr. (BCD)"},
    {13, "ilt90A902", "Tilt 90\u00b0 (A90)"},
    {14, "ViewBMD", "Magnetic bin Temp.  Corr.  (BMD)"},
    {15, "ViewBAD", "Acceleration/Tilt bin Temp. Corr. (BAD)  "},
    {16, "HAT2", "HRT Meas.Buffer (HAT)"},
    {17, "ViewBTD", "Temp. bin Ti Corr. (BTD) "},
};

// The menu owns the new action. The object name matters beyond tests, since the window's handlers
// find items again through Action(name).
QAction* newItem(QMenu* Menu, const QString& Name, const QString& Caption) {
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(Name);
    a->setProperty("implemented", true);
    return a;
}

// The submenu and its entry in the parent get different names, so each can be looked up without
// ambiguity. For "SonicSoundData1" the entry is "SonicSoundData1Item", the name the View menu's
// handler uses to show or hide it.
QMenu* newMenu(QMenu* Parent, const QString& Name, const QString& Caption) {
    QMenu* m = Parent->addMenu(Caption);
    m->setObjectName(Name);
    m->menuAction()->setObjectName(Name + QStringLiteral("Item"));
    return m;
}

void warning(const QString& Text, const QString& Caption) {
    VornMessageBox(Text, Caption, MB_OK | MB_ICONWARNING);
}

// Bundles what the sound commands need from the user interface: a warning box, the chart and the
// header repair. It captures no window, so a fresh one can be made for each call.
TSoundViewShell soundShell() {
    TSoundViewShell s;
    s.Warning = warning;
    s.OpenDataChart = [](const QString& File, int Kind) { OpenDataChart(File, Kind); };
    s.Repair = [](const QString& File) { return RepairSampleCountHeader(File); };
    return s;
}

} // namespace

void TMainForm::buildMeasurementDataMenu(QMenu* Meas) {
    // MidFileName is read when an item is clicked, so the views follow the measurement that is
    // current then. Only the extension is exchanged: ".DAC" asks for the file of the same name
    // ending in .DAC.
    const auto showMid = [this](const QString& Extension) {
        ViewTextFile(ReplaceFileExt(State.Files.MidFileName, Extension), false);
    };
    for (const TMeasurementKind& kind : MeasurementKinds) {
        QMenu* menu = newMenu(Meas, QString::fromLatin1(kind.Menu), QString::fromUtf8(kind.Caption));
        // The extension carries its leading dot, which mid(1) drops for the object name: ".DAB"
        // would give "ViewInfoDAB" and "PreviousInfoDAB". Changing an extension therefore also
        // renames the items.
        const QString ext = ConversionInformationExtension(kind.Tag);
        // "ViewCIT" keeps the name the conversion-information item always had.
        QAction* current =
            newItem(menu, kind.Tag == 1 ? QStringLiteral("ViewCIT") : QStringLiteral("ViewInfo") + ext.mid(1),
                    QStringLiteral("Current"));
        current->setData(kind.Tag);
        connect(current, &QAction::triggered, this, [showMid, ext] { showMid(ext); });
        // An empty pattern means there are no numbered copies to search for, so the submenu ends
        // with "Current" alone.
        if (PreviousMeasurementPattern(kind.Tag).isEmpty())
            continue;
        QAction* previous =
            newItem(menu, QStringLiteral("PreviousInfo") + ext.mid(1), QStringLiteral("Previous"));
        previous->setData(kind.Tag);
        const int tag = kind.Tag;
        connect(previous, &QAction::triggered, this, [this, tag] { showPreviousCopy(tag, false); });
    }

    QMenu* registers = newMenu(Meas, QStringLiteral("Registers1"), QStringLiteral("Registers (MET, MRT)"));
    connect(newItem(registers, QStringLiteral("ViewMETandMRT"), QStringLiteral("Current")),
            &QAction::triggered, this, [this] {
                // Bytes 43 and 44 of the RID image form one 16-bit number, low byte first: 52 and
                // 18 give 52 + 256 * 18 = 4660. A byte the image does not have counts as 0, so the
                // base name can still be built without a full image. The largest result, 65535,
                // just fits the cast.
                const QString base =
                    RegisterViewBase(State.Files.MidFileName, State.Files.RidFileName,
                                     static_cast<uint16_t>(ImageByte(CurrentRecorder().RidImage, 43).value_or(0) +
                                                           256 * ImageByte(CurrentRecorder().RidImage, 44).value_or(0)),
                                     recorderName());
                RunRegisterViews(base, StandardRegisterWriters(),
                                 [this](const QString& f) { ViewTextFile(f, false); });
            });
    connect(newItem(registers, QStringLiteral("ViewMEDSelect"), QStringLiteral("Select ")),
            &QAction::triggered, this, [this] {
                // Here the base is the file the user picks, not one derived from the current
                // recorder. An empty name means the dialog was cancelled.
                const QString file = FileDialogs().OpenOne(
                    QStringLiteral("Select a *.MED file"),
                    ViewDialogFolder(userDirectory(), State.DataPath, TypeDataDir),
                    RecorderFileFilter(QStringLiteral("MED"), recorderName(), EditionIndex), QString());
                if (!file.isEmpty())
                    RunRegisterViews(file, StandardRegisterWriters(),
                                     [this](const QString& f) { ViewTextFile(f, false); });
            });
    struct TMidView {
        const char* Name;
        const char* Caption;
        const char* Ext;
    };
    const TMidView midViews[] = {
        {"DAC1", "Raw Data (DAC)", ".DAC"},
        {"ViewOOR", "Out Of Range  Data (OOR)", ".OOR"},
        {"ViewGPS1", "&Log and GPS codes (GPS)", ".GPS"},
        {"ViewGPS2", "&GPS Results / Position  (POS)", ".POS"},
        {"ViewAllGpsCodes", "All GPS Formats (AGF)", ".AGF"},
    };
    // The extension is copied into a QString for each handler, because the local table is gone by
    // the time an item is clicked.
    for (const TMidView& v : midViews) {
        const QString ext = QString::fromLatin1(v.Ext);
        connect(newItem(Meas, QString::fromLatin1(v.Name), QString::fromLatin1(v.Caption)),
                &QAction::triggered, this, [showMid, ext] { showMid(ext); });
    }
    connect(newItem(Meas, QStringLiteral("ViewSSDList"), QStringLiteral("Sonic Sound Data file (SSD)")),
            &QAction::triggered, this, [this] {
                // The leading :: is needed: inside the class, SoundDataDir alone means the member,
                // which hides the function of the same name. Without a logger the sequence number
                // is taken as 0.
                SoundDataDir =
                    ::SoundDataDir(State.DataPath, CurrentLogger ? CurrentLogger->SequenceNumber : 0);
                const QString file = ExecuteOpenDialog(QStringLiteral("Select a Sonic Sound Data file"),
                                                       SoundDataDir, 7, QStringLiteral("*.SSD"));
                if (file.isEmpty())
                    return;
                // The pick goes into the "LS" list and the settings are written before the
                // extension is checked, so it is remembered whatever the check answers. The *.SSC
                // browser in wireViewCommands uses the same list.
                UpdateRecentMenu(QStringLiteral("LS"), file);
                WriteAppSettings();
                if (CheckSoundExtension(file, QStringLiteral(".SSD"), SoundBrowseAgainText, soundShell()))
                    ViewTextFile(file, false);
            });
    connect(Meas, &QMenu::aboutToShow, this, [this] {
        // The rules name the items and this loop applies their answers each time the menu opens. A
        // name with no matching action is passed over, so a renamed item would silently stop
        // following the rules.
        for (const TMeasurementItemState& item : ::MeasurementData1Click(MeasurementMenuInputNow()))
            if (QAction* a = Action(QString::fromLatin1(item.Name))) {
                a->setVisible(item.Visible);
                a->setEnabled(item.Enabled);
            }
    });
}

void TMainForm::showPreviousCopy(int Tag, bool DataTrend) {
    const QString folder = PreviousCopiesFolder(State.DataPath, State.Files.MidFileName);
    // The same tag number is looked up in a different pattern table for each use, so DataTrend
    // must match the menu the tag came from.
    const QString pattern = DataTrend ? PreviousDataTrendPattern(Tag) : PreviousMeasurementPattern(Tag);
    TSelectPreviousDatForm form(this);
    // OK can also be pressed with nothing selected, for example when no copy matches the pattern.
    // The index is then -1, and going on would try to open the bare folder.
    if (form.Execute(folder, pattern) != mrOk || form.DatFiles->currentIndex() < 0)
        return;
    // The two parts are simply joined, so the folder must already end with its separator.
    const QString file = folder + form.DatFiles->currentText();
    if (DataTrend)
        ::ViewDataFile(file, Tag);
    else
        ViewTextFile(file, false);
}

void TMainForm::wireViewCommands() {
    // Handler is a template parameter, so each lambda is connected as its own type. As in the
    // settings wiring, a missing action is skipped; there is no settings file to save here.
    const auto wire = [this](const char* Name, auto Handler) {
        QAction* a = Action(QString::fromLatin1(Name));
        if (!a)
            return;
        a->setProperty("implemented", true);
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, Handler);
    };

    // Online files: the ".ONL" the last online run wrote or the measurement's, or one the user picks.
    wire("ViewCurrent", [this] {
        ::ViewDataFile(CurrentOnlineFileName(State.Files.MidFileName, State.Files.RidFileName, LastOnlineFileName()),
                       OnlineViewKind);
    });
    wire("ViewONLSelect", [this] {
        // ViewDialogFolder chooses the starting folder from the data path and the type's data
        // folder, depending on whether the logger has a user directory. Without a logger that
        // answer is false.
        const QString file = FileDialogs().OpenOne(
            QStringLiteral("Select a *.ONL file"),
            ViewDialogFolder(userDirectory(), State.DataPath, TypeDataDir),
            RecorderFileFilter(QStringLiteral("ONL"), recorderName(), EditionIndex), QString());
        if (!file.isEmpty())
            ::ViewDataFile(file, OnlineViewKind);
    });
    wire("ViewRecorderCalibrationInformation",
         [this] { ViewTextFile(ReplaceFileExt(State.Files.RidFileName, QStringLiteral(".RCI")), false); });
    // The start log: the program's "log" folder, the model's short name.
    wire("ViewSNMSLofFile", [this] { ViewTextFile(SnmsLogFileName(), false); });
    wire("TextFileBrowsing", [this] {
        const QString file = FileDialogs().OpenOne(
            TextBrowserTitle, ViewDialogFolder(userDirectory(), State.DataPath, TypeDataDir),
            TextBrowserFilter(), QString());
        // A picked file must also pass TextBrowserShows before it is opened as text.
        if (!file.isEmpty() && TextBrowserShows(file))
            ViewTextFile(file, false);
    });
    // Data Trend and Table > kind > "Previous" (kind 14 has no command).
    for (QAction* a : findChildren<QAction*>())
        if (a->objectName().startsWith(QStringLiteral("ViewPrevious")) && a->data().toInt() != 14) {
            // The kind is read from the action once, at wiring, so the "ViewPrevious" actions must
            // already exist with their data set. An action created later would not be found by
            // this loop.
            const int kind = a->data().toInt();
            a->setProperty("implemented", true);
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [this, kind] { showPreviousCopy(kind, true); });
        }

    // Sound data of models 13 and 21: the summary browser and its recent files.
    if (QMenu* view = Menu(QStringLiteral("View1"))) {
        // This submenu is added to the View menu here, after the menus have been built; without a
        // "View1" menu the whole sound block is left out.
        QMenu* sound = newMenu(view, QStringLiteral("SonicSoundData1"),
                               QStringLiteral("Sonic Sound Data Graphic files "));
        connect(newItem(sound, QStringLiteral("BrowseSSD"), QStringLiteral("Browse for *.SSC")),
                &QAction::triggered, this, [this] {
                    SoundDataDir =
                        ::SoundDataDir(State.DataPath, CurrentLogger ? CurrentLogger->SequenceNumber : 0);
                    const QString file =
                        FileDialogs().OpenOne(QStringLiteral("Select a Sonic Sound Data file"), SoundDataDir,
                                              QStringLiteral("Sonic sound data file(*.ssc) (*.ssc *.SSC)"),
                                              QStringLiteral("*.SSC"));
                    if (file.isEmpty())
                        return;
                    UpdateRecentMenu(QStringLiteral("LS"), file);
                    WriteAppSettings();
                    if (CheckSoundExtension(file, QStringLiteral(".SSC"), SoundBrowseAgainText, soundShell()))
                        OpenSoundSummary(file, soundShell());
                });
        sound->addSeparator();
        // The entries LS1 up to RecentListMax are made in advance, blank and hidden. A click opens
        // the path held in the item's data at that moment, so code that fills the list must set
        // the data along with the caption and visibility.
        for (int n = 1; n <= RecentListMax; ++n) {
            QAction* a = newItem(sound, QStringLiteral("LS") + QString::number(n), QString());
            a->setVisible(false);
            // The entry kept with the item, not a name parsed back from its caption.
            connect(a, &QAction::triggered, this,
                    [a] { OpenRecentSoundFile(a->data().toString(), soundShell()); });
        }
        // One answer drives two items in different menus: the sound submenu's entry in View and
        // the *.SSD item in Measurement Data.
        connect(view, &QMenu::aboutToShow, this, [this] {
            const TViewMenuState s = ::View1Click(ViewMenuInputNow());
            for (const char* name : {"SonicSoundData1Item", "ViewSSDList"})
                if (QAction* a = Action(QString::fromLatin1(name))) {
                    a->setVisible(s.SoundItemsVisible);
                    a->setEnabled(s.SoundItemsEnabled);
                }
        });
    }

    // Help files under the program's "Hlp" folder, by edition.
    const auto help = [this](THelpFile File) {
        // Edition and model are evaluated at the click. An empty name means there is no such help
        // file for them, and nothing is opened.
        const QString name = HelpFileName(File, EditionIndex, CurrentModel());
        if (!name.isEmpty())
            ShellOpenFile(State.ApplicationDir + QStringLiteral("/Hlp/") + name);
    };
    wire("HelpContents1", [help] { help(THelpFile::UserManual); });
    wire("HelpTutorial1", [help] { help(THelpFile::Troubleshooting); });
    wire("HelpOnHelp1", [help] { help(THelpFile::ReleaseNotes); });

    // The window is the timer's parent, so the timer is deleted with it. The first timeout comes a
    // second after start, and until then the panels keep the text they were given earlier.
    BatteryRemainingTimer = new QTimer(this);
    BatteryRemainingTimer->setObjectName(QStringLiteral("BatteryRemainingTimer"));
    BatteryRemainingTimer->setInterval(1000);
    connect(BatteryRemainingTimer, &QTimer::timeout, this, &TMainForm::BatteryRemainingTimerTimer);
    BatteryRemainingTimer->start();
}

void TMainForm::BatteryRemainingTimerTimer() {
    // The texts are worked out in one call from the online state, the battery estimate and the
    // kind of connection; the lines below only copy them to the labels.
    const TStatusTimerTexts t = BatteryRemainingTimerTexts(
        CurrentRecorder().RecorderOnline, EstimateResults().NmsCalcResult.BatteryNow, Form2.UsesUsbDevice());
    // The panel pointers start as null, so each is tested before use.
    if (panels_[4])
        panels_[4]->setText(t.Panel4);
    // When SetPanel3 is false the panel keeps its last text; nothing here clears an earlier "USB".
    if (t.SetPanel3 && panels_[3])
        panels_[3]->setText(QStringLiteral("USB"));
}
