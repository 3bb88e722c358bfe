/*
 * Drives the whole program from a test: SetUp redirects its folders, registry and message boxes, a
 * start helper creates the session, and the other helpers trigger menu actions on its main form.
 * Dialogs are answered by callbacks registered before the action that opens them is triggered.
 * Simulated recorders are installed behind the serial factory or the USB backend and belong to the
 * fixture. TearDown takes all this apart in dependency order, program first and simulated devices
 * after it.
 */
#include "core/LoggerType.h"
#include "core/ViewAfterConversion.h"
#include "support/WindowTest.h"

#include "app/DataViewOpener.h"
#include "app/Reconversion.h"
#include "app/ui/Main.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "link/LibusbxPro.h"
#include "operations/Data2PC.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "recsim/Engine.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "support/AllModels.h"
#include "support/FakeUsbBackend.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/SimLink.h"
#include "views/ui/DataChart.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

void WindowTest::SetUp() {
    // Checked first, because the program's root and registry file are both placed in this folder.
    ASSERT_TRUE(dir.isValid());
    ResetProgramState();
    AppPaths::setRoot(dir.path());
    Registry::setStorageFile(dir.filePath(QStringLiteral("registry.ini")));
    presenter = RecordingPresenter::Install();
    presenter->DefaultAnswer = IDOK;
}

void WindowTest::TearDown() {
    // The program closes first, while the port, the presenter and the simulated devices it may use
    // still exist.
    session.reset();
    CloseComPort();
    // The link goes before the recorder it talks to, the USB device before its library.
    ResetCom4ForTests();
    box.reset();
    engine.reset();
    SetLibusbxProBackend(nullptr);
    usb.reset();
    ResetDataViewOpener();
    ResetMessagePresenter();
    ResetProgramState();
    Registry::reset();
    AppPaths::reset();
}

void WindowTest::ResetProgramState() {
    ResetConnectState();
    ResetData2PC();
    ResetUplDef();
    ResetNmsDefinition();
    ResetDataFileFormat();
    ResetConversionSettings();
    // A retrieval's conversion counts (out-of-range totals among them) would reach the next
    // conversion's summary box.
    ResetConversionResults();
    ResetReconversionSettings();
    ViewAfterConversion = {};
}

void WindowTest::StartProgram(TApplicationOptions Options, const QStringList& Arguments,
                              bool StartupQuestion) {
    QString error;
    ASSERT_TRUE(TryStartProgram(error, std::move(Options), Arguments, StartupQuestion))
        << error.toStdString();
}

bool WindowTest::TryStartProgram(QString& Error, TApplicationOptions Options, const QStringList& Arguments,
                                 bool StartupQuestion) {
    // Both fields overwrite what the caller put in Options. The presenter installed by SetUp stays
    // in place, so boxes shown during start-up are recorded too.
    Options.InstallMessagePresenter = false;
    Options.StartupQuestion = StartupQuestion;
    session = StartApplication(Arguments, Options, &Error);
    return session != nullptr;
}

void WindowTest::OpenProgram(const QString& PortPath, TLoggerType Model, std::optional<RArrayOfLoggerType> Allowed) {
    TApplicationOptions options;
    options.AllowedModels = Allowed;
    // Without Allowed, KvoBrivoNr leaves the option unset and any other model gets the full list,
    // as ChooseModel could not find it otherwise. A list the caller passes is used as it is, even
    // when Model is not in it.
    if (!Allowed && Model != KvoBrivoNr)
        options.AllowedModels = AllModels();
    StartProgram(options);
    // A fatal assertion returns only from the helper it stands in, so each step's outcome is
    // checked here before the next one uses the program.
    ASSERT_FALSE(HasFatalFailure());
    ChooseModel(Model);
    ASSERT_FALSE(HasFatalFailure());
    TypePort(PortPath);
}

void WindowTest::ChooseModel(TLoggerType Model) {
    // A dialog the answer leaves open (a failed check) is closed, so the test goes on.
    AnswerModalWhen(QStringLiteral("NewRecForm"), nullptr, [Model](QWidget* modal) {
        auto* combo = modal->findChild<QComboBox*>(QStringLiteral("RecorderCombo"));
        ASSERT_NE(combo, nullptr);
        // The list entries carry the model number as item data. findData gives -1 for a model not
        // offered, which the next check reports.
        const int index = combo->findData(static_cast<int>(Model));
        ASSERT_GE(index, 0) << "model " << static_cast<int>(Model) << " not offered";
        combo->setCurrentIndex(index);
        static_cast<TMasterForm*>(modal)->done(mrOk);
    }, 30000, true);
    Action(QStringLiteral("NewType1"))->trigger();
    // An assertion in the callback leaves only the callback, so the model in effect is checked
    // here as well.
    ASSERT_EQ(CurrentLogger->GetLoggerType(), Model);
}

