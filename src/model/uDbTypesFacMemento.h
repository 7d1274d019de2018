#pragma once

// The memory of a facility as it was before an import, put back when the import fails or is stopped:
// the database is rolled back by its transaction, and this puts the objects back to match it. Items
// created since the snapshot are freed; items that existed get back their fields, their places in
// their lists, their links and state bits; the key index is rebuilt; the controllers of the document
// get back their areas. Items must not be freed between the snapshot and Restore (imports delete
// only after their commit). Main thread only.

#include <memory>

class TFacility;

class TFacMemento
{
public:
    explicit TFacMemento(TFacility& AFac);
    ~TFacMemento();
    TFacMemento(const TFacMemento&) = delete;
    TFacMemento& operator=(const TFacMemento&) = delete;

    // Puts memory back and raises the list flags, so the observers reload everything.
    void Restore();

private:
    struct TData;
    TFacility& m_oFac;
    std::unique_ptr<TData> m_oData;
};
