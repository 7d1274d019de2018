#pragma once

// The page of the connection-lost and connection-restored triggers: which controllers the trigger
// watches, chosen in the controller box that the controller-event page shares. The choice is taken at
// once and written into the trigger when the page is saved. Main thread only.

#include "task_pages/uTActPageKit.h"
#include "task_pages/uTTrigCtrPgData.h"

#include <QComboBox>

#include <functional>
#include <vector>

class TDbDoc;

// The controller box: "<Any>", the groups by path with the group picture, the controllers by display
// name with the controller picture (the connection page's pictures); 64 rows drop down.
class TCtrSelBox : public QComboBox
{
public:
    explicit TCtrSelBox(QWidget* AParent);

    // Builds the rows over the document once and shows ASel (no row for a choice none holds).
    void Fill(const TDbDoc& ADoc, const TCtrSel& ASel);
    const std::vector<TCtrSelRec>& Records() const { return m_oCtrRecs; }

    // The user picked a row.
    std::function<void(const TCtrSel& ASel)> OnChoose;

private:
    std::vector<TCtrSelRec> m_oCtrRecs;
};

class TfmTTrigCtrPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTTrigCtrPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    // The choice is taken when it is made: nothing to do either way.
    void UpdateCtrlData(bool) override {}
    bool SaveAndValidatePage() override;

    const TCtrSel& Selection() const { return m_rCtrSel; }

    TCtrSelBox* cbCtr = nullptr;

private:
    TCtrTaskTrigger* m_pTrigger = nullptr;
    TCtrSel m_rCtrSel;
};
