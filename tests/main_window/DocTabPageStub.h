#pragma once

// A page for tests of the document tabs: every IDocTab operation does nothing and answers "not
// handled"; a test page overrides what it needs.

#include "ui_kit/uDocTabData.h"

#include <QVBoxLayout>
#include <QWidget>

class TDocTabPageStub : public QWidget, public IDocTab
{
public:
    TDocTabPageStub() { new QVBoxLayout(this); }
    void Init(TDocTabParam) override {}
    QString GetTabName() override { return QStringLiteral("page"); }
    bool GetModifiedFlag() override { return false; }
    bool GetStatusInfo(TDocStatusInfo&) override { return false; }
    void Save() override {}
    void OnTabOpen(bool) override {}
    void OnTabClose(bool, bool) override {}
    void OnAppSettingsChange() override {}
    void OnDbChange() override {}
    bool MyActionExecute(TMyActionKind) override { return false; }
    bool MyActionUpdate(TMyActionKind, QAction*) override { return false; }
    bool UpdateMyToolMenu(TMyToolType, QMenu*) override { return false; }
    void UpdateMainToolBar() override {}
    void UpdateMainStatusBar() override {}
    bool TryGetMainVarValue(TAppVarKind, TAppVarValue&) override { return false; }
};
