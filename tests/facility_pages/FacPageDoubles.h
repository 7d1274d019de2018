#pragma once

// Sub-pages that log what the facility page asks of them, and a window that logs what the page asks
// of it, for the facility tab's tests.

#include "facility_pages/uFacilityTab.h"
#include "foundation/uKeyNum.h"
#include "main_window/uPageHost.h"
#include "ui_kit/uCardTaker.h"

#include <QStringList>
#include <QWidget>

#include <ostream>

#include <variant>

// One log for all sub-pages: "<page> <call>".
struct TFacCallLog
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

inline void PrintTo(const QString& AText, std::ostream* AOut)
{
    *AOut << '"' << AText.toStdString() << '"';
}

// A sub-page with the sub-page interface that takes cards (when ATakesCards) and finds the items
// it was told of.
class TRecordingFacPage : public QWidget, public IFacilityTab, public ICardTaker, public IFacItemPage
{
public:
    TRecordingFacPage(TFacCallLog& ALog, int APage, bool ATakesCards = true)
        : m_rLog(ALog), m_nPage(APage), m_fTakesCards(ATakesCards)
    {
    }

    void Init() override { m_rLog.Add(m_nPage, QStringLiteral("Init")); }
    void OnTabClose(bool ASave, bool AAuto) override
    {
        m_rLog.Add(m_nPage, QStringLiteral("OnTabClose %1 %2").arg(int(ASave)).arg(int(AAuto)));
    }
    void OnAppSettingsChange() override { m_rLog.Add(m_nPage, QStringLiteral("OnAppSettingsChange")); }
    void OnDbChange() override { m_rLog.Add(m_nPage, QStringLiteral("OnDbChange")); }
    void FacUpdate(TFacUFlags AUpdates) override
    {
        m_rLog.Add(m_nPage, QStringLiteral("FacUpdate %1").arg(AUpdates.ToBits()));
    }
    bool MyActionExecute(TMyActionKind AType) override
    {
        m_rLog.Add(m_nPage, QStringLiteral("MyActionExecute %1").arg(int(AType)));
        return true;
    }
    bool MyActionUpdate(TMyActionKind AType, QAction*) override
    {
        m_rLog.Add(m_nPage, QStringLiteral("MyActionUpdate %1").arg(int(AType)));
        return true;
    }
    bool UpdateMyToolMenu(TMyToolType, QMenu*) override { return false; }
    void UpdateMainToolBar() override { m_rLog.Add(m_nPage, QStringLiteral("UpdateMainToolBar")); }
    void UpdateMainStatusBar() override { m_rLog.Add(m_nPage, QStringLiteral("UpdateMainStatusBar")); }
    bool TryGetMainVarValue(TAppVarKind, TAppVarValue&) override { return false; }

    bool PmInsertCard(const TCardNum& ACard) override
    {
        m_rLog.Add(m_nPage, QStringLiteral("Card %1").arg(ACard.ToString()));
        return m_fTakesCards;
    }
    bool SelectItemRow(const TFacItemRef& AItem) override
    {
        m_rLog.Add(m_nPage, QStringLiteral("SelectItemRow"));
        return std::visit([this](auto* AObj) { return static_cast<const void*>(AObj) == m_pFindable; }, AItem);
    }

    // The one item whose row this page has.
    const void* m_pFindable = nullptr;

private:
    TFacCallLog& m_rLog;
    int m_nPage;
    bool m_fTakesCards;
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
