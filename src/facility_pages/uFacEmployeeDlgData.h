#pragma once

// What the employee dialog edits, without its controls: one new employee, or every selected employee
// of the facility at once. Values the edited employees do not share are left out of the parameters
// and keep each employee's own value unless the user ticks them; names are never written in bulk. Apply
// makes a typed position first, checks the names and a namesake (the replace question), then writes in
// one document update. Also the keys table of one employee and the photo file rules. Main thread only.

#include "foundation/uDateTime.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uSet.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class TAccessRight;
class TDepartment;
class TEmployee;
class TFacKey;
class TFacility;
class TPost;

class TFacEmployeeDlgData
{
public:
    enum class TParamId : uint8_t
    {
        piFirstName,
        piLastName,
        piSecondName,
        piBirthDate,
        piPost,
        piDepartment,
        piPhoneNumber,
        piEMail,
        piPhoto,
        piAccessRight,
        piArIndividual,
        piDescription
    };
    using TParamIds = TSet<TParamId, 16>;
    static TParamIds AllParams();

    enum class TApplyResult : uint8_t
    {
        arDone,
        // One employee without any name: nothing written.
        arEmptyNames,
        // The replace question answered "no": nothing written but a typed position.
        arRefused
    };
    // The replace question with its text; true to replace (also when the confirmation is off).
    using TAskReplace = std::function<bool(const QString& AText)>;

    TFacEmployeeDlgData(TFacility& AFacility, bool ACreateMode) : m_rFacility(AFacility), m_fCreateMode(ACreateMode) {}

    // Loads the values: none in create mode, else those the facility's selected employees share.
    void Load();

    bool Common(TParamId A) const { return m_nParams.Contains(A); }
    bool Written(TParamId A) const { return m_nCurrParams.Contains(A); }
    void SetWritten(TParamId A, bool AOn);
    bool CreateMode() const { return m_fCreateMode; }
    TFacility& Facility() const { return m_rFacility; }
    // " (%d pcs.)" for several employees, else empty.
    QString CaptionSuffix() const;

    TApplyResult Apply(const TAskReplace& AAskReplace);

    // The facility's posts in their order; the departments and access rights depth first with each
    // level sorted by name, each with its indented name.
    std::vector<TPost*> Posts() const;
    std::vector<std::pair<TDepartment*, QString>> IndentedDepartments() const;
    std::vector<std::pair<TAccessRight*, QString>> IndentedAccessRights() const;
    // The chosen post is forgotten when the facility no longer has it (the typed text stays).
    void DropMissingPost();

    // The name a web-cam photo is proposed under: the photo name, else the full name made safe for a
    // file name.
    QString ProposedPhotoName() const;
    // The photo name of a file the web cam saved: relative to the photo folder when inside it.
    static QString PhotoNameOfSaved(const QString& APath, const QString& APhotoDir);
    // What "Show in the file manager" shows for a photo name in the photo folder: the file to select, or
    // (with an empty name) the folder to open (ASelect false).
    static QString PhotoShowTarget(const QString& APhoto, const QString& APhotoDir, bool& VSelect);
    // An empty text, or a list of valid addresses separated by commas.
    static bool EMailValid(const QString& AText);

    QString m_sFirstName;
    QString m_sLastName;
    QString m_sSecondName;
    TDateTime m_dtBirthDate = 0;
    TPost* m_pPost = nullptr;
    QString m_sPost;
    TDepartment* m_pDepartment = nullptr;
    QString m_sPhoneNumber;
    QString m_sEMail;
    QString m_sPhoto;
    TAccessRight* m_pAccessRight = nullptr;
    bool m_fArIndividual = false;
    QString m_sDescription;
    std::vector<TFacKey*> m_aKeys;
    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    int m_nEmpCount = 0;
    // The employee made by the last apply in create mode.
    TEmployee* m_pNewEmp = nullptr;

private:
    void TakeFirst(const TEmployee& AEmp);
    void DropDiffering(const TEmployee& AEmp);
    void ClearUncommon();
    void MakeTypedPost();
    QString ReplaceQuestion() const;
    TApplyResult ApplyCreated(const TAskReplace& AAskReplace);
    TApplyResult ApplyEdited(const TAskReplace& AAskReplace);
    void WriteTo(TEmployee& AEmp, bool ANames);

    TFacility& m_rFacility;
    bool m_fCreateMode;
};

constexpr int kEmpKeyColumnCount = 5;

struct TEmpKeyViewItem : TViewCells<kEmpKeyColumnCount>
{
    TFacKey* m_pKey = nullptr;
};

// The keys of the edited employee: "#", "Key number", "Access right", "IAR", "Description".
class TEmpKeyViewData : public TCachedViewData<TEmpKeyViewItem>
{
public:
    explicit TEmpKeyViewData(const std::vector<TFacKey*>& AKeys) : m_rKeys(AKeys) {}

    int GetCount() override { return int(m_rKeys.size()); }
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    const TEmpKeyViewItem& Item(int ARow) { return RetrieveItem(ARow); }

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiEmpKeys; }
    void FillRowItem(int ARow, TEmpKeyViewItem& VItem) override;
    bool GetRowSelected(int) override { return false; }
    void SetRowSelected(int, bool) override {}
    void ClearAllSelected() override {}

private:
    const std::vector<TFacKey*>& m_rKeys;
};
