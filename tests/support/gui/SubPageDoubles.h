#pragma once

// Sub-pages that log what the controller tab or the facility tab asks of them ("<page> <call>", one
// log for all sub-pages of a test), and a window that logs what a facility tab asks of it.

#include "controller_pages/uCtrDocTab.h"
#include "facility_pages/uFacilityTab.h"
#include "foundation/uKeyNum.h"
#include "main_window/uPageHost.h"
#include "support/QStringPrint.h"
#include "ui_kit/uCardTaker.h"

#include <QStringList>
#include <QWidget>

#include <variant>

struct TSubPageCallLog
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
        QStringList a;
        for (const QString& call : Take())
            if (call.section(QLatin1Char(' '), 1, 1) == AOperation)
                a << call;
        return a;
    }
};

// What every recording sub-page does: the calls both tabs make, and cards taken when told to.
template <class TTab> class TRecordingSubPage : public QWidget, public TTab, public ICardTaker
{
public:
    TRecordingSubPage(TSubPageCallLog& ALog, int APage, bool ATakesCards)
        : m_rLog(ALog), m_nPage(APage), m_fTakesCards(ATakesCards)
    {
    }

    void Init() override { Add(QStringLiteral("Init")); }
    void OnAppSettingsChange() override { Add(QStringLiteral("OnAppSettingsChange")); }
    void OnDbChange() override { Add(QStringLiteral("OnDbChange")); }
    bool MyActionExecute(TMyActionKind AType) override
    {
        Add(QStringLiteral("MyActionExecute %1").arg(int(AType)));
        return true;
    }
    bool UpdateMyToolMenu(TMyToolType, QMenu*) override { return false; }
    void UpdateMainToolBar() override { Add(QStringLiteral("UpdateMainToolBar")); }
    void UpdateMainStatusBar() override { Add(QStringLiteral("UpdateMainStatusBar")); }
    bool TryGetMainVarValue(TAppVarKind, TAppVarValue&) override { return false; }
    bool PmInsertCard(const TCardNum& ACard) override
    {
        Add(QStringLiteral("Card %1").arg(ACard.ToString()));
        return m_fTakesCards;
    }

protected:
    void Add(const QString& ACall) { m_rLog.Add(m_nPage, ACall); }

private:
    TSubPageCallLog& m_rLog;
    int m_nPage;
    bool m_fTakesCards;
};

// A controller sub-page that also plays the event monitor's part for tray-balloon clicks.
class TRecordingCtrPage : public TRecordingSubPage<ICtrDocTab>, public ICtrMonitorPage
{
public:
    TRecordingCtrPage(TSubPageCallLog& ALog, int APage, bool ATakesCards = false)
        : TRecordingSubPage(ALog, APage, ATakesCards)
    {
    }

    void Save() override { Add(QStringLiteral("Save")); }
    void OnPageClose(bool ASave, bool AAuto) override
    {
        Add(QStringLiteral("OnPageClose %1 %2").arg(int(ASave)).arg(int(AAuto)));
    }
    void OnCtrInfoChange(TCtrIUFlags) override { Add(QStringLiteral("OnCtrInfoChange")); }
    void OnCtrNotify(TCtrNotifs) override { Add(QStringLiteral("OnCtrNotify")); }
    void OnPgNotify(TCtrPgNotifMsg AMsg) override { Add(QStringLiteral("OnPgNotify %1").arg(int(AMsg))); }
    bool MyActionUpdate(TMyActionKind, QAction*) override { return false; }
    void TrayMsgClick() override { Add(QStringLiteral("TrayMsgClick")); }
    void ShowPhotoVerification() override { Add(QStringLiteral("ShowPhotoVerification")); }
};

// A facility sub-page that finds the one item it was told of.
class TRecordingFacPage : public TRecordingSubPage<IFacilityTab>, public IFacItemPage
{
public:
    TRecordingFacPage(TSubPageCallLog& ALog, int APage, bool ATakesCards = true)
        : TRecordingSubPage(ALog, APage, ATakesCards)
    {
    }

    void OnTabClose(bool ASave, bool AAuto) override
    {
        Add(QStringLiteral("OnTabClose %1 %2").arg(int(ASave)).arg(int(AAuto)));
    }
    void FacUpdate(TFacUFlags AUpdates) override { Add(QStringLiteral("FacUpdate %1").arg(AUpdates.ToBits())); }
    bool MyActionUpdate(TMyActionKind AType, QAction*) override
    {
        Add(QStringLiteral("MyActionUpdate %1").arg(int(AType)));
        return true;
    }
    bool SelectItemRow(const TFacItemRef& AItem) override
    {
        Add(QStringLiteral("SelectItemRow"));
        return std::visit([this](auto* AObj) { return static_cast<const void*>(AObj) == m_pFindable; }, AItem);
    }

    // The one item whose row this page has.
    const void* m_pFindable = nullptr;
};

// A window whose tab is current (when m_fFocused) with a status bar; it logs the count and renames.
class TFacTestHost : public TDetachedPageHost
{
public:
    bool StatusBarActive() const override { return true; }
    void SetStatusBarItemCount(int ASelected, int ATotal) override
    {
        m_aCalls << QStringLiteral("count %1/%2").arg(ASelected).arg(ATotal);
    }
    bool IsPageFocused(const QWidget*) const override { return m_fFocused; }
    void PageTabChanged(QWidget*, bool ATabName, bool, bool) override
    {
        m_aCalls << QStringLiteral("tab changed %1").arg(int(ATabName));
    }

    bool m_fFocused = true;
    QStringList m_aCalls;
};
