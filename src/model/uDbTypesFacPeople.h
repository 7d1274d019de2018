#pragma once

// The people side of a facility: employees, the keys they hold and posts (job titles). Setters follow the
// facility's write-through and return false when nothing changed. Main thread only.

#include "foundation/uBKey.h"
#include "foundation/uDateTime.h"
#include "foundation/uOutOfLine.h"
#include "model/uDbTypesFacList.h"
#include "model/uEmpKeyList.h"
#include "model/uPackedNames.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TFacility;
class TCtrInfo;
class TDepartment;
class TAccessRight;
class TFacKey;
class TPost;

class TEmployee
{
public:
    // Loaded by the ten thousand: kept side by side in blocks (foundation/uSlabPool.h).
    static void* operator new(std::size_t ASize);
    static void operator delete(void* AP, std::size_t ASize) noexcept;

    enum class TEmpState : uint8_t
    {
        esSelected,
        esDeleted
    };

    int64_t m_nDbRecId = 0;
    TFacility* m_pFacility = nullptr;
    TDateTime m_dtBirthDate = 0;
    TPost* m_pPost = nullptr;
    TDepartment* m_pDepartment = nullptr;
    // The keys held, in the order given; the facility's key list owns them.
    TEmpKeyList m_aKeys;
    TAccessRight* m_pAccessRight = nullptr;
    // The department's access is not added.
    bool m_fArIndividual = false;
    // Bit 0 Selected, bit 1 Deleted; memory only.
    uint8_t m_nState = 0;

    QString FirstName() const { return m_oNames.Get(TPackedNames::pnFirst); }
    QString LastName() const { return m_oNames.Get(TPackedNames::pnLast); }
    QString SecondName() const { return m_oNames.Get(TPackedNames::pnSecond); }
    const QString& PhoneNumber() const { return m_oDetails.Get().m_sPhoneNumber; }
    const QString& EMail() const { return m_oDetails.Get().m_sEMail; }
    const QString& Photo() const { return m_oDetails.Get().m_sPhoto; }
    const QString& Description() const { return m_oDetails.Get().m_sDescription; }
    // Memory only, no flag.
    void SetNamesField(const QString& AFirstName, const QString& ALastName, const QString& ASecondName)
    {
        m_oNames.Set(AFirstName, ALastName, ASecondName);
    }
    // The names as stored in the database (UTF-8).
    void SetNamesFieldUtf8(QByteArrayView AFirstName, QByteArrayView ALastName, QByteArrayView ASecondName)
    {
        m_oNames.SetUtf8(AFirstName, ALastName, ASecondName);
    }
    void SetPhoneNumberField(const QString& AValue)
    {
        m_oDetails.Change([&](TDetails& d) { d.m_sPhoneNumber = AValue; });
    }
    void SetEMailField(const QString& AValue)
    {
        m_oDetails.Change([&](TDetails& d) { d.m_sEMail = AValue; });
    }
    void SetPhotoField(const QString& AValue)
    {
        m_oDetails.Change([&](TDetails& d) { d.m_sPhoto = AValue; });
    }
    void SetDescriptionField(const QString& AValue)
    {
        m_oDetails.Change([&](TDetails& d) { d.m_sDescription = AValue; });
    }
    // The four details at once, as a load reads them: one step instead of four.
    void SetDetailsFields(QString APhoneNumber, QString AEMail, QString APhoto, QString ADescription)
    {
        m_oDetails.Set(TDetails{std::move(APhoneNumber), std::move(AEMail), std::move(APhoto), std::move(ADescription)});
    }

    bool Selected() const { return (m_nState & 1) != 0; }
    void SetSelected(bool AValue) { m_nState = static_cast<uint8_t>(AValue ? m_nState | 1 : m_nState & ~1); }
    bool HasStateBit(int ABit) const { return ABit >= 0 && ABit <= 7 && (m_nState >> ABit & 1) != 0; }

    bool SetDescription(const QString& AValue);
    // Names compare by SameName; the database gets all four values; memory changes only what differs.
    bool SetNameAndPhoto(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                         const QString& APhoto);
    bool SetArIndividual(bool AValue);
    // AWrite false: the database already holds the change.
    bool SetPost(TPost* AValue, bool AWrite);
    bool SetAccessRight(TAccessRight* AValue, bool AWrite);
    bool SetDepartment(TDepartment* AValue, bool AWrite);
    // The birth date compares by day only.
    bool SetProperties(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                       TDateTime ABirthDate, TPost* APost, TDepartment* ADepartment, TAccessRight* AAccessRight,
                       bool AArIndividual, const QString& APhoneNumber, const QString& AEMail, const QString& APhoto,
                       const QString& ADescription);

