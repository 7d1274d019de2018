#pragma once

// A facility with keys on a real database document, for the keys page's and key dialog's tests.

#include "storage/DocTestUtil.h"

#include "foundation/uKeyNum.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"

#include <QByteArray>
#include <QStringList>

class FacKeyDocTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        m_pDoc->ClearFacilities();
        m_pFac = m_pDoc->NewFacility(QStringLiteral("Site"), QString(), -1);
    }
    // A number from its bytes as hexadecimal, byte 1 first; a "D" at the end makes it dual.
    static TKeyNum Num(const char* AHex, uint8_t AFlags = 0)
    {
        const QByteArray bytes = QByteArray::fromHex(AHex);
        TKeyNum num;
        num.SetData(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
        num.nNumFlags = AFlags;
        return num;
    }
    static TCardNum Card(const char* AHex)
    {
        const QByteArray bytes = QByteArray::fromHex(AHex);
        TCardNum card;
        card.SetUID(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
        return card;
    }
    TFacKey* AddKey(const TKeyNum& ANum, const QString& ADescription = QString())
    {
        return m_pFac->NewKey(ANum, false, TKeyType::ktSimple, nullptr, nullptr, false, ADescription, 0, -1);
    }
    // The numbers of the facility's keys in list order, as hexadecimal with the flag byte.
    QStringList Numbers() const
    {
        QStringList a;
        for (const TFacKey* p : m_pFac->m_oKeys)
            a << QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p->m_rKeyNum.aDallas),
                                                p->m_rKeyNum.GetLength())
                                         .toHex()) +
                     (p->m_rKeyNum.nNumFlags != 0 ? QStringLiteral("/%1").arg(p->m_rKeyNum.nNumFlags) : QString());
        return a;
    }
    static QString Hex(const TKeyNum& ANum)
    {
        return QString::fromLatin1(
                   QByteArray(reinterpret_cast<const char*>(ANum.aDallas), ANum.GetLength()).toHex()) +
               (ANum.nNumFlags != 0 ? QStringLiteral("/%1").arg(ANum.nNumFlags) : QString());
    }

    TFacility* m_pFac = nullptr;
};
