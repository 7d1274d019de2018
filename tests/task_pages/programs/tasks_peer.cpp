// A running instance's tasks tab for the desktop test of copying tasks between instances: the tab over a
// database of its own in FOLDER, on the display the process runs on, with the clipboard exchange the main
// window gives its pages. tasks_peer FOLDER. It reports "type N" at start and whenever the clipboard's data
// type changes, and takes commands line by line on its input:
//   "add NAME"   a task started with the application that makes a database backup (answers "added")
//   "copy"       selects every row and copies (answers "copied")
//   "paste"      pastes (answers "pasted")
//   "rows"       answers "rows N: NAME|NAME|..." in the document's order, N the rows the table shows
//   "shot FILE"  saves a PNG of the screen (answers "shot" or "shot failed")
// It ends when its input closes.

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/uClpbrdExchange.h"
#include "main_window/uPageHost.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"
#include "storage/uDbDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "task_pages/uTasksPg.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QSocketNotifier>

#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// A window-less host whose clipboard is the real one, exchanged as the main window exchanges it.
class TClipboardHost : public TDetachedPageHost
{
public:
    TClpbrdDataType ClpbrdDataType() const override { return m_oExchange.DataType(); }
    void SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue) override
    {
        m_oExchange.SaveClpbrdData(AType, AValue);
    }
    std::optional<TJSONValue> LoadClpbrdData(TClpbrdDataType AType) const override
    {
        return m_oExchange.LoadClpbrdData(AType);
    }
    TClpbrdExchange& Exchange() { return m_oExchange; }

private:
    TClpbrdExchange m_oExchange;
};

// Hands the document's changes to the page, as the main window hands them to its tabs.
struct TDocChangeRelay
{
    TfmTasksPg* m_pPage;
    void OnDbChange(TSimpleNotifier*) { m_pPage->OnDbChange(); }
};

void Say(const std::string& ALine)
{
    std::cout << ALine << std::endl;
}

std::unique_ptr<TTask> BackupTask(const QString& AName)
{
    auto p = std::make_unique<TTask>();
    p->m_sName = AName;
    p->SetEnabled(true);
    p->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
    p->m_oActions.Insert(-1, NewTaskAction(TTaskActionType::tatCreateBackup));
    return p;
}

std::string Rows(TfmTasksPg& APage)
{
    QStringList names;
    for (int i = 0; i < g_pDbDoc->m_oTasks.Count(); ++i)
        names << g_pDbDoc->m_oTasks[i]->m_sName;
    return "rows " + std::to_string(APage.List()->GetItemCount()) + ": " + names.join(QLatin1Char('|')).toStdString();
}

void Command(TfmTasksPg& APage, const std::string& ALine)
{
    const auto space = ALine.find(' ');
    const std::string verb = ALine.substr(0, space);
    const QString rest = space == std::string::npos ? QString() : QString::fromStdString(ALine.substr(space + 1));
    if (verb == "add") {
        g_pDbDoc->InsertTask(BackupTask(rest), -1);
        Say("added");
    } else if (verb == "copy") {
        APage.List()->selectAll();
        APage.DoEditCopy();
        Say("copied");
    } else if (verb == "paste") {
        APage.DoEditPaste();
        Say("pasted");
    } else if (verb == "rows") {
        Say(Rows(APage));
    } else if (verb == "shot") {
        Settle(300);
        Say(SaveScreen(rest) ? "shot" : "shot failed");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    TAppSettings settings(false);
    g_pAppSettings = &settings;
    TApp theApp(true);
    g_pApp = &theApp;
    TDbDoc doc;
    g_pDbDoc = &doc;
    doc.SetFileName(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Brelvapp_2.db"));
    doc.Open(true);
    int nExit = 0;
    {
        TClipboardHost host;
        TfmTasksPg page(host);
        page.Init(TDocTabParam());
        page.OnTabOpen(false);
        page.resize(900, 360);
        page.move(24, 24);
        page.setWindowTitle(QStringLiteral("Tasks"));
        if (!ShowExposed(page))
            return 1;
        TDocChangeRelay relay{&page};
        doc.AddNotifyHandler<&TDocChangeRelay::OnDbChange>(&relay);
        Say("type " + std::to_string(int(host.Exchange().DataType())));
        QObject::connect(&host.Exchange(), &TClpbrdExchange::DataTypeChanged, &app,
                         [&] { Say("type " + std::to_string(int(host.Exchange().DataType()))); });
        std::string pending;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            pending.append(buffer, size_t(n));
            for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                Command(page, pending.substr(0, nl));
                pending.erase(0, nl + 1);
            }
        });
        nExit = app.exec();
        doc.RemoveNotifyHandler(&relay);
        page.OnTabClose(false, false);
    }
    doc.Close(false);
    g_pDbDoc = nullptr;
    return nExit;
}
