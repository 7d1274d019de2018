#pragma once

// The page of a controller-event trigger over TTTrigCtrEventPgData: the controllers (the box the
// connection-trigger page shares), the tree of event kinds with "Check all" and "Uncheck All" in its
// menu, the direction, and the key-number, employee-name and key-description conditions. The key box
// offers the keys of the facility last used (a number not among them as an extra last row), in the
// key format the task dialog's pages share; the key button opens "Enter the key number". The trigger
// is written only when the page is saved, which asks for at least one event. Main thread only.

#include "task_pages/uTActPageKit.h"
#include "task_pages/uTTrigCtrEventPgData.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCtrSelBox;
class TDropDownComboBox;

class TfmTTrigCtrEventPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTTrigCtrEventPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;

    const TTTrigCtrEventPgData& Data() const { return m_oData; }
    // The tree's node of a row of TCtrEvTree::Nodes().
    QTreeWidgetItem* EventNode(int ANode) const { return m_aEvNodes[size_t(ANode)]; }
    // The tree menu's items.
    void CheckAllEvents(bool ACheck);
    // "Enter the key number" from the key button.
    void EditKeyNum();

    TCtrSelBox* cbCtrEvCtr = nullptr;
    QTreeWidget* tvEvents = nullptr;
    QMenu* menuCtrEvents = nullptr;
    QGroupBox* rgDirect = nullptr;
    QButtonGroup* rgDirectButtons = nullptr;
    QCheckBox* chkKey = nullptr;
    QComboBox* cbKey = nullptr;
    QComboBox* cbKeyFmt = nullptr;
    QToolButton* btnKey = nullptr;
    QCheckBox* chkUsername = nullptr;
    TDropDownComboBox* cbUsername = nullptr;
    QCheckBox* chkKeyDesc = nullptr;
    TDropDownComboBox* cbKeyDesc = nullptr;

private:
    void CreateControls();
    QWidget* CreateConditions();
    void BuildEventTree();
    void FitEventsWidth();
    void EventNodeChanged(QTreeWidgetItem* AItem);
    void ShowMask();
    void ConditionClicked(uint32_t ABit, bool AOn);
    void UpdateEnabledStates();
    void FillKeyFormats();
    void SelectKeyFormat();
    void KeyFormatChosen(int ARow);
    // Refills the key box in the sheet's key format, then shows the chosen number.
    void FillKeyBox();
    // Shows the chosen number: its row among the facility's keys, else one extra last row.
    void SelectKeyRow();
    void KeyRowPicked(int ARow);
    // Fills a drop-down list anew, keeping the text typed.
    static void RefillList(TDropDownComboBox* ABox, QStringList AItems);
    TKeyFormat* KeyFormat() const;
    TFacility* KeyFacility() const;

    TCtrEventTaskTrigger* m_pTrigger = nullptr;
    TTTrigCtrEventPgData m_oData;
    std::vector<QTreeWidgetItem*> m_aEvNodes;
    // The facility of the key lists, found at Init; used only while the document still holds it.
    const TFacility* m_pKeyFac = nullptr;
};
