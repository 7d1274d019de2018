#pragma once

// The rules of the controller group dialog without its widgets: which parameters the edited groups
// share, the name checks, the replace question and what an apply writes. In create mode it makes one
// group (a further apply edits that group); in edit mode it changes the groups selected in the
// controller table: one group gets name, parent and description, several only the parameters the
// operator chose. Main thread only.

#include "foundation/uSet.h"

#include <QString>

#include <functional>
#include <vector>

class TCtrGroup;

class TCtrGroupDlgData
{
public:
    enum class TParamId : uint8_t
    {
        piName,
        piParent,
        piDescription
    };
    using TParamIds = TSet<TParamId, 8>;

    bool m_fCreateMode = false;
    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    int m_nItemCount = 0;
    QString m_sName;
    TCtrGroup* m_pParentGroup = nullptr;
    QString m_sDescription;
    TCtrGroup* m_pNewGroup = nullptr;

    // The replace question for a name already in the list; true goes on. Asked only when set.
    std::function<bool(const QString& AQuestion)> OnConfirmReplace;
    // Shows a name error (the dialog then focuses the name).
    std::function<void(const QString& AText)> OnNameError;

    // The start of the dialog: the common parameters of the edited groups (or those the caller
    // pre-set in create mode) and their values; the others are cleared.
    void Prepare();
    // Applies the fields; false (nothing changed) on a name error or a replace answered no.
    bool Apply();

    // The error text for a single group's name, empty when the name is fine.
    static QString NameError(const QString& AName);
    // The parent combo's entries after "<None>": the document's groups sorted by name (ordinal),
    // children after their parent with two more blanks of indent.
    struct TParentItem
    {
        QString m_sText;
        TCtrGroup* m_pGroup = nullptr;
    };
    static std::vector<TParentItem> ParentItems();

private:
    std::vector<TCtrGroup*> SelectedGroups() const;
    // The group named m_sName under the chosen parent other than ASelf; null when none.
    TCtrGroup* FindSameName(const TCtrGroup* ASelf) const;
    bool ConfirmReplace() const;
};