void WindowTest::TypePort(const QString& PortPath) {
    // The menu is opened first, so the visibility check sees the item in the state that opening
    // the menu gives it.
    OpenMenu(QStringLiteral("Settings1"));
    ASSERT_TRUE(Action(QStringLiteral("Communication1"))->isVisible());
    AnswerModalWhen(QStringLiteral("ComForm"), nullptr, [PortPath](QWidget* modal) {
        auto* path = modal->findChild<QLineEdit*>(QStringLiteral("TypedPath"));
        auto* on = modal->findChild<QRadioButton*>(QStringLiteral("RbPON"));
        ASSERT_TRUE(path && on);
        path->setText(PortPath);
        on->setChecked(true);
        static_cast<TMasterForm*>(modal)->done(mrOk);
    }, 30000, true);
    Action(QStringLiteral("SettingsCommPortDefinition"))->trigger();
    EXPECT_EQ(Form2.ComPortNumber, PortPath);
}

// Triggers Connect with an answer already waiting for the retrieval question. With Retrieve true
// and no question, asked stays false, the check fails and the result is false; with Retrieve false
// the check passes either way and the result only tells whether the question came.
bool WindowTest::Connect(bool Retrieve) {
    // Shared with the watch: a question that comes late must not write into a returned frame.
    auto asked = std::make_shared<bool>(false);
    const char* button = Retrieve ? "YesBtn" : "NoBtn";
    auto watch = AnswerModal(QStringLiteral("AskUserRememberSetting"), [asked, button](QWidget* modal) {
        *asked = true;
        auto* b = modal->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr);
        b->click();
    });
    QAction* connect = Action(QStringLiteral("Connect1"));
    // The action is triggered directly, not by a key press, so its shortcut needs a check of its
    // own.
    EXPECT_EQ(connect->shortcut(), QKeySequence(Qt::Key_F10));
    connect->trigger();
    // A question that did not come fails only where it was to be answered Yes.
    if (!Retrieve)
        *watch = nullptr;
    EXPECT_TRUE(*asked || !Retrieve) << "no \"Retrieve recorder data?\" question";
    return *asked;
}

recsim::Engine& WindowTest::UseSimulatedRecorder(recsim::RecorderState State, const recsim::EngineOptions& Options) {
    // The factory below looks up engine each time a link is made, so a link opened later talks to
    // the engine held then. The returned reference is valid until engine is replaced or reset.
    engine = std::make_unique<recsim::Engine>(std::move(State), Options);
    Form2.SetSerialLinkFactory(
        [this](const QString&) -> std::unique_ptr<ILink> { return std::make_unique<SimLink>(*engine); });
    return *engine;
}

recsim::PresetOptions WindowTest::RecorderOptions(int Model, bool Calibrated) {
    recsim::PresetOptions options;
    options.model = Model;
    options.serial = Serial;
    options.calibrated = Calibrated;
    return options;
}

recsim::Engine& WindowTest::UseSimulatedRecorder(recsim::Preset Preset, const recsim::PresetOptions& Options) {
    return UseSimulatedRecorder(recsim::MakeRecorder(Preset, Options), recsim::MakeOptions(Preset));
}

recsim::Engine& WindowTest::UseSimulatedUsbBox(recsim::RecorderState State, const recsim::EngineOptions& Options,
                                               int64_t NowMs) {
    // A fresh library each time: the old one's routes go before the box they lead into.
    usb = std::make_shared<FakeUsbBackend>();
    SetLibusbxProBackend(usb);
    // The old box was built on the engine replaced in the next step, so it must go before that
    // engine does.
    box.reset();
    engine = std::make_unique<recsim::Engine>(std::move(State), Options);
    box = std::make_unique<recsim::UsbBox>(*engine, NowMs);
    usb->AttachUsbBox(usb->AddDevice(7), *box);
    return *engine;
}

// Needs a running session: call it after a successful start and before CloseProgram.
TMainForm& WindowTest::Form() {
    return session->MainForm();
}

// A missing item is a non-fatal failure and comes back as null.
QAction* WindowTest::Action(const QString& Name) {
    QAction* a = Form().Action(Name);
    EXPECT_NE(a, nullptr) << "no item " << Name.toStdString();
    return a;
}

QMenu* WindowTest::OpenMenu(const QString& Name) {
    QMenu* m = Form().Menu(Name);
    EXPECT_NE(m, nullptr) << "no menu " << Name.toStdString();
    // Only the signal is sent, so whatever updates the items on opening runs, but no popup appears
    // that would have to be closed.
    if (m)
        emit m->aboutToShow();
    return m;
}

bool WindowTest::MenuEnabled(const QString& Name) {
    QMenu* m = Form().Menu(Name);
    EXPECT_NE(m, nullptr) << "no menu " << Name.toStdString();
    // A menu is enabled or disabled through the action that represents it in its parent, so that
    // action is asked.
    return m && m->menuAction()->isEnabled();
}