    // Memory only, no flag.
    void _AddKey(TFacKey* AKey) { m_aKeys.push_back(AKey); }
    void _DeleteKey(int AIdx) { m_aKeys.erase(m_aKeys.begin() + AIdx); }
    bool _RemoveKey(const TFacKey* AKey);
    int IndexOfKey(const TFacKey* AKey) const;

    // "Last First Second" without leading and trailing blanks.
    QString GetFullName() const;
    // Each name equal ignoring the case of ASCII letters.
    bool SameName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName) const;
    // Last name up to the first blank, first name up to the second, the rest the second name; a single
    // word is the first name. Blanks are not collapsed. True when any part is not empty.
    static bool SplitFullName(const QString& AFullName, QString& VFirstName, QString& VLastName, QString& VSecondName);
    static QString BuildFullName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName);

    // Own right, plus the department's unless individual or already 255.
    bool GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const;

private:
    // What most employees leave empty.
    struct TDetails
    {
        QString m_sPhoneNumber;
        QString m_sEMail;
        QString m_sPhoto;
        QString m_sDescription;
        bool operator==(const TDetails&) const = default;
    };

    TPackedNames m_oNames;
    TOutOfLine<TDetails> m_oDetails;
};

class TFacKey : public TBKey
{
public:
    // Loaded by the ten thousand: kept side by side in blocks (foundation/uSlabPool.h).
    static void* operator new(std::size_t ASize);
    static void operator delete(void* AP, std::size_t ASize) noexcept;

    enum class TKeyState : uint8_t
    {
        fksSelected,
        fksDeleted
    };

    // The one-byte fields lie together: a large facility holds a great many keys.
    int64_t m_nDbRecId = 0;
    TFacility* m_pFacility = nullptr;
    TDateTime m_dtCreated = 0;
    TEmployee* m_pEmployee = nullptr;
    TAccessRight* m_pAccessRight = nullptr;
    bool m_fFunctional = false;
    TKeyType m_nKeyType = TKeyType::ktUndef;
    // The holder's access is not added.
    bool m_fArIndividual = false;
    uint8_t m_nState = 0;

    TFacKey() = default;

    bool Functional() const { return m_fFunctional; }
    void SetFunctionalField(bool AValue) { m_fFunctional = AValue; }
    const QString& Description() const { return m_oDescription.Get(); }
    // Memory only, no flag.
    void SetDescriptionField(const QString& AValue) { m_oDescription.Set(AValue); }
    bool Selected() const { return (m_nState & 1) != 0; }
    void SetSelected(bool AValue) { m_nState = static_cast<uint8_t>(AValue ? m_nState | 1 : m_nState & ~1); }
    bool HasStateBit(int ABit) const { return ABit >= 0 && ABit <= 7 && (m_nState >> ABit & 1) != 0; }

    bool SetDescription(const QString& AValue);
    bool SetFunctional(bool AValue);
    bool SetAccessRight(TAccessRight* AValue, bool AWrite);
    bool SetArIndividual(bool AValue);
    // Re-files the key in the facility's key index and asks the document to rebuild controller-key links.
    bool SetKeyNum(const TKeyNum& AValue);
    bool SetEmployee(TEmployee* AValue, bool AWrite);
    bool SetProperties(const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType, TEmployee* AEmployee,
                       TAccessRight* AAccessRight, bool AArIndividual, const QString& ADescription);

    // Own right, plus the holder's access unless individual or already 255.
    bool GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const;

private:
    void MoveToHolder(TEmployee* AValue);
    void RefileKeyNum(const TKeyNum& AValue);

    // Most keys have none.
    TOutOfLine<QString> m_oDescription;
};

class TPost
{
public:
    int64_t m_nDbRecId = 0;
    TFacility* m_pFacility = nullptr;
    QString m_sTitle;

    virtual ~TPost() = default;
    // Keeps the facility's post list sorted.
    bool SetTitle(const QString& AValue);
};

// The posts, kept sorted by title with the user locale's case-insensitive comparison.
class TPostList : public TFacOwnList<TPost>
{
public:
    TPostList() : m_oTempPost(std::make_unique<TPost>()) {}

    // Inserts at the sorted place; returns the index.
    int Insert(std::unique_ptr<TPost> APost);
    // Binary search by title in the list's order: true with the index of the first post of that title,
    // else false with the insert position.
    bool Find(const QString& ATitle, int& AIdx) const;
    // Linear search by record id; -1 when none.
    int FindByDbRecId(int64_t AId) const;
    // Restores the title order (after loading).
    void SortByTitle();

private:
    std::unique_ptr<TPost> m_oTempPost;
};
