#pragma once

// The main window's document tabs: one TDocTabData per tab of the smart tab bar, its page frame on the
// page panel, the order of use for cycling, and the opening, selecting, saving and closing of tabs
// with the save questions. The window supplies what lies outside the tabs (creating a page, raising
// its idle flags, the save-closing confirmation setting) as hooks, so the host runs without a screen
// in tests; the save question is a message box that tests answer with SetNextAnswer. Main thread only.

#include "ui_kit/uDocTabData.h"

#include <QString>
#include <qnamespace.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TCustomSmartTabBar;
class TSmartTab;

// The answers of the question asked before a modified tab closes.
enum class TSaveQuestionAnswer : uint8_t
{
    sqaYes,
    sqaNo,
    sqaNoToAll,
    sqaCancel
};

// The window caption: ABase, then " - " and the current tab's name; a modified controller tab adds " *".
QString MainWindowCaption(const QString& ABase, TDocTabData* ACurrent);

class TDocTabHost
{
public:
    // Idle flags this host raises (the main window's values).
    static constexpr uint32_t ifCaption = 0x1;
    static constexpr uint32_t ifStatusText = 0x4;
    static constexpr uint32_t ifTabModified = 0x10;
    static constexpr uint32_t ifKeyFormat = 0x40;

    // Creates the frame for a tab type, or null for a type that has no page.
    using TPageFactory = std::function<QWidget*(TDocTabType AType)>;

    // ABar and APanel are not owned; frames are created on APanel.
    TDocTabHost(TCustomSmartTabBar* ABar, QWidget* APanel);
    ~TDocTabHost();
    TDocTabHost(const TDocTabHost&) = delete;
    TDocTabHost& operator=(const TDocTabHost&) = delete;

    TPageFactory OnCreatePage;
    std::function<void(uint32_t AFlags)> OnIdleFlags;
    // Whether closing a modified document asks first (the save-closing confirmation flag).
    std::function<bool()> OnCanConfirmSaveClosing;
    // After a tab opened, before a tab closes (the connection page keeps track of controller tabs).
    std::function<void(TDocTabData* ATab)> OnTabOpened;
    std::function<void(TDocTabData* ATab)> OnTabPreClose;
    // A save that failed while closing: the error is handed here (default: the application's box).
    std::function<void(const std::exception_ptr& AError)> OnSaveError;

    static constexpr const char* kSaveQuestionText = "Document was modified. Do you want to save it?";
    // Asks kSaveQuestionText in a message box with Yes, No, (No to All) and Cancel.
    static TSaveQuestionAnswer AskSaveQuestionBox(bool AOfferNoToAll);

    // Creates a tab right after the selected one (appended without one); returns its index, -1 for a
    // type without a page. A failure removes the half-made record and passes on.
    int AddTab(TDocTabType AType, TDocTabParam AParam, bool AAuto, bool ASelect);
    // False when the user cancelled or the page failed to save (it keeps its tab then).
    bool CloseTab(int ATabIdx, bool AQuery, bool ASave, bool AAuto);
    // Closes every tab but the first and ASkipTab, from the last; false when cancelled or refused.
    bool CloseAllDocTabButConnect(bool ASave, TSmartTab* ASkipTab);
    // Closes all tabs at shutdown: each page is told (ASave, automatic) and removed without questions;
    // ASave is false when the program exits without saving.
    void CloseAllAtShutdown(bool ASave);

    // A press on the bar: the middle button alone closes the tab under it, unless it is the
    // connection tab.
    void TabBarMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);

    void SelectTab(int ATabIdx);
    void SelectTab(TSmartTab* ATab);
    void SetRecentTab(TSmartTab* ATab);
    // "Next Tab" / "Prev Tab" by bar order or, with ARecentUse, by order of use.
    void SelectNextTab(bool ARecentUse);
    void SelectPrevTab(bool ARecentUse);
    // Held while Ctrl is down after a key press with Ctrl: selection leaves the order of use alone.
    void SetTabSelMode(bool AOn);
    bool TabSelMode() const { return m_fTabSelMode; }

    void SaveDocTab(TDocTabData* ATab);
    void DoSave();
    void DoSaveAll();
    // Whether "Save All" is enabled: some tab other than the first reports modified.
    bool AnyDocModified() const;

    void UpdateTabCaption(TSmartTab* ATab);
    void UpdateCtrTabCaptions();
    // A page reports a changed name, modified state or key view format; ignored from a frame that has
    // no tab.
    void CallTabChange(QWidget* APage, bool ATabName, bool AModifiedFlag, bool AKeyViewFmt);
    void DocTabStatusChange(TDocTabData* ASender);
    void BroadcastAppSettingsChange();
    void BroadcastDbChange();

    int TabCount() const;
    TDocTabData* GetTabData(int ATabIdx) const;
    TDocTabData* CurrTabData() const { return m_pCurrTabData; }
    // The record of a frame, or null when the frame has no tab.
    TDocTabData* FindByPage(const QWidget* APage) const;
    bool IsFocusPage(const TDocTabData* APage) const { return APage && APage == m_pCurrTabData; }
    bool IsPageFocused(const QWidget* APage) const;
    int FindTabByType(TDocTabType AType, int AStartIdx = 0) const;
    int RFindTabByType(TDocTabType AType, int AStartIdx = -1) const;
    // The first tab whose record satisfies APred, or -1.
    int FindTab(const std::function<bool(const TDocTabData&)>& APred) const;
    const std::vector<TSmartTab*>& RecentTabs() const { return m_aRecentTabs; }
    const std::vector<std::unique_ptr<TDocTabData>>& DocTabs() const { return m_oDocTabs; }
    uint32_t FrameId() const { return m_nFrameId; }
    // "frame_%d" with the next frame number: names of page frames stay unique across all tabs.
    QString NextFrameName();
    TCustomSmartTabBar* TabBar() const { return m_pBar; }

    // The tab menu's enabling rules for the selected tab.
    bool CanSaveSelected() const;
    bool CanCloseSelected() const;
    bool CanCloseAllButSelected() const;
    bool CanCloseAll() const { return CanCloseSelected() || CanCloseAllButSelected(); }
    // "Close" / "Close All" of the File menu.
    bool CanCloseCurrent() const;
    bool CanFileCloseAll() const { return TabCount() > 1; }

private:
    void RaiseIdle(uint32_t AFlags) const;
    void RemoveRecent(TSmartTab* ATab);
    void RemoveRecord(TDocTabData* ARecord);
    bool AskBeforeClose(const TDocTabData& ARecord) const;
    TSaveQuestionAnswer Ask(bool AOfferNoToAll) const;

    TCustomSmartTabBar* m_pBar;
    QWidget* m_pPanel;
    std::vector<std::unique_ptr<TDocTabData>> m_oDocTabs;
    TDocTabData* m_pCurrTabData = nullptr;
    std::vector<TSmartTab*> m_aRecentTabs;
    bool m_fTabSelMode = false;
    uint32_t m_nFrameId = 0;
};