namespace {

// Returns the first match among the menu's direct items; submenus are not searched. By caption,
// "&" is dropped on both sides, so "&Open" matches "Open"; by object name the text must be
// identical.
QAction* findItem(QMenu* Menu, const QString& Text, bool ByCaption) {
    if (!Menu)
        return nullptr;
    for (QAction* a : Menu->actions()) {
        const QString key = ByCaption ? a->text().remove(u'&') : a->objectName();
        if (key == (ByCaption ? QString(Text).remove(u'&') : Text))
            return a;
    }
    return nullptr;
}

} // namespace

// Every menu on the way is opened in order, since opening one may update its items, but only the
// last is searched. An empty Path leaves no menu, so the search gives null and the test fails.
QAction* WindowTest::Item(const QStringList& Path, const QString& Name) {
    QMenu* last = nullptr;
    for (const QString& menu : Path)
        last = OpenMenu(menu);
    QAction* a = findItem(last, Name, false);
    EXPECT_NE(a, nullptr) << Name.toStdString() << " not in " << Path.join(u'>').toStdString();
    return a;
}

QAction* WindowTest::ItemByCaption(const QStringList& Path, const QString& Caption) {
    QMenu* last = nullptr;
    for (const QString& menu : Path)
        last = OpenMenu(menu);
    QAction* a = findItem(last, Caption, true);
    EXPECT_NE(a, nullptr) << "\"" << Caption.toStdString() << "\" not in " << Path.join(u'>').toStdString();
    return a;
}

std::vector<TDataChart*> WindowTest::Charts() {
    std::vector<TDataChart*> charts;
    // Creation order stays the same when windows are activated, so a chart keeps its index until
    // an older one closes. Child windows holding another widget are skipped.
    for (QMdiSubWindow* w : Form().Workspace->subWindowList(QMdiArea::CreationOrder))
        if (auto* chart = qobject_cast<TDataChart*>(w->widget()))
            charts.push_back(chart);
    return charts;
}

QStringList WindowTest::ChildTitles() {
    QStringList titles;
    for (QMdiSubWindow* w : Form().Workspace->subWindowList(QMdiArea::CreationOrder))
        titles << w->windowTitle();
    return titles;
}

void WindowTest::CloseProgram() {
    // TearDown repeats both steps, so a test may call this early. The simulated recorder and the
    // recorded boxes stay available for checks until then.
    session.reset();
    CloseComPort();
}

QStringList WindowTest::BoxesFrom(std::size_t From) const {
    QStringList texts;
    const auto calls = presenter->Calls();
    // With three boxes recorded, From = 2 gives only the last one; From = 3 or more gives an empty
    // list. A test can therefore note the count before an action and pass it here afterwards.
    for (std::size_t i = From; i < calls.size(); ++i)
        texts << calls[i].Caption + ": " + calls[i].Text;
    return texts;
}

void WindowTest::RetrieveAgain() {
    OpenMenu(QStringLiteral("Recorder1"));
    QAction* retrieve = Action(QStringLiteral("RetrieveData1"));
    ASSERT_TRUE(retrieve->isEnabled());
    retrieve->trigger();
}

// One trigger leads through two dialogs, the interval question and then the definition form, so
// both answers are registered beforehand.
QDateTime WindowTest::DefineSingleSequence() {
    QDateTime start;
    auto single = AnswerModalWhen(
        QStringLiteral("SingleOrMultipleInterval"), nullptr,
        [](QWidget* w) {
            auto* question = static_cast<TSingleOrMultipleInterval*>(w);
            question->SingleRbtn->setChecked(true);
            question->accept();
        },
        30000, true);
    // This answer writes to start by reference, so both answers are cleared before the function
    // returns and a late dialog cannot reach the finished frame.
    auto definition = AnswerModalWhen(
        QStringLiteral("DefNMSTDPSForm"), nullptr,
        [&start](QWidget* w) {
            auto* form = static_cast<TDefNMSTDPSForm*>(w);
            const TDateTimeConfigFrame* frame = form->StartTimeConfigFrame;
            // Read before the click on OK, while the form still holds the proposal. Only hour and
            // minute are taken, so 14:30 gives 14:30:00.
            start = QDateTime(frame->StartDatePck->date(),
                              QTime(frame->StartTimeHourSpn->value(), frame->StartTimeMinSpn->value()));
            form->OKBtn2->click();
        },
        30000, true);
    Item({"Edit1"}, "NewMeasSeqDef1")->trigger();
    *single = nullptr;
    *definition = nullptr;
    return start;
}

void WindowTest::ReconvertCurrent() {
    OpenMenu(QStringLiteral("File1"));
    QAction* current = Action(QStringLiteral("ReconvertCurrent"));
    // Checked apart from the trigger, so an item left disabled is reported as such and not as a
    // missing reconversion.
    ASSERT_TRUE(current->isEnabled());
    current->trigger();
}
