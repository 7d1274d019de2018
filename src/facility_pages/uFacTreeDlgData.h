#pragma once

// The rules the dialogs of the facility trees (access rights, areas, departments) share without their
// widgets: creating one node of a facility tree or editing the facility's selected nodes, one or
// several at once (the name, base and description they share, what applying sets), the list of base
// nodes to choose from, the two name checks, the question before a namesake is replaced and the order
// of the writes. A dialog's own values (an access right's permissions) come through the hooks. Main
// thread only.

#include "foundation/uSet.h"
#include "model/uDbTypesFacList.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

class TFacility;

// What does not depend on the kind of node; the dialog widgets drive a tree dialog through it.
class TFacTreeDlgState
{
public:
    enum class TParamId : uint8_t
    {
        piName,
        piParent,
        piDescription,
        // A department's access right (the other kinds have none).
        piAccessRight
    };
    using TParamIds = TSet<TParamId, 8>;

    // Why Apply did not write.
    enum class TApplyResult : uint8_t
    {
        arApplied,
        arEmptyName,
        arBadName,
        // The namesake to replace holds the node being edited.
        arReplacesAncestor,
        arRefused
    };
    // Asks the question about an existing namesake; true to replace it.
    using TConfirmReplace = std::function<bool(const QString& AQuestion)>;

    TFacTreeDlgState(TFacility& AFacility, bool ACreateMode) : m_rFacility(AFacility), m_fCreateMode(ACreateMode) {}
    virtual ~TFacTreeDlgState() = default;
    TFacTreeDlgState(const TFacTreeDlgState&) = delete;
    TFacTreeDlgState& operator=(const TFacTreeDlgState&) = delete;

    TFacility& Facility() const { return m_rFacility; }
    bool CreateMode() const { return m_fCreateMode; }

    // Takes what the edited nodes share (the dialog opening).
    virtual void Open() = 0;
    // The texts of the base list (BaseList), made anew; the entry of the current base; the entry chosen.
    virtual QStringList BaseTexts() = 0;
    virtual int BaseIndex() const = 0;
    virtual void ChooseBase(int AIndex) = 0;
    virtual TApplyResult Apply(const TConfirmReplace& AConfirmReplace) = 0;
    // The message shown for a result other than arApplied and arRefused.
    QString ApplyErrorText(TApplyResult AResult) const;

    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    // The nodes edited (1 in create mode).
    int m_nItemCount = 1;
    QString m_sName;
    QString m_sDescription;

protected:
    // "The <node> being edited lies within it" of the refused replacement, with the namesake's name.
    virtual QString ReplacesAncestorText(const QString& AName) const = 0;
    // The name checks of a single node.
    TApplyResult CheckName() const;
    static QString ReplaceQuestion(const QString& AName);
    static QString NoneText();
    // The facility's update bracket, closed also when a write raises.
    class TBracket
    {
    public:
        explicit TBracket(TFacility& AFac);
        ~TBracket();
        TBracket(const TBracket&) = delete;
        TBracket& operator=(const TBracket&) = delete;

    private:
        TFacility& m_rFac;
    };

    TFacility& m_rFacility;
    bool m_fCreateMode;
    // The name of the namesake Apply refused to replace.
    QString m_sReplaced;
};

