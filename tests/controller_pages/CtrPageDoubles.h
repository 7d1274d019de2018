/*
 * Stands in for a controller tab's sub-page and turns the calls it receives into text lines in a
 * log that the test owns. The page puts its own index before each line, so several pages can share
 * one log and the order of calls across them is kept. A test acts on the tab, then takes the
 * lines. Taking empties the log, so the next check sees just what came after it.
 */
#pragma once

// A controller sub-page that logs what the controller tab asks of it ("<page> <call>"), takes cards
// when told to, and plays the event monitor's part for tray-balloon clicks.

#include "controller_pages/uCtrDocTab.h"
#include "foundation/uKeyNum.h"
#include "ui_kit/uCardTaker.h"

#include <QStringList>
#include <QWidget>

struct TCtrCallLog
{
    QStringList m_aCalls;
    void Add(int APage, const QString& ACall) { m_aCalls << QStringLiteral("%1 %2").arg(APage).arg(ACall); }
    QStringList Take()
    {
        QStringList a = m_aCalls;
        m_aCalls.clear();
        return a;
    }
    // The calls of one operation, taking all.
    QStringList Take(const QString& AOperation)
    {
        // Compares the second word of each line, so "2 OnPageClose 1 0" matches "OnPageClose"
        // whatever its page and arguments. Lines of other operations are lost too, since Take()
        // has already emptied the log.
        QStringList a;
        for (const QString& call : Take())
            if (call.section(QLatin1Char(' '), 1, 1) == AOperation)
                a << call;
        return a;
    }
};

class TRecordingCtrPage : public QWidget, public ICtrDocTab, public ICardTaker, public ICtrMonitorPage
{
public:
    TRecordingCtrPage(TCtrCallLog& ALog, int APage, bool ATakesCards = false)
        : m_rLog(ALog), m_nPage(APage), m_fTakesCards(ATakesCards)
    {
    }

    void Init() override { Add(QStringLiteral("Init")); }
    void Save() override { Add(QStringLiteral("Save")); }
    void OnPageClose(bool ASave, bool AAuto) override
    {
        Add(QStringLiteral("OnPageClose %1 %2").arg(int(ASave)).arg(int(AAuto)));
    }
    void OnAppSettingsChange() override { Add(QStringLiteral("OnAppSettingsChange")); }
    void OnDbChange() override { Add(QStringLiteral("OnDbChange")); }
    // The flags are not logged, so a test can tell that the call came but not what changed.
    void OnCtrInfoChange(TCtrIUFlags) override { Add(QStringLiteral("OnCtrInfoChange")); }
    void OnCtrNotify(TCtrNotifs) override { Add(QStringLiteral("OnCtrNotify")); }
    void OnPgNotify(TCtrPgNotifMsg AMsg) override { Add(QStringLiteral("OnPgNotify %1").arg(int(AMsg))); }
    bool MyActionExecute(TMyActionKind AType) override
    {
        Add(QStringLiteral("MyActionExecute %1").arg(int(AType)));
        return true;
    }
    // Answers false and logs nothing, so these queries don't clutter the lists of calls that tests
    // compare.
    bool MyActionUpdate(TMyActionKind, QAction*) override { return false; }
    bool UpdateMyToolMenu(TMyToolType, QMenu*) override { return false; }
    void UpdateMainToolBar() override { Add(QStringLiteral("UpdateMainToolBar")); }
    void UpdateMainStatusBar() override { Add(QStringLiteral("UpdateMainStatusBar")); }
    bool TryGetMainVarValue(TAppVarKind, TAppVarValue&) override { return false; }
    bool PmInsertCard(const TCardNum& ACard) override
    {
        Add(QStringLiteral("Card %1").arg(ACard.ToString()));
        // The card is logged before this answer, so a refused card leaves a line as well.
        return m_fTakesCards;
    }
    void TrayMsgClick() override { Add(QStringLiteral("TrayMsgClick")); }
    void ShowPhotoVerification() override { Add(QStringLiteral("ShowPhotoVerification")); }

private:
    void Add(const QString& ACall) { m_rLog.Add(m_nPage, ACall); }
    // Held by reference: the log must outlive the page.
    TCtrCallLog& m_rLog;
    int m_nPage;
    bool m_fTakesCards;
};
