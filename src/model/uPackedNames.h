#pragma once

// A person's three names in one block: their UTF-8 bytes one after another, each closed by 0xFF (a byte
// that UTF-8 never holds). No block when all three are empty. A large facility holds a great many people.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

class TPackedNames
{
public:
    enum TPart
    {
        pnFirst,
        pnLast,
        pnSecond
    };

    TPackedNames() = default;
    TPackedNames(const TPackedNames& AOther);
    TPackedNames(TPackedNames&&) noexcept = default;
    TPackedNames& operator=(const TPackedNames& AOther);
    TPackedNames& operator=(TPackedNames&&) noexcept = default;

    QString Get(TPart APart) const;
    // A name stored holds what UTF-8 can hold: an unpaired surrogate comes back as the database gives it.
    void Set(QStringView AFirst, QStringView ALast, QStringView ASecond);
    // The names as UTF-8 text (a database's): Get gives what decoding each one gives.
    void SetUtf8(QByteArrayView AFirst, QByteArrayView ALast, QByteArrayView ASecond);

private:
    void Store(const QByteArrayView (&AParts)[3]);

    std::unique_ptr<char[]> m_p;
};