template <class TNode> class TFacTreeDlgData : public TFacTreeDlgState
{
public:
    using TNodeList = TFacOwnList<TNode>;
    // An entry of the base list: its text (the ancestors' names, each followed by " > ", then the name)
    // and the node, null for "<None>".
    struct TBaseItem
    {
        QString m_sText;
        TNode* m_pNode = nullptr;
    };

    TFacTreeDlgData(TFacility& AFacility, bool ACreateMode) : TFacTreeDlgState(AFacility, ACreateMode) {}

    // Create mode: the base the new node gets (preset parameter piParent).
    void PresetParent(TNode* AParent)
    {
        m_pParentItem = AParent;
        m_nParams.Include(TParamId::piParent);
    }
    // The nodes the dialog edits: the facility's selected nodes, in tree order.
    std::vector<TNode*> EditedNodes() const
    {
        std::vector<TNode*> a;
        TNode::EnumAll(TopList(), [&](TNode* p) {
            if (p->Selected())
                a.push_back(p);
            return true;
        });
        return a;
    }

    void Open() override
    {
        if (m_fCreateMode) {
            EmptyUnsharedFields();
            m_nItemCount = 1;
            m_nParams = {TParamId::piName, TParamId::piParent, TParamId::piDescription};
        } else {
            TakeNodes();
        }
        m_nCurrParams = m_nParams;
    }

    // "<None>" first, then every node of the facility, each level sorted by name (ordinal), a child after
    // its parent; the edited nodes and their descendants are left out, so that no node can become its
    // own base or go below itself.
    std::vector<TBaseItem> BaseList() const
    {
        std::vector<TBaseItem> aItems{{NoneText(), nullptr}};
        const std::vector<TNode*> aExcluded = m_fCreateMode ? std::vector<TNode*>{} : EditedNodes();
        AddBaseItems(TopList(), QString(), aExcluded, aItems);
        return aItems;
    }
    QStringList BaseTexts() override
    {
        m_aBaseItems = BaseList();
        QStringList a;
        for (const TBaseItem& item : m_aBaseItems)
            a << item.m_sText;
        return a;
    }
    int BaseIndex() const override
    {
        for (size_t i = 0; i < m_aBaseItems.size(); ++i)
            if (m_aBaseItems[i].m_pNode == m_pParentItem)
                return int(i);
        return 0;
    }
    void ChooseBase(int AIndex) override
    {
        if (AIndex >= 0 && size_t(AIndex) < m_aBaseItems.size())
            m_pParentItem = m_aBaseItems[size_t(AIndex)].m_pNode;
    }

    TApplyResult Apply(const TConfirmReplace& AConfirmReplace) override
    {
        if (m_nItemCount == 1) {
            const TApplyResult r = CheckName();
            if (r != TApplyResult::arApplied)
                return r;
        }
        if (m_fCreateMode) {
            TNode* pNamesake = FindNamesake();
            const TApplyResult r = CheckReplace(pNamesake, nullptr, AConfirmReplace);
            if (r != TApplyResult::arApplied)
                return r;
            ApplyCreate(pNamesake);
            return TApplyResult::arApplied;
        }
        const std::vector<TNode*> aNodes = EditedNodes();
        if (aNodes.empty())
            return TApplyResult::arApplied;
        if (aNodes.size() > 1) {
            ApplySeveral(aNodes);
            return TApplyResult::arApplied;
        }
        TNode* pNode = aNodes.front();
        TNode* pNamesake = pNode->m_sName != m_sName ? FindNamesake() : nullptr;
        const TApplyResult r = CheckReplace(pNamesake, pNode, AConfirmReplace);
        if (r != TApplyResult::arApplied)
            return r;
        ApplyOne(pNode, pNamesake);
        return TApplyResult::arApplied;
    }

    TNode* m_pParentItem = nullptr;
    // The node made by the last apply in create mode.
    TNode* m_pNewItem = nullptr;

protected:
    // The kind's operations on the facility.
    virtual const TNodeList& TopList() const = 0;
    virtual void DeleteNode(TNode* ANode) = 0;
    virtual void SetAllSelected(bool ASelected) = 0;
    // A new node with m_sName and m_sDescription below m_pParentItem, at the end of its level.
    virtual TNode* NewNode() = 0;
    // The edited node's name, base and description (and what the kind adds); a kind whose node takes
    // more values (a department's access right) writes them itself.
    virtual void SetNodeProperties(TNode* ANode, const QString& AName, TNode* AParent, const QString& ADescription)
    {
        if constexpr (requires { ANode->SetProperties(AName, AParent, ADescription); })
            ANode->SetProperties(AName, AParent, ADescription);
    }
    // The kind's own values: taken from each edited node as the dialog opens (AFirst for the first),
    // written to the node made, to the one node edited and to each of several nodes edited.
    virtual void TakeNode(const TNode*, bool) {}
    virtual void WriteNew(TNode*) {}
    virtual void WriteOne(TNode*) {}
    virtual void WriteSeveral(TNode*) {}

private:
    void TakeNodes()
    {
        const std::vector<TNode*> aNodes = EditedNodes();
        m_nItemCount = int(aNodes.size());
        for (size_t i = 0; i < aNodes.size(); ++i) {
            const TNode* p = aNodes[i];
            if (i == 0) {
                m_sName = p->m_sName;
                m_pParentItem = p->m_pParent;
                m_sDescription = p->m_sDescription;
                m_nParams = {TParamId::piName, TParamId::piParent, TParamId::piDescription};
            } else {
                if (p->m_sName != m_sName)
                    m_nParams.Exclude(TParamId::piName);
                if (p->m_pParent != m_pParentItem)
                    m_nParams.Exclude(TParamId::piParent);
                if (p->m_sDescription != m_sDescription)
                    m_nParams.Exclude(TParamId::piDescription);
            }
            TakeNode(p, i == 0);
        }
        EmptyUnsharedFields();
    }
    void EmptyUnsharedFields()
    {
        if (!m_nParams.Contains(TParamId::piName))
            m_sName.clear();
        if (!m_nParams.Contains(TParamId::piParent))
            m_pParentItem = nullptr;
        if (!m_nParams.Contains(TParamId::piDescription))
            m_sDescription.clear();
    }
    static void AddBaseItems(const TNodeList& AList, const QString& APrefix, const std::vector<TNode*>& AExcluded,
                             std::vector<TBaseItem>& VItems)
    {
        std::vector<TNode*> aSorted(AList.begin(), AList.end());
        std::stable_sort(aSorted.begin(), aSorted.end(),
                         [](const TNode* a, const TNode* b) { return a->m_sName < b->m_sName; });
        for (TNode* p : aSorted) {
            if (std::find(AExcluded.begin(), AExcluded.end(), p) != AExcluded.end())
                continue;
            VItems.push_back({APrefix + p->m_sName, p});
            AddBaseItems(TNode::ChildrenOf(p), APrefix + p->m_sName + QStringLiteral(" > "), AExcluded, VItems);
        }
    }
    // The namesake of m_sName among the children of m_pParentItem (or the top level), or null.
    TNode* FindNamesake() const
    {
        const TNodeList& aLevel = m_pParentItem != nullptr ? TNode::ChildrenOf(m_pParentItem) : TopList();
        const int n = TNode::FindByName(aLevel, m_sName);
        return n >= 0 ? aLevel[n] : nullptr;
    }
    TApplyResult CheckReplace(TNode* ANamesake, const TNode* AEdited, const TConfirmReplace& AConfirmReplace)
    {
        if (ANamesake == nullptr)
            return TApplyResult::arApplied;
        if (AEdited != nullptr && AEdited->IsChildOf(ANamesake)) {
            m_sReplaced = ANamesake->m_sName;
            return TApplyResult::arReplacesAncestor;
        }
        return AConfirmReplace(ReplaceQuestion(m_sName)) ? TApplyResult::arApplied : TApplyResult::arRefused;
    }
    void ApplyCreate(TNode* ANamesake)
    {
        TBracket bracket(m_rFacility);
        if (ANamesake != nullptr)
            DeleteNode(ANamesake);
        SetAllSelected(false);
        TNode* pNew = NewNode();
        WriteNew(pNew);
        pNew->SetSelected(true);
        m_pNewItem = pNew;
        m_fCreateMode = false;
    }
    void ApplyOne(TNode* ANode, TNode* ANamesake)
    {
        TBracket bracket(m_rFacility);
        if (ANamesake != nullptr)
            DeleteNode(ANamesake);
        SetNodeProperties(ANode, m_sName, m_pParentItem, m_sDescription);
        WriteOne(ANode);
    }
    void ApplySeveral(const std::vector<TNode*>& ANodes)
    {
        TBracket bracket(m_rFacility);
        for (TNode* p : ANodes) {
            SetNodeProperties(p, p->m_sName, m_nCurrParams.Contains(TParamId::piParent) ? m_pParentItem : p->m_pParent,
                              m_nCurrParams.Contains(TParamId::piDescription) ? m_sDescription : p->m_sDescription);
            WriteSeveral(p);
        }
    }

    std::vector<TBaseItem> m_aBaseItems;
};
